#pragma once
// Test classes whose every case runs on one engine: constructed with it, run once per engine by main().
#include "support/TestFolder.h"

#include <QtTest>

namespace lbtest {

// The engine's name as the test log shows it.
inline const char *engineName(lb::Dialect d)
{
    return d == lb::Dialect::PostgreSQL ? "PostgreSQL" : "SQLite";
}

// Base of such a class: the engine, the program folder of the running test, the engine in the log.
class EngineTest : public QObject {
    Q_OBJECT
public:
    explicit EngineTest(lb::Dialect dialect) : m_dialect(dialect) {}

protected:
    const lb::Dialect m_dialect;
    TestFolder *tf = nullptr;

private slots:
    void initTestCase() { qInfo("Datenbank: %s", engineName(m_dialect)); }
};

// Makes the database refuse `event` (INSERT, UPDATE or DELETE) on `table` from now on wherever
// `condition` holds (NEW and OLD as in a row trigger; it may read tables). SQLite: for this connection
// only. One such refusal per table; allowStatements takes it back.
inline bool refuseStatements(QSqlDatabase db, const QString &event, const QString &table, const QString &condition)
{
    if (lb::Db::dialect(db) == lb::Dialect::SQLite)
        return lb::Db::exec(db, QStringLiteral("CREATE TEMP TRIGGER refuse_%2 BEFORE %1 ON %2 WHEN %3 BEGIN "
                                               "SELECT RAISE(ABORT, 'Testfehler'); END")
                                    .arg(event, table, condition));
    return lb::Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION pg_temp.refuse_%1() RETURNS trigger AS $$ BEGIN "
                                           "IF %2 THEN RAISE EXCEPTION 'Testfehler'; END IF; "
                                           "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                                .arg(table, condition)) &&
           lb::Db::exec(db, QStringLiteral("CREATE TRIGGER refuse_%2 BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse_%2()")
                                .arg(event, table));
}
inline bool allowStatements(QSqlDatabase db, const QString &table)
{
    return lb::Db::exec(db, lb::Db::dialect(db) == lb::Dialect::SQLite
                                ? QStringLiteral("DROP TRIGGER refuse_%1").arg(table)
                                : QStringLiteral("DROP TRIGGER refuse_%1 ON %1").arg(table));
}

// Runs test class T on SQLite, then on PostgreSQL; gives the number of failures.
template <class T>
int runOnBothEngines(int argc, char **argv)
{
    T sqlite(lb::Dialect::SQLite), pg(lb::Dialect::PostgreSQL);
    const int failed = QTest::qExec(&sqlite, argc, argv);
    return failed + QTest::qExec(&pg, argc, argv);
}

} // namespace lbtest

// `tf` becomes a new program folder with databases on `dialect`; the test is skipped when that engine
// has no test server and fails when the folder cannot be made.
#define LBTEST_ENGINE_FOLDER(tf, dialect)                                                                             \
    do {                                                                                                              \
        LBTEST_NEED_SERVER(dialect);                                                                                  \
        (tf) = new lbtest::TestFolder(true, (dialect));                                                               \
        QVERIFY2((tf)->ok(), qPrintable((tf)->error()));                                                              \
    } while (false)
