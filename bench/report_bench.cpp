// Report engine benchmark: a list of 1,000 work records with stretching descriptions, grouped by
// employee with sums. Measures the layout, the PDF, both together, and turning preview pages
// (replaying a page at 100 % and at 150 %).
//   report_bench [rows] [pdf-file to keep]
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace lb;

namespace {

// The generator starts from a fixed seed, so repeated runs with the same count lay out the same
// rows and their times can be compared. The rows come out already sorted by employee, which keeps
// each group in one piece.
QVector<QVariantList> makeRows(int count)
{
    static const QStringList employees{"Anna Berger", "Bernd Özdemir", "Clara Weiß", "Dieter Krüger", "Eva Schulz"};
    static const QStringList objects{"Server im Keller", "Drucker im Empfang", "Arbeitsplatz Buchhaltung",
                                     "Firewall", "Telefonanlage", "Datensicherung", "E-Mail-Postfach Vertrieb",
                                     "WLAN im Lager", "Warenwirtschaft", "Notebook Außendienst"};
    static const QStringList actions{"geprüft", "eingerichtet", "aktualisiert", "neu gestartet", "umgezogen",
                                     "Fehler gesucht und behoben", "mit dem Kunden besprochen", "dokumentiert"};
    static const QStringList remarks{"Kunde war zufrieden.", "Nächster Termin folgt nach Rücksprache.",
                                     "Ersatzteil ist bestellt.", "Bitte im Auge behalten.", ""};
    QRandomGenerator rnd(42);
    QVector<QVariantList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList text;
        // One to eight sentences a row, so the descriptions differ in length and the detail bands
        // in height.
        const int sentences = 1 + int(rnd.bounded(8));
        for (int s = 0; s < sentences; ++s)
            text << objects.at(int(rnd.bounded(objects.size()))) + QLatin1Char(' ') +
                        actions.at(int(rnd.bounded(actions.size()))) + QStringLiteral(". ") +
                        remarks.at(int(rnd.bounded(remarks.size())));
        // Four records share a day while the hour runs from 8 to 15: rows 0 to 3 fall on 2 January
        // at 8 to 11, rows 4 to 7 on 3 January at 12 to 15.
        const QDate day = QDate(2025, 1, 2).addDays(i / 4);
        // The product is divided last, so the employees get equal consecutive blocks: with 1000
        // rows, 0 to 199 give index 0 and row 999 gives 4995 / 1000 = 4, never past the list.
        // Hours are quarter steps from 0.25 to 4. The separator is drawn once per row, so about a
        // third of the descriptions break after every sentence and the others run on.
        rows << QVariantList{employees.at((i * employees.size()) / count), QDateTime(day, QTime(8 + i % 8, 0)),
                             0.25 * (1 + rnd.bounded(16)), text.join(rnd.bounded(3) == 0 ? "\n" : " ")};
    }
    return rows;
}

// The field names given to the bands below must match the column names passed to setData here.
// Right-aligned items all end at 718: 500 + 218, 620 + 98 and 520 + 198.
void build(Report &r, int rows)
{
    r.ReportTitle = QStringLiteral("Stunden 2025");
    r.setData(std::make_shared<TableData>(QStringList{"Mitarbeiter", "Datum", "Stunden", "Inhalt"}, makeRows(rows)));
    ReportBand *title = r.addBand(BandType::Title, QStringLiteral("Titel"), 40);
    title->Font.setPointSize(16);
    title->addLabel(QStringLiteral("LTitel"), 0, 5, QStringLiteral("Stunden 2025"));
    ReportBand *header = r.addBand(BandType::PageHeader, QStringLiteral("Kopf"), 25);
    ReportItem *pn = header->addItem(ItemKind::PageNumber, QStringLiteral("Seite"), 500, 3, 218, 0);
    pn->Caption = QStringLiteral("Seite %1 von %2");
    pn->Alignment = Qt::AlignRight;
    ReportBand *group = r.addGroupHeader(QStringLiteral("Gruppe"), 28, QStringLiteral("Mitarbeiter"));
    group->Font.setBold(true);
    group->addDataText(QStringLiteral("DMa"), 0, 6, 400, QStringLiteral("Mitarbeiter"));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 24);
    detail->Frame = FrameBottom;
    // Date and time are two items on the same field, told apart only by their format.
    detail->addDataText(QStringLiteral("DDatum"), 0, 3, 110, QStringLiteral("Datum"), QStringLiteral("ddd dd/mm/yyyy"));
    detail->addDataText(QStringLiteral("DZeit"), 115, 3, 50, QStringLiteral("Datum"), QStringLiteral("hh:mm"));
    ReportItem *text = detail->addDataText(QStringLiteral("DInhalt"), 170, 3, 440, QStringLiteral("Inhalt"));
    // The only item that stretches; 18 is its starting height within the 24 of the band.
    text->AutoStretch = true;
    text->Height = 18;
    ReportItem *h = detail->addDataText(QStringLiteral("DStd"), 620, 3, 98, QStringLiteral("Stunden"),
                                        QStringLiteral("#,##0.00 h"));
    h->Alignment = Qt::AlignRight;
    // The footer is tied to its header through the pointer, so the group has to be added first.
    ReportBand *footer = r.addGroupFooter(group, QStringLiteral("Summe"), 26);
    footer->addSum(QStringLiteral("DSumme"), 520, 4, 198, QStringLiteral("Stunden"), QStringLiteral("#,##0.00 h"));
    ReportBand *pageFooter = r.addBand(BandType::PageFooter, QStringLiteral("Fuss"), 22);
    ReportItem *date = pageFooter->addItem(ItemKind::PrintDate, QStringLiteral("Datum"), 0, 4);
    date->Caption = QStringLiteral("Gedruckt am ");
}

