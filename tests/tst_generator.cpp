/*
 * Fills a small SQLite database through bench::generate and checks the stored result with SQL. One
 * data set is generated up front and shared by most tests, which read it without changing it.
 * Tests that need another seed, other options or another engine open a database of their own.
 * Rules that must hold for a whole table are written as queries counting the rows that break them,
 * so the expected answer is 0. Equality of two databases is decided by a digest over their main
 * tables.
 */
#include "bench/Generator.h"
#include "core/data/Db.h"
#include "core/data/Schema.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace lb;
using lb::bench::GenOptions;

namespace {

// The tests repeat these sizes as literals (3, 50, 100, 2000), so a change here has to be carried
// through them. Fixing the end date keeps the data independent of the day the test runs: two years
// up to 2026-12-31 give the span from 2025-01-01 that recordTimes() checks.
GenOptions smallOptions(quint32 seed = 7)
{
    GenOptions o;
    o.employees = 3;
    o.customers = 50;
    o.projects = 100;
    o.workRecords = 2000;
    o.years = 2;
    o.seed = seed;
    o.until = QDate(2026, 12, 31);
    return o;
}

// Returns -1 when the query yields no value. A broken query therefore fails a comparison with 0
// instead of passing as "no violations", and the warning shows its SQL and the database's message.
qint64 count(QSqlDatabase db, const QString &sql)
{
    QString err;
    const QVariant v = Db::scalar(db, sql, {}, &err);
    if (!v.isValid())
        qWarning("%s: %s", qPrintable(sql), qPrintable(err));
    return v.isValid() ? v.toLongLong() : -1;
}

// Every row of the main tables, in key order, as the program reads values on either engine: equal
// digests mean equal data.
QByteArray digest(QSqlDatabase db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The ORDER BY is essential: without it an engine may return equal rows in a different order,
    // and the hash depends on the order.
    for (const char *sql : {"SELECT * FROM System_MA ORDER BY id", "SELECT * FROM Adr ORDER BY KDNR",
                            "SELECT * FROM Projekt ORDER BY id", "SELECT * FROM Std ORDER BY id",
                            "SELECT * FROM U_Adr_stdaufschlag ORDER BY ID", "SELECT * FROM U_Adr_Personen ORDER BY id",
                            "SELECT * FROM U_ADR_Personen_Kommunikation ORDER BY id"}) {
        QSqlQuery q(db);
        q.setForwardOnly(false);
        q.exec(QString::fromLatin1(sql));
        const RowValues values(q);
        while (q.next())
            for (int i = 0; i < values.count(); ++i) {
                const QVariant v = values.value(i); // empty alike on both engines
                // The separator keeps field borders in the hash: "ab" followed by "c" must not
                // give the same bytes as "a" followed by "bc". NULL and the empty string both add
                // just the separator.
                h.addData((v.isNull() ? QString() : v.toString()).toUtf8() + '\x1f');
            }
    }
    return h.result();
}

// The schema is created only if the file could be opened, and either failure leaves its text in
// err. The connection stays registered under conn; closing and removing it is up to the caller.
bool createWorkDb(const QString &conn, const QString &file)
{
    QString err;
    if (!Db::openSqlite(conn, file, &err, true) ||
        !Schema::create(QSqlDatabase::database(conn), Schema::Kind::Work, &err)) {
        qWarning("%s", qPrintable(err));
        return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, with initTestCase() first
// and cleanupTestCase() last. A new test must not write to m_db: later ones still expect exactly
// 2000 records and compare the digest of this data with other databases.
class TstGenerator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void easterSunday_data();
    void easterSunday();
    void federalHolidays();
    void countsAndProgress();
    void numberRanges();
    void recordTimes();
    void billedHours();
    void recordReferences();
    void customers();
    void surchargeWindows();
    void holidaysStored();
    void textWidths();
    void sameSeedSameData();
    void refusesFilledDatabase();
    void installingUser();
    void postgresSameData();

private:
    // Declared before m_db, so it is destroyed after it; by then cleanupTestCase() has closed the
    // connection to the database inside this folder.
    std::unique_ptr<lbtest::TestFolder> m_folder;
    QSqlDatabase m_db;
    // Percentages reported during the run in initTestCase(), kept for countsAndProgress().
    QList<int> m_progress;
};

// Generates the shared data once. If a check fails here, Qt Test skips the test functions, so they
// need not ask whether m_db is filled.
void TstGenerator::initTestCase()
{
    m_folder = std::make_unique<lbtest::TestFolder>();
    QVERIFY2(m_folder->ok(), qPrintable(m_folder->error()));
    m_db = m_folder->openWork(QStringLiteral("gen"));
    QVERIFY(m_db.isOpen());
    QString error;
    QVERIFY2(bench::generate(m_db, smallOptions(), &error, [this](int p) { m_progress << p; }), qPrintable(error));
}

void TstGenerator::cleanupTestCase()
{
    m_db.close();
    // The member is itself a reference to the connection. It has to be let go before
    // removeDatabase(), or Qt warns that the connection is still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
}

void TstGenerator::easterSunday_data()
{
    QTest::addColumn<QDate>("easter");
    // Covers both ends of the range: 25 April (2038) is the latest date Easter can have, and 23
    // March (2008) lies one day after the earliest. Each row is named by its year, which
    // identifies it in the test output.
    for (const QDate &d : {QDate(2000, 4, 23), QDate(2008, 3, 23), QDate(2019, 4, 21), QDate(2024, 3, 31),
                           QDate(2025, 4, 20), QDate(2026, 4, 5), QDate(2038, 4, 25)})
        QTest::newRow(qPrintable(QString::number(d.year()))) << d;
}

void TstGenerator::easterSunday()
{
    QFETCH(QDate, easter);
    QCOMPARE(bench::easterSunday(easter.year()), easter);
}

void TstGenerator::federalHolidays()
{
    // Comparing the whole list also fixes its order by date. Easter 2026 is 5 April, and the
    // movable days follow from it: Good Friday 2 days before, then 1, 39 and 50 days after, which
    // gives 6 April, 14 May and 25 May.
    QStringList y2026;
    for (const bench::Holiday &h : bench::federalHolidays(2026))
        y2026 << h.date.toString(Qt::ISODate) + QLatin1Char(' ') + h.name;
    QCOMPARE(y2026, QStringList({"2026-01-01 Neujahr", "2026-04-03 Karfreitag", "2026-04-06 Ostermontag",
                                 "2026-05-01 Tag der Arbeit", "2026-05-14 Christi Himmelfahrt",
                                 "2026-05-25 Pfingstmontag", "2026-10-03 Tag der Deutschen Einheit",
                                 "2026-12-25 1. Weihnachtstag", "2026-12-26 2. Weihnachtstag"}));
    // In 2008 Ascension fell on 1 May: one entry for the date, or the surcharge test ignores it.
    const QList<bench::Holiday> y2008 = bench::federalHolidays(2008);
    // Nine holidays less the merged one. Easter was 23 March, so Ascension, 39 days later, is 1
    // May. Index 3 comes after New Year, Good Friday and Easter Monday.
    QCOMPARE(y2008.size(), 8);
    QCOMPARE(y2008.at(3).date, QDate(2008, 5, 1));
    QVERIFY(y2008.at(3).name.contains("Tag der Arbeit") && y2008.at(3).name.contains("Christi Himmelfahrt"));
}

void TstGenerator::countsAndProgress()
{
    QCOMPARE(count(m_db, "SELECT count(*) FROM System_MA"), 3);
    QCOMPARE(count(m_db, "SELECT count(*) FROM Adr"), 50);
    QCOMPARE(count(m_db, "SELECT count(*) FROM Projekt"), 100);
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std"), 2000);
    QVERIFY(count(m_db, "SELECT count(*) FROM U_Adr_Personen") > 0);
    // SQLite creates sqlite_stat1 when ANALYZE runs. Without it the query fails, count() returns
    // -1 and the check fails as well.
    QVERIFY(count(m_db, "SELECT count(*) FROM sqlite_stat1") > 0); // analysed
    QCOMPARE(Db::scalar(m_db, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    QVERIFY(!m_progress.isEmpty());
    QCOMPARE(m_progress.last(), 100);
    // Progress may repeat a value but must not go back.
    QVERIFY(std::is_sorted(m_progress.begin(), m_progress.end()));
}

void TstGenerator::numberRanges()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT NrKreisvon, NrKreisbis FROM System_MA ORDER BY NrKreisvon"));
    // Makes the first range start at 100000 or later. Sorted by start, ranges are free of overlap
    // if each one begins after the previous end.
    int previousEnd = 99999;
    while (q.next()) {
        QVERIFY(q.value(0).toInt() > previousEnd);
        // Both ends belong to the range, so a difference of 99999 means at least 100000 numbers,
        // for example 100000 to 199999.
        QVERIFY(q.value(1).toInt() >= q.value(0).toInt() + 99999);
        previousEnd = q.value(1).toInt();
    }
    for (const char *table : {"Std", "Projekt"}) {
        const QString t = QString::fromLatin1(table);
        // The LEFT JOIN keeps rows whose employee does not exist; they show up with m.id NULL and
        // count as violations too.
        QCOMPARE(count(m_db, QStringLiteral("SELECT count(*) FROM %1 x LEFT JOIN System_MA m ON m.id = x.Mitarbeiter "
                                            "WHERE m.id IS NULL OR x.Nr < m.NrKreisvon OR x.Nr > m.NrKreisbis")
                                 .arg(t)),
                 0);
        QCOMPARE(count(m_db, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 GROUP BY Mitarbeiter, Nr "
                                            "HAVING count(*) > 1)")
                                 .arg(t)),
                 0);
    }
    // Numbers are drawn as "highest + 1": a later number never has an earlier start.
    QCOMPARE(count(m_db, "SELECT count(*) FROM (SELECT Datum, lag(Datum) OVER (PARTITION BY Mitarbeiter ORDER BY Nr) "
                         "AS prev FROM Std) WHERE prev > Datum"),
             0);
    // An employee's first project has no predecessor, so prev is NULL and the comparison does not
    // count it. Equal starts are allowed.
    QCOMPARE(count(m_db, "SELECT count(*) FROM (SELECT Beginn, lag(Beginn) OVER (PARTITION BY Mitarbeiter ORDER BY "
                         "Nr) AS prev FROM Projekt) WHERE prev > Beginn"),
             0);
}

void TstGenerator::recordTimes()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT id, Datum, DatumEnde, DauerReal FROM Std"));
    int acrossMidnight = 0, weekend = 0;
    while (q.next()) {
        const QString id = q.value(0).toString();
        const QDateTime start = DbDate::fromDb(q.value(1)), end = DbDate::fromDb(q.value(2));
        QVERIFY2(start.isValid() && end.isValid(), qPrintable(id));
        // Parsing and writing back must give the same text, so the stored value is in exactly the
        // form DbDate writes. Other checks rely on that form when they cut out or compare dates as
        // text.
        QCOMPARE(DbDate::toDb(start), q.value(1).toString());
        QCOMPARE(DbDate::toDb(end), q.value(2).toString());
        QVERIFY2(start.time().minute() % 15 == 0 && start.time().second() == 0, qPrintable(id));
        QVERIFY2(end.time().minute() % 15 == 0 && end.time().second() == 0, qPrintable(id));
        QVERIFY2(end > start, qPrintable(id));
        const qint64 minutes = start.secsTo(end) / 60;
        // DauerReal is the worked time in hours, rounded to two decimals: 105 minutes give 175 /
        // 100 = 1.75. The tolerance only absorbs floating-point error.
        QVERIFY2(std::abs(q.value(3).toDouble() - std::round(minutes * 100.0 / 60.0) / 100.0) < 1e-9, qPrintable(id));
        // Only the start is bound to the period; a record begun late on the last day may end on
        // the next.
        QVERIFY2(start.date() >= QDate(2025, 1, 1) && start.date() <= QDate(2026, 12, 31), qPrintable(id));
        acrossMidnight += end.date() != start.date();
        weekend += start.date().dayOfWeek() >= 6;
    }
    QVERIFY(weekend < 2000 / 10); // mostly on weekdays
    QVERIFY(acrossMidnight < 2000 / 50);
    // Feiertage stores a day as its midnight timestamp, so the date part of Datum gets " 00:00:00"
    // appended before the lookup.
    const qint64 onHolidays = count(m_db, "SELECT count(*) FROM Std WHERE substr(Datum, 1, 10) || ' 00:00:00' IN "
                                          "(SELECT Tag FROM Feiertage)");
    QVERIFY2(onHolidays < 2000 / 100, qPrintable(QString::number(onHolidays)));
}

// Recomputes the billed time of each record from its start and end, its customer's settings and
// its hour type, apart from the generator's own calculation. A record that is not billable must
// have 0 hours.
void TstGenerator::billedHours()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT s.id, s.Datum, s.DatumEnde, s.Abrechnen, s.DauerAbrechnung, a.MinDauer, a.Stdzyklus, "
                   "t.exakt FROM Std s JOIN Adr a ON a.KDNR = s.adrkdnr JOIN U_Std_Typen t ON t.id = s.Typ"));
    int rows = 0, billable = 0;
    while (q.next()) {
        ++rows;
        const qint64 worked = DbDate::fromDb(q.value(1)).secsTo(DbDate::fromDb(q.value(2))) / 60;
        double expected = 0;
        if (q.value(3).toInt()) {
            ++billable;
            qint64 m = worked;
            // The customer's minimum, given in hours, does not apply to types marked exakt. The
            // 15-minute floor and the rounding below apply to them all the same.
            if (!q.value(7).toInt())
                m = std::max<qint64>(m, qRound(q.value(5).toDouble() * 60));
            m = std::max<qint64>(m, 15);
            const int cycle = q.value(6).toInt();
            if (cycle > 0)
                m = (m + cycle - 1) / cycle * cycle;
            expected = m / 60.0;
        }
        QVERIFY2(std::abs(q.value(4).toDouble() - expected) < 1e-9,
                 qPrintable(QStringLiteral("id %1: %2 instead of %3")
                                .arg(q.value(0).toString())
                                .arg(q.value(4).toDouble())
                                .arg(expected)));
    }
    QCOMPARE(rows, 2000); // every record has a known customer and hour type
    QVERIFY(billable > rows * 8 / 10);
}

