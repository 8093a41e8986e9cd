// Project statements and the hours and list reports, read back from their PDFs.
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/QueryTemplate.h"
#include "core/controls/EntryEdit.h"
#include "reports/Projektabrechnung.h"
#include "reports/engine/ReportOutput.h"
#include "reports/Stundenberichte.h"
#include "tst_reportengine/Golden.h"
#include "support/GermanNames.h"
#include "support/WorkRecordFixture.h"

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

// Prints project statements, hour lists and overviews to PDF and checks the text read back, in
// several tests also against a golden file. A test stores work records with addRec and, for the
// surcharge reports, their priced pieces with addPiece. It then opens a report form or the filter
// dialog on the same connection and prints through pdfOf, which fixes the print date. init()
// builds a fresh environment for every test and data row, and cleanup() takes it down. The tests
// that run on both database engines open a folder and connection of their own besides it.
struct Rec {
    int nr;
    int kdnr;
    // 0 files the record under no project.
    int projekt;
    int ma;
    // The hour type: 1 is travel, 2 and 3 are the types of ordinary work used here.
    int typ;
    QString von, bis; // "yyyy-MM-dd hh:mm:ss"
    // Hours actually worked and hours to be billed. They may differ: 0.17 h worked can be billed
    // as 0.25 h.
    double real, abr;
    // Marks a journey made for this record. It is independent of the hour type, so a type 2 record
    // can carry it.
    bool anfahrt = false;
    bool abgerechnet = false;
    QString inhalt = {};
};

// Adds three employees, the third one inactive, and two projects, of which project 8 never gets a
// record. The customers 10001 to 10003 must exist already: an UPDATE that matches no row succeeds
// without a word.
void seedPeople(QSqlDatabase db)
{
    const QStringList sql{
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Adler', 'Anna', 'AA', 1)",
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (2, 'Berger', 'Bernd', 'HM', 1)",
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (3, 'Clausen', 'Carl', 'CC', 0)",
        "UPDATE Adr SET MA = 'AA', VORNAME = 'Erika', design = 'werkraum9' WHERE KDNR = 10001",
        "UPDATE Adr SET MA = 'AA', design = 'Kolma' WHERE KDNR = 10002",
        "UPDATE Adr SET MA = 'HM', design = 'werkraum9' WHERE KDNR = 10003",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter) VALUES "
        "(7, 501, 10001, 'Netzwerk', '2024-01-01 00:00:00', '2024-03-31 00:00:00', 1)",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter) VALUES "
        "(8, 502, 10002, 'Leer', '2024-01-01 00:00:00', '2024-03-31 00:00:00', 1)",
    };
    for (const QString &s : sql)
        QVERIFY2(Db::exec(db, s), qPrintable(s));
}

// Returns the id of the new record, which addPiece needs, or -1 when the insert fails.
int addRec(QSqlDatabase db, const Rec &r)
{
    // The counter outlives the single test. Ids start at 101 and keep rising through the whole
    // run, so tests must use the returned id and not a fixed one.
    static int id = 100;
    ++id;
    const bool ok = Db::exec(db,
                             QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                            "DauerReal, DauerAbrechnung, Anfahrt, Abgerechnet, Inhalt) "
                                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                             {id, r.nr, r.kdnr, r.projekt, r.ma, r.typ, r.von, r.bis, r.real, r.abr, r.anfahrt ? 1 : 0,
                              r.abgerechnet ? 1 : 0, r.inhalt});
    return ok ? id : -1;
}

// The report's PDF, printed on a fixed day so golden files stay valid.
QString pdfOf(Report &report, const QString &file)
{
    report.PrintDateTime = QDateTime(QDate(2024, 5, 17), QTime(9, 30));
    // Prepare() can yield no pages. The empty file name then tells the caller that nothing was
    // written.
    const PreparedPtr pages = report.Prepare();
    if (!pages)
        return {};
    QString error;
    // A failed write is only logged and the path is returned all the same, so the error text is
    // found in the test log.
    if (!WritePdf(*pages, file, &error))
        qWarning("%s", qPrintable(error));
    return file;
}

} // namespace

// Every slot works on the database that init() has just seeded, so no test sees the records of
// another.
class TstStatements : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void surchargeTexts_data();
    void surchargeTexts();
    void projectStatementCountsEveryTravelRow();
    void projectStatementWithoutTravel();
    void surchargeStatementCountsTravelRecordOnce();
    void surchargeStatementReadsOwnScratchOnly();
    void sumsPerFactor();
    void openHoursPagePerEmployee();
    void hoursWithoutProject();
    void hardwareListWithoutLines();
    void designFilterCoversTheWholeYear();
    void designFilterPresetsAndEmployee();
    void designFilterOkShowsQueryError();
    void employeeHoursAndProjectList();
    void queriesRunOnBothDialects_data();
    void queriesRunOnBothDialects();
    void openHoursInGermanOrder_data();
    void openHoursInGermanOrder();

