// Several programs working on one database at once: each creates customers through the customer rule
// and work records through the record creation, numbered from one employee's range. Every row must be
// stored, every number distinct, and no program may see an error.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"
#include "core/data/Session.h"
#include "records/WorkRecordNumbering.h"
#include "records/WorkRecordRules.h"
#include "support/DurableWrites.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace lb;

namespace {

// With the default of 500 rows per program this makes 4000 customers and 4000 work records, the
// total that the checks at the end are computed from.
constexpr int kPrograms = 8;
// Rows per program; LB_CONCURRENCY_EACH sets another for measuring how the time grows.
int rowsEach()
{
    // An unset, non-numeric, zero or negative setting falls back to 500. The employee's range
    // holds 100000 numbers, so eight programs can use at most 12500 rows apiece before it runs
    // out.
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("LB_CONCURRENCY_EACH", &ok);
    return ok && n > 0 ? n : 500;
}
constexpr int kRangeFrom = 100000, kRangeTo = 199999;

// One program: customers through the module's rule, work records as the new-record dialog stores them
// (a work-record dataset with the rules and their look-ups bound).
int runChild(const QString &folder, const QString &dbPath, int count)
{
    // Started before the connection is made, so the reported ms covers connecting and opening the
    // datasets as well as the rows.
    QElapsedTimer clock;
    clock.start();
    SetProgramFolder(folder);
    SetProgramIniName(QStringLiteral("leistungsbogen"));
    session().Initials = QStringLiteral("MA");
    TData data;
    // The global points at a local object and is valid only until runChild returns; the process
    // ends right after that.
    Data = &data;
    data.DBPath = dbPath;
    try {
        data.Connect();
        QSqlDatabase db = data.LBconnection();
        Dataset uadr(db), hourTypes(db), std(db);
        uadr.setSql(WorkRecordCustomerSql());
        SetWorkRecordHourTypes(hourTypes, 0);
        std.setTableName(QStringLiteral("Std"));
        // The rules are bound while all three datasets are still closed, and the look-ups are
        // opened ahead of std, whose rule fields refer to them.
        AddWorkRecordRuleFields(std, data.Adr, &uadr, &hourTypes);
        BindWorkRecordRules(std);
        uadr.Open();
        hourTypes.Open();
        std.Open();
        // The parent inserts this employee without giving an id, so it has to be looked up by the
        // initials.
        const int employee = Db::scalar(db, "SELECT id FROM System_MA WHERE Kuerzel = 'MA'").toInt();
        for (int i = 0; i < count; ++i) {
            data.Adr->Append();
            data.Adr->FieldByName("NAME1").SetAsString(QStringLiteral("Kunde %1-%2").arg(QCoreApplication::applicationPid()).arg(i));
            // The program never sets KDNR itself. The number is read back after this Post and ties
            // the work record below to the customer just stored.
            data.Adr->Post();
            NewWorkRecord rec;
            rec.kdNr = data.Adr->FieldByName("KDNR").AsInteger();
            rec.employeeId = employee;
            rec.start = WallClock(QDate(2026, 3, 5), QTime(8, 0));
            rec.hours = 1;
            AppendNewWorkRecord(std, rec);
        }
        std.Post();
    } catch (const DbError &e) {
        // The parent searches stderr for the word "Fehler" besides checking the exit code, so the
        // two places must change together.
        fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    const Db::Stats s = Db::stats();
    // The parent picks these figures out by name, as name=digits; renaming one here would silently
    // turn it into 0 there.
    printf("waits=%lld waitms=%lld maxwaitms=%lld retries=%lld reconnects=%lld ms=%lld\n", s.lockWaits, s.lockWaitMs,
           s.maxLockWaitMs, s.retries, s.reconnects, clock.elapsed());
    return 0;
}

} // namespace

// The test starts its own executable again as the competing programs, so it depends on the child
// mode in main.
class TstConcurrency : public QObject {
    Q_OBJECT
private slots:
    void manyProgramsAtOnce_data()
    {
        QTest::addColumn<bool>("pg");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    void manyProgramsAtOnce()
    {
        QFETCH(bool, pg);
        const Dialect dialect = pg ? Dialect::PostgreSQL : Dialect::SQLite;
        LBTEST_NEED_SERVER(dialect);
        lbtest::TestFolder tf(true, dialect);
        QVERIFY2(tf.ok(), qPrintable(tf.error()));
        {
            QSqlDatabase db = tf.openWork("seed");
            QVERIFY(Db::exec(db, "INSERT INTO System_MA (Name, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES ('Muster', 'MA', ?, ?, 1)",
                             {kRangeFrom, kRangeTo}));
        }
        QElapsedTimer clock;
        clock.start();
        const int each = rowsEach();
        QList<QProcess *> procs;
        // All programs are started before the first wait. Waiting inside this loop would run them
        // one after another and nothing would compete for the database.
        for (int i = 0; i < kPrograms; ++i) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf.path(), tf.workDb(), QString::number(each)});
            procs << p;
        }
        Db::Stats total;
        QStringList errors;
        for (QProcess *p : procs) {
            // The limit is 8 minutes per wait, and the waits follow one another while the
            // remaining programs keep running.
            QVERIFY(p->waitForFinished(480000));
            const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
            // A non-zero exit with nothing on stderr still adds an empty entry, which is enough to
            // make the list non-empty and fail the test.
            if (p->exitCode() != 0 || err.contains("Fehler"))
                errors << err;
            const QString out = QString::fromLocal8Bit(p->readAllStandardOutput());
            auto figure = [&](const char *name) {
                // The word boundary keeps "waitms" from matching inside "maxwaitms". A figure that
                // is not found gives an empty capture and so counts as 0.
                const QRegularExpression re(QStringLiteral("\\b%1=(\\d+)").arg(QLatin1String(name)));
                return re.match(out).captured(1).toLongLong();
            };
            total.lockWaits += figure("waits");
            total.lockWaitMs += figure("waitms");
            // Waits of different programs overlap, so the longest one is the maximum over the
            // programs, while the other figures are added up.
            total.maxLockWaitMs = std::max(total.maxLockWaitMs, figure("maxwaitms"));
            total.retries += figure("retries");
            total.reconnects += figure("reconnects");
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        QSqlDatabase db = tf.openWork("check");
        const int n = kPrograms * each;
        const int customers = Db::scalar(db, "SELECT count(*) FROM Adr").toInt();
        const int customerNumbers = Db::scalar(db, "SELECT count(DISTINCT KDNR) FROM Adr").toInt();
        const int records = Db::scalar(db, "SELECT count(*) FROM Std").toInt();
        const int recordNumbers = Db::scalar(db, "SELECT count(DISTINCT Nr) FROM Std").toInt();
        qInfo("%s: %d Programme, %d Kunden (%d verschiedene Nummern), %d Leistungsbögen (%d verschiedene Nummern) in "
              "%lld ms; %lld Wartefälle auf eine Schreibsperre, zusammen %lld ms, längster %lld ms; %lld Wiederholungen, "
              "%lld Neuverbindungen",
              pg ? "PostgreSQL" : "SQLite", kPrograms, customers, customerNumbers, records, recordNumbers, elapsed,
              total.lockWaits, total.lockWaitMs, total.maxLockWaitMs, total.retries, total.reconnects);
        QCOMPARE(customers, n);
        QCOMPARE(customerNumbers, n);
        // Together with the distinct count, the lowest and highest number prove there are no gaps:
        // for n = 4000 the customers run from 10001 to 14000.
        QCOMPARE(Db::scalar(db, "SELECT min(KDNR) FROM Adr").toInt(), 10001);
        QCOMPARE(Db::scalar(db, "SELECT max(KDNR) FROM Adr").toInt(), 10000 + n);
        // The program fills in NAME1 but not GEAENDERT, so a value there shows that the customer
        // was stamped on the way to the table.
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE NAME1 IS NULL OR GEAENDERT IS NULL").toInt(), 0);
        QCOMPARE(records, n);
        QCOMPARE(recordNumbers, n);
        QCOMPARE(Db::scalar(db, "SELECT min(Nr) FROM Std").toInt(), kRangeFrom);
        // For 4000 records the last number is 103999; a number drawn and then lost in a retry
        // would push it higher.
        QCOMPARE(Db::scalar(db, "SELECT max(Nr) FROM Std").toInt(), kRangeFrom + n - 1);
        // Stored as the rules make them: stamped and with billed hours.
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std WHERE erstelltvon IS NULL OR DauerAbrechnung IS NULL").toInt(), 0);
        // Each work record belongs to a customer that was stored.
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std WHERE adrkdnr NOT IN (SELECT KDNR FROM Adr)").toInt(), 0);
    }
};

// The child branch has to come before the test run, or every started program would run the test
// and start eight more. The arguments after --child are folder, database and row count, in the
// order the test passes them.
int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    lbtest::keepDurableWrites(); // several programs write one file
    TstConcurrency t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_concurrency.moc"