void TstGenerator::recordReferences()
{
    // A project of the record's customer, with the record inside the project's dates.
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std s LEFT JOIN Projekt p ON p.id = s.ProjektID WHERE s.ProjektID <> 0 "
                         "AND (p.id IS NULL OR p.adrKdnr <> s.adrkdnr "
                         "OR substr(s.Datum, 1, 10) < substr(p.Beginn, 1, 10) "
                         "OR substr(s.Datum, 1, 10) > substr(p.Ende, 1, 10))"),
             0);
    // ProjektID 0 stands for "no project". More than 1000 but fewer than 1800 of the records must
    // have one, so both kinds occur in quantity.
    const qint64 withProject = count(m_db, "SELECT count(*) FROM Std WHERE ProjektID <> 0");
    QVERIFY2(withProject > 2000 / 2 && withProject < 2000 * 9 / 10, qPrintable(QString::number(withProject)));
    // Closing a project closes its records.
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std s JOIN Projekt p ON p.id = s.ProjektID WHERE p.abgerechnet = 1 AND "
                         "s.Abgerechnet = 0"),
             0);
    // Text comparison works for billing on the same day too: "2026-03-05 00:00:00" is longer than
    // "2026-03-05" and sorts after it, so it does not count as earlier.
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std WHERE Abgerechnet = 1 AND (Abgerechnetam IS NULL OR "
                         "Abgerechnetam < substr(Datum, 1, 10))"),
             0);
    // Hour types: general ones or the record customer's own; the travel flag follows the type.
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std s LEFT JOIN U_Std_Typen t ON t.id = s.Typ WHERE t.id IS NULL OR "
                         "(t.AdrKdNr <> 0 AND t.AdrKdNr <> s.adrkdnr) OR t.Anfahrt <> s.Anfahrt"),
             0);
    QCOMPARE(count(m_db, "SELECT count(*) FROM Projekt p LEFT JOIN Adr a ON a.KDNR = p.adrKdnr "
                         "WHERE a.KDNR IS NULL"),
             0);
    // Titles are compared without regard to case, so two projects of one customer may not differ
    // in capitals alone.
    QCOMPARE(count(m_db, "SELECT count(*) FROM (SELECT 1 FROM Projekt GROUP BY adrKdnr, lower(Titel) "
                         "HAVING count(*) > 1)"),
             0);
    // Stamps carry the initials of existing employees.
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std WHERE erstelltvon NOT IN (SELECT Kuerzel FROM System_MA) OR "
                         "(Abgerechnet = 1 AND Abgerechnetvon NOT IN (SELECT Kuerzel FROM System_MA))"),
             0);
}

