// The banded report engine: band order and repetition, stretching text across pages, child chains,
// groups with their own sums, page selection, printer and PDF output, composite reports.
#include "core/data/Prompter.h"
#include "reports/PrintSetup.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportOutput.h"
#include "reports/ReportPrint.h"
#include "reports/engine/TextMeasure.h"
#include "tst_reportengine/Golden.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

// An hours list: title, page header with page numbers, column header, one group per employee with its
// own sum, detail rows, summary with the grand total, page footer with the print date.
struct ListReport {
    Report r;
    // Tests use these to change a band after construction and before Prepare, as with ForceNewPage
    // on the group.
    ReportBand *title, *header, *columns, *group, *groupFooter, *detail, *summary, *footer;

    explicit ListReport(QVector<QVariantList> rows)
    {
        r.ReportTitle = QStringLiteral("Stundenliste");
        // A fixed print time keeps the footer predictable: "Gedruckt am 05.03.2026".
        r.PrintDateTime = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
        // The values in each row must follow this column order, because bands and sums look them
        // up by column name.
        r.setData(std::make_shared<TableData>(QStringList{"Mitarbeiter", "Datum", "Stunden", "Text"}, std::move(rows)));
        title = r.addBand(BandType::Title, QStringLiteral("Titel"), 40);
        title->addLabel(QStringLiteral("LTitel"), 0, 5, QStringLiteral("Titelzeile der Liste"));
        header = r.addBand(BandType::PageHeader, QStringLiteral("Kopf"), 30);
        header->addLabel(QStringLiteral("LKopf"), 0, 5, QStringLiteral("Kopfzeile"));
        ReportItem *pn = header->addItem(ItemKind::PageNumber, QStringLiteral("Seitennr"), 500, 5, 200, 0);
        // %1 becomes the page number and %2 the page count of this report, as in "Seite 2 von 4".
        pn->Caption = QStringLiteral("Seite %1 von %2");
        pn->Alignment = Qt::AlignRight;
        columns = r.addBand(BandType::ColumnHeader, QStringLiteral("Spalten"), 25);
        columns->addLabel(QStringLiteral("LSpalten"), 0, 5, QStringLiteral("Spaltenkopf"));
        // The last argument names the column whose change starts a new group. The test data keep
        // the rows of one employee together.
        group = r.addGroupHeader(QStringLiteral("Gruppe"), 25, QStringLiteral("Mitarbeiter"));
        group->addLabel(QStringLiteral("LGruppe"), 0, 5, QStringLiteral("Mitarbeiter:"));
        group->addDataText(QStringLiteral("DGruppe"), 120, 5, 200, QStringLiteral("Mitarbeiter"));
        groupFooter = r.addGroupFooter(group, QStringLiteral("GruppenFuss"), 25);
        groupFooter->addLabel(QStringLiteral("LSumme"), 300, 5, QStringLiteral("Summe"));
        // The same kind of sum appears in the summary band. Here it covers the rows of one group,
        // there the rows of the whole report.
        groupFooter->addSum(QStringLiteral("Summe"), 400, 5, 150, QStringLiteral("Stunden"), QStringLiteral("#,##0.00 h"));
        detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 22);
        // The column holds text such as "2026-03-02 00:00:00"; this mask prints it as 02.03.2026,
        // with dots where the mask has slashes.
        detail->addDataText(QStringLiteral("DDatum"), 0, 3, 100, QStringLiteral("Datum"), QStringLiteral("dd/mm/yyyy"));
        detail->addDataText(QStringLiteral("DText"), 120, 3, 250, QStringLiteral("Text"));
        ReportItem *h = detail->addDataText(QStringLiteral("DStunden"), 400, 3, 150, QStringLiteral("Stunden"),
                                            QStringLiteral("#,##0.00 h"));
        h->Alignment = Qt::AlignRight;
        summary = r.addBand(BandType::Summary, QStringLiteral("Summary"), 30);
        summary->addLabel(QStringLiteral("LGesamt"), 300, 5, QStringLiteral("Gesamt"));
        summary->addSum(QStringLiteral("Gesamt"), 400, 5, 150, QStringLiteral("Stunden"), QStringLiteral("#,##0.00 h"));
        footer = r.addBand(BandType::PageFooter, QStringLiteral("Fuss"), 25);
        ReportItem *date = footer->addItem(ItemKind::PrintDate, QStringLiteral("Druckdatum"), 0, 5);
        date->Caption = QStringLiteral("Gedruckt am ");
    }
};

