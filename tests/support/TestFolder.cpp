/*
 * Gives each test a throwaway program folder and, on request, a work and a user database in it or
 * on the test server. The constructor copies the SQL scripts and text files, points the program's
 * folder globals at the copy, and then takes its databases from ones prepared once in the process,
 * falling back to the schema script where none could be prepared. Server databases outlive the
 * folder's files, so the destructor drops the test's own one and a routine at application exit
 * drops the template. `prepared()` and `durable` are shared by all folders of the process.
 */
#include "support/TestFolder.h"
#include "support/DurableWrites.h"

#include "core/data/Db.h"
#include "core/data/DbTestOptions.h"
#include "core/data/Ptools.h"
#include "core/data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace lbtest {

namespace {
// Written plainly: QFile::copy waits for the disk after every file.
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    // Opening the target for writing truncates it, so a file that is already there is replaced,
    // not appended to.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size();
}

void copyTree(const QString &from, const QString &to)
{
    // Made even when `from` holds no files or does not exist: the target is then an empty folder.
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(to + QLatin1Char('/') + rel).absolutePath());
        copyFile(src, to + QLatin1Char('/') + rel);
    }
}

// Runs one statement on the test server's own database.
bool onServer(const QString &sql, QString *error)
{
    const QString conn = QStringLiteral("testfolder-server");
    bool ok = false;
    if (lb::Db::openDatabase(conn, TestFolder::testServer(), error)) {
        // The handle is a temporary and is gone by the end of the statement. A handle still alive
        // at removeDatabase() would make Qt warn that the connection is in use. `false` keeps
        // database() from opening the connection by itself.
        ok = lb::Db::exec(QSqlDatabase::database(conn, false), sql, {}, error);
        QSqlDatabase::database(conn, false).close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool durable = false; // keepDurableWrites() was called

// Runs the schema script for `kind` over a connection of its own. `create` matters for SQLite
// alone: a server database must exist before the call, which is why the callers run CREATE
// DATABASE first.
bool createSchema(const QString &conn, const QString &dbPath, lb::Schema::Kind kind, bool create, QString *error)
{
    bool ok = false;
    const bool opened = lb::Db::isPostgresPath(dbPath) ? lb::Db::openDatabase(conn, dbPath, error)
                                                       : lb::Db::openSqlite(conn, dbPath, error, create);
    if (opened) {
        // Lives in this block so that no handle is left when the connection is removed below.
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        ok = lb::Schema::create(db, kind, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// Databases with the fresh schema are made once a process and copied for every folder, so the scripts
// run once rather than for every test: SQLite files, and a template database on the test server.
struct Prepared {
    QTemporaryDir dir;
    QString workFile, userFile; // empty when they could not be made
    QString serverTemplate;     // likewise
    // Set before the attempt, so a failure is not repeated for each folder: later ones go straight
    // to the script.
    bool filesTried = false, serverTried = false;
};

Prepared &prepared()
{
    static Prepared p;
    return p;
}

// The prepared SQLite file of `kind`; empty when there is none (the folder then runs the script).
QString preparedFile(lb::Schema::Kind kind)
{
    Prepared &p = prepared();
    if (!p.filesTried) {
        p.filesTried = true;
        const QString work = p.dir.filePath(QStringLiteral("work.db")), user = p.dir.filePath(QStringLiteral("user.db"));
        QString err;
        // Closed, a file holds everything written to it: no log beside it.
        if (p.dir.isValid() && createSchema(QStringLiteral("testfolder-prepare"), work, lb::Schema::Kind::Work, true, &err) &&
            createSchema(QStringLiteral("testfolder-prepare"), user, lb::Schema::Kind::User, true, &err) &&
            !QFile::exists(work + QStringLiteral("-wal")) && !QFile::exists(user + QStringLiteral("-wal"))) {
            // Both names are set together, so a failure with either file leaves both empty and
            // each folder then runs both scripts.
            p.workFile = work;
            p.userFile = user;
        }
    }
    return kind == lb::Schema::Kind::Work ? p.workFile : p.userFile;
}

void dropServerTemplate()
{
    QString err;
    onServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(prepared().serverTemplate), &err);
}

// The template database of the work schema on the test server; empty when there is none.
QString serverTemplate()
{
    Prepared &p = prepared();
    if (!p.serverTried) {
        p.serverTried = true;
        // The process id and a random number below 10^12 keep test programs that share the server
        // apart. All letters are lower case because the name goes unquoted into the SQL.
        const QString name = QStringLiteral("lbtest_tpl_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64() % 1000000000000ULL);
        QString err;
        if (onServer(QStringLiteral("CREATE DATABASE %1").arg(name), &err)) {
            // createSchema() closes its connection before it returns. PostgreSQL refuses to copy a
            // template while another session is connected to it.
            if (createSchema(QStringLiteral("testfolder-prepare"), TestFolder::serverDatabase(name),
                             lb::Schema::Kind::Work, true, &err)) {
                p.serverTemplate = name;
                // Runs while the application object is being destroyed, thus before the static
                // `Prepared` that holds the name.
                qAddPostRoutine(dropServerTemplate);
            } else {
                onServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), &err);
            }
        }
    }
    return p.serverTemplate;
}
} // namespace

void keepDurableWrites()
{
    durable = true;
    // Takes effect at once; the flag is needed as well because each new TestFolder sets this
    // option again.
    lb::Db::setUnsyncedWrites(false);
}

QString TestFolder::testServer()
{
    return qEnvironmentVariable("LB_TEST_PG").trimmed();
}

QString TestFolder::serverDatabase(const QString &dbname)
{
    // postgresql://authority[/dbname][?query]
    QString uri = testServer();
    // Splits the URI by position. With `host/base?a=1` behind the scheme, asking for `x` gives
    // `host/x?a=1`; with `host?a=1` there is no path and the result is the same.
    const int authority = uri.indexOf(QLatin1String("://")) + 3;
    int query = uri.indexOf(QLatin1Char('?'), authority);
    if (query < 0)
        query = int(uri.size());
    int path = uri.indexOf(QLatin1Char('/'), authority);
    // A slash behind the question mark belongs to the query, such as a socket folder, and does not
    // start the database name.
    if (path < 0 || path > query)
        path = query;
    return uri.left(path) + QLatin1Char('/') + dbname + uri.mid(query);
}

TestFolder::TestFolder(bool withDatabases, lb::Dialect dialect) : m_dialect(dialect)
{
    lb::Db::setUnsyncedWrites(!durable);
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString src = qEnvironmentVariable("LB_SOURCE_DIR", QStringLiteral(LB_SOURCE_DIR_DEFAULT));
    copyTree(src + QStringLiteral("/sql"), path() + QStringLiteral("sql"));
    copyTree(src + QStringLiteral("/txt"), path() + QStringLiteral("txt"));
    QDir().mkpath(path() + QStringLiteral("system"));
    QDir().mkpath(path() + QStringLiteral("notiz"));
    lb::SetProgramFolder(path());
    lb::SetProgramIniName(QStringLiteral("leistungsbogen"));
    m_workDb = file(QStringLiteral("lb.db"));
    if (dialect == lb::Dialect::PostgreSQL) {
        if (testServer().isEmpty()) {
            m_error = QStringLiteral("LB_TEST_PG ist nicht gesetzt");
            return;
        }
        // Named before the exit for folders without databases, so workDb() is the server URI there
        // too, and the destructor drops a database the test made under that name.
        m_serverDb = QStringLiteral("lbtest_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate64() % 1000000000000ULL);
        m_workDb = serverDatabase(m_serverDb);
    }
    if (!withDatabases) {
        m_ok = true;
        return;
    }
    bool workMade = false;
    if (!m_serverDb.isEmpty()) {
        const QString tpl = serverTemplate();
        if (!onServer(tpl.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(m_serverDb)
                                    : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_serverDb, tpl),
                      &m_error)) {
            // Nothing was created, so the destructor has nothing to drop.
            m_serverDb.clear();
            return;
        }
        workMade = !tpl.isEmpty();
    } else {
        const QString work = preparedFile(lb::Schema::Kind::Work);
        workMade = !work.isEmpty() && copyFile(work, m_workDb);
    }
    const QString user = preparedFile(lb::Schema::Kind::User);
    const bool userMade = !user.isEmpty() && copyFile(user, userDb());
    // The script runs just for what could not be copied. A failure leaves `m_ok` false with the
    // reason in `m_error`.
    if ((!workMade && !createSchema(QStringLiteral("testfolder-create"), m_workDb, lb::Schema::Kind::Work, true, &m_error)) ||
        (!userMade && !createSchema(QStringLiteral("testfolder-create"), userDb(), lb::Schema::Kind::User, true, &m_error)))
        return;
    m_ok = true;
}

TestFolder::~TestFolder()
{
    if (m_serverDb.isEmpty())
        return;
    // Sessions a test left open end first. (WITH (FORCE) would also have to end the server's own
    // autovacuum worker, which the test role may not; a plain DROP waits for it.)
    QString err;
    // Ending a session is a request that takes effect a little later, so the DROP can fail at
    // first. Up to 50 rounds with 100 ms between them wait about five seconds, then the last error
    // is printed as a warning.
    for (int attempt = 0; attempt < 50; ++attempt) {
        onServer(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                                "AND usename = current_user AND pid <> pg_backend_pid()")
                     .arg(m_serverDb),
                 &err);
        if (onServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_serverDb), &err))
            return;
        QThread::msleep(100);
    }
    qWarning("TestFolder: %s", qPrintable(err));
}

QString TestFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QSqlDatabase TestFolder::openWork(const QString &connectionName)
{
    QString err;
    // A failed open prints a warning and does not fail the test here; the first statement on the
    // returned handle will.
    if (!lb::Db::openDatabase(connectionName, m_workDb, &err))
        qWarning("openWork: %s", qPrintable(err));
    return QSqlDatabase::database(connectionName, false);
}

} // namespace lbtest