void TstGenerator::customers()
{
    QCOMPARE(count(m_db, "SELECT min(KDNR) FROM Adr"), 10001);
    QCOMPARE(count(m_db, "SELECT count(DISTINCT KDNR) FROM Adr"), 50);
    QCOMPARE(count(m_db, "SELECT count(*) FROM Adr WHERE MinDauer NOT IN (0, 0.25, 0.5) "
                         "OR Stdzyklus NOT IN (15, 30, 60) OR design NOT IN ('Kolma', 'werkraum9', 'VQT') "
                         "OR NAME1 IS NULL OR NAME1 = ''"),
             0);
    // recordReferences() depends on this: its NOT IN over Kuerzel could never be true if the list
    // held a NULL.
    QCOMPARE(count(m_db, "SELECT count(*) FROM System_MA WHERE Kuerzel IS NULL OR Kuerzel = ''"), 0);
    QCOMPARE(count(m_db, "SELECT count(DISTINCT Kuerzel) FROM System_MA"), 3);
}

void TstGenerator::surchargeWindows()
{
    // Windows are times of day carried on the fixed date 1899-12-30, so the first 11 characters,
    // space included, must be the same everywhere. With equal dates, von < bis compares the times
    // and rules out a window running past midnight.
    QCOMPARE(count(m_db, "SELECT count(*) FROM U_Adr_stdaufschlag WHERE Tag NOT BETWEEN 1 AND 7 OR "
                         "substr(von, 1, 11) <> '1899-12-30 ' OR substr(bis, 1, 11) <> '1899-12-30 ' OR von >= bis "
                         "OR Faktor < 1"),
             0);
    // Whoever has windows has them for every day of the week.
    QCOMPARE(count(m_db, "SELECT count(*) FROM (SELECT adrkdnr FROM U_Adr_stdaufschlag GROUP BY adrkdnr "
                         "HAVING count(DISTINCT Tag) <> 7)"),
             0);
    // Of the 50 customers some must have windows and some must not, so that both cases are
    // present.
    const qint64 withWindows = count(m_db, "SELECT count(DISTINCT adrkdnr) FROM U_Adr_stdaufschlag");
    QVERIFY2(withWindows >= 10 && withWindows <= 40, qPrintable(QString::number(withWindows)));
    // The 22 windows of "Standard", so a generated project can be priced as the program prices it.
    QCOMPARE(count(m_db, "SELECT count(*) FROM (SELECT adrkdnr FROM U_Adr_stdaufschlag GROUP BY adrkdnr "
                         "HAVING count(*) <> 22 OR count(DISTINCT Faktor) < 2)"),
             0);
}