private:
    // Set only between init() and cleanup(). file() depends on it and puts its files into the
    // environment's folder.
    std::unique_ptr<wrfixture::WindowEnvBase> env;
    QString file(const QString &name) const { return env->folder.file(name); }
};

void TstStatements::init()
{
    env = std::make_unique<wrfixture::WindowEnvBase>([](QSqlDatabase db) { seedPeople(db); });
    // The prompter is a member of the environment, so this pointer is valid only as long as `env`
    // lives.
    setPrompter(&env->prompter);
    Data->TravelTypeId = 1;
}

void TstStatements::cleanup()
{
    // Cleared first, because resetting `env` destroys the prompter it points to.
    setPrompter(nullptr);
    env.reset();
}

// The percentage is (factor - 1) * 100, so 1.125 gives 12.5, written with a decimal comma. 1.15 is
// not exact in binary and comes out slightly below 15, which must still read "15".
void TstStatements::surchargeTexts_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sum");
    QTest::newRow("1") << 1.0 << "0" << "ohne";
    QTest::newRow("1.25") << 1.25 << "25" << "25 %";
    QTest::newRow("1.125") << 1.125 << "12,5" << "12,5 %";
    QTest::newRow("1.5") << 1.5 << "50" << "50 %";
    QTest::newRow("1.15 rounds to 15") << 1.15 << "15" << "15 %";
    QTest::newRow("2") << 2.0 << "100" << "100 %";
}

// The two functions differ in form: the statement text is the bare number, while the sum text adds
// the percent sign and says "ohne" for factor 1.
void TstStatements::surchargeTexts()
{
    QFETCH(double, factor);
    QFETCH(QString, statement);
    QFETCH(QString, sum);
    QCOMPARE(SurchargePercent(factor), statement);
    QCOMPARE(SurchargeSumText(factor), sum);
}

void TstStatements::projectStatementCountsEveryTravelRow()
{
    QSqlDatabase db = env->db();
    // The latest record is stored first, so the order of insertion cannot produce the date order
    // checked below.
    addRec(db, {1003, 10001, 7, 1, 2, "2024-01-17 08:00:00", "2024-01-17 09:30:00", 1.5, 1.5, true, false, "Dritter"});
    addRec(db, {1001, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1, true, false, "Erster"});
    addRec(db, {1002, 10001, 7, 2, 2, "2024-01-16 13:00:00", "2024-01-16 15:15:00", 2.25, 2.25, true});
    addRec(db, {1004, 10001, 7, 2, 3, "2024-01-18 10:00:00", "2024-01-18 10:10:00", 0.17, 0.25, false});
    // The travel hour type is left out of the statement.
    addRec(db, {1005, 10001, 7, 2, 1, "2024-01-18 07:30:00", "2024-01-18 08:00:00", 0.5, 0.5, true});

    TBeProjektabrechnung form(db);
    // Selects the project's records except those of the given hour type: four of the five remain.
    QVERIFY(form.OpenProject(7, Data->TravelTypeId));
    QCOMPARE(form.Projekt2->RecordCount(), 4);
    form.bericht->ReportTitle = QStringLiteral("Projektabrechnung");
    const QString text = folded(pdfText(pdfOf(*form.bericht, file("pa.pdf"))));
    QVERIFY2(text.contains("(3 x Anfahrt)"), qPrintable(text));
    QCOMPARE(form.AnfahrtAnzahl, 3);
    QVERIFY(text.contains("Projektabrechnung"));
    QVERIFY(text.contains("501 Netzwerk"));
    QVERIFY(text.contains("Eins"));
    QVERIFY(text.contains("01.01.2024 - 31.03.2024"));
    // A record that ends on the day it began shows its date once, followed by the two times.
    QVERIFY(text.contains("15.01.2024 08:00 - 09:00"));
    QVERIFY(text.contains("16.01.2024 13:00 - 15:15"));
    QVERIFY(text.contains("2,25 h"));
    QVERIFY(text.contains("5,00 h")); // 1 + 2.25 + 1.5 + 0.25, the travel-type row left out
    QVERIFY(!text.contains("07:30"));
    // Date order.
    QVERIFY(text.indexOf("Erster") < text.indexOf("Dritter"));
    // Three marked rows and the line "(3 x Anfahrt)" make four.
    QCOMPARE(text.count(QStringLiteral("Anfahrt")), 3 + 1);
    LBTEST_COMPARE_GOLDEN(file("pa.pdf"), "projektabrechnung");
}