// Each row counts 1.5 hours, so expected sums are count times 1.5: 120 rows give 180,00 h. The day
// is 1 + i % 28, which stays a valid date for any count. Entry numbers are padded to three digits,
// so that searching for entry 1 ("001") does not hit entry 12 ("012").
QVector<QVariantList> hoursRows(int count, const QString &employee = QStringLiteral("Anna"))
{
    QVector<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows << QVariantList{employee, QStringLiteral("2026-03-%1 00:00:00").arg(1 + i % 28, 2, 10, QChar('0')), 1.5,
                             QStringLiteral("Eintrag %1").arg(i + 1, 3, 10, QChar('0'))};
    return rows;
}

// PDF pages count from 1 and the returned list from 0, so the text of page 1 is at index 0.
QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    for (int p = 1, n = pdfPages(pdf); p <= n; ++p)
        pages << folded(pdfText(pdf, p));
    return pages;
}

} // namespace

class TstReportEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void groupsPrintTheirOwnSums();
    void fixedBandsRepeatPerPage();
    void stretchingTextSplitsAcrossPages();
    void childChainDecidesPerBand();
    void itemsAlignAndCut_data();
    void itemsAlignAndCut();
    void forceNewPageStartsGroupsOnFreshPages();
    void pageSelection_data();
    void pageSelection();
    void printerGetsOnlyTheChosenRange_data();
    void printerGetsOnlyTheChosenRange();
    void printingWithoutPrinterSaysSo();
    void emptyReport();
    void compositeJoinsReports();
    void richTextIsClippedToItsFrame();
    void landscapePages();
    void unwritablePdfFails();
    void goldenComparisonShowsTheDiff();

private:
    // Shared by all tests and deleted with the test object. Files stay until then, so tests use
    // file names of their own.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
};

void TstReportEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TstReportEngine::groupsPrintTheirOwnSums()
{
    QVector<QVariantList> rows;
    // The sums expected below are 1.5 + 2.25 = 3.75 for Anna, 3.0 + 1234.5 = 1237.5 for Bernd and
    // 1241.25 in total. The large value also brings the thousands separator into play.
    rows << QVariantList{"Anna", "2026-03-02 00:00:00", 1.5, "Server"} << QVariantList{"Anna", "2026-03-03 00:00:00", 2.25, "Drucker"}
         << QVariantList{"Bernd", "2026-03-04 00:00:00", 3.0, "Netz"} << QVariantList{"Bernd", "2026-03-05 00:00:00", 1234.5, "Umzug"};
    ListReport lr(rows);
    const QString pdf = file(QStringLiteral("groups.pdf"));
    QString error;
    QVERIFY2(WritePdf(*lr.r.Prepare(), pdf, &error), qPrintable(error));
    const QString text = folded(pdfText(pdf));
    // Each group: header, its rows, its own sum; then the grand total.
    const QStringList order{"Mitarbeiter: Anna", "02.03.2026 Server 1,50 h", "03.03.2026 Drucker 2,25 h", "Summe 3,75 h",
                            "Mitarbeiter: Bernd", "04.03.2026 Netz 3,00 h", "05.03.2026 Umzug 1.234,50 h",
                            "Summe 1.237,50 h", "Gesamt 1.241,25 h"};
    int pos = 0;
    for (const QString &part : order) {
        // The search goes on from the end of the previous part, so text that is present but
        // printed too early counts as missing.
        const int at = int(text.indexOf(part, pos));
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: %1\n%2").arg(part, text)));
        pos = at + int(part.size());
    }
}