void TstGenerator::holidaysStored()
{
    QCOMPARE(Db::scalar(m_db, "SELECT Beschreibung FROM Feiertage WHERE Tag = '2026-04-06 00:00:00'").toString(),
             QStringLiteral("Ostermontag"));
    // Two holidays on one date must share an entry. The difference is also above 0 if a Tag is
    // NULL, because count(DISTINCT) leaves NULLs out.
    QCOMPARE(count(m_db, "SELECT count(*) - count(DISTINCT Tag) FROM Feiertage"), 0);
    for (const char *year : {"2025", "2026"})
        QCOMPARE(count(m_db, QStringLiteral("SELECT count(*) FROM Feiertage WHERE substr(Tag, 1, 4) = '%1'")
                                 .arg(QLatin1String(year))),
                 9);
}

// SQLite does not enforce a declared text length, so an overlong value would be stored without an
// error. The longest value of each listed column is measured instead.
void TstGenerator::textWidths()
{
    struct Width {
        const char *table, *column;
        int max;
    };
    const Width widths[] = {
        {"Adr", "NAME1", 60},          {"Adr", "VORNAME", 25},         {"Adr", "STRASSE", 45},
        {"Adr", "ORT", 40},            {"Adr", "TELEFON1", 20},        {"Adr", "TELEFAX", 20},
        {"Adr", "EMAIL", 60},          {"Adr", "WWW", 60},             {"Adr", "MA", 5},
        {"U_Adr_Personen", "NAME", 40}, {"U_Adr_Personen", "VORNAME", 20}, {"U_Adr_Personen", "FUNKTION", 14},
        {"U_Adr_Personen", "EMAIL", 40}, {"System_MA", "Name", 20},   {"System_MA", "Kuerzel", 5},
        {"System_MA", "email", 50},    {"Projekt", "Titel", 50},       {"Projekt", "Recnr", 20},
        {"Std", "Ansprechpartner", 30}, {"Std", "Recnr", 10},          {"Std", "Abgerechnetvon", 5},
        {"Std", "Ort", 50},
    };
    for (const Width &w : widths)
        QVERIFY2(count(m_db, QStringLiteral("SELECT COALESCE(max(length(%1)), 0) FROM %2")
                                 .arg(QLatin1String(w.column), QLatin1String(w.table))) <= w.max,
                 w.column);
}

