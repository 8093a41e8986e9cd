// The start with broken or foreign databases: the check at connection, and the built program as a
// process, which must end with one message and a non-zero exit code, never crash or wait.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "core/data/SchemaCheck.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace lb;

namespace {

// Tests how the start reacts to databases that are damaged, missing, empty or read-only. A test
// makes a program folder, enters the work database in its ini, and does the damage over a
// connection of its own, or on the file itself. That connection must be gone before the start is
// tried. The start is then tried in one of two ways: the data modules are created in this process
// and their error or prompter message is read, or the built program runs as a child process and
// its exit code and standard error are checked. The table-driven tests take their cases from the
// slot with the same name and the suffix _data.
void runOn(const QString &dbPath, const QStringList &statements)
{
    const QString conn = QStringLiteral("tst-startup-damage");
    {
        // The block ends the life of every handle to the connection, because Qt wants none left
        // when removeDatabase runs.
        QString err;
        QVERIFY2(Db::openDatabase(conn, dbPath, &err), qPrintable(err));
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        for (const QString &sql : statements)
            QVERIFY2(Db::exec(db, sql, {}, &err), qPrintable(sql + QStringLiteral(": ") + err));
        // The local handle is const and close() is not, so a second handle is fetched. Both refer
        // to the same connection.
        QSqlDatabase::database(conn, false).close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// Enters the path under [db] main in the program ini, where the data module and the started
// program look for it. A later call replaces the earlier entry, so a test can move the database
// and then point to its new place.
void setWorkDatabase(const QString &dbPath)
{
    IniFile ini(ProgramIni());
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), dbPath);
    QVERIFY(ini.Save());
}

// Fills Std, then overwrites the head of its first page: reading the table fails, its definition does not.
void corruptStd(const QString &file)
{
    // Declared outside the block because the file is written only after the connection that
    // supplies both values is closed.
    int page = 0, pageSize = 0;
    const QString conn = QStringLiteral("tst-startup-corrupt");
    {
        QString err;
        QVERIFY2(Db::openSqlite(conn, file, &err), qPrintable(err));
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        // 2000 rows with 100 digits each make at least 200,000 bytes. That is more than SQLite's
        // largest page of 65,536 bytes, so the table takes several pages and its root page leads
        // to the others.
        QVERIFY(Db::exec(
            db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                               "INSERT INTO Std (Nr, DauerAbrechnung, Abrechnen, Inhalt) "
                               "SELECT i, 1.5, 1, printf('%0100d', i) FROM n")));
        // Everything into the file itself, so the damage is not covered by a newer page in the log.
        QVERIFY(Db::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE")));
        // A table that is not found gives 0 here, which the check after the block turns into a
        // failure.
        page = Db::scalar(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Std'")).toInt();
        pageSize = Db::scalar(db, QStringLiteral("PRAGMA page_size")).toInt();
        QSqlDatabase::database(conn, false).close();
    }
    QSqlDatabase::removeDatabase(conn);
    // Page 1 holds the file header and the table definitions. Damage there would break the opening
    // of the file instead of the reading of Std.
    QVERIFY(page > 1 && pageSize > 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1: page 5 of 4096 bytes starts at byte 16384. The cast comes before
    // the multiplication, so the offset is computed in 64 bits.
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    // The first byte of a table page gives its type, and 0xff is no valid type, so SQLite reports
    // corruption as soon as it reads the page.
    QVERIFY(f.write(QByteArray(64, '\xff')) == 64);
}

// A program folder with fresh databases, the work database entered in the program ini.
struct Installed : lbtest::TestFolder {
    // The ini is written only when the folder was set up. A constructor cannot return a failure,
    // so each test checks ok() itself before it goes on.
    explicit Installed(Dialect dialect = Dialect::SQLite) : TestFolder(true, dialect)
    {
        if (ok())
            setWorkDatabase(workDb());
    }
};

// The message with which the data module refuses the configured database; empty when it connects.
QString connectError(TData &data)
{
    try {
        // Only a DbError becomes text. Any other exception leaves this function and is not
        // mistaken for a refused database.
        data.DataModuleCreate();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

// The result of one program run. The code stays -1 when the program could not be copied, did not
// finish in time or crashed. A process on this platform exits with 0 to 255, so -1 cannot be
// confused with a real exit code.
struct Run {
    int code = -1;
    QString messages; // standard error: the console prompter's messages
};

// The built program, copied into `folder` (the program folder is the folder of the executable) and
// started there; `wrapper` runs it through another command (setpriv).
Run runProgram(const QString &folder, const QStringList &wrapper = {})
{
    // The name is appended without a separator, so `folder` must end with one. A copy that already
    // exists is used again.
    const QString exe = folder + QStringLiteral("leistungsbogen");
    if (!QFile::exists(exe) &&
        !QFile::copy(qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/leistungsbogen"), exe))
        return {-1, QStringLiteral("the program cannot be copied")};
    // Home, settings and runtime folder of the run's own, open to the account of `wrapper`.
    QTemporaryDir home;
    // QTemporaryDir opens its folder to the owner only, so a program running under another account
    // could not enter its own home without these rights.
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Messages go to standard error instead of a dialog, which nobody could close here. The
    // offscreen platform in the next line lets the program run without a display.
    env.insert(QStringLiteral("LB_PROMPTER"), QStringLiteral("console"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    // Standard output is kept apart, so the message counts of the tests see standard error alone.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // With a wrapper, its first entry is the command, the rest are its arguments and the program
    // comes last: setpriv --reuid=… --regid=… --clear-groups <exe>.
    if (wrapper.isEmpty())
        p.start(exe, {});
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{exe});
    // A program that waits for input ends up here after 60 seconds. So does one that could not be
    // started, because waitForFinished returns false for it too. The second wait lets the killed
    // process end before the QProcess and its home folder are destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("the program did not end: ") + QString::fromUtf8(p.readAllStandardError())};
    }
    QString err = QString::fromUtf8(p.readAllStandardError());
    // Qt's own notes on a headless run are not the program's messages.
    QStringList lines = err.split(QLatin1Char('\n'));
    // Whole lines are dropped, so a message of several lines keeps its own lines and their order.
    lines.removeIf([](const QString &l) {
        return l.startsWith(QLatin1String("QStandardPaths:")) || l.contains(QLatin1String("propagateSizeHints")) ||
               l.startsWith(QLatin1String("Fontconfig"));
    });
    // exitCode() means something only after a normal exit. A crash is therefore reported as -1 and
    // can never pass for the expected code 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, lines.join(QLatin1Char('\n')).trimmed()};
}

} // namespace

// Qt Test runs each slot once per row of its _data slot and does not count the _data slots as
// tests. The slots share no members: each one builds its own folder and databases.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void expectedIsWhatTheScriptCreates_data();
    void expectedIsWhatTheScriptCreates();
    void schemaChecked_data();
    void schemaChecked();
    void postgresReadOnlySession();
    void unusableFile_data();
    void unusableFile();
    void programEndsWithTheMessage_data();
    void programEndsWithTheMessage();
    void readOnlyDatabase_data();
    void readOnlyDatabase();
};

// The column userDatabase selects both the file that is read and the kind of schema it is compared
// with, so the two have to change together.
void TstStartup::expectedIsWhatTheScriptCreates_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<bool>("userDatabase");
    QTest::newRow("SQLite, work") << Dialect::SQLite << false;
    QTest::newRow("SQLite, users") << Dialect::SQLite << true;
    QTest::newRow("PostgreSQL, work") << Dialect::PostgreSQL << false;
}

// Every table and column a fresh database has, and no other: the check reads the script right.
void TstStartup::expectedIsWhatTheScriptCreates()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, userDatabase);
    LBTEST_NEED_SERVER(dialect);
    lbtest::TestFolder folder(true, dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    const QString conn = QStringLiteral("tst-startup-catalogue");
    QStringList created, expected;
    {
        QString err;
        QVERIFY2(Db::openDatabase(conn, userDatabase ? folder.userDb() : folder.workDb(), &err), qPrintable(err));
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        QSqlQuery q(db);
        QVERIFY(
            q.exec(dialect == Dialect::SQLite
                       ? QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                                        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'")
                       : QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                        "WHERE table_schema = current_schema()")));
        // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written. Lower
        // case on both sides makes Std.Nr and std.nr the same entry.
        while (q.next())
            created << (q.value(0).toString() + QLatin1Char('.') + q.value(1).toString()).toLower();
        for (const SchemaCheck::Table &t :
             SchemaCheck::expected(userDatabase ? Schema::Kind::User : Schema::Kind::Work, db))
            for (const QString &c : t.columns)
                expected << (t.name + QLatin1Char('.') + c).toLower();
    }
    QSqlDatabase::removeDatabase(conn);
    // Neither the catalogue nor the script promises an order, so both lists are sorted before they
    // are compared.
    created.sort();
    expected.sort();
    // Two empty lists would be equal, so a catalogue query that finds nothing must fail here.
    QVERIFY(!created.isEmpty());
    QCOMPARE(expected, created);
}

// `damage` is run on the fresh database, and `problems` lists the lines expected below the heading
// of the message. Their order counts, because the test compares them as one text.
void TstStartup::schemaChecked_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<bool>("userDatabase");
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<QStringList>("problems"); // lines of the message; empty: accepted
    for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *e = d == Dialect::SQLite ? "SQLite" : "PostgreSQL";
        QTest::addRow("%s: as created", e) << d << false << QStringList{} << QStringList{};
        QTest::addRow("%s: more columns and tables are fine", e)
            << d << false
            << QStringList{"ALTER TABLE Std ADD COLUMN Eigenes INTEGER", "CREATE TABLE Eigene (x INTEGER)"}
            << QStringList{};
        // The index goes first because SQLite refuses to drop a column that an index still uses.
        QTest::addRow("%s: older, a column and a table missing", e)
            << d << false
            << QStringList{"DROP INDEX IF EXISTS ix_std_projektid_dauer", "ALTER TABLE Std DROP COLUMN DauerAbrechnung",
                           "DROP TABLE Feiertage"}
            << QStringList{"Tabelle Std: Spalte DauerAbrechnung fehlt", "Tabelle Feiertage fehlt"};
    }
    // These rights exist only in PostgreSQL. The rights missing on one table share one line, and
    // the ones still granted are not named.
    QTest::newRow("PostgreSQL: rights revoked")
        << Dialect::PostgreSQL << false
        << QStringList{"REVOKE SELECT, UPDATE ON Std FROM CURRENT_USER", "REVOKE DELETE ON Projekt FROM CURRENT_USER"}
        << QStringList{"Tabelle Std: dem Datenbankbenutzer fehlt das Recht SELECT, UPDATE",
                       "Tabelle Projekt: dem Datenbankbenutzer fehlt das Recht DELETE"};
    // Renaming leaves the number of columns unchanged, so only a check by name can notice this
    // case.
    QTest::newRow("user database: a quoted column missing")
        << Dialect::SQLite << true << QStringList{"ALTER TABLE benutzer RENAME COLUMN \"user\" TO Anmeldename"}
        << QStringList{"Tabelle benutzer: Spalte User fehlt"};
}

