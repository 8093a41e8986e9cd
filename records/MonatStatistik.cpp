#include "records/MonatStatistik.h"

#include "records/ChartPrint.h"
#include "core/app/Pickers.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/QueryTemplate.h"
#include "records/MonthNames.h"
#include "records/TextExport.h"
#include "ui_MonatStatistik.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>

#include <algorithm>

namespace lb {

QPointer<TFMonatStatistik> FMonatStatistik;

TFMonatStatistik::TFMonatStatistik(QWidget *parent) : QWidget(parent)
{
    Ui::TFMonatStatistik ui;
    ui.setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    KundeBox = ui.KundeBox;
    sKunde = ui.sKunde;
    BKunde = ui.BKunde;
    Button1 = ui.Button1;
    SpeedButton1 = ui.SpeedButton1;
    SpeedButton2 = ui.SpeedButton2;
    sjahr = ui.sjahr;
    Memo = ui.Memo;
    Chart1 = ui.Chart1;
    ui.Splitter1->setStretchFactor(1, 1);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->setTitle(QStringLiteral("Kundenstatistik Monatlich"));
    m_real = new QLineSeries(m_chart);
    m_billed = new QLineSeries(m_chart);
    // Billed hours behind, worked hours in front.
    Series2 = new QAreaSeries(m_billed);
    Series2->setObjectName(QStringLiteral("Series2"));
    Series2->setColor(QColor(0, 0x80, 0));
    Series2->setBorderColor(QColor(0, 0x80, 0));
    Series1 = new QAreaSeries(m_real);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setColor(QColor(0xFF, 0, 0));
    Series1->setBorderColor(QColor(0xFF, 0, 0));
    m_chart->addSeries(Series2);
    m_chart->addSeries(Series1);
    auto *months = new QCategoryAxis(m_chart);
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int m = 1; m <= 12; ++m)
        months->append(ShortMonthName(m), m - 1);
    months->setRange(0, 11);
    auto *hours = new QValueAxis(m_chart);
    hours->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(months, Qt::AlignBottom);
    m_chart->addAxis(hours, Qt::AlignLeft);
    for (QAreaSeries *s : {Series2, Series1}) {
        s->attachAxis(months);
        s->attachAxis(hours);
    }
    FitValueAxis(hours, 0); // before the first evaluation too
    Chart1->setChart(m_chart);
    Chart1->setRenderHint(QPainter::Antialiasing);

    sjahr->setValue(Data->Today().year());

    SafeConnect(BKunde, &QPushButton::clicked, this, [this] { BKundeClick(); });
    SafeConnect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SafeConnect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

TFMonatStatistik *TFMonatStatistik::Open()
{
    if (!FMonatStatistik)
        FMonatStatistik = new TFMonatStatistik;
    ShowChildWindow(FMonatStatistik);
    return FMonatStatistik;
}

void TFMonatStatistik::BKundeClick()
{
    CustomerChoice choice;
    if (!PickCustomer(-1, &choice, this))
        return;
    sKunde->setText(choice.name);
    sKunde->setToolTip(choice.name);
    CustomerKdNr = choice.kdNr;
}

void TFMonatStatistik::Button1Click()
{
    const int year = sjahr->value();
    std::array<double, 12> real{}, billed{};
    Dataset *q = Data->Query;
    q->clearParams();
    q->setParam(QStringLiteral("kdnr"), CustomerKdNr);
    q->setParam(QStringLiteral("von"), WallClock(QDate(year, 1, 1)));
    q->setParam(QStringLiteral("bis"), WallClock(QDate(year + 1, 1, 1)));
    LoadTemplate(*q, QStringLiteral("lb-monatstatistik.txt"),
                 {QStringLiteral("where adrkdnr = :kdnr and datum >= :von and datum < :bis")});
    const int rows = q->RecordCount();
    const int fDatum = q->FieldIndex(QStringLiteral("datum")), fReal = q->FieldIndex(QStringLiteral("Dauerreal")),
              fBilled = q->FieldIndex(QStringLiteral("Dauerabrechnung"));
    for (int r = 0; r < rows; ++r) {
        const QDateTime when = DbDate::fromDb(q->valueAt(r, fDatum));
        if (!when.isValid())
            continue;
        const size_t m = size_t(when.date().month() - 1);
        billed[m] += q->valueAt(r, fBilled).toDouble();
        real[m] += q->valueAt(r, fReal).toDouble();
    }
    q->Close();
    q->clearParams();
    Dauerreal = real;
    Dauerabrechnung = billed;

    m_real->clear();
    m_billed->clear();
    m_chart->setTitle(QStringLiteral("%1 %2").arg(sKunde->text()).arg(year));
    QStringList lines{QStringLiteral("Monat;Real;Abrechnung")};
    double top = 0;
    for (int m = 0; m < 12; ++m) {
        lines << QStringLiteral("%1; %2; %3")
                     .arg(LongMonthName(m + 1), FormatFloat(real[size_t(m)], QStringLiteral("#,##0.00 h")),
                          FormatFloat(billed[size_t(m)], QStringLiteral("#,##0.00 h")));
        m_real->append(m, real[size_t(m)]);
        m_billed->append(m, billed[size_t(m)]);
        top = std::max({top, real[size_t(m)], billed[size_t(m)]});
    }
    if (auto *axis = qobject_cast<QValueAxis *>(m_chart->axes(Qt::Vertical).value(0)))
        FitValueAxis(axis, top);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void FitValueAxis(QValueAxis *axis, double top)
{
    // The round steps follow from the tick count: start from the same count each time, not from the last fit's.
    axis->setTickCount(5);
    axis->setRange(0, std::max(top * 1.1, 5.0));
    axis->applyNiceNumbers();
}

QString TFMonatStatistik::ExportText(const QString &memo)
{
    if (memo.isEmpty())
        return {};
    QStringList lines = memo.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) // a final line break ends the last line, it starts none
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TFMonatStatistik::SpeedButton1Click()
{
    const QString path = ChooseExportFile(QStringLiteral("Speichern unter"), QStringLiteral("Textdateien|*.txt|Alle Dateien|*.*"),
                                          QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    WriteExportFile(path, ExportText(Memo->toPlainText()));
}

void TFMonatStatistik::SpeedButton2Click()
{
    // On the printer and in the orientation chosen in the dialog.
    PrintChartView(Chart1, false, this);
}

} // namespace lb