void TstReportEngine::fixedBandsRepeatPerPage()
{
    ListReport lr(hoursRows(120));
    const QString pdf = file(QStringLiteral("pages.pdf"));
    QVERIFY(WritePdf(*lr.r.Prepare(), pdf));
    const QStringList pages = pageTexts(pdf);
    // At least three pages are needed, so that there is a middle page besides the first and the
    // last.
    QVERIFY(pages.size() >= 3);
    for (int p = 0; p < pages.size(); ++p) {
        const QString &t = pages.at(p);
        QVERIFY2(t.contains("Kopfzeile"), qPrintable(t));
        QVERIFY(t.contains("Spaltenkopf"));
        // The printed total is compared with the number of pages really in the PDF, not with a
        // figure from the engine.
        QVERIFY(t.contains(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages.size())));
        QVERIFY(t.contains("Gedruckt am 05.03.2026"));
        // Title text belongs on the first page and must be absent from the following ones.
        QCOMPARE(t.contains("Titelzeile der Liste"), p == 0);
    }
    // Every row once, in order, across the pages.
    const QString all = pages.join('\n');
    // Each search starts one character behind the previous hit, so a row printed before its
    // predecessor is not found.
    int pos = 0;
    for (int i = 1; i <= 120; ++i) {
        const int at = int(all.indexOf(QStringLiteral("Eintrag %1").arg(i, 3, 10, QChar('0')), pos));
        QVERIFY2(at >= 0, qPrintable(QString::number(i)));
        pos = at + 1;
    }
    // 120 rows of 1.5 hours make 180. The count of 1 rules out a summary repeated on several
    // pages.
    QCOMPARE(all.count("Gesamt 180,00 h"), 1);
    QVERIFY(pages.last().contains("Gesamt 180,00 h"));
}

void TstReportEngine::stretchingTextSplitsAcrossPages()
{
    QStringList lines;
    // Far more lines than one page holds, so the band must split more than once. The padded
    // numbers keep each line distinct for the count further down.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Zeile %1 der langen Beschreibung").arg(i, 3, 10, QChar('0'));
    Report r;
    // The second row is short and shows that normal printing resumes after the split band.
    r.setData(std::make_shared<TableData>(QStringList{"Text"}, QVector<QVariantList>{{lines.join("\r\n")}, {"danach"}}));
    ReportBand *header = r.addBand(BandType::PageHeader, QStringLiteral("Kopf"), 30);
    header->addLabel(QStringLiteral("LKopf"), 0, 5, QStringLiteral("Kopfzeile"));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 40);
    detail->Frame = FrameAll;
    ReportItem *fixed = detail->addLabel(QStringLiteral("LFest"), 5, 5, QStringLiteral("Fester Text"));
    Q_UNUSED(fixed);
    ReportItem *memo = detail->addDataText(QStringLiteral("DText"), 110, 5, 400, QStringLiteral("Text"));
    memo->Height = 30;
    // With stretching on, the height of 30 is only the starting size: the item grows with its text
    // and the band of 40 grows with it.
    memo->AutoStretch = true;
    ReportBand *footer = r.addBand(BandType::PageFooter, QStringLiteral("Fuss"), 20);
    footer->addLabel(QStringLiteral("LFuss"), 0, 3, QStringLiteral("Fusszeile"));

    const PreparedPtr prepared = r.Prepare();
    const QString pdf = file(QStringLiteral("stretch.pdf"));
    QVERIFY(WritePdf(*prepared, pdf));
    const QStringList pages = pageTexts(pdf);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    for (const QString &t : pages) {
        QVERIFY(t.contains("Kopfzeile"));
        QVERIFY(t.contains("Fusszeile"));
    }
    // Fixed items print with the band's first part only (and again with the second row); every line
    // exactly once, in order.
    for (int p = 0; p < pages.size(); ++p)
        QCOMPARE(pages.at(p).contains("Fester Text"), p == 0 || p == pages.size() - 1);
    const QString all = pages.join('\n');
    int pos = 0;
    for (const QString &l : std::as_const(lines)) {
        // A count of 2 would mean a line repeated at a page break, a count of 0 one lost there.
        QCOMPARE(all.count(l), 1);
        const int at = int(all.indexOf(l));
        // pos is 0 only until the first line has been found, which has no predecessor to be
        // compared with.
        QVERIFY2(at > pos || pos == 0, qPrintable(l));
        pos = at;
    }
    QVERIFY(pages.last().contains("danach"));

    // Text stays above the footer on every page: the lowest text baseline is above the footer band.
    const qreal footerTop = r.pageSizePx().height() - r.MarginsMm.bottom() * PxPerMm - 20;
    for (const ReportPage &page : prepared->pages)
        for (const PageOp &op : page.ops)
            if (op.kind == PageOp::Text && op.text.startsWith("Zeile"))
                QVERIFY2(op.p1.y() < footerTop, qPrintable(op.text));
}

