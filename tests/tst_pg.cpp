// PostgreSQL as the shared database: paths and passwords, what the server reports about its tables,
// date-times the driver would get wrong, a session the server ends, and the installation tool.
// The engine-neutral behaviour runs on both engines in tst_db, tst_dataset, tst_data and tst_concurrency.
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QSqlDriver>
#include <QtTest>

#include <ctime>

using namespace lb;

using Keywords = QList<QPair<QString, QString>>;

namespace {

// Ends the server session of `victim` from another connection, as a restart or an administrator would.
bool endSession(QSqlDatabase victim, QSqlDatabase killer)
{
    const int pid = Db::scalar(victim, "SELECT pg_backend_pid()").toInt();
    if (pid <= 0 || !Db::scalar(killer, "SELECT pg_terminate_backend(?)", {pid}).toBool())
        return false;
    for (int i = 0; i < 200; ++i) {
        if (Db::scalar(killer, "SELECT count(*) FROM pg_stat_activity WHERE pid = ?", {pid}).toInt() == 0)
            return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class TstPg : public QObject {
    Q_OBJECT
    std::unique_ptr<lbtest::TestFolder> tf;
    QSqlDatabase db, killer;

    bool server()
    {
        if (lbtest::TestFolder::testServer().isEmpty())
            return false;
        tf = std::make_unique<lbtest::TestFolder>(true, Dialect::PostgreSQL);
        if (!tf->ok())
            qWarning("%s", qPrintable(tf->error()));
        db = tf->openWork("pg");
        killer = tf->openWork("killer");
        return tf->ok() && db.isOpen() && killer.isOpen();
    }

private slots:
    void cleanup()
    {
        db = killer = QSqlDatabase();
        QSqlDatabase::removeDatabase("pg");
        QSqlDatabase::removeDatabase("killer");
        QSqlDatabase::removeDatabase(TData::ConnectionName);
        tf.reset();
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Keywords>("keywords"); // empty: refused
        QTest::addColumn<QString>("reason");    // part of the refusal
        QTest::newRow("host and database")
            << "postgresql://db.firma.local/lb" << Keywords{{"host", "db.firma.local"}, {"dbname", "lb"}} << "";
        QTest::newRow("user, port, options") << "postgres://buero@10.0.0.5:5433/leistung?sslmode=require&connect_timeout=5"
                                             << Keywords{{"user", "buero"},        {"host", "10.0.0.5"},
                                                         {"port", "5433"},         {"dbname", "leistung"},
                                                         {"sslmode", "require"},   {"connect_timeout", "5"}}
                                             << "";
        QTest::newRow("socket folder") << "postgresql:///lb?host=%2Fvar%2Frun%2Fpostgresql"
                                       << Keywords{{"dbname", "lb"}, {"host", "/var/run/postgresql"}} << "";
        QTest::newRow("two hosts") << "postgresql://a:5432,b:5433/lb"
                                   << Keywords{{"host", "a,b"}, {"port", "5432,5433"}, {"dbname", "lb"}} << "";
        QTest::newRow("service") << "service=lb" << Keywords{{"service", "lb"}} << "";
        QTest::newRow("service and more")
            << "service=lb  sslmode='verify full' application_name=x\\ y"
            << Keywords{{"service", "lb"}, {"sslmode", "verify full"}, {"application_name", "x y"}} << "";
        QTest::newRow("password in the user part") << "postgresql://buero:geheim@host/lb" << Keywords{} << ".pgpass";
        QTest::newRow("password as option") << "postgresql://host/lb?password=geheim" << Keywords{} << ".pgpass";
        QTest::newRow("password beside the service") << "service=lb password=geheim" << Keywords{} << ".pgpass";
        QTest::newRow("key passphrase") << "postgresql://host/lb?sslpassword=geheim" << Keywords{} << ".pgpass";
        QTest::newRow("password before a fault") << "service=lb password=geheim sslmode='x" << Keywords{}
                                                 << "nicht abgeschlossen";
        QTest::newRow("bad port") << "postgresql://host:fuenf/lb" << Keywords{} << "Portnummer";
        QTest::newRow("semicolon") << "postgresql://host/lb?application_name=a;b" << Keywords{} << "Semikolon";
    }
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(Keywords, keywords);
        QFETCH(QString, reason);
        QVERIFY(Db::isPostgresPath(path));
        Keywords got;
        QString err;
        const bool ok = Db::postgresKeywords(path, &got, &err);
        QCOMPARE(ok, !keywords.isEmpty());
        if (ok) {
            QCOMPARE(got, keywords);
            return;
        }
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY2(!err.contains("geheim"), qPrintable(err)); // a password is never repeated in a message
        // Refused before any connection is tried.
        QVERIFY(!Db::openDatabase("refused", path, &err));
        QVERIFY(!QSqlDatabase::contains("refused"));
    }

    // The driver reports no width for CITEXT; the data layer reads it from the CHECK of the schema.
    void tableDescriptionFromServer()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        Dataset adr(db);
        adr.setTableName("Adr");
        adr.Open();
        QCOMPARE(adr.keyField(), QString("KDNR")); // as the schema spells it, not as the server folds it
        const QList<QPair<QString, FieldKind>> kinds{{"KDNR", FieldKind::Integer}, {"NAME1", FieldKind::String},
                                                     {"BEMERKUNG", FieldKind::Memo}, {"ANGELEGT", FieldKind::DateTime},
                                                     {"kunde", FieldKind::Bool},     {"kmpreis", FieldKind::Float}};
        for (const auto &[name, kind] : kinds)
            QVERIFY2(adr.fieldDef(adr.FieldIndex(name)).kind == kind, qPrintable(name));
        QCOMPARE(adr.fieldWidth("NAME1"), 60);
        QCOMPARE(adr.fieldWidth("PLZ"), 8);
        QCOMPARE(adr.fieldWidth("BEMERKUNG"), 0);
        adr.Append();
        adr["KDNR"].SetAsInteger(10001);
        // Refused before the server's CHECK could refuse it; the width itself is taken.
        QVERIFY_THROWS_EXCEPTION(DbError, adr["PLZ"].SetAsString("123456789"));
        adr["PLZ"].SetAsString("12345678");
        adr["ANGELEGT"].SetAsString("");      // empty: NULL, which a TIMESTAMP takes
        adr["kunde"].SetAsBoolean(true);      // 0/1 for the SMALLINT
        adr.Post();
        QCOMPARE(Db::scalar(db, "SELECT PLZ FROM Adr").toString(), QString("12345678"));
        QVERIFY(Db::scalar(db, "SELECT ANGELEGT FROM Adr").isNull());
        QCOMPARE(Db::scalar(db, "SELECT kunde FROM Adr").toInt(), 1);
        // The user database's quoted "user" column too.
        QVERIFY(Db::runScript(db, "CREATE TABLE funktionen_benutzer (id INTEGER GENERATED BY DEFAULT AS IDENTITY "
                                  "PRIMARY KEY, \"user\" CITEXT CHECK (char_length(\"user\") <= 5), funktion INTEGER);",
                              nullptr));
        Dataset rights(db);
        rights.setTableName("funktionen_benutzer");
        rights.Open();
        QCOMPARE(rights.fieldWidth("user"), 5);
    }

    // Stored wall-clock times come back unchanged, also one in the hour skipped when summer time begins
    // (the process runs in Europe/Berlin, see main).
    void dateTimesReadAsStored()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, Datum, DatumEnde) VALUES (1, '2026-03-29 02:15:00', '2026-03-29 03:00:00')"));
        QCOMPARE(Db::scalar(db, "SELECT Datum FROM Std").toString(), QString("2026-03-29 02:15:00"));
        Dataset std(db);
        std.setTableName("Std");
        std.Open();
        QCOMPARE(std["Datum"].AsDateTime(), WallClock(QDate(2026, 3, 29), QTime(2, 15)));
        QCOMPARE(std["Datum"].AsDateTime().secsTo(std["DatumEnde"].AsDateTime()), 45 * 60);
        Dataset list(db);
        list.setSql("SELECT Nr, Datum FROM Std ORDER BY Datum");
        list.Open();
        QCOMPARE(list["datum"].AsDateTime(), WallClock(QDate(2026, 3, 29), QTime(2, 15)));
        QCOMPARE(list.fieldDef(list.FieldIndex("Datum")).kind, FieldKind::DateTime);
        // Stored again unchanged by an edit that does not touch it.
        std.Edit();
        std["Nr"].SetAsInteger(2);
        std.Post();
        QCOMPARE(Db::scalar(db, "SELECT Datum FROM Std").toString(), QString("2026-03-29 02:15:00"));
    }

    // A session the server ended: a read or a statement that never reached the server runs again on a
    // reopened session; the next action after any loss works.
    void sessionEndedOutsideTransaction()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        Dataset fei(db);
        fei.setTableName("Feiertage");
        fei.Open();
        const qint64 reconnects = Db::stats().reconnects;
        QVERIFY(endSession(db, killer));
        fei.Refresh(); // a read
        QCOMPARE(Db::stats().reconnects, reconnects + 1);
        QVERIFY(endSession(db, killer));
        fei.Append(); // a prepared insert: the prepare failed, the insert never ran
        fei["Beschreibung"].SetAsString("Neujahr");
        fei.Post();
        QCOMPARE(Db::scalar(killer, "SELECT count(*) FROM Feiertage").toInt(), 1);
        QVERIFY(endSession(db, killer));
        QString err;
        QVERIFY2(Db::exec(db, "UPDATE Feiertage SET Beschreibung = 'Neujahrstag'", {}, &err), qPrintable(err));
        QCOMPARE(Db::scalar(killer, "SELECT Beschreibung FROM Feiertage").toString(), QString("Neujahrstag"));
        QCOMPARE(Db::stats().reconnects, reconnects + 3);
    }

    // Inside a write transaction the server's rollback is final: a clear message, nothing half stored,
    // nothing written afterwards on the new session in its name; the next transaction works.
    void sessionEndedInsideTransaction()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        QString err;
        {
            WriteTransaction tx(db, "Std");
            QVERIFY(tx.ok());
            QVERIFY(Db::exec(db, "INSERT INTO Std (Nr) VALUES (1)"));
            QVERIFY(endSession(db, killer));
            QVERIFY(!Db::exec(db, "INSERT INTO Std (Nr, Inhalt) VALUES (1, 'zweite Hälfte')", {}, &err));
            QVERIFY2(err.contains("unterbrochen") && err.contains("nicht gespeichert"), qPrintable(err));
            // The session is back, but the transaction is gone: further statements must not land.
            QVERIFY(!Db::exec(db, "INSERT INTO Std (Nr, Inhalt) VALUES (1, 'autocommit')", {}, &err));
            QVERIFY(!tx.commit());
            QVERIFY(tx.error().contains("unterbrochen"));
        }
        QCOMPARE(Db::scalar(killer, "SELECT count(*) FROM Std").toInt(), 0);
        {
            WriteTransaction tx(db, "Std");
            QVERIFY2(tx.ok(), qPrintable(tx.error()));
            QVERIFY(Db::exec(db, "INSERT INTO Std (Nr) VALUES (2)"));
            QVERIFY(tx.commit());
        }
        // A session ended before a transaction starts is reopened by the transaction itself.
        QVERIFY(endSession(db, killer));
        {
            WriteTransaction tx(db, "Std");
            QVERIFY2(tx.ok(), qPrintable(tx.error()));
            QVERIFY(Db::exec(db, "INSERT INTO Std (Nr) VALUES (3)"));
            QVERIFY(tx.commit());
        }
        // A body that loses its session is run again whole on the new one: one record, one number.
        bool ended = false;
        Db::inWriteTransaction(db, "Std", [&] {
            const qint64 nr = Db::drawNumber(db, "Std", "Nr", 1, 99);
            QString e;
            if (!Db::exec(db, "INSERT INTO Std (Nr, Inhalt) VALUES (?, 'Wiederholung')", {nr}, &e))
                throw DbError(e);
            if (!ended) {
                ended = endSession(db, killer);
                if (!Db::exec(db, "SELECT 1", {}, &e))
                    throw DbError(e);
            }
        });
        QVERIFY(ended);
        QCOMPARE(Db::scalar(killer, "SELECT count(*) FROM Std WHERE Inhalt = 'Wiederholung'").toInt(), 1);
        QCOMPARE(Db::scalar(killer, "SELECT Nr FROM Std WHERE Inhalt = 'Wiederholung'").toInt(), 4);
    }

    // While the server stays away the message says so; once it answers again the next action works.
    void serverAwayThenBack()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        const QString options = db.connectOptions();
        // Reopening goes to a port nobody listens on: the server is "away".
        db.setConnectOptions(options + ";port=1;connect_timeout=2");
        QVERIFY(endSession(db, killer));
        Dataset fei(db);
        fei.setTableName("Feiertage");
        QString err;
        QVERIFY(!Db::exec(db, "SELECT count(*) FROM Feiertage", {}, &err));
        QVERIFY2(err.contains("unterbrochen") && err.contains("nicht wiederhergestellt"), qPrintable(err));
        QVERIFY_THROWS_EXCEPTION(DbError, fei.Open());
        db.setConnectOptions(options);
        fei.Open();
        QVERIFY(Db::exec(db, "INSERT INTO Feiertage (Beschreibung) VALUES ('wieder da')", {}, &err));
        QCOMPARE(Db::scalar(killer, "SELECT count(*) FROM Feiertage").toInt(), 1);
    }

    // The customer rule on a server: the session ended before the number draw is reopened by it.
    void customerNumberAfterSessionEnded()
    {
        if (!server())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        TData data;
        data.DBPath = tf->workDb();
        data.Connect();
        QVERIFY(endSession(data.LBconnection(), killer));
        data.Adr->Append();
        data.Adr->FieldByName("NAME1").SetAsString("Neukunde");
        data.Adr->Post();
        QCOMPARE(Db::scalar(killer, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Neukunde"));
        // The per-session scratch table comes back with a reopened session.
        QString err;
        QVERIFY2(Db::ensureSessionScratch(data.LBconnection(), &err), qPrintable(err));
        QVERIFY(endSession(data.LBconnection(), killer));
        QVERIFY2(Db::ensureSessionScratch(data.LBconnection(), &err), qPrintable(err));
        QVERIFY(Db::exec(data.LBconnection(), "INSERT INTO tmp_stunden (orgstdid) VALUES (1)", {}, &err));
        QCOMPARE(Db::scalar(killer, "SELECT count(*) FROM tmp_stunden").toInt(), 0);
    }

    // lbinstall creates the tables in an existing empty database on the server; the ini names the
    // database without a password; the program connects to it.
    void installToolOnServer()
    {
        const QString tool = qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/lbinstall");
        if (!QFileInfo(tool).isExecutable())
            QSKIP("lbinstall is not built");
        if (lbtest::TestFolder::testServer().isEmpty())
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver.");
        tf = std::make_unique<lbtest::TestFolder>(false, Dialect::PostgreSQL);
        killer = QSqlDatabase();
        QString err;
        QVERIFY2(Db::openDatabase("killer", lbtest::TestFolder::testServer(), &err), qPrintable(err));
        const QString dbname = tf->workDb().section('/', 3).section('?', 0, 0);
        QVERIFY(Db::exec(QSqlDatabase::database("killer"), "CREATE DATABASE " + dbname, {}, &err));
        auto run = [&](const QString &dir, const QString &database) {
            QProcess p;
            p.start(tool, {"--folder", dir, "--database", database, "--initials", "AD"});
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
        };
        const QString dir = tf->path() + "neu";
        auto r = run(dir, tf->workDb());
        QVERIFY2(r.first == 0, qPrintable(r.second));
        QVERIFY(QFileInfo::exists(dir + "/system/user.db"));
        QVERIFY(!QFileInfo::exists(dir + "/daten"));
        IniFile ini(dir + "/leistungsbogen.ini");
        QCOMPARE(ini.ReadString("db", "main", "*"), tf->workDb());
        QVERIFY(!ini.ValueExists("db", "pass"));
        db = tf->openWork("pg");
        QCOMPARE(Db::scalar(db, "SELECT Kuerzel FROM System_MA").toString(), QString("AD"));
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM U_Std_Typen").toInt(), 3);
        // Never over an existing installation.
        r = run(tf->path() + "zweite", tf->workDb());
        QCOMPARE(r.first, 1);
        QVERIFY2(r.second.contains("bereits"), qPrintable(r.second));
        r = run(tf->path() + "dritte", "postgresql://ad:geheim@localhost/lb");
        QCOMPARE(r.first, 1);
        QVERIFY(!r.second.contains("geheim"));
        QVERIFY(!QFileInfo::exists(tf->path() + "dritte/system/user.db"));
    }
};

int main(int argc, char **argv)
{
    // A zone with summer time: the driver's local-time conversion would lose 02:00..03:00 of its spring night.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TstPg t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pg.moc"