// One message naming everything that is wrong, before any dataset reads the database; nothing stays
// connected to it.
void TstStartup::schemaChecked()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, userDatabase);
    QFETCH(QStringList, damage);
    QFETCH(QStringList, problems);
    LBTEST_NEED_SERVER(dialect);
    Installed folder(dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    // Undamaged cases pass an empty list, which merely opens and closes the database.
    runOn(userDatabase ? folder.userDb() : folder.workDb(), damage);
    ScriptedPrompter prompter;

    // The two modules report differently. TSData shows its message through the prompter while it
    // is constructed, whereas TData throws from DataModuleCreate and shows nothing itself.
    if (userDatabase) {
        TSData data;
        QCOMPARE(data.connected(), problems.isEmpty());
        QCOMPARE(prompter.shown.size(), problems.isEmpty() ? 0 : 1);
        // section() with start 1 drops the first line, the heading, and keeps the rest. Comparing
        // the whole rest also catches lines that were not expected.
        if (!problems.isEmpty())
            QCOMPARE(prompter.last().section(QLatin1Char('\n'), 1), problems.join(QLatin1Char('\n')));
        return;
    }
    TData data;
    const QString message = connectError(data);
    QCOMPARE(prompter.shown.size(), 0);
    if (problems.isEmpty()) {
        QCOMPARE(message, QString());
        QVERIFY(data.Adr->Active());
        return;
    }
    QVERIFY2(message.startsWith(QStringLiteral("Die Datenbank \"")), qPrintable(message));
    QCOMPARE(message.section(QLatin1Char('\n'), 1), problems.join(QLatin1Char('\n')));
    // A refused database must leave no connection registered under the module's name, and the
    // customer dataset must not be open.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(TData::ConnectionName)));
    QVERIFY(!data.Adr->Active());
}