void TstReportEngine::childChainDecidesPerBand()
{
    Report r;
    r.setData(std::make_shared<TableData>(QStringList{"Nr"}, QVector<QVariantList>{{1}, {2}, {3}}));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 20);
    // Quoted parts of the mask are printed as they stand and the 0 takes the number, so 1 becomes
    // "Zeile 1".
    detail->addDataText(QStringLiteral("DNr"), 0, 2, 100, QStringLiteral("Nr"), QStringLiteral("'Zeile '0"));
    ReportBand *odd = r.addChildBand(detail, QStringLiteral("Ungerade"), 20);
    odd->addDataText(QStringLiteral("DOdd"), 0, 2, 200, QStringLiteral("Nr"), QStringLiteral("'ungerade '0"));
    // Asked again for every row, with r.value giving the field of the current one. False drops
    // this band alone: row 2 still prints "Ende 2" from a later link of the chain.
    odd->BeforePrint = [&r](ReportBand &) { return r.value("Nr").toInt() % 2 == 1; };
    ReportBand *off = r.addChildBand(detail, QStringLiteral("Aus"), 20);
    off->addLabel(QStringLiteral("LAus"), 0, 2, QStringLiteral("abgeschaltet"));
    // A disabled band prints nothing but stays in the chain, so the band added after it is still
    // reached.
    off->Enabled = false;
    ReportBand *always = r.addChildBand(detail, QStringLiteral("Immer"), 20);
    always->addDataText(QStringLiteral("DImmer"), 0, 2, 200, QStringLiteral("Nr"), QStringLiteral("'Ende '0"));
    // Adding to the same detail band again appends at the end of the chain and does not replace
    // the first child.
    QCOMPARE(detail->ChildBand, odd);
    QCOMPARE(odd->ChildBand, off);
    QCOMPARE(off->ChildBand, always);

    const PreparedPtr p = r.Prepare();
    QStringList texts;
    // The few 20-pixel bands of three rows fit on the first page. Its operations come in print
    // order, so the collected texts show the order of the bands.
    for (const PageOp &op : p->pages.at(0).ops)
        if (op.kind == PageOp::Text)
            texts << op.text;
    QCOMPARE(texts, (QStringList{"Zeile 1", "ungerade 1", "Ende 1", "Zeile 2", "Ende 2", "Zeile 3", "ungerade 3", "Ende 3"}));

    // A detail band that does not print takes its chain with it.
    detail->BeforePrint = [&r](ReportBand &) { return r.value("Nr").toInt() != 2; };
    texts.clear();
    // The same report can be prepared again: it starts over at the first row and uses the hook
    // just changed.
    const PreparedPtr again = r.Prepare();
    for (const PageOp &op : again->pages.at(0).ops)
        if (op.kind == PageOp::Text)
            texts << op.text;
    QCOMPARE(texts, (QStringList{"Zeile 1", "ungerade 1", "Ende 1", "Zeile 3", "ungerade 3", "Ende 3"}));
}

void TstReportEngine::itemsAlignAndCut_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<qreal>("left"); // of the printed text within the item, -1: flush right
    QTest::newRow("left") << int(Qt::AlignLeft) << "Kunde:" << "Kunde:" << 0.0;
    QTest::newRow("right") << int(Qt::AlignRight) << "05.03.2026" << "05.03.2026" << -1.0;
    // The cut falls between characters, even inside a word, and adds no dots. How many fit into 80
    // pixels depends on the font, so the expected text is tied to the metrics of the label's font.
    QTest::newRow("too wide: cut to what fits") << int(Qt::AlignLeft)
                                                << "Ein sehr langer Kundenname, der nicht passt" << "Ein sehr lang" << 0.0;
}

