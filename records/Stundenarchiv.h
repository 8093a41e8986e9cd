#pragma once
// "Stunden-Archiv": the archived priced hours of a period (optionally of one customer and one employee),
// the net amount per employee, and a yearly statistics of the net amounts per employee and month as a
// table, a bar chart and a semicolon-separated file.
#include "ui_Stundenarchiv.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QWidget>

#include <array>

class QBarSeries;
class QButtonGroup;
class QChart;
class QLabel;

namespace lb {

class Dataset;
class DateField;
class DBGrid;
class DBMemo;
class DBNavigator;

// One employee's net amounts of a statistics run, January to December.
struct Monatsdaten {
    QString name;
    std::array<double, 12> amounts{};
};

class TfStundenarchiv : public QWidget, public ::Ui::TfStundenarchiv {
    Q_OBJECT
public:
    explicit TfStundenarchiv(QWidget *parent = nullptr);
    // The main window's command (after its rights check): creates the window on first use, else shows it.
    static TfStundenarchiv *Open();

    enum Period { Free = 0, Month = 1, Year = 2 };

    QButtonGroup *dauswahl;
    Dataset *qSTDarchiv, *qSTDsumme, *query;
    QString SortColumn = QStringLiteral("datum");

    // The statistics of the last run, in order of first appearance.
    QList<Monatsdaten> Statistik;
    // The legend labels of the last chart.
    QList<QLabel *> LegendLabels;

    // Colour of the i-th employee (from 1) in chart and legend; after the twentieth they repeat.
    static QColor EmployeeColour(int i);
    // The thin dark outline of every bar, so that a colour as pale as the chart's white still shows.
    static QPen BarOutline();
    // A colour too light to read on the window's background.
    static bool IsPale(const QColor &c);
    // "surname, first name" of System_MA, trimmed, also without a first name: the list items, the
    // list's condition and the summary's groups all use it.
    static QString EmployeeName();
    // The statistics table as the file holds it: every row, each cell followed by ";", rows ended by CR LF.
    QString TableText() const;

    void FormCreate();
    void LoadArchiveList();
    void LoadArchiveSummary();
    void KundeChange();
    void d1Change();
    void ControlChange();
    void btchartClick();
    void btsaveClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BuildArchiveChart();

private:
    // Sets d1 and d2 by the period mode, without reloading.
    void applyPeriod();
    void setMode(Period mode);
    QChart *m_chart;
    QBarSeries *m_series;
};

// The hours archive while it exists.
extern QPointer<TfStundenarchiv> fStundenarchiv;

} // namespace lb