void TstStatements::projectStatementWithoutTravel()
{
    QSqlDatabase db = env->db();
    addRec(db, {1001, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1});
    TBeProjektabrechnung form(db);
    QVERIFY(form.OpenProject(7, 1));
    const QString text = pdfText(pdfOf(*form.bericht, file("pa0.pdf")));
    // With no journey the count line is left out altogether; it does not appear with a zero.
    QVERIFY(!text.contains("Anfahrt"));
    // Project 8 has no records, and OpenProject reports that by returning false.
    QVERIFY(!TBeProjektabrechnung(db).OpenProject(8, 1));
}

namespace {

// Stores one priced piece of a work record. The surcharge is a factor, so 1.25 means 25 %, and the
// same duration is entered as worked and as billed. The row goes to the connection's own scratch
// table if ensureSessionScratch has been called on it, otherwise to the shared one.
void addPiece(QSqlDatabase db, int stdId, const QString &start, const QString &stop, double abr, double factor)
{
    QVERIFY(Db::exec(db,
                     QStringLiteral("INSERT INTO tmp_stunden (orgstdid, NeuStart, NeuStop, neuReal, neuAbrechnung, "
                                    "Rabatt, Aufschlag) VALUES (?,?,?,?,?,0,?)"),
                     {stdId, start, stop, abr, abr, factor}));
}

} // namespace

void TstStatements::surchargeStatementCountsTravelRecordOnce()
{
    QSqlDatabase db = env->db();
    QString error;
    // Has to come before the first addPiece, so that the pieces land in the scratch table of this
    // connection, which the report reads.
    QVERIFY2(Db::ensureSessionScratch(db, &error), qPrintable(error));
    const int travel = addRec(db, {2001, 10001, 7, 1, 2, "2024-01-13 17:00:00", "2024-01-13 21:00:00", 4, 4, true});
    const int sunday = addRec(db, {2002, 10001, 7, 2, 2, "2024-01-14 22:00:00", "2024-01-14 23:45:00", 1.75, 1.75});
    // The four-hour Saturday record is cut into 1 + 2 + 1 hours with different factors. All three
    // pieces refer to the same record, whose single journey must not be counted three times.
    addPiece(db, travel, "2024-01-13 17:00:00", "2024-01-13 18:00:00", 1, 1);
    addPiece(db, travel, "2024-01-13 18:00:00", "2024-01-13 20:00:00", 2, 1.25);
    addPiece(db, travel, "2024-01-13 20:00:00", "2024-01-13 21:00:00", 1, 1.125);
    addPiece(db, sunday, "2024-01-14 22:00:00", "2024-01-14 23:45:00", 1.75, 1.5);

    TBeProjektabrechnung2 form(db);
    form.OpenProject(7);
    // The statement lists pieces, not records: three of the first record and one of the second.
    QCOMPARE(form.Projekt2->RecordCount(), 4);
    form.bericht->ReportTitle = QStringLiteral("Projektabrechnung mit Aufschlag");
    const QString text = folded(pdfText(pdfOf(*form.bericht, file("pa2.pdf"))));
    QVERIFY2(text.contains("(1 x Anfahrt)"), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("Anfahrt")), 2); // under the first piece, and the count
    // The mark belongs to the first piece, so it has to appear before the second piece begins.
    QVERIFY(text.indexOf("Anfahrt") < text.indexOf("18:00 - 20:00"));
    QVERIFY(text.contains("So, 14.01.2024 22:00 - 23:45"));
    QVERIFY(text.contains("Sa, 13.01.2024 17:00 - 18:00"));
    // The unpriced piece shows "0 %" in its own row ("50 %" must not pass for it; the text layout may
    // close up the short "0 %").
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\nSa, 13\\.01\\.2024 17:00 - 18:00 [^\\n]* 0 ?% 1,00 h\\n"))),
             qPrintable(text));
    QVERIFY(text.contains("25 %"));
    QVERIFY(text.contains("12,5 %"));
    QVERIFY(text.contains("50 %"));
    // The total adds up plain hours: 1 + 2 + 1 + 1.75 = 5.75. Weighted with the factors it would
    // be 7.25.
    QVERIFY(text.contains("5,75 h"));
    QVERIFY(text.contains("Eins"));
    QVERIFY(text.contains("01.01.2024 - 31.03.2024"));
    LBTEST_COMPARE_GOLDEN(file("pa2.pdf"), "projektabrechnung2");
}

void TstStatements::surchargeStatementReadsOwnScratchOnly()
{
    // Another user's pieces sit in the shared table; ours are in this connection's own.
    QSqlDatabase other = env->folder.openWork(QStringLiteral("other"));
    // The record itself is stored in the work table and is visible to both connections; only the
    // piece is kept apart.
    const int rec = addRec(env->db(), {2003, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1});
    addPiece(other, rec, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1.25);
    other.close();
    // The variable still refers to the connection after close(), so it is emptied before the
    // connection is removed.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    TBeProjektabrechnung2 form(env->db());
    form.OpenProject(7);
    // The piece in the shared table belongs to project 7 too, so only the choice of table keeps it
    // out.
    QCOMPARE(form.Projekt2->RecordCount(), 0);
    const QString text = folded(pdfText(pdfOf(*form.bericht, file("pa2e.pdf"))));
    QVERIFY(text.contains("Datum"));
    // Without any piece the report still prints its headings and a sum of zero.
    QVERIFY(text.contains("0,00 h"));
    QVERIFY(!text.contains("25 %"));
}

