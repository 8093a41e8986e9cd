// The work-record sheet: its data, print conditions, the blank form, stretching descriptions and the
// firm designs' letterheads, logos and footers.
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "reports/BeLbogen.h"
#include "reports/engine/ReportOutput.h"
#include "reports/engine/ReportPicture.h"
#include "support/TestFolder.h"
#include "tst_reportengine/Golden.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

// Opening and removing the connection must use the same name.
const char *const Conn = "lbogen";

// The defaults make a record that prints every part of the sheet; a test changes only the fields
// it is about. Customer 10001 and employee 1 are the rows that initTestCase inserts, and without
// the employee the record cannot be opened.
struct Record {
    int kdnr = 10001;
    int typ = 2; // "Arbeitszeit", with signature
    double dauerReal = 1.5;
    // Kept apart from the worked time: that one decides whether the billed line prints, this one
    // is the figure in it.
    double dauerAbrechnung = 1.5;
    QString inhalt = QStringLiteral("Drucker im Empfang eingerichtet.\r\nTreiber auf allen Arbeitsplätzen aktualisiert.");
    int mitarbeiter = 1;
    int nr = 4711;
};

} // namespace

// Most tests insert a record, open it by its id, and look at the prepared page or the text of the
// PDF. The database and its customers are shared by all of them, so a test that changes a
// customer's design sets it back. The prompter collects the messages shown while printing, and the
// tests count them.
class TstLbogen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sheetShowsTheRecord();
    void printConditions_data();
    void printConditions();
    void blankFormFitsOnePage();
    void longDescriptionStretchesOverPages();
    void logoOffsetFromDesign_data();
    void logoOffsetFromDesign();
    void twoDesignsInOneRun();
    void missingPartsPrintWithoutThem();
    void refusedDesignKey_data();
    void refusedDesignKey();
    void customerWithoutDesign();
    void recordsWithoutRow();

private:
    int addRecord(const Record &r);
    QString sheetPdf(int id, const QString &name, bool blanko = false);
    // Makes a design folder from the files of Kolma, without those in skip. A null stdSys leaves
    // the new design without a std.sys.
    void makeDesign(const QString &key, const QString &stdSys, const QStringList &skip = {});

    std::unique_ptr<TestFolder> m_folder;
    QSqlDatabase m_db;
    ScriptedPrompter m_scripted;
    ScriptedPrompter *m_prompter = &m_scripted;
};

void TstLbogen::initTestCase()
{
    m_folder = std::make_unique<TestFolder>();
    QVERIFY2(m_folder->ok(), qPrintable(m_folder->error()));
    m_db = m_folder->openWork(QString::fromLatin1(Conn));
    QVERIFY(m_db.isOpen());
    // The customers cover three cases of the design key: one spelled like its folder, one in other
    // case than its folder, and an empty one. The first name is also filled, NULL or empty in
    // turn.
    const QStringList setup{
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Beispiel', 'Max', 'MB', 1)",
        "INSERT INTO Adr (KDNR, NAME1, VORNAME, design) VALUES (10001, 'Musterfrau', 'Erika', 'Kolma')",
        "INSERT INTO Adr (KDNR, NAME1, VORNAME, design) VALUES (10002, 'Handwerk GmbH', NULL, 'vqt')",
        "INSERT INTO Adr (KDNR, NAME1, VORNAME, design) VALUES (10003, 'Ohne Design', '', '')",
    };
    for (const QString &sql : setup) {
        QString error;
        QVERIFY2(Db::exec(m_db, sql, {}, &error), qPrintable(error));
    }
}

void TstLbogen::cleanupTestCase()
{
    // The member must let go of the connection first; Qt warns and leaves queries unusable if a
    // handle is still held when the connection is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QString::fromLatin1(Conn));
}

void TstLbogen::init()
{
    // Each test counts its own messages.
    m_prompter->clear();
}

