#pragma once
// A temporary program folder with fresh databases from schema/, and the folder globals pointed at it.
#include "core/data/Db.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace lbtest {

class TestFolder {
public:
    // Creates the folder (with sql/ and txt/ copied from the source tree) and, when asked, both databases:
    // the work database as "<folder>/lb.db" or, for PostgreSQL, as a new database on the test server
    // (LB_TEST_PG), dropped again by the destructor; the user database always as "<folder>/system/user.db".
    // Connection "LBconnection" stays closed.
    explicit TestFolder(bool withDatabases = true, lb::Dialect dialect = lb::Dialect::SQLite);
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    lb::Dialect dialect() const { return m_dialect; }
    QString path() const;            // with trailing '/'
    QString file(const QString &rel) const { return path() + rel; }
    // The work database as DBPath names it: the file, or the URI of the server database.
    QString workDb() const { return m_workDb; }
    QString userDb() const { return file(QStringLiteral("system/user.db")); }
    // Opens a connection on the work database with the platform's settings.
    QSqlDatabase openWork(const QString &connectionName);

    // The test server: a postgresql:// URI (LB_TEST_PG) of a database the tests may connect to in
    // order to create and drop their own; empty when none is set up.
    static QString testServer();
    // The same URI pointing at another database of that server.
    static QString serverDatabase(const QString &dbname);

private:
    QTemporaryDir m_dir;
    lb::Dialect m_dialect;
    bool m_ok = false;
    QString m_error;
    QString m_workDb;
    QString m_serverDb; // name of the database created on the test server
};

} // namespace lbtest

// Skips the running test when it is meant for PostgreSQL and no test server is set up.
#define LBTEST_NEED_SERVER(dialect)                                                                                   \
    do {                                                                                                              \
        if ((dialect) == lb::Dialect::PostgreSQL && lbtest::TestFolder::testServer().isEmpty())                       \
            QSKIP("LB_TEST_PG ist nicht gesetzt: kein PostgreSQL-Testserver (scripts/test.sh startet einen).");      \
    } while (false)
