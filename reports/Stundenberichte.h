#pragma once
// Hours and list reports: a customer's hours without project, a project's hardware list, one employee's
// hours, the project list, the unbilled hours per responsible employee and the hours by firm design
// with its set-up dialog.
#include "reports/ReportForm.h"
#include "ui_Stddesignfilter.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

namespace lb {

class Dataset;

// "1,25 h (75 Min)": hours with two decimals and the whole minutes.
QString HoursAndMinutes(double hours);

class TBeStundenohneProjekt : public TReportForm {
    Q_OBJECT
public:
    explicit TBeStundenohneProjekt(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TBeStundenohneProjekt() override;

    // Opens the look-up sources and the customer's work records without project, by date.
    void OpenCustomer(int kdnr);

    bool DetailBeforePrint();

    Dataset *uadr, *System_MA, *U_Typen, *Projekt2;
    ReportBand *Detail, *StdChild;
    ReportItem *lDauerR, *lDauerA;
};

class TbeProjektHW : public TReportForm {
    Q_OBJECT
public:
    explicit TbeProjektHW(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TbeProjektHW() override;

    // The project's hardware lines, ordered by their text.
    void OpenProject(int projektId);

    Dataset *Projekthardware;
    ReportItem *Logo, *lprojekt, *lkunde;
};

class TBeMitarbeiterStunden : public TReportForm {
    Q_OBJECT
public:
    // Prints `matimeB` (the employee-time window's work records) as it stands.
    explicit TBeMitarbeiterStunden(Dataset *matimeB, QObject *parent = nullptr);
    ~TBeMitarbeiterStunden() override;

    Dataset *MATimeB;
};

class TBeProjektuebersicht : public TReportForm {
    Q_OBJECT
public:
    // Prints the project manager's list `projektliste` with its filter and order.
    explicit TBeProjektuebersicht(Dataset *projektliste, QObject *parent = nullptr);
    ~TBeProjektuebersicht() override;

    Dataset *projektliste;
};

class TbeOffeneStunden : public TReportForm {
    Q_OBJECT
public:
    explicit TbeOffeneStunden(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TbeOffeneStunden() override;

    // Loads "lb-offenestunden.txt" afresh and opens it (runs before every generation).
    void BerichtBeforePrint();
    void BerichtPreview() { berichtPreview(); }

    Dataset *query;
    ReportBand *QRGroup1, *Footer;
};

class TbeStdDesign : public TReportForm {
    Q_OBJECT
public:
    explicit TbeStdDesign(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TbeStdDesign() override;

    bool ChildBand1BeforePrint();

    bool MitInhalt = false;
    Dataset *Query;
    ReportBand *ChildBand1;
};

// The layout comes from Stddesignfilter.ui. The button groups number their buttons from 0 in the order shown;
// the year edit with its up-down is the one spin box Jahr1.
class TFstddesignfilter : public QDialog, public ::Ui::TFstddesignfilter {
    Q_OBJECT
public:
    // Runs FormCreate: the active employees, the logged-on user's entry, the firm's title, this year.
    explicit TFstddesignfilter(QWidget *owner = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TFstddesignfilter() override;

    Dataset *QMA;
    int EmployeeId = 0;

    static const QStringList &FirmKeys();
    QString chosenDesign() const;

    void FormCreate();
    void maBoxChange();
    void designClick();
    void JahrChange();
    // Builds the report with the chosen conditions and shows or prints it; the dialog then closes.
    void Button1Click();
    // The report the OK button builds, opened; for the output and for tests.
    std::unique_ptr<TbeStdDesign> BuildReport();

private:
    QSqlDatabase m_db;
};

} // namespace lb
