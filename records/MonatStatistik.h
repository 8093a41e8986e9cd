#pragma once
// "Monatliche Kundenauswertung": the worked and billed hours of one customer's work records per month
// of one year, as text lines (exported as a file) and as a chart (printed alone): a 3-D bar view with the
// billed hours in the row behind the worked hours, or, where no OpenGL context can be made or the 3-D
// module is missing, flat bars side by side.
#include "records/Bars3D.h"
#include "ui_MonatStatistik.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QBarSet;
class QChart;
class QLabel;
class QPainter;
class QRect;
class QValueAxis;

namespace lb {

class TFMonatStatistik : public QWidget, public ::Ui::TFMonatStatistik {
    Q_OBJECT
public:
    explicit TFMonatStatistik(QWidget *parent = nullptr);
    // The main window's command: creates the window on first use, else shows it again.
    static TFMonatStatistik *Open();

    int CustomerKdNr = 0; // Adr.KDNR of the chosen customer; 0 until one is chosen
    std::array<double, 12> Dauerreal{}, Dauerabrechnung{}; // the month sums of the last evaluation

    // The flat chart in the form's Chart1, whose title is the chart's title in either view.
    QBarSet *Series1, *Series2; // flat: worked hours (red), billed hours (green), side by side
    // The 3-D bars from their module, null where it is missing. They hold the sums whether or not they are
    // shown (a view only where Can3D): row 0 the worked hours (red, in front), row 1 the billed hours (green,
    // behind).
    std::unique_ptr<Bars3D> Chart3D;

    void BKundeClick();
    void Button1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The memo's lines as the export writes them: each, the last one too, ended by CR LF.
    static QString ExportText(const QString &memo);
    // Paints the chart as shown, title included, into `area`: what printing puts on the page.
    void DrawChart(QPainter &painter, const QRect &area);
    // Whether this session can draw the 3-D view: an OpenGL context can be made and the module loads.
    static bool Can3D();

private:
    QChart *m_chart;
    QLabel *m_title3D = nullptr;
    // Puts the month sums into both views.
    void ShowSums(const std::array<double, 12> &real, const std::array<double, 12> &billed);
    void fit3D();
};

// The statistics window while it exists.
extern QPointer<TFMonatStatistik> FMonatStatistik;

// Sets a chart's value axis with whole-number labels from 0 to a little above `top` (the highest value) on
// round steps; it runs to 5 at least, so a chart without data, or with small values only, repeats no label.
void FitValueAxis(QValueAxis *axis, double top);

} // namespace lb
