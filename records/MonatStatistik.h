#pragma once
// "Monatliche Kundenauswertung": the worked and billed hours of one customer's work records per month
// of one year, as text lines (exported as a file) and as two area series (printed alone).
#include <QPointer>
#include <QWidget>

#include <array>

class QAreaSeries;
class QChart;
class QChartView;
class QGroupBox;
class QLineEdit;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QValueAxis;

namespace lb {

class TFMonatStatistik : public QWidget {
    Q_OBJECT
public:
    explicit TFMonatStatistik(QWidget *parent = nullptr);
    // The main window's command: creates the window on first use, else shows it again.
    static TFMonatStatistik *Open();

    int CustomerKdNr = 0; // Adr.KDNR of the chosen customer; 0 until one is chosen
    std::array<double, 12> Dauerreal{}, Dauerabrechnung{}; // the month sums of the last evaluation

    QGroupBox *KundeBox;
    QLineEdit *sKunde;
    QPushButton *BKunde, *Button1, *SpeedButton1, *SpeedButton2; // "wählen", "Auswertung", "Export", "Drucken"
    QSpinBox *sjahr; // the year, with its up-down
    QPlainTextEdit *Memo;
    QChartView *Chart1;
    QAreaSeries *Series1, *Series2; // worked hours (red, in front), billed hours (green, behind)

    void BKundeClick();
    void Button1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The memo's lines as the export writes them: each, the last one too, ended by CR LF.
    static QString ExportText(const QString &memo);

private:
    QChart *m_chart;
    QLineSeries *m_real, *m_billed;
};

// The statistics window while it exists.
extern QPointer<TFMonatStatistik> FMonatStatistik;

// Sets a chart's value axis with whole-number labels from 0 to a little above `top` (the highest value) on
// round steps; it runs to 5 at least, so a chart without data, or with small values only, repeats no label.
void FitValueAxis(QValueAxis *axis, double top);

} // namespace lb
