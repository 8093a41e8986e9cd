#pragma once
// "Projekt - Abrechnung": closes the work records of the project window's list and then the project, with
// today's date, the user's initials, a Rec-Nr and optionally the archived flag. It has no data of its
// own: its controls work on the project window's project and work-record list. Shown without waiting;
// it hides itself once the project is closed and stays only when the user cancels the end-date question.
#include "core/app/Globals.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace lb {

class Dataset;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBMemo;
class DBText;

class TFProjektabrechnung : public QDialog {
    Q_OBJECT
public:
    // `projekt`: the project window's table Projekt on its current project (look-up field KundeName);
    // `prStunden`: its list of the project's work records (lb-prstunden.txt). `owner` frees the dialog.
    TFProjektabrechnung(Dataset *projekt, Dataset *prStunden, QWidget *owner = nullptr);

    static const QString NoEndDateQuestion;

    // Closes every open record of the list (of the numbers von..bis when teilabrechnung is ticked) in one
    // transaction, then, with "Abschluss" ticked, the project (BTPRClick). An error leaves every record
    // open (DbError).
    void btSTDClick();
    // Closes the project: asks about a missing end date (Yes: today; No: none; Cancel: nothing, the dialog
    // stays), stamps and posts it, and hides the dialog.
    void BTPRClick();
    void getdatumClick();
    void SpeedButton1Click();
    void Nrinvonbertragen1Click();
    void Nrinbisbertragen1Click();

    QGroupBox *Datenbox, *GroupBox1, *GroupBox2, *GroupBox3;
    DBText *sKundeName;
    DBEdit *EditNr, *EditTitel;
    DBDateEdit *EditBeginn, *EditEnde;
    QToolButton *getdatum, *SpeedButton1;
    QLineEdit *edrecnr, *von, *bis;
    QRadioButton *alle, *teilabrechnung;
    QPushButton *btSTD, *BTPR, *BTclose;
    QCheckBox *abschluss, *Archiviert;
    DBGrid *DBGrid2;
    DBMemo *DBMemo1;
    QMenu *PopupMenu1;
    QAction *Nrinvonbertragen1, *Nrinbisbertragen1;

private:
    void FormCreate();
    bool projectEditing() const;
    void editProject();
    Dataset *m_projekt, *m_list;
    QWidget *m_dateTarget = nullptr; // the date edit used last
};

} // namespace lb
