#pragma once
// "Leistungsbogen nach Mitarbeiter": the work records of one employee at a time, with count and sums,
// narrowed by the filter dialog; the employee's travel entries of a month with their export; the
// employee-hours report and the monthly chart. Works on the shared queries MATimeA (employees), MATimeB
// (the employee's work records) and MAfahrten (travel) of the data module.
#include "ui_MAzeit.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace lb {

class DateField;
class DBGrid;
class DBMemo;
class DBNavigator;
class DBText;
class Tfstd;

class TFMAzeit : public QWidget, public ::Ui::TFMAzeit {
    Q_OBJECT
public:
    explicit TFMAzeit(QWidget *parent = nullptr);
    ~TFMAzeit() override;

    // The main window's command: creates the window on first use, else shows it again.
    static TFMAzeit *Open();

    // Empty, or the condition that limits MATimeA to the logged-on user's own row.
    QString EmployeeBaseFilter;
    // The period last set by the filter dialog (at first: this week).
    QDate FilterFrom, FilterTo;

    QLabel *StatusPanel[4]; // count, worked sum, billed sum, filter text

    void ApplyEmployeeFilter();
    void LoadTravelList();
    void SetTravelMonth(int month, int year);

    void FormCreate();
    void MagitterCellClick();
    void maAktivClick();
    void summeClick();
    void BtFilterClick();
    void DBGrid2DblClick();
    void ToolButton1Click();
    void ToolButton4Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void fvonChange();
    void SpeedButton4Click();

    // The travel list as the export writes it: a header line, then one line per row, each ended by CR LF.
    static QString TravelExportText(class Dataset &fahrten);
    // The filter condition of MATimeB for the days `from` to `to`, both included.
    static QString PeriodFilter(const QDate &from, const QDate &to);

private:
    int currentEmployeeId() const;
    void locateUser();
    QList<QPointer<Tfstd>> m_records; // the work-record windows opened from the list
};

// The employee-time window while it exists.
extern QPointer<TFMAzeit> FMAzeit;

} // namespace lb