void TstReportEngine::itemsAlignAndCut()
{
    QFETCH(int, alignment);
    QFETCH(QString, caption);
    QFETCH(QString, printed);
    QFETCH(qreal, left);
    Report r;
    // Known margins let the checks below work out page positions: 10 mm times PxPerMm, plus the
    // position within the band.
    r.MarginsMm = QMarginsF(10, 10, 10, 10);
    ReportBand *title = r.addBand(BandType::Title, QStringLiteral("Titel"), 40);
    ReportItem *label = title->addLabel(QStringLiteral("L"), 100, 10, caption);
    label->Width = 80;
    label->Alignment = Qt::Alignment(alignment);
    title->addLine(QStringLiteral("Strich"), 0, 35, 200, 35);
    ReportItem *box = title->addItem(ItemKind::Shape, QStringLiteral("Kasten"), 300, 5, 50, 20);
    Q_UNUSED(box);
    const PreparedPtr p = r.Prepare();
    const qreal margin = 10 * PxPerMm;
    QStringList texts;
    for (const PageOp &op : p->pages.first().ops) {
        switch (op.kind) {
        case PageOp::Text: {
            texts << op.text;
            // Measured in the label's own font, to check the fit and to find the right edge of the
            // text, as the operation is only asked for its left one.
            const qreal width = LayoutText(op.text, label->Font, 0, Qt::AlignLeft, false).width;
            QVERIFY(width <= 80);
            if (op.text != caption) // cut: one more character would not fit
                QVERIFY(LayoutText(caption.left(op.text.size() + 1), label->Font, 0, Qt::AlignLeft, false).width > 80);
            // The item runs from 100 to 180, so flush right text must end at margin + 180. The
            // small tolerance absorbs rounding, since the start is computed from the measured
            // width.
            if (left < 0)
                QVERIFY(qAbs(op.p1.x() + width - (margin + 180)) < 0.01);
            else
                QCOMPARE(op.p1.x(), margin + 100 + left);
            break;
        }
        case PageOp::Line:
            // The title is the first band on the page, so its top lies at the top margin and item
            // coordinates just shift by the margin both ways.
            QCOMPARE(op.p1, QPointF(margin, margin + 35));
            QCOMPARE(op.p2, QPointF(margin + 200, margin + 35));
            break;
        case PageOp::Rect:
            QCOMPARE(op.rect, QRectF(margin + 300, margin + 5, 50, 20));
            break;
        // Any other kind of drawing operation means the engine printed something the report did
        // not ask for.
        default:
            QFAIL("unexpected");
        }
    }
    // Exactly one text operation is expected, so a caption wrapped onto a second line fails here
    // as well.
    QCOMPARE(texts, QStringList{printed});
}

void TstReportEngine::forceNewPageStartsGroupsOnFreshPages()
{
    // Three, two and one rows of 1.5 hours give the sums 4,50, 3,00 and 1,50, in total 9,00.
    QVector<QVariantList> rows = hoursRows(3, "Anna") + hoursRows(2, "Bernd") + hoursRows(1, "Clara");
    ListReport lr(rows);
    lr.group->ForceNewPage = true;
    const QString pdf = file(QStringLiteral("newpage.pdf"));
    QVERIFY(WritePdf(*lr.r.Prepare(), pdf));
    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), 3); // the first group starts on the first page, not after an empty one
    QVERIFY(pages.at(0).contains("Mitarbeiter: Anna") && pages.at(0).contains("Summe 4,50 h"));
    QVERIFY(pages.at(1).contains("Mitarbeiter: Bernd") && pages.at(1).contains("Summe 3,00 h"));
    QVERIFY(pages.at(2).contains("Mitarbeiter: Clara") && pages.at(2).contains("Summe 1,50 h"));
    // The summary follows the last group on its page; the forced page break applies to group
    // starts only.
    QVERIFY(pages.at(2).contains("Gesamt 9,00 h"));
}

void TstReportEngine::pageSelection_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("pages");
    // The bounds count pages from 1 and a 0 leaves that side open, while the result holds indexes
    // from 0: pages 2 to 3 become 1 and 2.
    QTest::newRow("all") << 4 << 0 << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("2 to 3") << 5 << 2 << 3 << QList<int>{1, 2};
    QTest::newRow("one page") << 5 << 4 << 4 << QList<int>{3};
    // An end behind the last page is cut back to it, but a start behind it, as in the next row,
    // selects nothing.
    QTest::newRow("to beyond the end") << 3 << 2 << 9 << QList<int>{1, 2};
    QTest::newRow("from beyond the end") << 3 << 4 << 6 << QList<int>{};
    QTest::newRow("from only") << 3 << 2 << 0 << QList<int>{1, 2};
    // Reversed bounds give an empty selection; they are not swapped.
    QTest::newRow("reversed") << 5 << 3 << 2 << QList<int>{};
    QTest::newRow("no pages") << 0 << 0 << 0 << QList<int>{};
}