// Returns the row id, or -1 if the insert fails. The id is what OpenRecord takes; Nr is only the
// printed number, and many tests insert the same 4711. The times 08:00 and 09:30 are fixed here,
// and other tests search for them.
int TstLbogen::addRecord(const Record &r)
{
    QSqlQuery q(m_db);
    q.prepare("INSERT INTO Std (Nr, adrkdnr, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung, Inhalt, "
              "Ansprechpartner) VALUES (?, ?, ?, ?, '2026-03-05 08:00:00', '2026-03-05 09:30:00', ?, ?, ?, 'Herr Kunz')");
    // Values are bound by position, so this list must follow the order of the question marks,
    // passing over the two dates written into the statement.
    for (const QVariant &v : QVariantList{r.nr, r.kdnr, r.mitarbeiter, r.typ, r.dauerReal, r.dauerAbrechnung, r.inhalt})
        q.addBindValue(v);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

// Opens the record in a sheet of its own and exports it. An empty name means that opening or
// exporting failed, which callers check before they read the PDF.
QString TstLbogen::sheetPdf(int id, const QString &name, bool blanko)
{
    TBeLbogen sheet(m_db);
    if (!sheet.OpenRecord(id))
        return {};
    // The height has to be set before the export, which lays out the page.
    if (blanko)
        sheet.BDetail->Height = TBeLbogen::BlankoDetailHeight;
    // Comes after OpenRecord because the title takes its number from the opened query.
    sheet.bericht->ReportTitle = QStringLiteral("Arbeitsnachweis %1").arg(sheet.Query->value("Nr").toInt());
    const QString pdf = m_folder->file(name);
    if (!sheet.bericht->ExportPdf(pdf))
        return {};
    return pdf;
}

void TstLbogen::makeDesign(const QString &key, const QString &stdSys, const QStringList &skip)
{
    const QString from = TxtFolder + QStringLiteral("Kolma/");
    const QString to = TxtFolder + key + QLatin1Char('/');
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        if (f != QLatin1String("std.sys") && !skip.contains(f))
            QFile::copy(from + f, to + f);
    if (!stdSys.isNull()) {
        QFile sys(to + QStringLiteral("std.sys"));
        QVERIFY(sys.open(QIODevice::WriteOnly));
        sys.write(stdSys.toLatin1());
    }
}

void TstLbogen::sheetShowsTheRecord()
{
    const int id = addRecord({});
    const QString pdf = sheetPdf(id, QStringLiteral("sheet.pdf"));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfPages(pdf), 1);
    QVERIFY2(pdfInfo(pdf).contains("Arbeitsnachweis 4711"), qPrintable(pdfInfo(pdf)));
    const QString t = folded(pdfText(pdf));
    const QStringList expected{
        // letterhead from the design's RTF header
        "Kolma Systemtechnik GmbH", "Lindenweg 12 • 34567 Beispielstadt",
        // customer, hour type, date, employee, number, contact
        "Kunde: Erika Musterfrau", "(Arbeitszeit)", "05.03.2026", "Mitarbeiter: Max Beispiel", "Nr: 4711",
        "Ansprechpartner: Herr Kunz",
        // times and description
        "08:00", "09:30", "Drucker im Empfang eingerichtet.", "Treiber auf allen Arbeitsplätzen aktualisiert.",
        // billed time and signature
        "Abzurechnende Zeit: 1,50 h", "Kundenunterschrift",
        // the four footer blocks
        "Kolma Systemtechnik GmbH", "Telefon 0123 456789-0", "Geschäftsführer: Jürgen Muster", "Beispielbank eG"};
    // Each text is checked on its own, so a failure names the missing one and shows the whole page
    // text.
    for (const QString &e : expected)
        QVERIFY2(t.contains(e), qPrintable(QStringLiteral("missing \"%1\" in\n%2").arg(e, t)));
    // A complete design must print without a single message; if there is one, its text becomes the
    // failure message.
    QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->messages().join('\n')));
    // Stands last, so that a missing text is reported by name before the whole sheet is compared.
    LBTEST_COMPARE_GOLDEN(pdf, "arbeitsnachweis");
}

void TstLbogen::printConditions_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<double>("dauerReal");
    QTest::addColumn<bool>("times");
    QTest::addColumn<bool>("billed");
    QTest::addColumn<bool>("signature");
    // The rows separate three rules. Times print only for a worked time above zero, the billed
    // line for any that is not zero, and the signature depends on the hour type alone. So -0.5
    // hours give a billed line without times.
    QTest::newRow("type with signature") << 2 << 1.5 << true << true << true;
    QTest::newRow("type without signature") << 3 << 0.5 << true << true << false;
    QTest::newRow("no worked time, with signature") << 2 << 0.0 << false << false << true;
    QTest::newRow("no worked time, without signature") << 1 << 0.0 << false << false << false;
    QTest::newRow("negative worked time") << 3 << -0.5 << false << true << false;
}