void TstStatements::sumsPerFactor()
{
    QSqlDatabase db = env->db();
    QString error;
    QVERIFY(Db::ensureSessionScratch(db, &error));
    // One record is enough. The pieces need not match its times, because this report adds up
    // durations per factor.
    const int rec = addRec(db, {2004, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1});
    addPiece(db, rec, "2024-01-15 06:00:00", "2024-01-15 07:00:00", 1, 1.5);
    addPiece(db, rec, "2024-01-15 07:00:00", "2024-01-15 08:00:00", 1, 1.25);
    addPiece(db, rec, "2024-01-15 08:00:00", "2024-01-15 10:30:00", 2.5, 1);
    addPiece(db, rec, "2024-01-15 18:00:00", "2024-01-15 18:30:00", 0.5, 1.25);
    addPiece(db, rec, "2024-01-15 19:00:00", "2024-01-15 19:15:00", 0.25, 1);

    // No project is selected here: the form sums whatever pieces the scratch table of this
    // connection holds.
    TbWartungssumme form(db);
    const QString text = folded(pdfText(pdfOf(*form.bericht, file("sum.pdf"))));
    // Factor 1 collects 2.5 + 0.25 = 2.75 hours and factor 1.25 collects 1 + 0.5 = 1.5, although
    // their pieces were stored mixed.
    QVERIFY2(text.contains("ohne 2,75 h"), qPrintable(text));
    QVERIFY(text.contains("25 % 1,50 h"));
    QVERIFY(text.contains("50 % 1,00 h"));
    LBTEST_COMPARE_GOLDEN(file("sum.pdf"), "wartungssumme");
}

void TstStatements::openHoursPagePerEmployee()
{
    QSqlDatabase db = env->db();
    // For customer 10001 the open hours are 1.25 + 2 = 3.25, with and without a project. The
    // billed 7 hours are left out.
    addRec(db, {3001, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1.25});
    addRec(db, {3002, 10001, 0, 1, 2, "2024-01-16 08:00:00", "2024-01-16 09:00:00", 1, 2});
    addRec(db, {3003, 10001, 0, 1, 2, "2024-01-16 08:00:00", "2024-01-16 09:00:00", 1, 7, false, true}); // billed
    addRec(db, {3004, 10002, 0, 1, 2, "2024-01-16 08:00:00", "2024-01-16 09:00:00", 1, 0.5});
    addRec(db, {3005, 10003, 0, 2, 2, "2024-01-16 08:00:00", "2024-01-16 09:00:00", 1, 4});

    TbeOffeneStunden form(db);
    const QString pdf = pdfOf(*form.bericht, file("offen.pdf"));
    QVERIFY2(pdfPages(pdf) == 2, qPrintable(pdfText(pdf)));
    const QString p1 = folded(pdfText(pdf, 1));
    const QString p2 = folded(pdfText(pdf, 2));
    QVERIFY2(p1.contains("nicht abgerechnete Dienstleistung"), qPrintable(p1));
    QVERIFY(p1.contains("Adler"));
    QVERIFY(p1.contains("Erika Eins 3,25 h"));
    QVERIFY(p1.contains("Zwei 0,50 h"));
    // The employee's sum over both customers: 3.25 + 0.5.
    QVERIFY(p1.contains("3,75 h"));
    QVERIFY(!p1.contains("Berger"));
    QVERIFY(p2.contains("Berger"));
    QVERIFY(p2.contains("Drei 4,00 h"));
    // The sum starts again for each employee, so the first page's total may not turn up here.
    QVERIFY(!p2.contains("3,75 h"));
    // Once in the customer's line and once as the sum of the page, since Berger has a single
    // customer.
    QCOMPARE(p2.count(QStringLiteral("4,00 h")), 2);
    LBTEST_COMPARE_GOLDEN(pdf, "offenestunden");
}