void TstReportEngine::pageSelection()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, pages);
    QCOMPARE(SelectPages(count, from, to), pages);
}

void TstReportEngine::printerGetsOnlyTheChosenRange_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("pageNumbers"); // printed, in order
    QTest::newRow("pages 2-3") << 1 << true << QList<int>{2, 3};
    // Collated copies repeat the whole range, uncollated ones repeat each page before going on to
    // the next.
    QTest::newRow("2 copies collated") << 2 << true << QList<int>{2, 3, 2, 3};
    QTest::newRow("2 copies uncollated") << 2 << false << QList<int>{2, 2, 3, 3};
}

void TstReportEngine::printerGetsOnlyTheChosenRange()
{
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, pageNumbers);
    ListReport lr(hoursRows(150));
    const PreparedPtr p = lr.r.Prepare();
    // Four pages or more leave at least one page outside the range on either side, so a wrong
    // bound shows.
    QVERIFY(p->pages.size() >= 4);
    // No printer here: a PDF printer goes through the same path as a real one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Each data row gets its own file, so no row can pass on the output of an earlier one.
    const QString pdf = file(QStringLiteral("range-%1-%2.pdf").arg(copies).arg(collate));
    printer.setOutputFileName(pdf);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    QString error;
    QVERIFY2(PrintPages(*p, printer, &error), qPrintable(error));
    const QStringList pages = pageTexts(pdf);
    // Copies appear as extra pages in the PDF: two copies of two pages make four. Checking the
    // count first also keeps the index into pageNumbers within range below.
    QCOMPARE(pages.size(), int(pageNumbers.size()));
    // The printed numbers remain those of the whole report: the first page in the file says "Seite
    // 2", and the total counts all prepared pages.
    for (int k = 0; k < pages.size(); ++k)
        QVERIFY2(pages.at(k).contains(QStringLiteral("Seite %1 von %2").arg(pageNumbers.at(k)).arg(p->pages.size())),
                 qPrintable(pages.at(k)));
}

void TstReportEngine::printingWithoutPrinterSaysSo()
{
    ListReport lr(hoursRows(3));
    const PreparedPtr p = lr.r.Prepare();
    QPrinter native(QPrinter::HighResolution);
    native.setOutputFormat(QPrinter::NativeFormat);
    // With no printer named, the result does not depend on which printers the machine has.
    native.setPrinterName(QString());
    QString error;
    QVERIFY(!PrintPages(*p, native, &error));
    QVERIFY(!error.isEmpty());
    // A PDF printer without a file name would write a nameless file: refused too.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    // Emptied so that the message of the previous failure cannot satisfy the next check.
    error.clear();
    QVERIFY(!PrintPages(*p, pdf, &error));
    QVERIFY(!error.isEmpty());
    // A range that lies behind the last page prints nothing and says so.
    QPrinter behind(QPrinter::HighResolution);
    behind.setOutputFormat(QPrinter::PdfFormat);
    behind.setOutputFileName(file(QStringLiteral("behind.pdf")));
    behind.setPrintRange(QPrinter::PageRange);
    // Three rows fill a single page, so pages 5 to 6 select nothing.
    behind.setFromTo(5, 6);
    error.clear();
    QVERIFY(!PrintPages(*p, behind, &error));
    QVERIFY(error.contains("Seitenbereich"));
    // The refusal must not leave an empty file behind.
    QVERIFY(!QFile::exists(file(QStringLiteral("behind.pdf"))));
}