void TstLbogen::printConditions()
{
    QFETCH(int, typ);
    QFETCH(double, dauerReal);
    QFETCH(bool, times);
    QFETCH(bool, billed);
    QFETCH(bool, signature);
    Record r;
    r.typ = typ;
    r.dauerReal = dauerReal;
    // Differs from every worked time in the rows, so "0,75 h" can only come from the billed time.
    r.dauerAbrechnung = 0.75;
    const QString pdf = sheetPdf(addRecord(r), QStringLiteral("cond.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString t = folded(pdfText(pdf));
    QVERIFY(t.contains("Drucker im Empfang eingerichtet.")); // the description always prints
    QCOMPARE(t.contains("08:00"), times);
    QCOMPARE(t.contains("09:30"), times);
    QCOMPARE(t.contains("Abzurechnende Zeit: 0,75 h"), billed);
    QCOMPARE(t.contains("Kundenunterschrift"), signature);
}

// Works on the prepared report instead of calling sheetPdf, because the frame's height can be read
// from the page operations but not from the PDF's text.
void TstLbogen::blankFormFitsOnePage()
{
    Record r;
    r.typ = 2; // every band prints: times, billed time, signature
    const int id = addRecord(r);
    TBeLbogen sheet(m_db);
    QVERIFY(sheet.OpenRecord(id));
    // Must precede Prepare, which fixes the bands' positions and the page count.
    sheet.BDetail->Height = TBeLbogen::BlankoDetailHeight;
    const PreparedPtr p = sheet.bericht->Prepare();
    QCOMPARE(p->pages.size(), 1);
    // The detail frame offers the large writing area.
    bool framed = false;
    // Looks for a rectangle as high as the enlarged detail band; the small tolerance allows for
    // floating-point rounding.
    for (const PageOp &op : p->pages.first().ops)
        if (op.kind == PageOp::Rect && qAbs(op.rect.height() - TBeLbogen::BlankoDetailHeight) < 0.01)
            framed = true;
    QVERIFY(framed);
    const QString pdf = m_folder->file(QStringLiteral("blanko.pdf"));
    // Writes the same prepared pages that were checked above, so the PDF is not the result of a
    // second layout.
    QVERIFY(WritePdf(*p, pdf));
    QCOMPARE(pdfPages(pdf), 1);
    const QString t = folded(pdfText(pdf));
    // Still the record's data, and the footers at the bottom of the one page.
    for (const char *e : {"Kunde: Erika Musterfrau", "Nr: 4711", "Drucker im Empfang eingerichtet.",
                          "Abzurechnende Zeit: 1,50 h", "Kundenunterschrift", "Beispielbank eG"})
        QVERIFY2(t.contains(QString::fromUtf8(e)), e);
}

void TstLbogen::longDescriptionStretchesOverPages()
{
    Record r;
    QStringList lines;
    // One arg call fills both places marked %1: step 7 is in room 7. The lines are long enough to
    // wrap, and 25 of them need a second page but no third.
    for (int i = 1; i <= 25; ++i)
        lines << QStringLiteral("Arbeitsschritt %1: Netzwerkdose im Raum %1 geprüft, Kabel neu aufgelegt und "
                                "die Verbindung mit dem Messgerät dokumentiert.")
                     .arg(i);
    r.inhalt = lines.join("\r\n");
    const QString pdf = sheetPdf(addRecord(r), QStringLiteral("long.pdf"));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfPages(pdf), 2);
    const QString p1 = folded(pdfText(pdf, 1)), p2 = folded(pdfText(pdf, 2));
    // Letterhead, customer line and footers belong to each page, so both pages are checked for the
    // same texts.
    for (const QString &t : {p1, p2}) {
        QVERIFY(t.contains("Kolma Systemtechnik GmbH"));     // letterhead
        QVERIFY(t.contains("Kunde: Erika Musterfrau"));      // header child band
        QVERIFY(t.contains("Geschäftsführer: Jürgen Muster")); // footer
        QVERIFY(t.contains("Beispielbank eG"));
    }
    QVERIFY(p1.contains("Arbeitsschritt 1:"));
    QVERIFY(p2.contains("Arbeitsschritt 25:"));
    // The billed time follows the description, so it must move to the page where the description
    // ends.
    QVERIFY(!p1.contains("Abzurechnende Zeit") && p2.contains("Abzurechnende Zeit: 1,50 h"));
    QVERIFY(p2.contains("Kundenunterschrift"));
    // Each step once, none lost at the page break.
    const QString all = p1 + p2;
    // The colon is part of the search text, so that "Arbeitsschritt 1:" is not also found in
    // "Arbeitsschritt 11:". A count of 2 would mean a line repeated on both pages.
    for (int i = 1; i <= 25; ++i)
        QCOMPARE(all.count(QStringLiteral("Arbeitsschritt %1:").arg(i)), 1);
}

void TstLbogen::logoOffsetFromDesign_data()
{
    QTest::addColumn<QString>("stdSys");
    QTest::addColumn<qreal>("left");
    // The expected position is 680 minus LogoX: 0 gives 680 and 300 gives 380. Without std.sys the
    // logo stands at 480, as it would with a LogoX of 200. The second row also has section and key
    // in lower case, which must be read alike.
    QTest::newRow("LogoX 0: at the right end") << "[Dateinamen]\r\nLogoX=0\r\n" << 680.0;
    QTest::newRow("LogoX 300") << "[dateinamen]\r\nlogox=300\r\n" << 380.0;
    QTest::newRow("no std.sys: defaults") << QString() << 480.0;
}

void TstLbogen::logoOffsetFromDesign()
{
    QFETCH(QString, stdSys);
    QFETCH(qreal, left);
    // Gives each row a folder of its own: "Logo680", "Logo380", and "Logo1" for the row whose name
    // begins with n. Files of one row thus never serve another.
    const QString key = QStringLiteral("Logo%1").arg(QTest::currentDataTag()[0] == 'n' ? 1 : int(left));
    makeDesign(key, stdSys);
    // The design has to be in the customer's row before the sheet opens the record.
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = ? WHERE KDNR = 10001", {key}));
    const int id = addRecord({});
    TBeLbogen sheet(m_db);
    QVERIFY(sheet.OpenRecord(id));
    const PreparedPtr p = sheet.bericht->Prepare();
    // Set back before the prepared page is checked, so that a failing check there does not leave
    // later tests with this design.
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = 'Kolma' WHERE KDNR = 10001"));
    QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->messages().join('\n')));
    // Page operations count from the edge of the paper, the expected offsets from the margins, so
    // the margin is converted to pixels and taken off.
    const qreal margin = sheet.bericht->MarginsMm.left() * PxPerMm;
    int logos = 0;
    for (const PageOp &op : p->pages.first().ops) {
        if (op.kind != PageOp::Picture)
            continue;
        ++logos;
        QCOMPARE(op.rect.left() - margin, left);
        QCOMPARE(op.rect.top() - sheet.bericht->MarginsMm.top() * PxPerMm, 10.0);
        // The EMF logo keeps the size its header gives (180 x 72 pixels at 96 dpi).
        QVERIFY(qAbs(op.rect.width() - 180) < 0.5 && qAbs(op.rect.height() - 72) < 0.5);
        // The logo must stay a vector picture and not be turned into pixels on the way to the
        // page.
        QVERIFY(op.picture->isVector());
    }
    // Rules out a second logo, and also a page without any picture, for which the loop would check
    // nothing.
    QCOMPARE(logos, 1);
}

