#pragma once
// The employee chart: one bar per calendar month over the work records the employee-time window
// lists (its query MATimeB with its filter): their number, worked or billed hours.
#include "ui_MaStatistik.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QBarSet;
class QBarSeries;
class QChart;
class QValueAxis;

namespace lb {

class Dataset;

class TFMaStatistik : public QDialog, public ::Ui::TFMaStatistik {
    Q_OBJECT
public:
    // Draws from `matimeB` (the employee-time window's work records) on every showing.
    explicit TFMaStatistik(Dataset *matimeB, QWidget *owner = nullptr);

    QBarSeries *Series1;

    // The chart's title lines; set by the opener before showing.
    void setTitleLines(const QStringList &lines);
    QStringList titleLines() const { return m_titleLines; }

    void BuildEmployeeChart();
    // The totals of the last drawing, January first.
    const std::array<double, 12> &totals() const { return m_totals; }
    QBarSet *bars() const { return m_set; }
    QValueAxis *axisY() const { return m_axisY; }

    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Dataset *m_ds;
    QChart *m_chart;
    QBarSet *m_set = nullptr;
    QValueAxis *m_axisY;
    std::array<double, 12> m_totals{};
    QStringList m_titleLines;
};

// The chart window while the employee-time window keeps it.
extern QPointer<TFMaStatistik> FMaStatistik;

// The left axis maximum for month totals, starting from the scale's value `scale`: raised to cover
// every total with 10 to spare, in whole tens; never lowered.
int ChartAxisMaximum(int scale, const std::array<double, 12> &totals);

} // namespace lb