void TstReportEngine::emptyReport()
{
    ListReport lr({});
    PreparedPtr p = lr.r.Prepare();
    // Without rows a report still prints by default: one page with the title and a total of zero,
    // but no group header, as there is no row to start a group.
    QCOMPARE(p->pages.size(), 1);
    const QString pdf = file(QStringLiteral("empty.pdf"));
    QVERIFY(WritePdf(*p, pdf));
    const QString t = folded(pdfText(pdf));
    QVERIFY(t.contains("Titelzeile der Liste"));
    QVERIFY(t.contains("Gesamt 0,00 h"));
    QVERIFY(!t.contains("Mitarbeiter:"));

    // Now Prepare yields a result without pages, and WritePdf must report an error rather than
    // create a file.
    lr.r.PrintIfEmpty = false;
    p = lr.r.Prepare();
    QCOMPARE(p->pages.size(), 0);
    QString error;
    QVERIFY(!WritePdf(*p, file(QStringLiteral("none.pdf")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(file(QStringLiteral("none.pdf"))));
}

void TstReportEngine::compositeJoinsReports()
{
    ListReport a(hoursRows(120, "Anna"));
    ListReport b(hoursRows(2, "Bernd"));
    b.r.ReportTitle = QStringLiteral("Zweiter Teil");
    CompositeReport c;
    c.ReportTitle = QStringLiteral("Beide");
    // The composite holds plain pointers, so both reports must outlive its Prepare; they are
    // declared before it.
    c.Reports = {&a.r, &b.r};
    QList<int> progress;
    const PreparedPtr p = c.Prepare([&](int percent, int) { progress << percent; });
    // Preparing the first report on its own gives its page count. The second fits on one page and
    // starts on a fresh one, hence first + 1.
    const int first = int(a.r.Prepare()->pages.size());
    QCOMPARE(p->pages.size(), first + 1);
    // The composite's own title wins over those of its parts.
    QCOMPARE(p->title, QStringLiteral("Beide"));
    QVERIFY(!progress.isEmpty() && progress.last() == 100);
    // The percentage runs over the composite as a whole: it may repeat a value but must not fall
    // back when the second report begins.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    const QString pdf = file(QStringLiteral("composite.pdf"));
    QVERIFY(WritePdf(*p, pdf));
    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), first + 1);
    // Each part keeps its own numbering.
    QVERIFY(pages.at(first - 1).contains(QStringLiteral("Seite %1 von %1").arg(first)));
    QVERIFY(pages.last().contains("Seite 1 von 1"));
    QVERIFY(pages.last().contains("Mitarbeiter: Bernd"));
}

void TstReportEngine::richTextIsClippedToItsFrame()
{
    Report r;
    ReportBand *title = r.addBand(BandType::Title, QStringLiteral("Titel"), 120);
    // The frame is 45 pixels high, room for the first two paragraphs but not for the fourth. The
    // third is left unchecked.
    ReportItem *rt = title->addItem(ItemKind::RichText, QStringLiteral("RT"), 0, 0, 300, 45);
    auto doc = std::make_shared<QTextDocument>();
    doc->setHtml(QStringLiteral("<p style='font-family:Arial;font-size:12pt'>Erste Zeile</p>"
                                "<p style='font-family:Arial;font-size:12pt'>Zweite Zeile</p>"
                                "<p style='font-family:Arial;font-size:12pt'>Dritte Zeile</p>"
                                "<p style='font-family:Arial;font-size:12pt'>Vierte Zeile</p>"));
    rt->Document = doc;
    // Lies well below the frame's lower edge. It must still print, which shows that the clipping
    // ends with the rich text item.
    title->addLabel(QStringLiteral("LUnter"), 0, 90, QStringLiteral("Unter dem Kasten"));
    const PreparedPtr p = r.Prepare();
    // Prepare lays out this very document, shared with the item, and sets its text width to the
    // item's width of 300.
    QCOMPARE(doc->textWidth(), 300.0);
    const QString pdf = file(QStringLiteral("richtext.pdf"));
    QVERIFY(WritePdf(*p, pdf));
    const QString t = pdfText(pdf);
    QVERIFY2(t.contains("Erste Zeile") && t.contains("Zweite Zeile"), qPrintable(t));
    QVERIFY2(!t.contains("Vierte Zeile"), qPrintable(t));
    QVERIFY(t.contains("Unter dem Kasten"));
}