// Needs at least one value, as an empty list has no smallest element to read.
double best(QVector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

// Sorts its own copy, so the caller's order stays. Five values give the third; an even count gives
// the upper of the two middle ones. The list must not be empty.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    // Deleted with its contents when main returns, so the PDF survives only if a file is named as
    // the second argument.
    QTemporaryDir dir;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.pdf"));
    QTextStream out(stdout);

    Report report;
    build(report, rows);
    report.Prepare(); // warms fonts and caches

    constexpr int Runs = 5;
    QVector<double> layout, write, both;
    // Outlives the loop, because the page turns below replay the last layout.
    PreparedPtr pages;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        pages = report.Prepare();
        const double l = t.nsecsElapsed() / 1e6;
        QString error;
        if (!WritePdf(*pages, pdf, &error)) {
            out << "PDF failed: " << error << Qt::endl;
            return 1;
        }
        // The clock runs on across both steps: a layout done at 30 ms and a PDF done at 50 ms
        // count as 30, 20 and 50.
        const double total = t.nsecsElapsed() / 1e6;
        layout << l;
        write << total - l;
        both << total;
    }

    // Turning pages in the preview: replay one page into a window-sized picture.
    QVector<double> turn100, turn150;
    // Every page is drawn once per zoom, so each list holds as many values as the report has
    // pages.
    for (int zoom : {100, 150}) {
        const qreal scale = zoom / 100.0;
        for (int p = 0; p < pages->pages.size(); ++p) {
            const ReportPage &page = pages->pages.at(p);
            // Creating and filling the picture counts too, since each turn here starts with a new
            // one.
            QElapsedTimer t;
            t.start();
            QImage img((page.sizePx() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter painter(&img);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            // The page keeps its own coordinates and the painter enlarges them: at 150 %, x = 100
            // lands on pixel 150, matching the picture's size.
            painter.scale(scale, scale);
            PaintPage(painter, page);
            // Ends the painting before the clock is read, so any work still pending is inside the
            // figure.
            painter.end();
            (zoom == 100 ? turn100 : turn150) << t.nsecsElapsed() / 1e6;
        }
    }

    // The size is that of the last run's file, in whole KiB rounded down.
    out << "rows: " << rows << ", pages: " << pages->pages.size() << ", PDF: " << QFileInfo(pdf).size() / 1024
        << " KiB\n";
    out << QStringLiteral("layout:         best %1 ms, median %2 ms\n").arg(best(layout), 0, 'f', 1).arg(median(layout), 0, 'f', 1);
    out << QStringLiteral("PDF writing:    best %1 ms, median %2 ms\n").arg(best(write), 0, 'f', 1).arg(median(write), 0, 'f', 1);
    out << QStringLiteral("layout + PDF:   best %1 ms, median %2 ms\n").arg(best(both), 0, 'f', 1).arg(median(both), 0, 'f', 1);
    // The worst page is shown instead of the best, because a single slow page would vanish in the
    // median.
    out << QStringLiteral("page turn 100%: median %1 ms, worst %2 ms\n")
               .arg(median(turn100), 0, 'f', 1)
               .arg(*std::max_element(turn100.begin(), turn100.end()), 0, 'f', 1);
    out << QStringLiteral("page turn 150%: median %1 ms, worst %2 ms\n")
               .arg(median(turn150), 0, 'f', 1)
               .arg(*std::max_element(turn150.begin(), turn150.end()), 0, 'f', 1);
    return 0;
}
