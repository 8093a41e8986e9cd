#pragma once
// Inside the data layer's connection code only: the state and helpers the Db*.cpp files share.
// Not for callers; they use Db.h.
#include "core/data/Db.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>

namespace lb::dbi {

// ---- state per connection name (Db.cpp) ------------------------------------------------------

struct ConnState {
    quint64 epoch = 0;         // counts reopenings: a transaction begun before one is gone
    bool lost = false;         // found broken and not reopened yet
    bool txActive = false;     // a WriteTransaction is open
    quint64 txEpoch = 0;
    bool txFailed = false;     // PostgreSQL: a statement failed, the transaction is aborted
    QString lastCode;          // SQLSTATE / SQLite code of the last failure
    bool lastLost = false;     // the last failure found the connection broken
    bool commitUncertain = false;
};

extern QMutex g_stateMutex;
QHash<QString, ConnState> &states();
ConnState stateOf(const QSqlDatabase &db);

template <class F> void updateState(const QSqlDatabase &db, F change)
{
    QMutexLocker lock(&g_stateMutex);
    change(states()[db.connectionName()]);
}

extern std::atomic<qint64> g_lockWaits, g_lockWaitUs, g_maxLockWaitMs, g_retries, g_reconnects;
void noteLockWait(qint64 ms);

const QString &transactionLostText();
bool isConflict(const QString &code);
QString describe(const QSqlError &e);
QString describeSqlite(const char *message, int rc);
void closeAndRemove(const QString &name);

// ---- the engines' own libraries (DbSqlite.cpp, DbPostgres.cpp) ------------------------------------

void *driverSymbol(const QSqlDriver *driver, const char *name);

// Sets the function pointer `f` to the library function `name`, null when not found.
template <class F> void lookUp(const QSqlDriver *driver, F &f, const char *name)
{
    f = reinterpret_cast<F>(driverSymbol(driver, name));
}

// The SQLite functions that walk a statement Qt has run.
struct SqliteStep {
    int (*busy)(void *) = nullptr;
    int (*step)(void *) = nullptr;
    qint64 (*int64)(void *, int) = nullptr;
    void *(*dbHandle)(void *) = nullptr;
    const char *(*errmsg)(void *) = nullptr;
    // For reading whole rows.
    int (*columnCount)(void *) = nullptr;
    int (*columnType)(void *, int) = nullptr;
    int (*int32)(void *, int) = nullptr;
    double (*real)(void *, int) = nullptr;
    const unsigned char *(*text)(void *, int) = nullptr;
    const void *(*blob)(void *, int) = nullptr;
    int (*bytes)(void *, int) = nullptr;
    const void *(*columnName16)(void *, int) = nullptr;
    const char *(*columnDecltype)(void *, int) = nullptr; // may be missing: only a hint
    // For running a statement anew with values (Db::runRows).
    int (*reset)(void *) = nullptr;
    int (*clearBindings)(void *) = nullptr;
    int (*bindNull)(void *, int) = nullptr;
    int (*bindInt64)(void *, int, qint64) = nullptr;
    int (*bindDouble)(void *, int, double) = nullptr;
    int (*bindText16)(void *, int, const void *, int, void (*)(void *)) = nullptr;
    int (*bindBlob)(void *, int, const void *, int, void (*)(void *)) = nullptr;
    bool ok() const { return busy && step && int64 && dbHandle && errmsg; }
    bool readsRows() const
    {
        return ok() && columnCount && columnType && int32 && real && text && blob && bytes && columnName16;
    }
    bool runsWithValues() const
    {
        return readsRows() && reset && clearBindings && bindNull && bindInt64 && bindDouble && bindText16 && bindBlob;
    }
};

const SqliteStep &sqliteStep(const QSqlDriver *driver);
void *resultHandle(const QSqlQuery &q, const char *typeName);

// SQLite reads the program runs with values go straight to the library, on the statement Qt prepared
// and still owns (Qt finalises it with the connection): Qt's own run describes every column anew on each
// run, which costs several times the read of a row. The statement compiles itself again when the
// schema changed, before it hands out columns, so such a read needs no hold on the schema's version.
// The reads run so, by their query's result, until their rows are handed back (or the query is gone:
// an entry is only believed while its statement and an idle query match it).
struct DirectRead {
    void *stmt = nullptr;
    int firstStep = 0; // SQLITE_ROW or SQLITE_DONE
};
extern thread_local QHash<const QSqlResult *, DirectRead> t_directReads;

int bindDirect(const SqliteStep &f, void *stmt, int index, const QVariant &v);

// The three libpq functions that read a result as the server sent it.
struct LibPq {
    int (*ntuples)(const void *) = nullptr;
    char *(*getvalue)(const void *, int, int) = nullptr;
    int (*getisnull)(const void *, int, int) = nullptr;
    int (*getlength)(const void *, int, int) = nullptr;
    bool ok() const { return ntuples && getvalue && getisnull && getlength; }
};

const LibPq &libPq(const QSqlDriver *driver);
bool setUpPostgresSession(QSqlDatabase db, QString *error);
bool openPostgres(const QString &name, const QString &dbPath, QString *error);
void notePostgresLock(qint64 ms);

// ---- German order (DbDialect.cpp) ---------------------------------------------------------------

void installGermanFunctions(const QSqlDatabase &db);
void noteGermanCollation(QSqlDatabase db);
bool registerGermanFunctions(void *handle, const QSqlDriver *driver);

// ---- changes made through this program (DbChanges.cpp) -----------------------------------------

// Moves with every statement that changes the schema (CREATE, ALTER, DROP): a prepared statement may
// then describe columns that changed.
extern std::atomic<quint64> g_schemaEpoch;

std::function<void(const QString &, const QVariantList &, qint64)> &statementObserver();
extern std::atomic<bool> g_observed;

void noteChange(const QSqlDatabase &db, const QString &table);
bool isRead(const QString &sql);
void afterStatement(const QSqlDatabase &db, const QString &sql, const QSqlQuery &q, const QElapsedTimer &timer);

// A read whose rows are all taken at once, before anything else runs on the connection: on PostgreSQL
// they then come from the server while they are read, instead of whole (a whole result holds about 2.5
// times its values until it is let go). The driver would end such a read without a word when another
// statement ran on the connection meanwhile, so while it is open Db refuses any other statement there.
class StreamedRead {
public:
    explicit StreamedRead(QSqlDatabase db) : m_db(std::move(db)) {}
    ~StreamedRead() { release(); }
    StreamedRead(const StreamedRead &) = delete;
    StreamedRead &operator=(const StreamedRead &) = delete;
    // Db::run() (described: the columns are asked for next) or Db::runRows() on `q`; on success the read is
    // open until end().
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &params, bool described, QString *error);
    // After `rows` (made on the query of run()) gave its last row: a failure part way through counts as the
    // statement's, as if it had failed at once (a PostgreSQL transaction is aborted, a broken connection is
    // found). The connection is free again, as it is when the read goes without end().
    void end(const RowReader &rows);

private:
    void release();
    QSqlDatabase m_db;
    QSqlQuery *m_q = nullptr;
};

// Whether StreamedRead's refusal of another statement stops a debug build (Db::setStreamGuardAsserts).
extern std::atomic<bool> g_streamGuardAsserts;

// Notes a statement's failure in the connection's state; true when the connection was found broken.
bool noteFailure(const QSqlDatabase &db, const QSqlError &e);

} // namespace lb::dbi
