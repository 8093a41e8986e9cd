// Page breaks of the report engine's layout, read from the prepared pages (no output device needed).
#include "reports/engine/ReportEngine.h"

#include <QGuiApplication>
#include <QtTest>

using namespace lb;

namespace {

// The record numbers ("Zeit n" / "Text n") each page holds, in order.
QList<QStringList> textsPerPage(const PreparedReport &prepared)
{
    // Text ops with nothing but blanks are left out, while a page without text still adds an empty
    // list, so an index in the result is the zero-based page number.
    QList<QStringList> pages;
    for (const ReportPage &page : prepared.pages) {
        QStringList texts;
        for (const PageOp &op : page.ops)
            if (op.kind == PageOp::Text && !op.text.trimmed().isEmpty())
                texts << op.text;
        pages << texts;
    }
    return pages;
}

// Compares whole strings, so looking for "Zeit 1" does not hit "Zeit 10". Gives the first page
// that holds the text, counted from 0, or -1 when no page does.
int pageOf(const QList<QStringList> &pages, const QString &text)
{
    for (int p = 0; p < pages.size(); ++p)
        if (pages.at(p).contains(text))
            return p;
    return -1;
}

} // namespace

class TstReportLayout : public QObject {
    Q_OBJECT
private slots:
    // A record prints as a detail band (its time line) with a child band (its description). However the
    // heights fall, both bands of a record land on one page; a chain taller than a page still prints.
    void recordBandsStayTogether_data()
    {
        QTest::addColumn<int>("detailHeight");
        QTest::addColumn<int>("childHeight");
        QTest::addColumn<int>("records");
        QTest::newRow("small bands") << 30 << 40 << 60;
        QTest::newRow("tall description") << 25 << 300 << 12;
        QTest::newRow("odd heights") << 37 << 113 << 40;
    }
    void recordBandsStayTogether()
    {
        QFETCH(int, detailHeight);
        QFETCH(int, childHeight);
        QFETCH(int, records);
        Report r;
        QVector<QVariantList> rows;
        for (int i = 1; i <= records; ++i)
            rows << QVariantList{QStringLiteral("Zeit %1").arg(i), QStringLiteral("Text %1").arg(i)};
        // The column names given here are the ones the bands name again in addDataText, which ties
        // each text object to its value in the row.
        r.setData(std::make_shared<TableData>(QStringList{"Zeit", "Text"}, rows));
        ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), detailHeight);
        detail->addDataText(QStringLiteral("DZeit"), 0, 2, 200, QStringLiteral("Zeit"));
        ReportBand *child = r.addChildBand(detail, QStringLiteral("Beschreibung"), childHeight);
        child->addDataText(QStringLiteral("DText"), 0, 2, 200, QStringLiteral("Text"));
        const PreparedPtr prepared = r.Prepare();
        const QList<QStringList> pages = textsPerPage(*prepared);
        // With a single page the comparison below would hold however the bands were broken, so the
        // rows must supply enough records to force a break.
        QVERIFY(pages.size() > 1);
        for (int i = 1; i <= records; ++i) {
            const int timePage = pageOf(pages, QStringLiteral("Zeit %1").arg(i));
            QVERIFY2(timePage >= 0, qPrintable(QStringLiteral("record %1 missing").arg(i)));
            // timePage is already known to be 0 or more, so a description that was dropped
            // altogether gives -1 and fails here as well.
            QCOMPARE(pageOf(pages, QStringLiteral("Text %1").arg(i)), timePage);
        }
    }

    void chainTallerThanAPageStillPrints()
    {
        Report r;
        r.setData(std::make_shared<TableData>(QStringList{"Zeit"}, QVector<QVariantList>{{QStringLiteral("Zeit 1")},
                                                                                          {QStringLiteral("Zeit 2")}}));
        // Detail and child are 500 and 800 high, so one record needs 1300. The layout has to break
        // inside the chain and must not keep moving it to a new page.
        ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 500);
        detail->addDataText(QStringLiteral("DZeit"), 0, 2, 200, QStringLiteral("Zeit"));
        ReportBand *child = r.addChildBand(detail, QStringLiteral("Lang"), 800);
        child->addLabel(QStringLiteral("LLang"), 0, 2, QStringLiteral("Anhang"));
        const QList<QStringList> pages = textsPerPage(*r.Prepare());
        QCOMPARE(pageOf(pages, QStringLiteral("Zeit 1")), 0);
        // Two records cannot share the first page, so the second time line has to stand on a later
        // one. A missing line gives -1 and fails too.
        QVERIFY(pageOf(pages, QStringLiteral("Zeit 2")) > 0);
        int appendices = 0;
        for (const QStringList &page : pages)
            appendices += page.count(QStringLiteral("Anhang"));
        // The label is fixed text, printed once for each record. A count of 2 for two records
        // shows that no child band was lost or repeated at a break.
        QCOMPARE(appendices, 2);
    }
};

QTEST_MAIN(TstReportLayout)
#include "tst_reportlayout.moc"
