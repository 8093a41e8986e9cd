/*
 * Shows twelve monthly totals of a dataset as bars, either the number of records or their real or
 * billed hours. BuildEmployeeChart does all the work: it runs on every show and after a change of
 * type or scale, adds up the rows, fits the scale and replaces the bar set. The dataset is
 * borrowed from the caller, has to outlive the dialog, and is left on its first row after a build
 * that found rows.
 */
#include "records/MaStatistik.h"

#include "records/ChartPrint.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "records/MonthNames.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QValueAxis>

#include <cmath>

namespace lb {

// Null while no chart dialog exists; the employee-time window creates the dialog on demand and
// deletes it in its destructor.
QPointer<TFMaStatistik> FMaStatistik;

// Leaves at least 10 above the highest total and rounds up to a full ten, but never goes below the
// given scale. Scale 50 with a highest total of 63.5 gives 73, then 80; with a highest total of 35
// it stays 50.
int ChartAxisMaximum(int scale, const std::array<double, 12> &totals)
{
    int p = scale;
    for (double total : totals)
        if (total + 10 > p)
            p = int(std::trunc(total + 10));
    if (p % 10 != 0)
        p = p / 10 * 10 + 10;
    return p;
}

TFMaStatistik::TFMaStatistik(Dataset *matimeB, QWidget *owner) : QDialog(owner), m_ds(matimeB)
{
    setupUi(this);
    setWindowFlag(Qt::Tool);
    // Starts with real hours. Set before the signals are connected, so it does not trigger a
    // build.
    typ->setCurrentIndex(1);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundBrush(Qt::white);
    Series1 = new QBarSeries(m_chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setLabelsVisible(false);
    m_chart->addSeries(Series1);
    auto *months = new QBarCategoryAxis(m_chart);
    for (int m = 1; m <= 12; ++m)
        months->append(ShortMonthName(m));
    m_chart->addAxis(months, Qt::AlignBottom);
    // An axis can be attached only after both it and the series have been added to the chart.
    Series1->attachAxis(months);
    m_axisY = new QValueAxis(m_chart);
    m_axisY->setRange(0, Skala->value());
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    Series1->attachAxis(m_axisY);
    // The view releases its own blank chart when it takes another, without deleting it.
    QChart *blank = Chart1->chart();
    Chart1->setChart(m_chart);
    delete blank;
    Chart1->setRenderHint(QPainter::Antialiasing);

    // `activated` reports only choices made by the user, whereas the spin box's valueChanged also
    // fires when code sets the value; BuildEmployeeChart has to block the latter.
    SafeConnect(typ, &QComboBox::activated, this, [this] { BuildEmployeeChart(); });
    SafeConnect(Skala, &QSpinBox::valueChanged, this, [this] { BuildEmployeeChart(); });
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::close);
    SafeConnect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

void TFMaStatistik::setTitleLines(const QStringList &lines)
{
    m_titleLines = lines;
    QStringList escaped;
    // The chart title is rendered as rich text, so a name containing & or < must be escaped to
    // appear as typed. The plain lines are kept separately.
    for (const QString &l : lines)
        escaped << l.toHtmlEscaped();
    m_chart->setTitle(escaped.join(QStringLiteral("<br>")));
}

// The dialog is reused, and employee or filter may have changed since it was last visible, so each
// show builds the bars anew.
void TFMaStatistik::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    RunGuarded([this] { BuildEmployeeChart(); });
}

void TFMaStatistik::BuildEmployeeChart()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including an exception thrown while the rows are read.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    m_totals.fill(0);
    const int kind = typ->currentIndex();
    // Red until a row is counted: each row sets the colour of what it adds, so no rows give red bars.
    QColor colour(0xFF, 0, 0);
    // Clearing the series deletes the bar set it owns, so the pointer to it must be dropped as
    // well.
    Series1->clear();
    m_set = nullptr;

    // The rows that pass the window's filter; months of different years add up.
    if (m_ds->Active()) {
        const int rows = m_ds->RecordCount(); // reads the rows first, and with them the fields
        const int datum = m_ds->FieldIndex(QStringLiteral("Datum"));
        const int real = m_ds->FieldIndex(QStringLiteral("DauerReal"));
        const int billed = m_ds->FieldIndex(QStringLiteral("DauerAbrechnung"));
        if (rows > 0)
            colour = kind == 1 ? QColor(0, 0, 0xFF) : kind == 2 ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0);
        for (int r = 0; r < rows; ++r) {
            const QDateTime when = DbDate::fromDb(m_ds->valueAt(r, datum));
            // A record without a valid date belongs to no month and is left out of the totals.
            if (!when.isValid())
                continue;
            // Kind 0 counts records, so each adds 1; the other kinds replace this with the row's
            // hours.
            double add = 1;
            if (kind == 1)
                add = m_ds->valueAt(r, real).toDouble();
            else if (kind == 2)
                add = m_ds->valueAt(r, billed).toDouble();
            // Months run from 1 to 12 and the array from 0, so March goes into slot 2.
            m_totals[size_t(when.date().month() - 1)] += add;
        }
        if (rows > 0)
            m_ds->First();
    }

    // The scale only grows by itself; its control grows with it, so the axis covers the highest bar.
    const int top = ChartAxisMaximum(Skala->value(), m_totals);
    {
        // Without the blocker, setValue would start this method again from within itself. The
        // maximum is raised first because a spin box clamps its value to its range.
        const QSignalBlocker quiet(Skala);
        if (top > Skala->maximum())
            Skala->setMaximum(top);
        Skala->setValue(top);
    }
    m_axisY->setRange(0, top);
    // Ticks on round numbers, about five to ten of them.
    int step = 1;
    // Picks the first of 1, 2, 5, 10, 20, 50 and so on that needs at most ten intervals. A top of
    // 80 gives step 10, 130 gives 20 and 300 gives 50.
    for (int unit = 1;; unit *= 10) {
        if (top <= 10 * unit) { step = unit; break; }
        if (top <= 20 * unit) { step = 2 * unit; break; }
        if (top <= 50 * unit) { step = 5 * unit; break; }
    }
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_axisY->setTickAnchor(0);
    m_axisY->setTickInterval(step);

    m_set = new QBarSet(QString());
    m_set->setColor(colour);
    m_set->setBorderColor(colour.darker(150));
    for (double t : m_totals)
        m_set->append(t);
    // Appended only once all twelve values are in; from here on the series owns the set.
    Series1->append(m_set);
}

void TFMaStatistik::SpeedButton2Click()
{
    PrintChartView(Chart1, true, this);
}

} // namespace lb