// A server or database that takes no writes (a standby, default_transaction_read_only) is said at the start.
void TstStartup::postgresReadOnlySession()
{
    LBTEST_NEED_SERVER(Dialect::PostgreSQL);
    Installed folder(Dialect::PostgreSQL);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    runOn(folder.workDb(), {QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET "
                                           "default_transaction_read_only = on', current_database()); END $$")});
    ScriptedPrompter prompter;
    TData data;
    const QString error = connectError(data);
    QVERIFY2(error.contains(QStringLiteral("nimmt nur Lesezugriffe an")), qPrintable(error));
}

void TstStartup::unusableFile_data()
{
    QTest::addColumn<QString>("kind"); // what the configured path names
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << "empty"
                                << "ist leer (0 Byte)";
    QTest::newRow("missing") << "missing"
                             << "wurde nicht gefunden";
    QTest::newRow("a folder") << "folder"
                              << "ist keine Datenbankdatei";
    // This file is a valid database, but it has none of the work tables. One short sentence is
    // expected instead of a line for every table.
    QTest::newRow("the user database") << "user"
                                       << "ihr fehlen alle Tabellen";
}

void TstStartup::unusableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    lbtest::TestFolder folder;
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    QString path = folder.file(QStringLiteral("daten.db"));
    // Opening for writing creates the file with 0 bytes, and the temporary QFile closes it at
    // once. The kind "missing" has no branch: nothing is created at the path.
    if (kind == QLatin1String("empty"))
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("user"))
        path = folder.userDb();
    // A plain TestFolder is used here, so the configured path is entered by hand once it is final.
    setWorkDatabase(path);
    ScriptedPrompter prompter;
    TData data;
    const QString error = connectError(data);
    QVERIFY2(error.contains(message) && error.contains(path), qPrintable(error));
    // Not made into a database, nor created.
    if (kind == QLatin1String("empty"))
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
    // SQLite puts its write-ahead log beside the database under this suffix. No such file may be
    // left behind, whichever kind the path names.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TstStartup::programEndsWithTheMessage_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // to be shown exactly once
    // The program is started under this account, and its message names the account as the unknown
    // user.
    const QString me = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    QTest::newRow("older database") << Dialect::SQLite << "drop column"
                                    << "Tabelle Std: Spalte DauerAbrechnung fehlt";
    // The text is SQLite's own. The definition of Std is intact, so the error appears only when
    // its rows are read.
    QTest::newRow("corrupt page in Std") << Dialect::SQLite << "corrupt Std"
                                         << "database disk image is malformed";
    QTest::newRow("empty database file") << Dialect::SQLite << "empty work"
                                         << "ist leer (0 Byte)";
    QTest::newRow("user database missing") << Dialect::SQLite << "no user db"
                                           << "user.db\" wurde nicht gefunden.";
    QTest::newRow("user database older") << Dialect::SQLite << "user db older"
                                         << "Tabelle funktionen_benutzer fehlt";
    QTest::newRow("no user of this account")
        << Dialect::SQLite << "" << QStringLiteral("Benutzername %1 ist unbekannt!").arg(me);
    QTest::newRow("PostgreSQL: right revoked") << Dialect::PostgreSQL << "revoke"
                                               << "Tabelle Std: dem Datenbankbenutzer fehlt das Recht SELECT";
}

