#pragma once
// "Projekt - Abrechnung": closes the work records of the project window's list and then the project, with
// today's date, the user's initials, a Rec-Nr and optionally the archived flag. It has no data of its
// own: its controls work on the project window's project and work-record list. Shown without waiting;
// it hides itself once the project is closed and stays only when the user cancels the end-date question.
#include "core/app/Globals.h"
#include "ui_ProjektAbrechnungDialog.h"

#include <QDialog>
#include <QList>

#include <functional>

namespace lb {

class Dataset;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBMemo;
class DBText;

class TFProjektabrechnung : public QDialog, public ::Ui::TFProjektabrechnung {
    Q_OBJECT
public:
    // `projekt`: the project window's table Projekt on its current project (look-up field KundeName);
    // `prStunden`: its list of the project's work records (lb-prstunden.txt); `reloadList` reads that list
    // anew for the current project (DbError when it cannot). `owner` frees the dialog.
    TFProjektabrechnung(Dataset *projekt, Dataset *prStunden, std::function<void()> reloadList, QWidget *owner = nullptr);

    static const QString NoEndDateQuestion;
    static const QString ListUnreadText;
    // Runs `read` (a read of the work-record list); its DbError comes back saying that nothing was closed.
    static void ReadList(const std::function<void()> &read);

    // Reads the list anew and closes every open record of it (of the numbers von..bis when teilabrechnung
    // is ticked); with "Abschluss" ticked together with the project (BTPRClick), else in a transaction of
    // their own. A list that cannot be read closes nothing (DbError); so does any other error.
    void btSTDClick();
    // Closes the project with the open records of the list read anew: asks about a missing end date (Yes:
    // today; No: none; Cancel: the records alone are closed, the dialog stays), posts pending edits, then
    // stamps the project and closes the records in one transaction, and hides the dialog.
    void BTPRClick();
    void getdatumClick();
    void SpeedButton1Click();
    void Nrinvonbertragen1Click();
    void Nrinbisbertragen1Click();

private:
    void FormCreate();
    bool projectEditing() const;
    void editProject();
    QList<int> recordsToClose(); // the list read anew; its open records by id
    void closeRecords(const QList<int> &ids);
    void closeProjectWith(const QList<int> &ids);
    Dataset *m_projekt, *m_list;
    std::function<void()> m_reloadList;
    QWidget *m_dateTarget = nullptr; // the date edit used last
};

} // namespace lb
