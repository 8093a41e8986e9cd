// The surcharge calculation without a window: the pieces of each kind of work record, replacing the last
// calculation in one transaction, two connections apart, the exact net amount, and closing work records.
// Every case runs on SQLite and PostgreSQL.
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"
#include "projects/ProjectClosing.h"
#include "projects/Surcharges.h"
#include "support/EngineTest.h"

#include <QtTest>

using namespace lb;

namespace {

// Customer is the one customer that gets windows; Bare has none, so its work counts at factor 1.0.
// ProjectA belongs to Customer and ProjectB to Bare. The SQL in init() writes these ids as plain
// numbers, so a change here must be made there too.
constexpr int Customer = 10020, Bare = 10030, Travel = 1, Standard = 2;
constexpr int ProjectA = 40, ProjectB = 41;

// Monday 13 May 2024 and the days after it; "13 09:00" is Monday 09:00.
QDateTime at(const QString &text)
{
    // Characters 0-1 are the day of May 2024 and the time starts at character 3, so days need two
    // digits. An end at midnight is written as the next day: "14 00:00" ends Monday the 13th.
    return WallClock(QDate(2024, 5, text.left(2).toInt()), QTime::fromString(text.mid(3), QStringLiteral("HH:mm")));
}

// "day from to factor; ..." with day 1 = Sunday ... 7 = Saturday; "monday" for the default Monday windows
// (00:00-08:00 1.5, 08:00-17:00 1.0, 17:00-22:00 1.25, 22:00-23:59 1.5).
QList<SurchargeWindow> windowsOf(const QString &list)
{
    // The shorthand calls this function once more with the written-out list, which is no shorthand
    // itself, so the recursion ends there.
    if (list == QLatin1String("monday"))
        return windowsOf(QStringLiteral("2 00:00 08:00 1.5; 2 08:00 17:00 1.0; 2 17:00 22:00 1.25; 2 22:00 23:59 1.5"));
    QList<SurchargeWindow> out;
    // An empty text gives an empty list, which is how a case asks for a customer without windows.
    for (const QString &w : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The blank after each ";" has to go first, otherwise the split would put an empty text
        // into p[0] and shift the day, times and factor by one. All four fields must be present,
        // as p[0] to p[3] are read unchecked.
        const QStringList p = w.simplified().split(QLatin1Char(' '));
        out << SurchargeWindow{p[0].toInt(), QTime::fromString(p[1], QStringLiteral("HH:mm")),
                               QTime::fromString(p[2], QStringLiteral("HH:mm")), p[3].toDouble()};
    }
    return out;
}

// A piece as "13 23:59-14 08:00 8.02 8.25 1.50" (start, stop, neuReal, neuAbrechnung, Aufschlag).
QString pieceText(const QDateTime &start, const QDateTime &stop, double real, double billed, double factor)
{
    // Both the rows read back from the database and the pieces cut directly go through this
    // format, so one expected text serves both. Two decimals hide small differences: 8 h 01 min is
    // 8.0167 h and reads 8.02, and a factor of 1.125 loses its third decimal, which is why that
    // factor is tested through the sums instead.
    return QStringLiteral("%1-%2 %3 %4 %5")
        .arg(start.toString(QStringLiteral("dd HH:mm")), stop.toString(QStringLiteral("dd HH:mm")))
        .arg(real, 0, 'f', 2)
        .arg(billed, 0, 'f', 2)
        .arg(factor, 0, 'f', 2);
}

// Filled by position as {typ, start, end, billed}, with start and end in the form at() reads. The
// billed hours need not match the length: some cases bill 1 h for ten minutes, others 0 h for nine
// hours.
struct Rec {
    int typ;
    QString start, end;
    double billed;
};

} // namespace

// Lets the test tables carry a list of records as a column. It has to stand outside any namespace
// and after Rec is complete.
Q_DECLARE_METATYPE(QList<Rec>)