// An empty `setup` matches no branch and leaves both databases fresh, so the start gets as far as
// looking up the user.
void TstStartup::programEndsWithTheMessage()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    LBTEST_NEED_SERVER(dialect);
    Installed folder(dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    if (setup == QLatin1String("drop column"))
        runOn(folder.workDb(), {QStringLiteral("DROP INDEX IF EXISTS ix_std_projektid_dauer"),
                                QStringLiteral("ALTER TABLE Std DROP COLUMN DauerAbrechnung")});
    else if (setup == QLatin1String("corrupt Std"))
        corruptStd(folder.workDb());
    else if (setup == QLatin1String("empty work"))
        QVERIFY(QFile(folder.workDb()).resize(0));
    else if (setup == QLatin1String("no user db"))
        QVERIFY(QFile::remove(folder.userDb()));
    else if (setup == QLatin1String("user db older"))
        runOn(folder.userDb(), {QStringLiteral("DROP TABLE funktionen_benutzer")});
    else if (setup == QLatin1String("revoke"))
        runOn(folder.workDb(), {QStringLiteral("REVOKE SELECT ON Std FROM CURRENT_USER")});
    // A QVERIFY that fails inside runOn or corruptStd returns only from that helper. Without this
    // check the program would start on a database that was never damaged.
    if (QTest::currentTestFailed())
        return;

    const Run run = runProgram(folder.path());
    // Exactly 1 is required, so the -1 that runProgram gives for a crash or a timeout fails as
    // well.
    QVERIFY2(run.code == 1, qPrintable(QStringLiteral("exit code %1: %2").arg(run.code).arg(run.messages)));
    // Said once, and no database message besides it.
    QVERIFY2(run.messages.count(message) == 1 && run.messages.count(QStringLiteral("Die Datenbank")) <= 1,
             qPrintable(run.messages));
    // The refused file must still be empty: the program may not turn it into a new database.
    if (setup == QLatin1String("empty work"))
        QCOMPARE(QFileInfo(folder.workDb()).size(), qint64(0));
}