void TstGenerator::sameSeedSameData()
{
    const QByteArray first = digest(m_db);
    QByteArray again, other;
    // Seed 7 repeats the shared data in a new file and must give the same digest. Seed 8 must give
    // another, which shows that the seed really has an effect.
    for (quint32 seed : {7u, 8u}) {
        const QString conn = QStringLiteral("gen-%1").arg(seed);
        {
            QVERIFY(createWorkDb(conn, m_folder->file(QStringLiteral("seed%1.db").arg(seed))));
            QSqlDatabase db = QSqlDatabase::database(conn);
            QString error;
            QVERIFY2(bench::generate(db, smallOptions(seed), &error), qPrintable(error));
            (seed == 7 ? again : other) = digest(db);
            // The digest is taken before closing. The inner block then ends the life of db, so no
            // handle is left when removeDatabase() is called.
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    QCOMPARE(again, first);
    QVERIFY(other != first);
}

void TstGenerator::refusesFilledDatabase()
{
    QString error;
    QVERIFY(!bench::generate(m_db, smallOptions(), &error));
    QVERIFY(error.contains("nicht leer"));
    QCOMPARE(count(m_db, "SELECT count(*) FROM Std"), 2000);
    // The refused run must leave the journal mode as it was, not only the rows.
    QCOMPARE(Db::scalar(m_db, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
}

// The installing user's initials make the first employee, who records work like the others; initials the program
// would refuse are refused before anything is written.
void TstGenerator::installingUser()
{
    // Needs an empty database of its own, since the generator refuses the filled m_db.
    lbtest::TestFolder folder;
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    QSqlDatabase db = folder.openWork(QStringLiteral("gen-own"));
    GenOptions o = smallOptions();
    o.ownInitials = QStringLiteral("A/B");
    QString error;
    QVERIFY(!bench::generate(db, o, &error));
    QVERIFY2(error.contains(QStringLiteral("Kürzel")), qPrintable(error));
    // Proves that the refusal came before any employee was stored. The second run below uses the
    // same database and would itself be refused if rows had been left behind.
    QCOMPARE(count(db, "SELECT count(*) FROM System_MA"), 0);
    o.ownInitials = QStringLiteral("ADMIN");
    o.ownName = QStringLiteral("verwalter");
    QVERIFY2(bench::generate(db, o, &error), qPrintable(error));
    // The installing user is one of the three requested employees, not a fourth.
    QCOMPARE(count(db, "SELECT count(*) FROM System_MA"), 3);
    QSqlQuery q(db);
    QVERIFY(q.exec("SELECT id, Name, Aktiv, PManager FROM System_MA WHERE Kuerzel = 'ADMIN'"));
    QVERIFY(q.next());
    const qint64 id = q.value(0).toLongLong();
    QCOMPARE(q.value(1).toString(), QStringLiteral("verwalter"));
    QVERIFY(q.value(2).toBool() && q.value(3).toBool());
    QVERIFY(!q.next());
    QVERIFY(count(db, QStringLiteral("SELECT count(*) FROM Std WHERE Mitarbeiter = %1").arg(id)) > 0);
    // Work has to reach into the last month of the period, so the installing user also has recent
    // records.
    QVERIFY(count(db, QStringLiteral("SELECT count(*) FROM Std WHERE Mitarbeiter = %1 AND Datum >= '2026-12-01'").arg(id)) > 0);
    db.close();
}

// The same options fill a PostgreSQL database with the same rows, ids and references included.
void TstGenerator::postgresSameData()
{
    LBTEST_NEED_SERVER(Dialect::PostgreSQL);
    lbtest::TestFolder server(true, Dialect::PostgreSQL);
    QVERIFY2(server.ok(), qPrintable(server.error()));
    {
        QSqlDatabase db = server.openWork(QStringLiteral("gen-pg"));
        QString error;
        QVERIFY2(bench::generate(db, smallOptions(), &error), qPrintable(error));
        // Must come before the insert below, which adds a project that the SQLite data does not
        // have.
        QCOMPARE(digest(db), digest(m_db));
        // New rows after the generated ones get fresh ids.
        QVariant id;
        QVERIFY2(Db::insertRow(db, QStringLiteral("Projekt"), {QStringLiteral("Titel")}, {QStringLiteral("neu")},
                               QStringLiteral("id"), &id, &error),
                 qPrintable(error));
        // The new id must be the highest. If the id counter had not moved past the 100 generated
        // projects, the insert would be given an id already in use.
        QCOMPARE(id.toLongLong(), count(db, "SELECT max(id) FROM Projekt"));
        QVERIFY(!bench::generate(db, smallOptions(), &error));
        QVERIFY(error.contains("nicht leer"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen-pg"));
}

// Runs with a QCoreApplication, which the SQL drivers need, and without a display.
QTEST_GUILESS_MAIN(TstGenerator)
#include "tst_generator.moc"