void TstStatements::hoursWithoutProject()
{
    QSqlDatabase db = env->db();
    addRec(db, {4001, 10001, 0, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:15:00", 1.25, 1.25, false, false,
                "Beschreibung eins"});
    // Already billed, yet expected in the list: unlike the report of open hours, this one does not
    // filter by billing. 0.1 h is shown as 6 minutes.
    addRec(db, {4002, 10001, 0, 2, 3, "2024-01-16 08:00:00", "2024-01-16 08:06:00", 0.1, 0.1, false, true});
    // This record has a project and the next one belongs to another customer. Neither may be
    // listed.
    addRec(db, {4003, 10001, 7, 1, 2, "2024-01-17 08:00:00", "2024-01-17 09:00:00", 1, 1});
    addRec(db, {4004, 10002, 0, 1, 2, "2024-01-17 08:00:00", "2024-01-17 09:00:00", 3, 3});

    {
        TBeStundenohneProjekt form(db);
        form.OpenCustomer(10001);
        form.bericht->ReportTitle = QStringLiteral("Stunden ohne Projekt");
        const QString text = folded(pdfText(pdfOf(*form.bericht, file("ohne.pdf"))));
        QVERIFY2(text.contains("1,25 h (75 Min) 1,25 h (75 Min)"), qPrintable(text));
        QVERIFY(text.contains("0,10 h (6 Min) 0,10 h (6 Min)"));
        QVERIFY(text.contains("4001 15.01.2024 08:00 - 09:15"));
        QVERIFY(text.contains("Adler, Anna"));
        QVERIFY(text.contains("Beschreibung eins"));
        // 1.25 + 0.10 hours, the two records that remain.
        QVERIFY(text.contains("1,35 h"));
        QVERIFY(!text.contains("4003"));
        QVERIFY(!text.contains("4004"));
        LBTEST_COMPARE_GOLDEN(file("ohne.pdf"), "stundenohneprojekt");
        // Disabling this band drops the descriptions. The second print goes to another file, after
        // the golden comparison of the full report.
        form.StdChild->Enabled = false;
        QVERIFY(!pdfText(pdfOf(*form.bericht, file("ohne2.pdf"))).contains("Beschreibung eins"));
    }
    // Only project records: an empty report with a zero sum.
    TBeStundenohneProjekt empty(db);
    // The customer does have a record, but one with a project, so the list must stay empty and the
    // sum zero.
    addRec(db, {4005, 10003, 7, 1, 2, "2024-01-17 08:00:00", "2024-01-17 09:00:00", 1, 1});
    empty.OpenCustomer(10003);
    const QString text = folded(pdfText(pdfOf(*empty.bericht, file("ohne3.pdf"))));
    QVERIFY(text.contains("Anzahl Stunden"));
    QVERIFY(text.contains("0,00 h"));
}

// Project 7 has no hardware lines. The headings, the captions set by the caller and the
// internal-use note must be printed even so.
void TstStatements::hardwareListWithoutLines()
{
    TbeProjektHW form(env->db());
    form.OpenProject(7);
    form.bericht->ReportTitle = QStringLiteral("Hardware-Liste");
    form.lkunde->Caption = QStringLiteral("Eins");
    form.lprojekt->Caption = QStringLiteral("501 Netzwerk");
    const QString text = folded(pdfText(pdfOf(*form.bericht, file("hw.pdf"))));
    QVERIFY(text.contains("Hardware-Liste"));
    QVERIFY(text.contains("Projekt 501 Netzwerk"));
    QVERIFY(text.contains("Kunde Eins"));
    QVERIFY(text.contains("- Nur für den internen Gebrauch -"));
    LBTEST_COMPARE_GOLDEN(file("hw.pdf"), "projekthardware");
}

void TstStatements::designFilterCoversTheWholeYear()
{
    QSqlDatabase db = env->db();
    // The records sit on the edges of the year. 31 December at 14:00 must count, so the upper
    // limit has to take in the whole last day, while midnight of 1 January 2031 is already
    // outside.
    addRec(db, {5001, 10001, 0, 1, 2, "2030-12-31 14:00:00", "2030-12-31 15:00:00", 1, 1});
    addRec(db, {5002, 10001, 0, 1, 2, "2030-01-01 00:00:00", "2030-01-01 01:00:00", 1, 1});
    addRec(db, {5003, 10001, 0, 1, 2, "2031-01-01 00:00:00", "2031-01-01 01:00:00", 1, 1});
    addRec(db, {5004, 10001, 0, 1, 2, "2029-12-31 23:45:00", "2029-12-31 23:59:00", 1, 1});
    addRec(db, {5005, 10002, 0, 1, 2, "2030-06-01 10:00:00", "2030-06-01 11:00:00", 1, 1}); // other firm

    TFstddesignfilter dlg(nullptr, db);
    // Changing the year sets both date fields, and the report takes its range from them.
    dlg.Jahr1->setValue(2030);
    QCOMPARE(dlg.von->date(), QDate(2030, 1, 1));
    QCOMPARE(dlg.bis->date(), QDate(2030, 12, 31));
    auto report = dlg.BuildReport();
    QCOMPARE(report->Query->RecordCount(), 2);
    QStringList nrs;
    for (int row = 1; row <= 2; ++row) {
        // Record numbers start at 1, unlike the indexes of Qt's lists.
        report->Query->setRecNo(row);
        nrs << report->Query->value(QStringLiteral("Nr")).toString();
    }
    // Sorted by date: the record stored second comes first.
    QCOMPARE(nrs, (QStringList{"5002", "5001"}));

    // This lifts the date range only. The design filter still holds, so the four records of
    // customer 10001 are found and the one of 10002 is not.
    dlg.alleDaten->setChecked(true);
    QCOMPARE(dlg.BuildReport()->Query->RecordCount(), 4);
}