// The first row locks the file in a writable folder. The second leaves the file writable but locks
// its folder, where SQLite could not create its journal.
void TstStartup::readOnlyDatabase_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("message");
    QTest::newRow("file read-only") << false << "ist schreibgeschützt. Das Programm speichert darin";
    QTest::newRow("its folder read-only") << true << "der Datenbank ist schreibgeschützt";
}

// Said once at the start. Run under another account when the tests run as root, which may write anyway.
void TstStartup::readOnlyDatabase()
{
    QFETCH(bool, fileWritable);
    QFETCH(QString, message);
    lbtest::TestFolder folder;
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    QStringList wrapper;
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!nobody || setpriv.isEmpty())
            QSKIP("running as root without setpriv or the account nobody: a read-only file cannot be made");
        // Root ignores permission bits, so the program gets another user and group and no
        // supplementary groups. Only the rights for others then apply to it.
        wrapper = QStringList{setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                              QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")};
    }
    // Everything but the database is open to that account; the user database may be written.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The execute right is missing here because files do not need it. It is added below where the
    // value is used for the folder.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(folder.path(), all));
    QVERIFY(QFile::setPermissions(folder.file(QStringLiteral("system")), all));
    QVERIFY(QFile::setPermissions(folder.userDb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadOther | QFileDevice::WriteOther));
    // The database gets a subfolder of its own, so that folder can be locked while the program
    // folder stays writable.
    const QString data = folder.file(QStringLiteral("daten"));
    QVERIFY(QDir().mkpath(data));
    const QString db = data + QStringLiteral("/lb.db");
    // The file is moved while the folder is still writable, since renaming needs write access to
    // it. The ini entry is then renewed, because it still names the old path.
    QVERIFY(QFile::rename(folder.workDb(), db));
    setWorkDatabase(db);
    QVERIFY(QFile::setPermissions(db, fileWritable ? readOnly | QFileDevice::WriteOwner | QFileDevice::WriteOther
                                                   : readOnly));
    // The locked folder keeps its execute right. Without it the file inside could not be reached
    // at all, and a different error would appear.
    QVERIFY(QFile::setPermissions(data, fileWritable ? readOnly | QFileDevice::ExeOwner | QFileDevice::ExeOther : all));
    const Run run = runProgram(folder.path(), wrapper);
    // Restored before the checks, because a failing check returns at once and the files in a
    // locked folder could not be deleted.
    QFile::setPermissions(data, all);
    QVERIFY2(run.code == 1, qPrintable(QStringLiteral("exit code %1: %2").arg(run.code).arg(run.messages)));
    QVERIFY2(run.messages.count(message) == 1 && run.messages.count(QStringLiteral("Die Datenbank")) <= 1,
             qPrintable(run.messages));
}

// No GUI application is created here: the windows belong to the child process, and the data
// modules run without one.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