void TstReportEngine::landscapePages()
{
    ListReport lr(hoursRows(2));
    lr.r.Orientation = QPageLayout::Landscape;
    const QString pdf = file(QStringLiteral("landscape.pdf"));
    QVERIFY(WritePdf(*lr.r.Prepare(), pdf));
    const QSizeF size = pdfPageSize(pdf);
    // A4 on its side in points: 297 mm are 841.89 and 210 mm are 595.28. One point of tolerance
    // allows for rounding.
    QVERIFY2(qAbs(size.width() - 841.89) < 1 && qAbs(size.height() - 595.28) < 1, qPrintable(pdfInfo(pdf)));
}

void TstReportEngine::unwritablePdfFails()
{
    ListReport lr(hoursRows(2));
    QString error;
    // The folders in the path do not exist and are not created, so opening the file fails.
    QVERIFY(!WritePdf(*lr.r.Prepare(), file(QStringLiteral("kein/ordner/x.pdf")), &error));
    QVERIFY(error.contains("kann nicht geschrieben werden"));
    // Through the report's own output the error reaches the user.
    ScriptedPrompter prompter;
    QVERIFY(!lr.r.ExportPdf(file(QStringLiteral("kein/ordner/x.pdf"))));
    // One failure gives one message, not a second one from a further layer.
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().kind, MsgKind::Error);
}

void TstReportEngine::goldenComparisonShowsTheDiff()
{
    // Two pages; the golden text marks them and drops blanks at line ends.
    ListReport lr(hoursRows(60));
    const QString pdf = file(QStringLiteral("golden.pdf"));
    QVERIFY(WritePdf(*lr.r.Prepare(), pdf));
    const QString text = goldenText(pdf);
    QVERIFY(text.startsWith(QStringLiteral("=== Seite 1 ===\n")));
    QVERIFY(text.contains(QStringLiteral("\n=== Seite 2 ===\n")));
    // goldenText strips the blanks at line ends, which keeps mere padding out of later
    // comparisons.
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[ \t]\n"))));

    const QByteArray update = qgetenv("LB_UPDATE_GOLDEN");
    // A failed QVERIFY returns from the test at once, and the guard puts the caller's setting back
    // on that way out too.
    const auto restore = qScopeGuard([update] { qputenv("LB_UPDATE_GOLDEN", update); });
    // If the caller had set it to 1, the next call would write the golden file and not report it
    // as missing.
    qunsetenv("LB_UPDATE_GOLDEN");
    // The closing slash is needed, because goldenMismatch simply appends the name to the folder.
    const QString folder = file(QStringLiteral("golden/"));
    QVERIFY(goldenMismatch(QStringLiteral("liste"), text, folder).contains(QStringLiteral("no golden file")));
    QDir().mkpath(folder);
    QFile golden(folder + QStringLiteral("liste.txt"));
    QVERIFY(golden.open(QIODevice::WriteOnly));
    // replace works in place, so it runs on a copy: text must stay as produced for the comparison.
    // Only the line of the second row differs afterwards.
    golden.write(QString(text).replace(QStringLiteral("Eintrag 002"), QStringLiteral("Eintrag 2")).toUtf8());
    // Closing flushes the text to disk, where goldenMismatch and the diff program read it.
    golden.close();
    // A changed line shows as removed and added.
    const QString mismatch = goldenMismatch(QStringLiteral("liste"), text, folder);
    // The golden file is the first side of the diff, so its line carries the minus and the
    // produced one the plus. Excluding line breaks keeps each match within a single line.
    QVERIFY2(mismatch.contains(QRegularExpression(QStringLiteral("\n-[^\n]*Eintrag 2 "))), qPrintable(mismatch));
    QVERIFY2(mismatch.contains(QRegularExpression(QStringLiteral("\n\\+[^\n]*Eintrag 002 "))), qPrintable(mismatch));
    // Rewriting on request, and equal afterwards.
    qputenv("LB_UPDATE_GOLDEN", "1");
    // In this mode goldenMismatch writes the file and returns without comparing. Only the call
    // after unsetting the variable proves that the file now equals the text.
    QVERIFY(goldenMismatch(QStringLiteral("liste"), text, folder).isEmpty());
    qunsetenv("LB_UPDATE_GOLDEN");
    QVERIFY(goldenMismatch(QStringLiteral("liste"), text, folder).isEmpty());
}

// Creates the application object, which the fonts, text documents and printers used here depend
// on.
QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
