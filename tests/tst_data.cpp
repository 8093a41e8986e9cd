/*
 * Tests the shared data module TData against a real database: its options, its start, the drawing
 * of customer numbers, and the defaults, stamps and calculated fields of its datasets. init() only
 * prepares the folder; a case first seeds rows through a connection of its own and then calls
 * connect(), so that the module finds them. Results are mostly read back through that second
 * connection, which shows what is really committed. The same executable also serves as the second
 * program: started with --child it creates customers and ends without running any test.
 */
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "support/EngineTest.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace lb;

namespace {
// Child mode: create `count` customers through the module's rules, as a second program would.
int runChild(const QString &dbFile, int count)
{
    // Runs in a process of its own with its own connection, so the two children compete for the
    // database lock just as two users' programs do.
    TData data;
    data.DBPath = dbFile;
    try {
        data.Connect();
        for (int i = 0; i < count; ++i) {
            // Append draws the number and stores the row at once; the Post below is a second write
            // that adds the name. The process id in the name tells the children's rows apart.
            data.Adr->Append();
            data.Adr->FieldByName("NAME1").SetAsString(QStringLiteral("Kunde %1-%2").arg(QCoreApplication::applicationPid()).arg(i));
            data.Adr->Post();
        }
    } catch (const DbError &e) {
        // The parent forwards this channel, so the reason shows in the test output, while exit
        // code 1 makes its check fail.
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
} // namespace

// Every case runs on SQLite and on PostgreSQL (see main).
class TstData : public lbtest::EngineTest {
    Q_OBJECT
    TData *data = nullptr;

    // Not part of init(), because many cases have to seed rows or install an observer before the
    // module connects. The name hides QObject::connect, which is why signals are connected with
    // the qualified name further down.
    void connect()
    {
        data = new TData;
        data->DBPath = tf->workDb();
        // A fixed day makes the stamps predictable: rows created or changed are expected to carry
        // 2026-12-14 00:00:00.
        data->setToday(QDate(2026, 12, 14));
        data->Connect();
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
    }
    void cleanup()
    {
        // The module goes before its connection is removed, as its datasets use it. In a case that
        // did not connect, `data` is null and the delete does nothing.
        delete data;
        data = nullptr;
        QSqlDatabase::removeDatabase(TData::ConnectionName);
        delete tf;
        tf = nullptr;
    }

    void optionsAndDefaults()
    {
        // A module of its own that is not connected; the member `data` stays null here.
        TData d;
        {
            IniFile ini(ProgramIni());
            ini.WriteString("DB", "Beschreibung", "Testdaten");
            ini.WriteString("Optionen", "Anfahrtid", "1");
            QVERIFY(ini.Save());
        }
        d.ReadOptions(ProgramIni());
        // No database path was written to the file, and "*" is what the option then holds.
        QCOMPARE(d.DBPath, QString("*"));
        QCOMPARE(d.DBDescription, QString("Testdaten")); // [DB] and [db] are one section
        QCOMPARE(d.TravelTypeId, 1);
        // This value and the next ones are not in the file either, so they are the defaults of the
        // module.
        QCOMPARE(d.StandardType, 2);
        QCOMPARE(d.DefaultDesign, QString("VQT"));
        QCOMPARE(d.ReportLogo, QString("berichtlogo.bmp"));
        QCOMPARE(d.DBPassword, QString());
        // No database configured: the program is told to end and the connection fails clearly.
        QVERIFY_THROWS_EXCEPTION(DbError, d.DataModuleCreate());
        QVERIFY(d.TerminateRequested);
    }

    void connectAdvancesSplash()
    {
        // Both start at -1, a value the checks below do not accept, so a start without any
        // progress call would be noticed.
        int maximum = -1, position = -1;
        // The callback refers to local variables and is therefore taken out again right after
        // connecting. A negative maximum means that only the position moves, and the last known
        // maximum is kept.
        StartupProgress = [&](int pos, int max) {
            position = pos;
            if (max >= 0)
                maximum = max;
        };
        connect();
        StartupProgress = nullptr;
        QCOMPARE(maximum, 16);
        // The position ends exactly at the maximum: a step added to or removed from the start has
        // to be matched in the announced total.
        QCOMPARE(position, 16);
        QVERIFY(data->Adr->Active());
        QVERIFY(data->TDverlauf->Active());
        QVERIFY(!data->Feiertage->Active());
    }

    // Connecting opens the shared datasets for every caller but reads none of them; what a window then
    // uses is read then, and a detail nobody looks at is not read again for every customer moved to.
    void startupReadsOnFirstUse()
    {
        QSqlDatabase db = tf->openWork("seed");
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'A'), (10002, 'B')"));
        QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10002, 'Eva')"));
        QStringList seen;
        // Installed before connect() so that the statements of the start are recorded too. It
        // writes into the local list, so it is removed again within this case.
        Db::setStatementObserver([&seen](const QString &sql, const QVariantList &, qint64) { seen << sql; });
        connect();
        // A copy, because `seen` goes on growing with the statements that follow.
        const QStringList atStart = seen;
        QVERIFY(data->Adr->Active());
        QVERIFY(data->AdrProjektSQL->Active());
        QVERIFY(data->Adr->Locate("KDNR", 10002));
        QCOMPARE(data->Adr->FieldByName("NAME1").AsString(), QString("B"));
        // Marks the end of the statements caused by using Adr alone. With 12 statements at the
        // start and 15 here, the loop below looks at numbers 12 to 14.
        const int afterAdr = int(seen.size());
        // The first access to a field reads the contacts, and for the customer moved to, 10002,
        // not for the first one.
        QCOMPARE(data->AdrPersonen->FieldByName("NAME").AsString(), QString("Eva"));
        Db::setStatementObserver({});
        // Neither rows nor a table's description: only the connection's own settings and the one catalogue
        // read of the schema check (every table's columns at once, no rows).
        static const QRegularExpression tables(QStringLiteral("\\b(adr|projekt|system_ma|todo|tage|u_\\w+|"
                                                              "pragma_table_info|pg_attribute)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        int schemaChecks = 0;
        for (const QString &sql : atStart) {
            // The schema check is recognised by its text, one form for each engine, and passes
            // before the pattern is applied. Counting it keeps the exception from covering
            // repeated checks.
            if (sql.contains(QLatin1String("sqlite_master AS m")) || sql.contains(QLatin1String("pg_catalog.pg_class c"))) {
                ++schemaChecks;
                continue;
            }
            QVERIFY2(!tables.match(sql).hasMatch(), qPrintable(sql));
        }
        QVERIFY(schemaChecks <= 1);
        // Moving from 10001 to 10002 must not read the contacts, since nothing has asked for them
        // yet.
        for (const QString &sql : seen.mid(atStart.size(), afterAdr - int(atStart.size())))
            QVERIFY2(!sql.contains(QLatin1String("U_Adr_Personen"), Qt::CaseInsensitive), qPrintable(sql));
        QVERIFY(!data->AdrProjektSQL->rowsRead());
        QVERIFY(!data->Verlauf->rowsRead());
    }

    void customerNumber_data()
    {
        QTest::addColumn<QList<qint64>>("existing");
        QTest::addColumn<qint64>("expected"); // 0: refused
        constexpr qint64 int32Max = 2147483647;
        QTest::newRow("empty") << QList<qint64>{} << 10001LL;
        // Numbering starts at 10001: the highest number plus one would be 9999, which is below
        // that.
        QTest::newRow("9998") << QList<qint64>{5, 9998} << 10001LL;
        // The highest number counts, not the first gap: 10003 is free, but 10501 is drawn.
        QTest::newRow("10500") << QList<qint64>{10001, 10500, 10002} << 10501LL;
        // KDNR is INTEGER: 64 bits on SQLite, 32 bits on PostgreSQL, where the next one does not fit.
        QTest::newRow("32-bit maximum") << QList<qint64>{10001, int32Max}
                                        << (m_dialect == Dialect::PostgreSQL ? 0LL : int32Max + 1);
        // These values do not fit the 32-bit column of PostgreSQL and could not even be seeded
        // there.
        if (m_dialect == Dialect::SQLite) {
            QTest::newRow("beyond 32 bits") << QList<qint64>{10001, 3000000000LL} << 3000000001LL;
            // There is no next number in 64 bits, so the draw has to be refused and must not wrap
            // round to a negative one.
            QTest::newRow("64-bit maximum") << QList<qint64>{10001, std::numeric_limits<qint64>::max()} << 0LL;
        }
    }
    void customerNumber()
    {
        QFETCH(QList<qint64>, existing);
        QFETCH(qint64, expected);
        QSqlDatabase db = tf->openWork("seed");
        for (qint64 n : existing) // the highest may be deactivated: it still counts
            QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, deaktiviert) VALUES (?, 'x', ?)", {n, n == 10500 ? 1 : 0}));
        connect();
        const int before = data->Adr->RecordCount();
        if (expected == 0) {
            // The number is drawn inside Append, so the exception comes from there, before a user
            // could type anything.
            try {
                data->Adr->Append();
                QFAIL(qPrintable(QStringLiteral("a customer number was handed out: %1")
                                     .arg(data->Adr->value("KDNR").toLongLong())));
            } catch (const DbError &e) {
                QVERIFY2(e.message().contains("Kundennummern sind ausgeschöpft"), qPrintable(e.message()));
            }
            QCOMPARE(data->Adr->state(), Dataset::State::Browse); // no half-made customer left behind
            QCOMPARE(data->Adr->RecordCount(), before);
            QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr").toInt(), existing.size());
            return;
        }
        data->Adr->Append();
        QCOMPARE(data->Adr->state(), Dataset::State::Edit); // stored at once, back in edit
        QCOMPARE(data->Adr->value("KDNR").toLongLong(), expected);
        // Read through the other connection before any Post: the row with its defaults is already
        // committed while the dataset is in edit.
        QCOMPARE(Db::scalar(db, "SELECT Stdzyklus FROM Adr WHERE KDNR = ?", {expected}).toInt(), 15);
        QCOMPARE(Db::scalar(db, "SELECT TYP FROM Adr WHERE KDNR = ?", {expected}).toInt(), 1);
        QCOMPARE(Db::scalar(db, "SELECT ANGELEGT FROM Adr WHERE KDNR = ?", {expected}).toString(), QString("2026-12-14 00:00:00"));
        data->Adr->FieldByName("NAME1").SetAsString("Neukunde");
        data->Adr->Post();
        QCOMPARE(Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = ?", {expected}).toString(), QString("Neukunde"));
    }

    // A new customer's details re-read once its number is committed, not while the write lock on Adr
    // holds up every other program creating a customer.
    void detailsFollowAfterCommit()
    {
        connect();
        // Serves as the context of the connections below. When it goes at the end of the case,
        // they end with it, so no later signal reaches the local list.
        QObject watching;
        QList<bool> whileLocked;
        // Each time one of these details announces new rows, the list records whether the module's
        // connection was inside a transaction at that moment.
        for (Dataset *detail : {data->Verlauf, data->AdrPersonen, data->AdrStunden, data->adrstdaufschlag})
            QObject::connect(detail, &Dataset::rowsChanged, &watching,
                             [&] { whileLocked << Db::inTransaction(data->LBconnection()); });
        data->Adr->Append();
        QCOMPARE(data->Adr->state(), Dataset::State::Edit);
        // Without this check the next one would also pass if no detail had been re-read at all.
        QVERIFY(!whileLocked.isEmpty());
        QVERIFY(!whileLocked.contains(true));
    }

    void changeStampAndReRead()
    {
        QSqlDatabase db = tf->openWork("seed");
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, ANGELEGT, GEAENDERT, km, kmpreis, kmpauschale) "
                             "VALUES (10001, 'Alt', '2020-01-01 00:00:00', '2020-01-01 00:00:00', 12, 0.30, 5)"));
        connect();
        // Calculated from the three seeded values: 12 km at 0.30 is 3.60, plus the flat 5 gives
        // 8.60. Reading it also loads the row before the other user changes it.
        QCOMPARE(data->Adr->FieldByName("kmgesamtpreis").AsFloat(), 8.6);
        // Another user changes the row; an edit starts from what was stored last.
        QVERIFY(Db::exec(db, "UPDATE Adr SET ORT = 'Bonn' WHERE KDNR = 10001"));
        data->Adr->Edit();
        QCOMPARE(data->Adr->FieldByName("ORT").AsString(), QString("Bonn"));
        data->Adr->FieldByName("STRASSE").SetAsString("Hauptstr. 1");
        data->Adr->Post();
        // Only the change stamp moves to the module's day; the creation stamp keeps its old value,
        // and the other user's ORT survives the Post.
        QCOMPARE(Db::scalar(db, "SELECT GEAENDERT FROM Adr").toString(), QString("2026-12-14 00:00:00"));
        QCOMPARE(Db::scalar(db, "SELECT ANGELEGT FROM Adr").toString(), QString("2020-01-01 00:00:00"));
        QCOMPARE(Db::scalar(db, "SELECT ORT FROM Adr").toString(), QString("Bonn"));
    }

    void detailRowsCarryCustomer()
    {
        QSqlDatabase db = tf->openWork("seed");
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'A'), (10002, 'B')"));
        connect();
        // The second customer is chosen on purpose, so a detail that stayed with the first one
        // would show the wrong number.
        QVERIFY(data->Adr->Locate("KDNR", 10002));
        // The customer number is filled in by Append itself. Cancel then drops the row, so nothing
        // is left over from this loop.
        for (Dataset *ds : {data->adrstdaufschlag, data->Adrstdrabatt, data->AdrProjektstunden}) {
            ds->Append();
            QCOMPARE(ds->FieldByName("adrkdnr").AsInteger(), 10002);
            ds->Cancel();
        }
        data->adrstdaufschlag->Append();
        data->adrstdaufschlag->FieldByName("Tag").SetAsInteger(7);
        // The day name follows the number while the row is still being edited, before Post. Day 7
        // is Saturday, so the week is not counted from Monday.
        QCOMPARE(data->adrstdaufschlag->FieldByName("Tagname").AsString(), QString("Samstag"));
        data->adrstdaufschlag->Post();
        // A new contact gets its id before the user types.
        data->AdrPersonen->Append();
        QCOMPARE(data->AdrPersonen->state(), Dataset::State::Edit);
        // An id before any Post means that Append has already stored the row; the next line finds
        // it from the other connection, with its customer.
        QVERIFY(data->AdrPersonen->FieldByName("id").AsInteger() > 0);
        QCOMPARE(Db::scalar(db, "SELECT ADR_KDNr FROM U_Adr_Personen").toInt(), 10002);
        data->AdrPersonen->Cancel();
    }

    void toDoHistoryAndPrefix()
    {
        // The day is written as year, month and day with leading zeros, so 5 January 2027 gives
        // 20270105 and the prefixes sort by date.
        QCOMPARE(TData::ToDoNumberPrefix(QDate(2026, 12, 14)), QString("TD20261214-"));
        QCOMPARE(TData::ToDoNumberPrefix(QDate(2027, 1, 5)), QString("TD20270105-"));
        QSqlDatabase db = tf->openWork("seed");
        QVERIFY(Db::exec(db, "INSERT INTO ToDo (Nr, Titel) VALUES ('TD20261214-001', 'Drucker')"));
        connect();
        data->ToDo->Refresh();
        data->TDverlauf->Refresh();
        // One second of slack: a stamp cut to whole seconds, 10:00:00 for 10:00:00.7, would
        // otherwise lie before the start of the check.
        const QDateTime before = NowWallClock().addSecs(-1);
        data->TDverlauf->Append();
        const QDateTime stamp = data->TDverlauf->FieldByName("datum").AsDateTime();
        QVERIFY(stamp >= before);
        QVERIFY(stamp <= NowWallClock());
        QCOMPARE(data->TDverlauf->FieldByName("id_TD").AsInteger(), data->ToDo->FieldByName("ID").AsInteger());
        data->TDverlauf->Cancel();
    }

    void openHours()
    {
        connect();
        data->offeneStunden->Open();
        // With nothing open the result has no row at all, rather than one row with an empty sum.
        QCOMPARE(data->offeneStunden->RecordCount(), 0);
        data->offeneStunden->Close();
        QSqlDatabase db = tf->openWork("seed");
        // Only the first two rows are to be billed and not yet billed: 2.5 + 0.25 = 2.75. The 9
        // hours are already billed and the 4 hours are not to be billed.
        QVERIFY(Db::exec(db, "INSERT INTO Std (DauerAbrechnung, Abrechnen, Abgerechnet) VALUES (2.5, 1, 0), (0.25, 1, 0), "
                             "(9, 1, 1), (4, 0, 0)"));
        data->offeneStunden->Open();
        QCOMPARE(data->offeneStunden->RecordCount(), 1);
        QCOMPARE(data->offeneStunden->FieldByName("offeneSTD").AsFloat(), 2.75);
    }

    // Two programs creating customers at the same moment, many times: every number distinct, no row lost.
    void twoProcessesDrawDistinctNumbers()
    {
        const int perProcess = 150;
        QList<QProcess *> procs;
        // Both children are started before either is waited for, otherwise they would run one
        // after the other and not compete.
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // With the program name these make the four arguments that main() expects for child
            // mode.
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf->workDb(), QString::number(perProcess)});
            procs << p;
        }
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        QSqlDatabase db = tf->openWork("check");
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr").toInt(), 2 * perProcess);
        QCOMPARE(Db::scalar(db, "SELECT count(DISTINCT KDNR) FROM Adr").toInt(), 2 * perProcess);
        // 300 distinct numbers between 10001 and 10300 leave no gap, so no number was lost on a
        // draw that had to wait for the other program.
        QCOMPARE(Db::scalar(db, "SELECT min(KDNR) FROM Adr").toInt(), 10001);
        QCOMPARE(Db::scalar(db, "SELECT max(KDNR) FROM Adr").toInt(), 10000 + 2 * perProcess);
        // No row is without a name, so the second write of each customer arrived as well.
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE NAME1 IS NULL").toInt(), 0);
    }
};

int main(int argc, char **argv)
{
    // Checked before the test framework sees the arguments, because it would reject --child as an
    // unknown option.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstData>(argc, argv);
}
#include "tst_data.moc"
