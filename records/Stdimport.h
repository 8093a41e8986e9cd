#pragma once
// "Leistungsbogen importieren": time entries from a text file become work records of the chosen
// employee in the project the dialog was opened for (records/TimeEntryImport.h reads and stores them).
#include "ui_Stdimport.h"

#include <QDialog>

class QLabel;

namespace lb {

class Dataset;

class Tfstdimport : public QDialog, public ::Ui::Tfstdimport {
    Q_OBJECT
public:
    explicit Tfstdimport(QWidget *parent = nullptr);

    static constexpr const char *FileFilter = "Export-Dateien|*.export|Textdateien|*.txt;*.csv|alle Dateien|*.*";
    static constexpr const char *EmployeeIndexValue = "ImportMAindex";

    // --- fields ----------------------------------------------------------------------------------
    int EmployeeId = 0;     // System_MA.id of the employee shown in maBox; 0: none
    int CustomerKdNr = 0;   // set by the opener
    int ProjectId = 0;      // set by the opener
    QString ImportFileName; // full path of the chosen file

    // --- components ------------------------------------------------------------------------------
    QLabel *StatusPanel; // the status bar's one panel
    Dataset *QMA;

    // --- handlers --------------------------------------------------------------------------------
    void FormCreate();
    void maBoxChange();
    void SpeedButton1Click();
    // Imports ImportFileName and says how many entries it stored; true when records were stored.
    bool Button1Click();

private:
    void showStatus(const QString &text, bool now);
};

} // namespace lb