// Prints two customers with different designs into one PDF. Each page must show its own
// letterhead, bank and number and nothing of the other, so a design loaded for one sheet must not
// reach the next.
void TstLbogen::twoDesignsInOneRun()
{
    Record a;
    Record b;
    b.kdnr = 10002; // design key "vqt": the folder is "VQT"
    b.nr = 4712;
    TBeLbogen first(m_db), second(m_db);
    QVERIFY(first.OpenRecord(addRecord(a)));
    QVERIFY(second.OpenRecord(addRecord(b)));
    CompositeReport both;
    // The composite holds plain pointers; both sheets are declared before it and so outlive it.
    both.Reports = {first.bericht.get(), second.bericht.get()};
    const QString pdf = m_folder->file(QStringLiteral("two.pdf"));
    QVERIFY(both.ExportPdf(pdf));
    QCOMPARE(pdfPages(pdf), 2);
    const QString p1 = folded(pdfText(pdf, 1)), p2 = folded(pdfText(pdf, 2));
    QVERIFY(p1.contains("Kolma Systemtechnik GmbH") && p1.contains("Beispielbank eG") && p1.contains("Nr: 4711"));
    QVERIFY(!p1.contains("VQT Service GmbH"));
    QVERIFY(p2.contains("VQT Service GmbH") && p2.contains("Volksbank Neustadt") && p2.contains("Nr: 4712"));
    QVERIFY(p2.contains("Kunde: Handwerk GmbH"));
    QVERIFY(!p2.contains("Kolma"));
    QVERIFY(m_prompter->shown.isEmpty());
}