class TstSurcharges : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db, other;
    // The id of the next work record. It starts at 1 for every case, and tests rely on that when
    // they name records as 1, 2 or 3 or take nextId - 1 as the last one added.
    int nextId = 1;

    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(db, sql, params); }

    void addRecord(int project, const Rec &r, int employee = 1)
    {
        // Each record starts as billable (Abrechnen 1) and open (Abgerechnet 0), with no Rec-Nr
        // and no closing stamp. A failed QVERIFY marks the test as failed but returns only from
        // this helper, so the calling test goes on.
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                            "DauerAbrechnung, Abrechnen, Abgerechnet, Inhalt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 'x')"),
                         {nextId, 2000 + nextId, Customer, project, employee, r.typ, DbDate::toDb(at(r.start)),
                          DbDate::toDb(at(r.end)), r.billed}));
        ++nextId;
    }
    void setWindows(int kdnr, const QList<SurchargeWindow> &windows)
    {
        // Deleting first makes the list given here the customer's whole set, whatever an earlier
        // call stored.
        DeleteSurchargeWindows(db, kdnr);
        StoreSurchargeWindows(db, kdnr, windows);
    }
    // The connection's pieces, in the order written.
    QStringList pieces(QSqlDatabase on) const
    {
        QSqlQuery q;
        QStringList out;
        // tmp_stunden belongs to the session, so the connection that computed must be the one
        // asked. If the table cannot be read, the marker text comes back and fails the comparison
        // with a readable reason, where an empty list could be taken for a run without pieces.
        if (!Db::exec(on, QStringLiteral("SELECT NeuStart, NeuStop, neuReal, neuAbrechnung, Aufschlag, Rabatt FROM tmp_stunden ORDER BY ID"),
                      {}, nullptr, &q))
            return {QStringLiteral("tmp_stunden fehlt")};
        while (q.next()) {
            const RowValues v(q);
            out << pieceText(DbDate::fromDb(v.value(0)), DbDate::fromDb(v.value(1)), v.value(2).toDouble(),
                             v.value(3).toDouble(), v.value(4).toDouble());
            // A discount factor other than 1.0 adds an entry of its own, so it breaks the
            // comparison without every expected text having to mention Rabatt.
            if (v.value(5).toDouble() != 1.0)
                out << QStringLiteral("Rabatt %1").arg(v.value(5).toDouble());
        }
        return out;
    }
    // A statement on `table` whose rows matching `condition` the database refuses from now on.
    void refuse(const QString &event, const QString &table, const QString &condition)
    {
        // The condition sees the new row as NEW. The refusal stays in force until
        // allowStatements() is called for the same table, so statements later in the same test
        // meet it as well.
        QVERIFY(lbtest::refuseStatements(db, event, table, condition));
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        // Runs before every test function and every data row, so each case starts with its own
        // folder and database and may store windows, rename templates or refuse statements without
        // touching the next one.
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork(QStringLiteral("a"));
        // A second connection to the same data: it sees the records db writes but has its own
        // table of pieces.
        other = tf->openWork(QStringLiteral("b"));
        QVERIFY(db.isOpen() && other.isOpen());
        nextId = 1;
        // Employee 1 is the default employee in addRecord().
        QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Müller', 'Hans', 'HM', 1)"));
        // The rate of 85.5 is the same on the customer and on the project below; the net amount of
        // 192.38 expected from the sums rests on it.
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, Stdnetto) VALUES (10020, 'Zwanzig', 85.5), (10030, 'Ohne', 50)"));
        QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Stdnetto) VALUES (40, 701, 10020, 'A', 85.5), "
                             "(41, 702, 10030, 'B', 50)"));
    }
    void cleanup()
    {
        // Qt wants no live handle on a connection when it is removed, so both members are emptied
        // first. The folder goes last, after the connections that work in it.
        db = other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("a"));
        QSqlDatabase::removeDatabase(QStringLiteral("b"));
        delete tf;
        tf = nullptr;
    }

    void pieces_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("holidays"); // dates of Feiertage rows, "15,15" is one date twice
        QTest::addColumn<QList<Rec>>("records");
        QTest::addColumn<QString>("expected"); // pieces joined by '|'
        const QString monday = QStringLiteral("monday");
        // Sunday counts double and Wednesday (day 4) single, so the factor of a piece on Wednesday
        // 15 May shows which day's windows were used.
        const QString sunday = QStringLiteral("1 00:00 23:59 2.0; 4 00:00 23:59 1.0");
        QTest::newRow("one window") << monday << "" << QList<Rec>{{Standard, "13 09:00", "13 11:00", 2}}
                                    << "13 09:00-13 11:00 2.00 2.00 1.00";
        // 17:00 lies on the bound of two windows, 08:00-17:00 and 17:00-22:00. The first one
        // listed wins, so the last piece has 1.0 and no empty piece at 1.25 follows.
        QTest::newRow("end on a bound: the window listed first") << monday << "" << QList<Rec>{{Standard, "13 07:00", "13 17:00", 10}}
                                                                 << "13 07:00-13 08:00 1.00 1.00 1.50|13 08:00-13 17:00 9.00 9.00 1.00";
        QTest::newRow("three pieces") << monday << "" << QList<Rec>{{Standard, "13 07:00", "13 18:00", 11}}
                                      << "13 07:00-13 08:00 1.00 1.00 1.50|13 08:00-13 17:00 9.00 9.00 1.00|"
                                         "13 17:00-13 18:00 1.00 1.00 1.25";
        // 08:00 is also the end of the 00:00-08:00 window, which is listed first. The cut at 08:00
        // would leave a piece from 08:00 to 08:00 at 1.5, and that one is dropped.
        QTest::newRow("empty first piece") << monday << "" << QList<Rec>{{Standard, "13 08:00", "13 17:00", 9}}
                                           << "13 08:00-13 17:00 9.00 9.00 1.00";
        // Only the windows of the start and the end are compared. Both have 1.5, so all 16 hours
        // become one piece at 1.5, although the hours between lie in windows of 1.0 and 1.25.
        QTest::newRow("same factor: no split") << monday << "" << QList<Rec>{{Standard, "13 07:00", "13 23:00", 16}}
                                               << "13 07:00-13 23:00 16.00 16.00 1.50";
        // The last window ends at 23:59, yet the piece runs on to 00:00 and has the full 2 hours,
        // with no piece of one minute.
        QTest::newRow("to midnight") << monday << "" << QList<Rec>{{Standard, "13 21:00", "14 00:00", 3}}
                                     << "13 21:00-13 22:00 1.00 1.00 1.25|13 22:00-14 00:00 2.00 2.00 1.50";
        QTest::newRow("holiday Wednesday: Sunday's windows") << sunday << "15" << QList<Rec>{{Standard, "15 09:00", "15 11:00", 2}}
                                                             << "15 09:00-15 11:00 2.00 2.00 2.00";
        // Two Feiertage rows for one date do not count as a holiday, so Wednesday keeps its own
        // factor of 1.0.
        QTest::newRow("a date twice is no holiday") << sunday << "15,15" << QList<Rec>{{Standard, "15 09:00", "15 11:00", 2}}
                                                    << "15 09:00-15 11:00 2.00 2.00 1.00";
        QTest::newRow("Sunday") << sunday << "" << QList<Rec>{{Standard, "19 09:00", "19 11:00", 2}}
                                << "19 09:00-19 11:00 2.00 2.00 2.00";
        // Billed time is the real time of the piece rounded up to the next quarter hour: 10
        // minutes (0.17 h) give 0.25, 15 minutes stay 0.25, 20 minutes (0.33 h) give 0.50. The 1 h
        // billed on each record does not show up in its piece.
        QTest::newRow("10, 15, 20 minutes") << monday << ""
                                            << QList<Rec>{{Standard, "13 09:00", "13 09:10", 1},
                                                          {Standard, "13 10:00", "13 10:15", 1},
                                                          {Standard, "13 11:00", "13 11:20", 1}}
                                            << "13 09:00-13 09:10 0.17 0.25 1.00|13 10:00-13 10:15 0.25 0.25 1.00|"
                                               "13 11:00-13 11:20 0.33 0.50 1.00";
        // The same times as in "empty first piece", but with 0 h billed on the record. Here the
        // piece from 08:00 to 08:00 is kept, the factor is 1.0 throughout and the billed hours are
        // 0, while the real hours still read 9.00.
        QTest::newRow("no billed hours: every piece at 1.0 with 0 h")
            << monday << "" << QList<Rec>{{Standard, "13 08:00", "13 17:00", 0}}
            << "13 08:00-13 08:00 0.00 0.00 1.00|13 08:00-13 17:00 9.00 0.00 1.00";
        QTest::newRow("travel gives no piece") << monday << ""
                                               << QList<Rec>{{Travel, "13 09:00", "13 10:00", 1}, {Standard, "13 10:00", "13 11:00", 1}}
                                               << "13 10:00-13 11:00 1.00 1.00 1.00";
        // Without windows there is nothing to cut at, so the whole record is one piece at 1.0.
        QTest::newRow("no windows") << "" << "" << QList<Rec>{{Standard, "13 07:00", "13 18:00", 11}}
                                    << "13 07:00-13 18:00 11.00 11.00 1.00";
        // Mended: the cut after midnight lies on the next day, not before the first one.
        QTest::newRow("past midnight") << monday << "" << QList<Rec>{{Standard, "13 23:00", "14 09:00", 10}}
                                       << "13 23:00-13 23:59 0.98 1.00 1.50|13 23:59-14 08:00 8.02 8.25 1.50|"
                                          "14 08:00-14 09:00 1.00 1.00 1.00";
        // Mended: no cut past the record's end.
        QTest::newRow("overlapping windows") << "2 12:00 14:00 2.0; 2 08:00 17:00 1.0" << ""
                                             << QList<Rec>{{Standard, "13 09:00", "13 13:00", 4}}
                                             << "13 09:00-13 13:00 4.00 4.00 1.00";
        // Mended: a start in no window is cut where the end's window begins.
        QTest::newRow("start in no window") << "2 17:00 22:00 1.25" << "" << QList<Rec>{{Standard, "13 15:00", "13 18:00", 3}}
                                            << "13 15:00-13 17:00 2.00 2.00 1.00|13 17:00-13 18:00 1.00 1.00 1.25";
        // Mended: more than 100 windows are all read.
        QString many;
        // A hundred windows for Tuesday (day 3) come before the only Monday window. The Monday
        // record gets 3.0 only if that 101st window is read as well; otherwise it would show 1.00.
        for (int i = 0; i < 100; ++i)
            many += QStringLiteral("3 00:00 23:59 1.1; ");
        QTest::newRow("101st window") << many + QStringLiteral("2 00:00 23:59 3.0") << ""
                                      << QList<Rec>{{Standard, "13 09:00", "13 10:00", 1}} << "13 09:00-13 10:00 1.00 1.00 3.00";
    }
    void pieces()
    {
        QFETCH(QString, windows);
        QFETCH(QString, holidays);
        QFETCH(QList<Rec>, records);
        QFETCH(QString, expected);
        setWindows(Customer, windowsOf(windows));
        for (const QString &day : holidays.split(QLatin1Char(','), Qt::SkipEmptyParts))
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Feiertage (Tag, Beschreibung) VALUES (?, 'Feiertag')"),
                             {DbDate::toDb(QDate(2024, 5, day.toInt()))}));
        for (const Rec &r : records)
            addRecord(ProjectA, r);
        // Travel is passed as the record type to leave out; that is what the case with a travel
        // record depends on.
        const SurchargeRun run = ComputeSurcharges(db, ProjectA, Customer, Travel);
        QCOMPARE(pieces(db).join(QLatin1Char('|')), expected);
        // The count reported by the run must match the rows in the table.
        QCOMPARE(run.pieces, int(pieces(db).size()));

        // The cut alone gives the same pieces.
        if (holidays.isEmpty() && records.size() == 1) {
            // Only cases with one record and no holiday are repeated here, because the cut takes a
            // single record and a day number worked out beforehand, and knows nothing of the
            // Feiertage table.
            const Rec &r = records.first();
            QStringList cut;
            // The windows come straight from the text and not from the database, so a difference
            // from the result above points to storing, reading or writing and not to the cutting.
            // The day number is that of the start: Monday the 13th is day 2.
            for (const SurchargePiece &p : CutAtSurchargeWindows(windowsOf(windows), SurchargeDayNumber(at(r.start).date()),
                                                                 1, at(r.start), at(r.end), r.billed))
                cut << pieceText(p.start, p.stop, p.real, p.billed, p.factor);
            QCOMPARE(cut.join(QLatin1Char('|')), expected);
        }
    }

    // A second run replaces the pieces; a run that fails on the way, or without its template, leaves them.
    void replacesAllOrNothing()
    {
        setWindows(Customer, windowsOf(QStringLiteral("monday")));
        addRecord(ProjectA, {Standard, "13 07:00", "13 18:00", 11});
        addRecord(ProjectA, {Standard, "13 09:00", "13 10:00", 1});
        // The first record is cut into three pieces at 08:00 and 17:00 and the second stays whole,
        // which makes 4. The same call again must give 4 and not 8.
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 4);
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 4);
        const QStringList before = pieces(db);
        QCOMPARE(before.size(), 4);

        for (int i = 0; i < 150; ++i) // more pieces than one block of rows
            addRecord(ProjectB, {Standard, "13 09:00", "13 10:00", 1});
        // Only the piece of the last record is refused: records 1 and 2 are in ProjectA, the 150
        // new ones have ids 3 to 152, and nextId - 1 is 152. The failure thus comes after the old
        // pieces were replaced and many new rows were written, so only a rollback of the whole run
        // brings the old ones back.
        refuse(QStringLiteral("INSERT"), QStringLiteral("tmp_stunden"), QStringLiteral("NEW.orgstdid = %1").arg(nextId - 1));
        QVERIFY_THROWS_EXCEPTION(DbError, ComputeSurcharges(db, ProjectB, Bare, Travel));
        QCOMPARE(pieces(db), before);

        // The refusal above is still in force but concerns only record 152 of ProjectB, so the
        // error for ProjectA comes from the renamed template. The file lies in this test's own
        // folder and need not be renamed back.
        QVERIFY(QFile::rename(tf->file(QStringLiteral("sql/lb-WV_stundenorg.txt")), tf->file(QStringLiteral("sql/weg.txt"))));
        QVERIFY_THROWS_EXCEPTION(DbError, ComputeSurcharges(db, ProjectA, Customer, Travel));
        QCOMPARE(pieces(db), before);
    }

    // Runs again and again in one session (the office's day) leave PostgreSQL's table of pieces no larger than
    // one run needs: the session's own table is never vacuumed.
    void repeatedRunsKeepTheTableSmall()
    {
        if (m_dialect != Dialect::PostgreSQL)
            QSKIP("SQLite reuses a deleted table's pages");
        setWindows(Customer, windowsOf(QStringLiteral("monday")));
        for (int i = 0; i < 150; ++i)
            addRecord(ProjectA, {Standard, "13 07:00", "13 18:00", 11});
        // Measured on db, because the name tmp_stunden means a different table in each session.
        auto size = [&] { return Db::scalar(db, QStringLiteral("SELECT pg_relation_size('tmp_stunden')")).toLongLong(); };
        // 150 records with three pieces each.
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 450);
        const qint64 once = size();
        // Rules out a size query that gives 0 both times, which would let the comparison below
        // pass without showing anything.
        QVERIFY(once > 0);
        for (int run = 0; run < 20; ++run)
            QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 450);
        // The size must be exactly that of the first run. If replaced rows kept their space, 21
        // runs would have piled up 9450 rows instead of 450.
        QCOMPARE(size(), once);
        // The table must not have stayed small by losing pieces.
        QCOMPARE(pieces(db).size(), 450);
    }

    // Each connection computes and reads its own pieces.
    void connectionsApart()
    {
        setWindows(Customer, windowsOf(QStringLiteral("monday")));
        addRecord(ProjectA, {Standard, "13 07:00", "13 18:00", 11});
        addRecord(ProjectB, {Standard, "13 09:00", "13 10:00", 1});
        addRecord(ProjectB, {Standard, "13 11:00", "13 12:00", 1});
        // Record 1 belongs to ProjectA, records 2 and 3 to ProjectB, so the orgstdid of a piece
        // tells which connection's run wrote it.
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 3);
        QCOMPARE(ComputeSurcharges(other, ProjectB, Bare, Travel).pieces, 2);
        QCOMPARE(Db::scalar(db, QStringLiteral("SELECT count(*) FROM tmp_stunden WHERE orgstdid <> 1")).toInt(), 0);
        QCOMPARE(Db::scalar(other, QStringLiteral("SELECT count(*) FROM tmp_stunden WHERE orgstdid = 1")).toInt(), 0);
        QCOMPARE(pieces(other).size(), 2);
        // Replacing the pieces of one connection must leave those of the other alone, so the count
        // on the other one is taken again afterwards.
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 3);
        QCOMPARE(pieces(other).size(), 2);
    }

    void netCents_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("cents");
        // The exact product is 98.325, which rounds up to 98.33. The double nearest to 1.15 lies
        // slightly below it, so a calculation in doubles lands under the half cent and gives
        // 98.32.
        QTest::newRow("85,50 x 1 x 1.15 (doubles: 98,32)") << 85.5 << 1.0 << 1.15 << qint64(9833);
        QTest::newRow("half a cent up") << 95.0 << 2.25 << 1.25 << qint64(26719);
        QTest::newRow("plain") << 85.5 << 9.0 << 1.0 << qint64(76950);
        QTest::newRow("no rate") << 0.0 << 3.0 << 1.5 << qint64(0);
        // The mirror image of the first row: -98.325 becomes -98.33. Rounding halves upwards would
        // give -98.32, and a credit would no longer cancel its charge.
        QTest::newRow("negative rounds away from zero") << -85.5 << 1.0 << 1.15 << qint64(-9833);
        // The exact amount is 249,993,500.00625, so the cents end in a fraction of 0.625 and round
        // up. The result does not fit into 32 bits.
        QTest::newRow("large") << 9999.99 << 9999.75 << 2.5 << qint64(24999350001LL);
    }
    void netCents()
    {
        QFETCH(double, rate);
        QFETCH(double, hours);
        QFETCH(double, factor);
        QFETCH(qint64, cents);
        QCOMPARE(SurchargeNetCents(rate, hours, factor), cents);
    }

    // A record that crosses midnight takes the windows of its start day: a holiday's (Sunday's) when it
    // starts on the holiday, its weekday's when it only ends on one.
    void holidayIsTheStartDay_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        // All four hours take Sunday's 2.0, including the two that fall on Thursday, whose own
        // window has 1.0.
        QTest::newRow("from the holiday into a working day") << "15 22:00" << "16 02:00" << "15 22:00-16 02:00 4.00 4.00 2.00";
        // Tuesday's 1.0 holds to the end, although the last two hours lie on the holiday.
        QTest::newRow("from a working day into the holiday") << "14 22:00" << "15 02:00" << "14 22:00-15 02:00 4.00 4.00 1.00";
    }
    void holidayIsTheStartDay()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        // Sunday 2.0 all day, Tuesday to Thursday 1.0; Wednesday 15 May is a holiday.
        setWindows(Customer, windowsOf(QStringLiteral("1 00:00 23:59 2.0; 3 00:00 23:59 1.0; 4 00:00 23:59 1.0; "
                                                      "5 00:00 23:59 1.0")));
        // Exactly one row for the date, as a date entered twice is no holiday.
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Feiertage (Tag, Beschreibung) VALUES (?, 'Feiertag')"),
                         {DbDate::toDb(QDate(2024, 5, 15))}));
        addRecord(ProjectA, {Standard, start, end, 4});
        // Start and end are both looked up in the windows of the start day and find the same
        // factor, so midnight makes no cut.
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 1);
        QCOMPARE(pieces(db).join(QLatin1Char('|')), expected);
    }

    // A factor with three decimals keeps them from the customer's window to the net amount of the sums:
    // 85,50 x 2 h x 1,125 = 192,375, so 192,38 (1,12 would give 191,52, 1,13 193,23).
    void netKeepsTheFactorsThirdDecimal()
    {
        // 85.5 x 1.125 is 96.1875, so 96.19 for one hour.
        QCOMPARE(SurchargeNetCents(85.5, 1.0, 1.125), qint64(9619));
        setWindows(Customer, windowsOf(QStringLiteral("2 00:00 23:59 1.125")));
        // Two separate records at the same factor, so that the sums have something to add up: they
        // must come out as one row with 2 hours.
        addRecord(ProjectA, {Standard, "13 09:00", "13 10:00", 1});
        addRecord(ProjectA, {Standard, "13 14:00", "13 15:00", 1});
        QCOMPARE(ComputeSurcharges(db, ProjectA, Customer, Travel).pieces, 2);
        // The sums read the pieces of the session, so the dataset has to use the connection that
        // computed them.
        Dataset sums(db);
        AddSurchargeNetField(sums);
        LoadTemplate(sums, QLatin1String(SurchargeTemplate::Sums));
        QVERIFY(sums.Active());
        QCOMPARE(sums.RecordCount(), 1);
        QCOMPARE(sums.value(QStringLiteral("Aufschlag")).toDouble(), 1.125);
        QCOMPARE(sums.value(QStringLiteral("Stunden")).toDouble(), 2.0);
        QCOMPARE(sums.value(QStringLiteral("gesamtnetto")).toDouble(), 192.38);
    }

    // Closing by id: open records of the project only, the Rec-Nr only when given, all or none.
    void closeWorkRecords()
    {
        for (int i = 0; i < 3; ++i)
            addRecord(ProjectA, {Standard, "13 09:00", "13 10:00", 1});
        // The records start out different: 1 is open but already has a Rec-Nr, 2 is closed with a
        // stamp of its own, 3 is open and has neither.
        QVERIFY(Db::exec(db, "UPDATE Std SET Recnr = 'R-alt' WHERE id = 1"));
        QVERIFY(Db::exec(db, "UPDATE Std SET Abgerechnet = 1, Abgerechnetam = '2024-01-02 00:00:00', Abgerechnetvon = 'AA', "
                             "Recnr = 'R-1' WHERE id = 2"));
        // The empty third value means that no Rec-Nr is given.
        const ClosingStamp noRecnr{QDate(2024, 5, 17), QStringLiteral("HM"), {}};
        // Empty columns leave only their separating blanks, so an open record without a stamp
        // reads "0", three blanks and then its Rec-Nr, if it has one.
        auto row = [&](int id) {
            QSqlQuery q;
            Db::exec(db, QStringLiteral("SELECT Abgerechnet, Abgerechnetam, Abgerechnetvon, Recnr FROM Std WHERE id = ?"), {id},
                     nullptr, &q);
            q.next();
            const RowValues v(q);
            return QStringLiteral("%1 %2 %3 %4").arg(v.value(0).toInt()).arg(v.value(1).toString(), v.value(2).toString(),
                                                      v.value(3).toString());
        };

        // Record 3 is the last of the three ids, so record 1 would be closed already when the
        // update is refused. That it still reads as open afterwards shows that all of them are
        // rolled back together.
        refuse(QStringLiteral("UPDATE"), QStringLiteral("Std"), QStringLiteral("NEW.id = 3"));
        QVERIFY_THROWS_EXCEPTION(DbError, CloseWorkRecords(db, ProjectA, {1, 2, 3}, noRecnr));
        QCOMPARE(row(1), QStringLiteral("0   R-alt"));
        // Without lifting the refusal, closing record 3 further down would fail too.
        QVERIFY(lbtest::allowStatements(db, QStringLiteral("Std")));

        // Two ids are given but only 1 is counted: record 2 is closed already and is passed over
        // without an error. It keeps its old date, name and Rec-Nr.
        QCOMPARE(CloseWorkRecords(db, ProjectA, {1, 2}, noRecnr), 1);
        // Closing without a Rec-Nr leaves the one the record had.
        QCOMPARE(row(1), QStringLiteral("1 2024-05-17 00:00:00 HM R-alt"));
        QCOMPARE(row(2), QStringLiteral("1 2024-01-02 00:00:00 AA R-1"));
        QCOMPARE(CloseWorkRecords(db, ProjectA, {2, 3}, {QDate(2024, 5, 18), QStringLiteral("HM"), QStringLiteral("R-9")}), 1);
        QCOMPARE(row(2), QStringLiteral("1 2024-01-02 00:00:00 AA R-1"));
        QCOMPARE(row(3), QStringLiteral("1 2024-05-18 00:00:00 HM R-9"));

        // A record moved to another project meanwhile is not this project's to close.
        addRecord(ProjectB, {Standard, "13 11:00", "13 12:00", 1});
        // The fourth record has id 4 and lies in ProjectB, so closing it for ProjectA changes
        // nothing and returns 0 instead of throwing.
        QCOMPARE(CloseWorkRecords(db, ProjectA, {4}, noRecnr), 0);
        QCOMPARE(row(4), QStringLiteral("0   "));
    }
};

int main(int argc, char **argv)
{
    // Qt's database drivers are plugins and need an application object; one without a user
    // interface is enough here.
    QCoreApplication app(argc, argv);
    // Runs the whole class once for each engine, which is where m_dialect differs, and hands the
    // result back as the exit code.
    return lbtest::runOnBothEngines<TstSurcharges>(argc, argv);
}

#include "tst_surcharges.moc"