void TstStatements::designFilterPresetsAndEmployee()
{
    QSqlDatabase db = env->db();
    addRec(db, {5101, 10001, 0, 1, 2, "2024-02-01 08:00:00", "2024-02-01 09:00:00", 1, 1, false, false, "Text A"});
    addRec(db, {5102, 10001, 0, 2, 2, "2024-02-02 08:00:00", "2024-02-02 09:00:00", 2, 2.5});
    TFstddesignfilter dlg(nullptr, db);
    // Active employees only; the logged-on user's entry ("HM") is chosen.
    QCOMPARE(dlg.maBox->count(), 2);
    QCOMPARE(dlg.maBox->currentText(), QStringLiteral("Bernd Berger"));
    QCOMPARE(dlg.EmployeeId, 2);
    QCOMPARE(dlg.Titel->text(), QStringLiteral("Stunden-Nachweise \"werkraum9\""));
    // The year is preset from the real clock and not from the fixture's fixed day, so the expected
    // value is taken from the clock as well.
    QCOMPARE(dlg.Jahr1->value(), QDate::currentDate().year());
    // The records are from 2024 and would fall outside the preset year, so the date range is
    // switched off.
    dlg.alleDaten->setChecked(true);
    // Limits the report to the chosen employee, which leaves only Berger's record 5102.
    dlg.einma->setChecked(true);
    auto report = dlg.BuildReport();
    QCOMPARE(report->Query->RecordCount(), 1);
    QCOMPARE(report->Query->value(QStringLiteral("Nr")).toInt(), 5102);

    dlg.maBox->setCurrentIndex(0);
    QCOMPARE(dlg.EmployeeId, 1);
    // The second kind of report includes the descriptions, which MitInhalt confirms below.
    dlg.typGroup->button(1)->click();
    // The dialog is read when the report is built, so a changed choice needs a new report.
    report = dlg.BuildReport();
    QVERIFY(report->MitInhalt);
    const QString text = folded(pdfText(pdfOf(*report->bericht, file("gmbh.pdf"))));
    QVERIFY2(text.contains("Text A"), qPrintable(text));
    QVERIFY(text.contains("Anna Adler"));
    QVERIFY(text.contains("1,00 h"));
    LBTEST_COMPARE_GOLDEN(file("gmbh.pdf"), "stddesign");
}

