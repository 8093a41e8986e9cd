/*
 * Sums one customer's hours by month and shows the same twelve pairs as flat bars, as 3-D bars and
 * as text. Button1Click drives this: it reads the records, stores the sums, passes them to
 * ShowSums, refits the flat value axis, copies that axis to the 3-D bars and fills the memo. The
 * flat chart exists even where the 3-D view is shown, because it holds the title and computes the
 * axis scale for both. Printing paints whichever view is in use, and the text export writes what
 * the memo contains.
 */
#include "records/MonatStatistik.h"

#include "core/app/Globals.h"
#include "core/app/Pickers.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/QueryTemplate.h"
#include "records/MonthNames.h"
#include "records/TextExport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>

#include <algorithm>

namespace lb {

// Becomes null by itself when the window is deleted on closing, which lets Open tell whether a new
// one is needed.
QPointer<TFMonatStatistik> FMonatStatistik;

namespace {
// Shared by the flat and the 3-D bars, so a colour means the same in either view.
const QColor Worked(0xFF, 0, 0), Billed(0, 0x80, 0);
} // namespace

TFMonatStatistik::TFMonatStatistik(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    // Closing destroys the window with its sums and chosen customer; the next Open starts from an
    // empty one.
    setAttribute(Qt::WA_DeleteOnClose);
    Splitter1->setStretchFactor(1, 1);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->setTitle(QStringLiteral("Kundenstatistik Monatlich"));
    Series1 = new QBarSet(QStringLiteral("Real"), m_chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setColor(Worked);
    Series2 = new QBarSet(QStringLiteral("Abrechnung"), m_chart);
    Series2->setObjectName(QStringLiteral("Series2"));
    Series2->setColor(Billed);
    auto *bars = new QBarSeries(m_chart);
    bars->append(Series1);
    bars->append(Series2);
    m_chart->addSeries(bars);
    auto *months = new QBarCategoryAxis(m_chart);
    int widestMonth = 0;
    for (int m = 1; m <= 12; ++m) {
        months->append(ShortMonthName(m));
        widestMonth = qMax(widestMonth, QFontMetrics(months->labelsFont()).horizontalAdvance(ShortMonthName(m)));
    }
    // Month names whole ("Apr", not "A…"), with room for all twelve beside the hour axis.
    months->setTruncateLabels(false);
    // Eight pixels are added to each month and 120 once for the rest: with a widest name of 24
    // pixels this gives 12 * 32 + 120 = 504.
    Chart1->setMinimumWidth(12 * (widestMonth + 8) + 120);
    auto *hours = new QValueAxis(m_chart);
    hours->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(months, Qt::AlignBottom);
    m_chart->addAxis(hours, Qt::AlignLeft);
    bars->attachAxis(months);
    bars->attachAxis(hours);
    // The view releases its own blank chart when it takes another, without deleting it.
    QChart *blank = Chart1->chart();
    Chart1->setChart(m_chart);
    delete blank;
    Chart1->setRenderHint(QPainter::Antialiasing);

    Chart3D = CreateBars3D();
    if (Chart3D) {
        Chart3D->setRowColors({Worked, Billed});
        Chart3D->setLabelFormats(QStringLiteral("%.0f"), QStringLiteral("@rowLabel @colLabel: @valueLabel h"));
    }
    if (Chart3D && Can3D()) {
        auto *pane = new QWidget;
        auto *layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The 3-D view gets its title from this label, so it copies the flat chart's text and
        // font, and Button1Click must update both.
        m_title3D = new QLabel(m_chart->title(), pane);
        m_title3D->setAlignment(Qt::AlignCenter);
        m_title3D->setFont(m_chart->titleFont());
        m_title3D->setAutoFillBackground(true);
        QPalette pal = m_title3D->palette();
        pal.setColor(QPalette::Window, Qt::white);
        m_title3D->setPalette(pal);
        layout->addWidget(m_title3D);
        layout->addWidget(Chart3D->createView(pane), 1);
        Splitter1->replaceWidget(1, pane);
        Splitter1->setStretchFactor(1, 1); // the stretch went with the replaced widget
        Chart1->setParent(pane); // keeps the title and the axis fit
        Chart1->hide();
    }
    // Empty arrays are twelve zeros, so both views have a full set of months before a customer is
    // evaluated.
    ShowSums({}, {});
    FitValueAxis(hours, 0); // before the first evaluation too
    fit3D();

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

// Cancelling the choice leaves name and number as they were. Choosing a customer does not
// evaluate; the shown sums stay until Button1Click runs.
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
    // Collected in local arrays starting at zero, so a repeated evaluation never adds to the
    // previous one.
    std::array<double, 12> real{}, billed{};
    Dataset *q = Data->Query;
    q->clearParams();
    q->setParam(QStringLiteral("kdnr"), CustomerKdNr);
    q->setParam(QStringLiteral("von"), WallClock(QDate(year, 1, 1)));
    // The end is exclusive: for 2024 the limit is 1 January 2025, so a record on 31 December at
    // 15:30 still counts.
    q->setParam(QStringLiteral("bis"), WallClock(QDate(year + 1, 1, 1)));
    LoadTemplate(*q, QStringLiteral("lb-monatstatistik.txt"),
                 {QStringLiteral("where adrkdnr = :kdnr and datum >= :von and datum < :bis")});
    const int rows = q->RecordCount();
    // The positions are looked up once, before the loop, rather than by name for each row.
    const int fDatum = q->FieldIndex(QStringLiteral("datum")), fReal = q->FieldIndex(QStringLiteral("Dauerreal")),
              fBilled = q->FieldIndex(QStringLiteral("Dauerabrechnung"));
    for (int r = 0; r < rows; ++r) {
        const QDateTime when = DbDate::fromDb(q->valueAt(r, fDatum));
        // A record without a readable date belongs to no month. Its month number would be 0, and
        // the index below would wrap to a huge value.
        if (!when.isValid())
            continue;
        const size_t m = size_t(when.date().month() - 1);
        billed[m] += q->valueAt(r, fBilled).toDouble();
        real[m] += q->valueAt(r, fReal).toDouble();
    }
    // The query is shared, so it is left closed and without this evaluation's parameters.
    q->Close();
    q->clearParams();
    Dauerreal = real;
    Dauerabrechnung = billed;

    m_chart->setTitle(QStringLiteral("%1 %2").arg(sKunde->text()).arg(year));
    if (m_title3D)
        m_title3D->setText(m_chart->title());
    ShowSums(real, billed);
    QStringList lines{QStringLiteral("Monat;Real;Abrechnung")};
    // The highest single bar of either kind sets the scale, not the sum of the two: 40.5 worked
    // and 38 billed hours give 40.5.
    double top = 0;
    for (int m = 0; m < 12; ++m) {
        lines << QStringLiteral("%1; %2; %3")
                     .arg(LongMonthName(m + 1), FormatFloat(real[size_t(m)], QStringLiteral("#,##0.00 h")),
                          FormatFloat(billed[size_t(m)], QStringLiteral("#,##0.00 h")));
        top = std::max({top, real[size_t(m)], billed[size_t(m)]});
    }
    // Must come before fit3D, which copies the range and tick count fitted here.
    if (auto *axis = qobject_cast<QValueAxis *>(m_chart->axes(Qt::Vertical).value(0)))
        FitValueAxis(axis, top);
    fit3D();
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Takes the sums as arguments and leaves the Dauerreal and Dauerabrechnung members alone. The 3-D
// rows are filled whenever the module is present, even without a view.
void TFMonatStatistik::ShowSums(const std::array<double, 12> &real, const std::array<double, 12> &billed)
{
    QList<qreal> flatReal, flatBilled;
    QList<float> rowReal, rowBilled;
    for (int m = 0; m < 12; ++m) {
        flatReal << real[size_t(m)];
        flatBilled << billed[size_t(m)];
        rowReal << float(real[size_t(m)]);
        rowBilled << float(billed[size_t(m)]);
    }
    // Appending adds to the values already in a set, so the old twelve go first; otherwise the new
    // sums would stand behind them as further columns.
    Series1->remove(0, Series1->count());
    Series1->append(flatReal);
    Series2->remove(0, Series2->count());
    Series2->append(flatBilled);
    if (!Chart3D)
        return;
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << ShortMonthName(m);
    Chart3D->setRows({rowReal, rowBilled}, {QStringLiteral("Real"), QStringLiteral("Abrechnung")}, months);
}

void TFMonatStatistik::fit3D()
{
    // The 3-D scale follows the flat chart's round steps.
    const auto *axis = qobject_cast<QValueAxis *>(m_chart->axes(Qt::Vertical).value(0));
    if (!Chart3D || !axis)
        return;
    // The 3-D axis takes a number of segments, one fewer than the ticks: five ticks enclose four
    // segments.
    Chart3D->setValueAxis(float(axis->min()), float(axis->max()), axis->tickCount() - 1);
}

bool TFMonatStatistik::Can3D()
{
    // The OpenGL test runs once per process and its result is kept; whether the module loads is
    // asked separately below.
    static const bool openGL = [] {
        // The 3-D view needs OpenGL; without a context (a headless session) it would not even start.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        // Creating a context does not prove it usable, so it is also made current on an offscreen
        // surface.
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return false;
        // Released while both still exist: locals are destroyed in reverse order, the surface
        // before the context.
        context.doneCurrent();
        return true;
    }();
    return openGL && Bars3DLoads();
}

void TFMonatStatistik::DrawChart(QPainter &painter, const QRect &area)
{
    // Without a 3-D view the flat chart paints itself straight into the area, its title included.
    // The 3-D picture lacks the title, so the code below draws it in a strip on top.
    if (!Chart3D || !Chart3D->view()) {
        Chart1->render(&painter, QRectF(area), Chart1->viewport()->rect());
        return;
    }
    // The painter belongs to the caller; font, pen and render hint are restored at the end.
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setFont(m_chart->titleFont());
    const int titleHeight = painter.fontMetrics().height() * 2;
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignCenter, m_chart->title());
    const QRect rest = area.adjusted(0, titleHeight, 0, 0);
    // Rendered at about screen resolution and scaled to the page: a printer's pixels would make a huge image.
    QSize pixels = rest.size();
    // Keeps the proportions, so the image fills the target undistorted: 4000 by 3000 becomes 1600
    // by 1200. Smaller areas are rendered at their own size.
    if (pixels.width() > 1600 || pixels.height() > 1600)
        pixels.scale(1600, 1600, Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rest, Chart3D->render(pixels));
    painter.restore();
}

void FitValueAxis(QValueAxis *axis, double top)
{
    // The round steps follow from the tick count: start from the same count each time, not from the last fit's.
    axis->setTickCount(5);
    // A tenth of headroom is added before rounding: 100 hours ask for 110, while 2 hours ask for
    // 2.2 and get 5.
    axis->setRange(0, std::max(top * 1.1, 5.0));
    axis->applyNiceNumbers();
}

QString TFMonatStatistik::ExportText(const QString &memo)
{
    if (memo.isEmpty())
        return {};
    // Splitting "a\nb\n" gives "a", "b" and an empty piece. Dropping only that last piece avoids
    // an extra blank line in the export, while blank lines further up stay.
    QStringList lines = memo.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) // a final line break ends the last line, it starts none
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TFMonatStatistik::SpeedButton1Click()
{
    const QString path = ChooseExportFile(QStringLiteral("Speichern unter"), QStringLiteral("Textdateien|*.txt|Alle Dateien|*.*"),
                                          QStringLiteral("txt"));
    // An empty path means no file was chosen, and nothing is written.
    if (path.isEmpty())
        return;
    WriteExportFile(path, ExportText(Memo->toPlainText()));
}

void TFMonatStatistik::SpeedButton2Click()
{
    // On the printer and in the orientation chosen in the dialog.
    PrintPicture([this](QPainter &painter, const QRect &page) { DrawChart(painter, page); }, false, this);
}

} // namespace lb