void TstLbogen::missingPartsPrintWithoutThem()
{
    // Two gaps of different kinds: Fuss3.txt is left out of the copy, and std.sys names a logo
    // file that the folder does not have.
    makeDesign(QStringLiteral("Luecke"), QStringLiteral("[Dateinamen]\r\nText=Kopf.rtf\r\nLogo=firma.png\r\n"),
               {QStringLiteral("Fuss3.txt")});
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = 'Luecke' WHERE KDNR = 10001"));
    const QString pdf = sheetPdf(addRecord({}), QStringLiteral("gap.pdf"));
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = 'Kolma' WHERE KDNR = 10001"));
    QVERIFY(!pdf.isEmpty());
    // One message names both missing files.
    QCOMPARE(m_prompter->shown.size(), 1);
    QCOMPARE(m_prompter->shown.first().kind, MsgKind::Warning);
    QVERIFY(m_prompter->last().contains("Fuss3.txt"));
    QVERIFY(m_prompter->last().contains("firma.png"));
    const QString t = folded(pdfText(pdf));
    QVERIFY(t.contains("Kolma Systemtechnik GmbH")); // header present
    QVERIFY(t.contains("Beispielbank eG"));          // Fuss4 present
    QVERIFY(!t.contains("Geschäftsführer"));          // Fuss3 missing
    QVERIFY(t.contains("Abzurechnende Zeit: 1,50 h"));
}

// None of these keys is the name of a single folder: they hold a separator or are the parent
// folder itself.
void TstLbogen::refusedDesignKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("parent folder") << "../VQT";
    QTest::newRow("slash") << "VQT/x";
    QTest::newRow("backslash") << "..\\VQT";
    QTest::newRow("dot dot") << "..";
}

// A refused key costs the sheet its letterhead, not its content: one message appears, and the
// customer and billed time still print.
void TstLbogen::refusedDesignKey()
{
    QFETCH(QString, key);
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = ? WHERE KDNR = 10002", {key}));
    Record r;
    r.kdnr = 10002;
    const QString pdf = sheetPdf(addRecord(r), QStringLiteral("refused.pdf"));
    // The valid key returns before the checks, since twoDesignsInOneRun and others count on
    // customer 10002 having it.
    QVERIFY(Db::exec(m_db, "UPDATE Adr SET design = 'vqt' WHERE KDNR = 10002"));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(m_prompter->shown.size(), 1);
    QVERIFY(m_prompter->last().contains("kein gültiger Ordnername"));
    const QString t = folded(pdfText(pdf));
    QVERIFY(!t.contains("VQT Service GmbH"));
    QVERIFY(t.contains("Kunde: Handwerk GmbH"));
    QVERIFY(t.contains("Abzurechnende Zeit: 1,50 h"));
}

// Prints one record twice. First there is no design to fall back on, which gives one message and a
// sheet without letterhead; then the default design is used and no message may appear.
void TstLbogen::customerWithoutDesign()
{
    Record r;
    r.kdnr = 10003;
    const int id = addRecord(r);
    {
        const QString pdf = sheetPdf(id, QStringLiteral("nodesign.pdf"));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(m_prompter->shown.size(), 1);
        QVERIFY(m_prompter->last().contains("kein Firmendesign eingetragen"));
        QVERIFY(folded(pdfText(pdf)).contains("Kunde: Ohne Design"));
    }
    // With the program's options loaded, the default design serves.
    m_prompter->clear();
    TData data;
    Data = &data;
    data.DefaultDesign = QStringLiteral("VQT");
    const QString pdf = sheetPdf(id, QStringLiteral("default.pdf"));
    // The global points to a local object, so it is cleared straight after printing. A check that
    // fails below returns from the function, and the pointer would then outlive the object.
    Data = nullptr;
    QVERIFY(!pdf.isEmpty());
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(folded(pdfText(pdf)).contains("VQT Service GmbH"));
}

// One sheet object is used throughout, so the last line also shows that three refused records do
// not keep it from opening a good one.
void TstLbogen::recordsWithoutRow()
{
    TBeLbogen sheet(m_db);
    QVERIFY(!sheet.OpenRecord(999999));
    Record r;
    r.mitarbeiter = 77; // no such employee: the joined query has no row
    QVERIFY(!sheet.OpenRecord(addRecord(r)));
    // Starts again from the defaults; otherwise employee 77 would still be set and the hour type
    // would not be the sole reason for the refusal.
    r = Record();
    r.typ = 99; // no such hour type
    QVERIFY(!sheet.OpenRecord(addRecord(r)));
    QVERIFY(sheet.OpenRecord(addRecord(Record())));
}

QTEST_MAIN(TstLbogen)
#include "tst_lbogen.moc"