void TstStatements::designFilterOkShowsQueryError()
{
    QSqlDatabase db = env->db();
    TFstddesignfilter dlg(nullptr, db);
    // The dialog has to be visible first, otherwise the later check that it stayed open would say
    // nothing.
    dlg.show();
    // The work records are gone from under the dialog: OK reports it and the dialog stays open.
    QVERIFY(Db::exec(db, QStringLiteral("ALTER TABLE Std RENAME TO Std_weg")));
    dlg.Button1->click();
    // Put back before the checks, because a failing check returns at once.
    QVERIFY(Db::exec(db, QStringLiteral("ALTER TABLE Std_weg RENAME TO Std")));
    QCOMPARE(env->prompter.shown.size(), 1);
    QCOMPARE(env->prompter.shown.first().kind, MsgKind::Error);
    QVERIFY(dlg.isVisible());
    // Rejected is also the value of a dialog that has not been finished. Together with the
    // visibility it shows that OK did not accept.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstStatements::employeeHoursAndProjectList()
{
    QSqlDatabase db = env->db();
    addRec(db, {7001, 10001, 7, 1, 2, "2024-01-15 08:00:00", "2024-01-15 09:30:00", 1.5, 1.75});
    // This record has no project. The LEFT JOIN below keeps it in the list with empty project
    // columns.
    addRec(db, {7002, 10002, 0, 1, 3, "2024-01-16 13:00:00", "2024-01-16 13:30:00", 0.5, 0.5});
    // As the employee-time window leaves its query.
    Dataset times(db);
    times.setSql(QStringLiteral(
        "SELECT Std.Datum AS Datum, Std.DauerReal AS DauerReal, Std.DauerAbrechnung AS DauerAbrechnung, "
        "U_Std_Typen.Bezeichnung AS Bezeichnung, Adr.NAME1 AS Kunde, Projekt.Nr AS Nr, Projekt.Titel AS Titel "
        "FROM Std INNER JOIN U_Std_Typen ON U_Std_Typen.id = Std.Typ INNER JOIN Adr ON Adr.KDNR = Std.adrkdnr "
        "LEFT JOIN Projekt ON Projekt.id = Std.ProjektID WHERE Std.Mitarbeiter = 1 ORDER BY Std.Datum"));
    times.Open();
    // The report reads the caller's dataset through the pointer. It is therefore opened first and
    // declared earlier, so that it outlives the report.
    TBeMitarbeiterStunden hours(&times);
    hours.bericht->ReportTitle = QStringLiteral("Adler, Anna");
    QString text = folded(pdfText(pdfOf(*hours.bericht, file("ma.pdf"))));
    QVERIFY2(text.contains("Adler, Anna"), qPrintable(text));
    QVERIFY(text.contains("15.01.2024 08:00 1,50 1,75"));
    QVERIFY(text.contains("501 Netzwerk"));
    // The sums of both records: 1.5 + 0.5 worked and 1.75 + 0.5 billed.
    QVERIFY(text.contains("2,00 h 2,25 h"));
    LBTEST_COMPARE_GOLDEN(file("ma.pdf"), "mitarbeiterstunden");

    Dataset list(db);
    // The hours are constants, the same for each project. Two projects are seeded, so the sums are
    // 2 * 1.75 = 3.50 and 2 * 1.5 = 3.00.
    list.setSql(QStringLiteral(
        "SELECT Projekt.Nr AS Nr, Projekt.Titel AS Titel, Adr.NAME1 AS Kunde, 'Adler, Anna' AS MitarbeiterName, "
        "Projekt.Beginn AS Beginn, Projekt.Ende AS Ende, 1.75 AS DauerAbrechnung, 1.5 AS DauerReal "
        "FROM Projekt INNER JOIN Adr ON Adr.KDNR = Projekt.adrKdnr ORDER BY Projekt.Nr"));
    list.Open();
    TBeProjektuebersicht overview(&list);
    const QString pdf = pdfOf(*overview.bericht, file("uebersicht.pdf"));
    // The overview is printed in landscape.
    QVERIFY(pdfPageSize(pdf).width() > pdfPageSize(pdf).height());
    text = folded(pdfText(pdf));
    QVERIFY2(text.contains("Projektuebersicht"), qPrintable(text));
    QVERIFY(text.contains("501 Netzwerk Eins Adler, Anna 01.01.2024 31.03.2024 1,75 h 1,50 h"));
    QVERIFY(text.contains("3,50 h 3,00 h"));
    QVERIFY(text.contains("Seite 1"));
    LBTEST_COMPARE_GOLDEN(pdf, "projektuebersicht");
}

void TstStatements::queriesRunOnBothDialects_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::newRow("SQLite") << Dialect::SQLite;
    QTest::newRow("PostgreSQL") << Dialect::PostgreSQL;
}

// Runs the query of each form on both engines and checks counts and a few values, without
// printing. The database is a separate one in the dialect of the row.
void TstStatements::queriesRunOnBothDialects()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    TestFolder folder(true, dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    {
        QSqlDatabase db = folder.openWork(QStringLiteral("dialects"));
        QVERIFY(db.isOpen());
        // A plain TestFolder has no customers, and seedPeople only updates them, so they are
        // inserted first.
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins'), (10002, 'Zwei'), (10003, 'Drei')")));
        seedPeople(db);
        const int rec = addRec(db, {6001, 10001, 7, 1, 2, "2024-01-13 17:00:00", "2024-01-13 21:00:00", 4, 4, true});
        addRec(db, {6002, 10001, 0, 1, 2, "2024-01-14 17:00:00", "2024-01-14 18:00:00", 1, 1});
        QString error;
        QVERIFY2(Db::ensureSessionScratch(db, &error), qPrintable(error));
        addPiece(db, rec, "2024-01-13 17:00:00", "2024-01-13 18:00:00", 1, 1.25);

        TBeProjektabrechnung pa(db);
        QVERIFY(pa.OpenProject(7, 1));
        QCOMPARE(pa.KundeName(), QStringLiteral("Eins"));
        TBeProjektabrechnung2 pa2(db);
        pa2.OpenProject(7);
        QCOMPARE(pa2.Projekt1->value(QStringLiteral("Titel")).toString(), QStringLiteral("Netzwerk"));
        QCOMPARE(pa2.Projekt2->RecordCount(), 1);
        QCOMPARE(pa2.Projekt2->value(QStringLiteral("Mitarbeitername")).toString(), QStringLiteral("Adler, Anna"));
        TbWartungssumme sums(db);
        QCOMPARE(sums.summen->RecordCount(), 1);
        TbeOffeneStunden open(db);
        // Called directly to run the report's query without preparing any pages.
        open.BerichtBeforePrint();
        QCOMPARE(open.query->RecordCount(), 1);
        // 4 hours with a project and 1 hour without: both are open and belong to the same employee
        // and customer.
        QCOMPARE(open.query->value(QStringLiteral("OffeneStunden")).toDouble(), 5.0);
        QCOMPARE(open.query->value(QStringLiteral("Name")).toString(), QStringLiteral("Adler"));
        TBeStundenohneProjekt ohne(db);
        ohne.OpenCustomer(10001);
        // Only record 6002 has no project.
        QCOMPARE(ohne.Projekt2->RecordCount(), 1);
        TFstddesignfilter dlg(nullptr, db);
        QCOMPARE(dlg.maBox->count(), 2);
        dlg.Jahr1->setValue(2024);
        // The first design belongs to a customer without records here, so nothing is found. The
        // second one finds both records of customer 10001.
        dlg.designGroup->button(0)->click();
        QCOMPARE(dlg.BuildReport()->Query->RecordCount(), 0);
        dlg.designGroup->button(1)->click();
        QCOMPARE(dlg.BuildReport()->Query->RecordCount(), 2);
        // The block destroys the forms, their datasets and the local handle, so the connection can
        // be removed right after it.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dialects"));
}

void TstStatements::openHoursInGermanOrder_data()
{
    queriesRunOnBothDialects_data();
}

// Employees and their customers as a telephone book lists them, on both engines: byte order (and the
// order of PostgreSQL's plain text) would put Özkan after Peters and the umlauts after z.
void TstStatements::openHoursInGermanOrder()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    TestFolder folder(true, dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    // Already in the expected order, since Ö sorts like O. The pages are later matched with this
    // list by position.
    const QStringList employees{"Becker", "Özkan", "Peters"};
    const QStringList &names = germanOrderedNames();
    QList<QPair<QString, QString>> expected; // employee, customer
    // Customers are dealt out in turn: index 4 gives 4 % 3 = 1, so that customer belongs to Özkan.
    // Going through the names in order keeps each employee's customers sorted.
    for (const QString &e : employees)
        for (int i = 0; i < names.size(); ++i)
            if (employees.at(i % 3) == e)
                expected.append({e, names.at(i)});
    {
        QSqlDatabase db = folder.openWork(QStringLiteral("german"));
        QVERIFY(db.isOpen());
        for (int e = 0; e < employees.size(); ++e)
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO System_MA (id, Name, Kuerzel, Aktiv) VALUES (?, ?, ?, 1)"),
                             {10 + e, employees.at(e), QStringLiteral("K%1").arg(e)}));
        // The names are stored in a different order, so a query without proper sorting cannot pass
        // by luck.
        for (int i : germanNamesStoringOrder()) {
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, MA) VALUES (?, ?, ?)"),
                             {20001 + i, names.at(i), QStringLiteral("K%1").arg(i % 3)}));
            // The record's employee and the initials in the customer's row follow from the same i
            // % 3, so both name the same person.
            addRec(db, {7001 + i, 20001 + i, 0, 10 + i % 3, 2, "2024-01-15 08:00:00", "2024-01-15 09:00:00", 1, 1});
        }

        TbeOffeneStunden open(db);
        // The file goes into the folder of `env`, with the dialect in its name so that the two
        // rows stay apart.
        const QString pdf = pdfOf(*open.bericht, file(QStringLiteral("offen-%1.pdf").arg(int(dialect))));
        QList<QPair<QString, QString>> listed;
        // Read after printing, from the same dataset the pages were made from.
        for (open.query->First(); !open.query->Eof(); open.query->Next())
            listed.append({open.query->value(QStringLiteral("Name")).toString(),
                           open.query->value(QStringLiteral("Kunde")).toString()});
        QCOMPARE(listed, expected);
        // The printed pages: one per employee, the customers in list order.
        QCOMPARE(pdfPages(pdf), employees.size());
        for (int page = 1; page <= employees.size(); ++page) {
            const QString text = pdfText(pdf, page);
            QVERIFY2(text.contains(employees.at(page - 1)), qPrintable(text));
            // The search position moves behind each name found: one of 6 characters at 40 makes
            // the next search start at 46. A name that is missing gives -1, and one that stands
            // too early is not found again, so both fail.
            qsizetype at = 0;
            for (const auto &[employee, customer] : std::as_const(expected)) {
                if (employee != employees.at(page - 1))
                    continue;
                const qsizetype found = text.indexOf(customer, at);
                QVERIFY2(found >= at, qPrintable(customer + QLatin1String(" fehlt oder steht zu früh:\n") + text));
                at = found + customer.size();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("german"));
}

// The filter dialog consists of widgets, so this test needs a full application object.
QTEST_MAIN(TstStatements)
#include "tst_statements.moc"
