// Running statements: the cache of prepared ones, reconnecting a lost session, scripts, key reads.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"
#include "core/data/DbTestOptions.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QStringList>
#include <QStringTokenizer>

#include <cstdlib>
#include <utility>
#include <list>
#include <memory>
#include <sqlite3.h>

namespace lb {

using namespace dbi;

namespace {
// The first word of a statement, upper case.
QString leadingWord(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)"));
    return re.match(sql).captured(1).toUpper();
}

// PostgreSQL: a prepared statement the server no longer takes (the columns it reads changed, or the
// statement is gone); it did not run.
bool isStalePlan(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("0A000") || code == QLatin1String("26000");
}

// Statements that change nothing stored: run again after a reconnect without harm.
bool isRepeatable(const QString &sql)
{
    static const QStringList words{QStringLiteral("SELECT"), QStringLiteral("VALUES"), QStringLiteral("SHOW"),
                                   QStringLiteral("SET"),    QStringLiteral("BEGIN"),  QStringLiteral("PRAGMA")};
    return words.contains(leadingWord(sql));
}

// The bound statements of one connection, prepared and idle, by text: running one again binds and
// executes it (SQLite compiles it once; PostgreSQL's driver would otherwise prepare, execute and
// deallocate, three round trips). A statement is lent to its caller while it runs and comes back through
// Db::recycle. It belongs to the connection's driver like the catalogue; it empties when the connection
// was opened anew or the schema changed.
class StatementCache : public QObject {
public:
    static constexpr int Limit = 64;        // idle statements kept
    static constexpr int LentLimit = 256;   // lent ones remembered (the rest are dropped by their caller)
    static constexpr int LargestResult = 256; // PostgreSQL keeps an idle statement's last result: no big ones

    static StatementCache *of(const QSqlDatabase &db, bool create)
    {
        QSqlDriver *driver = db.driver();
        if (!driver)
            return nullptr;
        static const QString name = QStringLiteral("lb_statements");
        StatementCache *cache = nullptr;
        for (QObject *child : driver->children())
            if (child->objectName() == name)
                cache = static_cast<StatementCache *>(child);
        if (!cache && !create)
            return nullptr;
        if (!cache) {
            cache = new StatementCache;
            cache->setObjectName(name);
            cache->setParent(driver);
        }
        cache->validate(db);
        return cache;
    }

    // Moves the idle statement of `sql` into `q`; false when there is none.
    bool take(const QString &sql, QSqlQuery &q)
    {
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if (it->first == sql) {
                q = std::move(it->second);
                m_idle.erase(it);
                return true;
            }
        return false;
    }

    void lend(const QSqlQuery &q, const QString &sql)
    {
        if (m_lent.size() >= LentLimit)
            m_lent.clear(); // their callers dropped them; the ones still out are prepared anew next time
        m_lent.insert(q.result(), sql);
    }
    void forget(const QSqlQuery &q) { m_lent.remove(q.result()); }

    void giveBack(QSqlQuery &&q, bool pg)
    {
        const auto it = m_lent.constFind(q.result());
        if (it == m_lent.constEnd())
            return;
        const QString sql = *it;
        m_lent.erase(it);
        if (sql != q.lastQuery() || (pg && q.size() > LargestResult))
            return;
        q.finish(); // SQLite: reset, so it holds no read snapshot while idle
        for (const auto &entry : m_idle)
            if (entry.first == sql)
                return; // one idle statement a text
        m_idle.emplace_front(sql, std::move(q));
        if (m_idle.size() > Limit)
            m_idle.pop_back();
    }

    void clear()
    {
        m_idle.clear();
        m_lent.clear();
    }
    void forgetSession()
    {
        clear();
        m_schemaVersion.reset();
    }

    // SQLite: Qt's driver sizes a result's row before SQLite compiles an expired statement again, so a
    // statement compiled before another connection changed the schema (a column added to a table it
    // reads) would write past that row. The schema's version is read first, and the read stays open while
    // the statement is compiled and run, so the schema cannot change in between: null when it could not
    // be read (nothing is then reused), else the read to release after the statement.
    QSqlQuery *holdSchema(const QSqlDatabase &db)
    {
        if (!m_schemaVersion) {
            m_schemaVersion = std::make_unique<QSqlQuery>(db);
            m_schemaVersion->setForwardOnly(true);
            if (!m_schemaVersion->prepare(QStringLiteral("PRAGMA schema_version"))) {
                m_schemaVersion.reset();
                clear();
                return nullptr;
            }
        }
        if (!m_schemaVersion->exec() || !m_schemaVersion->next()) {
            m_schemaVersion->finish();
            clear();
            return nullptr;
        }
        const qint64 version = m_schemaVersion->value(0).toLongLong();
        if (version != m_version) {
            // The connection may still describe the tables as they were, and would compile a new statement
            // so too: a statement that reads the schema makes SQLite read it again.
            clear();
            QSqlQuery reread(db);
            if (!reread.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                m_schemaVersion->finish();
                return nullptr;
            }
            m_version = version;
        }
        return m_schemaVersion.get();
    }

private:
    void validate(const QSqlDatabase &db)
    {
        const QVariant h = db.driver()->handle();
        const void *handle = h.isValid() ? *static_cast<void *const *>(h.constData()) : nullptr;
        const quint64 epoch = stateOf(db).epoch, schema = g_schemaEpoch.load();
        if (handle != m_handle || epoch != m_epoch || schema != m_schema) {
            clear();
            if (handle != m_handle || epoch != m_epoch)
                m_schemaVersion.reset(); // of the connection before
            m_version = -1;
            m_handle = handle;
            m_epoch = epoch;
            m_schema = schema;
        }
    }

    std::list<std::pair<QString, QSqlQuery>> m_idle; // the most recently used first
    QHash<const QSqlResult *, QString> m_lent;
    const void *m_handle = nullptr;
    quint64 m_epoch = 0, m_schema = 0;
    std::unique_ptr<QSqlQuery> m_schemaVersion;
    qint64 m_version = -1;
};

bool takeRemaining(QSqlQuery &q, const std::function<void(qint64)> &take)
{
    while (q.next())
        take(q.value(0).toLongLong());
    return !q.lastError().isValid();
}

bool selectPostgresIntegers(QSqlDatabase db, const QString &sql, const QVariantList &params,
                            const std::function<void(qint64)> &take, QString *error)
{
    // The server joins the keys into one text: a row of its own for each of millions of keys would cost
    // the driver some 30 bytes a key at once and a round trip per batch through a cursor. A subquery
    // with ORDER BY is not merged into the aggregate, which takes its rows in that order.
    QSqlQuery q(db);
    if (!Db::run(db, q, QStringLiteral("SELECT string_agg(lb_k::text, ',') FROM (%1) lb_s(lb_k)").arg(sql), params, error))
        return false;
    const LibPq &pq = libPq(db.driver());
    void *result = resultHandle(q, "pg_result*");
    if (!pq.ok() || !result) {
        if (!q.next())
            return true;
        for (const QStringView k : QStringTokenizer(q.value(0).toString(), u',', Qt::SkipEmptyParts))
            take(k.toLongLong());
        return true;
    }
    if (pq.ntuples(result) < 1 || pq.getisnull(result, 0, 0))
        return true; // no rows
    const char *p = pq.getvalue(result, 0, 0);
    while (*p) {
        char *end = nullptr;
        const qint64 key = std::strtoll(p, &end, 10);
        if (end == p)
            break; // not a number: nothing more to read
        take(key);
        p = *end == ',' ? end + 1 : end;
    }
    return true;
}
} // namespace

bool Db::selectIntegers(QSqlDatabase db, const QString &sql, const QVariantList &params,
                        const std::function<void(qint64)> &take, QString *error)
{
    if (dialect(db) == Dialect::PostgreSQL)
        return selectPostgresIntegers(db, sql, params, take, error);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(db, q, sql, params, error))
        return false;
    const SqliteStep &f = sqliteStep(q.driver());
    void *stmt = resultHandle(q, "sqlite3_stmt*");
    if (!f.ok() || !stmt) {
        if (takeRemaining(q, take))
            return true;
        if (error)
            *error = describe(q.lastError());
        return false;
    }
    // Qt has stepped to the first row; the statement is busy while a row is there.
    if (!f.busy(stmt))
        return true;
    take(f.int64(stmt, 0));
    int rc = 0;
    while ((rc = f.step(stmt)) == 100) // SQLITE_ROW
        take(f.int64(stmt, 0));
    if (rc == 101) // SQLITE_DONE
        return true;
    if (error)
        *error = describeSqlite(f.errmsg(f.dbHandle(stmt)), rc);
    return false;
}

namespace {
// The connections of this thread with a streamed read open (a connection is used on one thread only).
thread_local QStringList t_streaming;

// Another statement while a streamed read is open would end that read early on PostgreSQL: a
// programming mistake, refused before it reaches the driver.
bool refusedWhileStreaming(const QSqlDatabase &db, QString *error)
{
    if (t_streaming.isEmpty() || !t_streaming.contains(db.connectionName()))
        return false;
    // Stops a debug build at the mistake, unless a test of this refusal turned that off.
    Q_ASSERT_X(!g_streamGuardAsserts.load(), "Db", "a statement ran while a streamed read was open on its connection");
    qWarning("Db: a statement was refused: a read is still taking its rows on connection %s",
             qPrintable(db.connectionName()));
    if (error)
        *error = QStringLiteral("Interner Fehler: Während eine Liste noch gelesen wurde, sollte auf derselben "
                                "Datenbankverbindung eine weitere Abfrage laufen; sie wurde nicht ausgeführt.");
    return true;
}

// Binds `params` in order; none: the statement runs unprepared. Lives no longer than `params`.
std::function<void(QSqlQuery &)> binding(const QVariantList &params)
{
    if (params.isEmpty())
        return {};
    return [&params](QSqlQuery &query) {
        for (int i = 0; i < params.size(); ++i)
            query.bindValue(i, Db::bindable(params.at(i)));
    };
}

bool runStatement(QSqlDatabase db, QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                  QString *error, bool streamed);
bool runRowsOn(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error,
               bool streamed);
} // namespace

std::atomic<bool> dbi::g_streamGuardAsserts{true};

void Db::setStreamGuardAsserts(bool on)
{
    g_streamGuardAsserts = on;
}

bool dbi::noteFailure(const QSqlDatabase &db, const QSqlError &e)
{
    const bool pg = Db::dialect(db) == Dialect::PostgreSQL;
    const bool lost = pg && Db::isConnectionLost(db, e);
    updateState(db, [&](ConnState &s) {
        s.lastCode = e.nativeErrorCode();
        s.lastLost = lost;
        if (pg && s.txActive)
            s.txFailed = true;
    });
    return lost;
}

bool StreamedRead::run(QSqlQuery &q, const QString &sql, const QVariantList &params, bool described, QString *error)
{
    release();
    q.setForwardOnly(true);
    const bool ok = described ? runStatement(m_db, q, sql, binding(params), error, true)
                              : runRowsOn(m_db, q, sql, params, error, true);
    if (ok) {
        m_q = &q;
        t_streaming << m_db.connectionName();
    }
    return ok;
}

void StreamedRead::end(const RowReader &rows)
{
    if (!m_q)
        return;
    const QSqlError driverError = m_q->lastError();
    release();
    if (rows.error().isEmpty())
        return;
    // The server may have sent thousands of rows before the failure: the statement failed all the same. A
    // session that ended is reopened at once, as after a statement that found it so (an open transaction
    // is then known lost).
    if (noteFailure(m_db, driverError.isValid() ? driverError : QSqlError(rows.error(), {}, QSqlError::StatementError)))
        Db::reconnect(m_db);
}

void StreamedRead::release()
{
    if (!m_q)
        return;
    m_q = nullptr;
    t_streaming.removeOne(m_db.connectionName());
}

namespace {
bool runStatement(QSqlDatabase db, QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                  QString *error, bool streamed)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    const bool pg = Db::dialect(db) == Dialect::PostgreSQL;
    if (refusedWhileStreaming(db, error))
        return false;
    if (pg && !Db::ensureOpen(db))
        return fail(QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen; der Datenbankserver antwortet nicht."));
    const ConnState before = stateOf(db);
    if (before.txActive && before.txEpoch != before.epoch)
        return fail(transactionLostText()); // nothing may land in autocommit on the new session
    // PostgreSQL's driver streams a forward-only result row by row and drops the rest when another
    // statement runs on the connection meanwhile (a look-up while a list is read): take it whole, unless
    // the caller reads every row at once (runStreamed).
    const bool forwardOnly = (!pg || streamed) && q.isForwardOnly();
    q.setForwardOnly(forwardOnly);
    // SQLite keeps the schema's version there too.
    StatementCache *cache = StatementCache::of(db, bind || !pg);
    if (cache)
        cache->forget(q); // what it held before is not lent any more
    // SQLite reads run with the schema held; writes have no columns to mistake and are left alone, as a
    // write inside an older read could not take the write lock.
    struct SchemaHold {
        QSqlQuery *read = nullptr;
        ~SchemaHold()
        {
            if (read)
                read->finish();
        }
    } schemaHold;
    bool reuse = bind && cache;
    if (!pg && cache && isRead(sql)) {
        schemaHold.read = cache->holdSchema(db);
        reuse = reuse && schemaHold.read;
    }
    QElapsedTimer timer;
    timer.start();
    bool preparedAnew = false; // a stale prepared statement replaced: not a run again
    for (int attempt = 0;; ++attempt) {
        bool reachedServer = true;
        bool ok;
        bool reused = false;
        if (!bind) {
            ok = q.exec(sql);
        } else {
            reused = attempt == 0 && reuse && cache->take(sql, q);
            if (reused) {
                q.setForwardOnly(forwardOnly);
                ok = true;
            } else {
                // The PostgreSQL driver prepares on the server: a failed prepare ran nothing.
                ok = q.prepare(sql);
                reachedServer = ok;
            }
            if (ok) {
                bind(q);
                ok = q.exec();
            }
        }
        if (ok) {
            if (attempt > 0 && !preparedAnew)
                ++g_retries;
            if (reuse)
                cache->lend(q, sql);
            afterStatement(db, sql, q, timer);
            return true;
        }
        const QSqlError e = q.lastError();
        if (reused && pg && isStalePlan(e)) {
            // Prepared before a change of the schema made elsewhere: nothing ran. Outside a transaction
            // it is prepared anew; inside, the server has aborted the transaction.
            cache->clear();
            q = QSqlQuery(db);
            q.setForwardOnly(forwardOnly);
            if (!stateOf(db).txActive) {
                preparedAnew = true;
                continue;
            }
        }
        const bool inTx = stateOf(db).txActive;
        const bool lost = noteFailure(db, e);
        if (!lost || attempt > 0)
            return fail(describe(e));
        q = QSqlQuery(); // the statement belongs to the old session
        QString why;
        const bool back = Db::reconnect(db, &why);
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        if (inTx)
            return fail(transactionLostText());
        if (!back)
            return fail(QStringLiteral("Die Verbindung zur Datenbank wurde unterbrochen und konnte nicht "
                                       "wiederhergestellt werden: %1")
                            .arg(why));
        // The server ending the session answers instead of the statement, or aborts it: it did not run.
        const QString code = e.nativeErrorCode();
        const bool endedByServer = code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
                                   code == QLatin1String("57P03");
        if (!reachedServer || endedByServer || isRepeatable(sql))
            continue;
        return fail(QStringLiteral("Die Verbindung zur Datenbank wurde unterbrochen, während eine Änderung gespeichert "
                                   "wurde; ob sie gespeichert ist, lässt sich nicht sagen. Die Verbindung steht "
                                   "wieder: bitte prüfen Sie die Daten und wiederholen Sie den Vorgang, falls nötig."));
    }
}

bool runRowsOn(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error,
               bool streamed)
{
    const QSqlDriver *driver = db.driver();
    StatementCache *cache = params.isEmpty() || Db::dialect(db) != Dialect::SQLite || !isRead(sql) || !driver
                                    || !sqliteStep(driver).runsWithValues()
                                ? nullptr
                                : StatementCache::of(db, true);
    if (!cache)
        return runStatement(db, q, sql, binding(params), error, streamed);
    if (refusedWhileStreaming(db, error))
        return false;
    cache->forget(q);
    QElapsedTimer timer;
    timer.start();
    if (!cache->take(sql, q)) {
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            if (error)
                *error = describe(q.lastError());
            return false;
        }
    }
    void *stmt = resultHandle(q, "sqlite3_stmt*");
    if (!stmt || q.isActive()) {
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        return runStatement(db, q, sql, binding(params), error, streamed);
    }
    const SqliteStep &f = sqliteStep(driver);
    f.reset(stmt);
    f.clearBindings(stmt);
    int rc = 0;
    for (int i = 0; i < params.size() && rc == 0; ++i)
        rc = bindDirect(f, stmt, i + 1, Db::bindable(params.at(i)));
    if (rc == 0)
        rc = f.step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString text = describeSqlite(f.errmsg(f.dbHandle(stmt)), rc);
        f.reset(stmt);
        q = QSqlQuery(db); // not reused: it may stand in an unknown state
        if (error)
            *error = text;
        return false;
    }
    if (t_directReads.size() > 256)
        t_directReads.clear(); // queries dropped unread; their statements were finalised with them
    t_directReads.insert(q.result(), {stmt, rc});
    cache->lend(q, sql);
    if (g_observed.load(std::memory_order_relaxed) && statementObserver())
        statementObserver()(sql, params, timer.nsecsElapsed());
    return true;
}

} // namespace

bool Db::run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
             QString *error)
{
    return runStatement(db, q, sql, bind, error, false);
}

bool Db::run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error)
{
    return runStatement(db, q, sql, binding(params), error, false);
}

bool Db::runRows(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error)
{
    return runRowsOn(db, q, sql, params, error, false);
}

bool Db::exec(QSqlDatabase db, const QString &sql, const QVariantList &params, QString *error, QSqlQuery *out)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok = run(db, q, sql, params, error);
    if (out)
        *out = std::move(q);
    else if (ok)
        recycle(db, std::move(q));
    return ok;
}

QVariant Db::scalar(QSqlDatabase db, const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q;
    if (!exec(db, sql, params, error, &q))
        return {};
    const QVariant value = q.next() ? RowValues(q).value(0) : QVariant();
    recycle(db, std::move(q));
    return value;
}

void Db::recycle(QSqlDatabase db, QSqlQuery &&q)
{
    if (const auto it = t_directReads.constFind(q.result()); it != t_directReads.constEnd()) {
        // Reset at once, so it holds no read snapshot while idle.
        if (resultHandle(q, "sqlite3_stmt*") == it->stmt)
            sqliteStep(q.driver()).reset(it->stmt);
        t_directReads.erase(it);
    }
    if (StatementCache *cache = StatementCache::of(db, false))
        cache->giveBack(std::move(q), dialect(db) == Dialect::PostgreSQL);
}

bool Db::runScript(QSqlDatabase db, const QString &script, QString *error)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        QString line = raw;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || t.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();

    WriteTransaction tx(db);
    if (!tx.ok()) {
        if (error)
            *error = tx.error();
        return false;
    }
    for (const QString &st : statements) {
        QString err;
        if (!exec(db, st, {}, &err)) {
            if (error)
                *error = QStringLiteral("%1\n%2").arg(err, st.left(200));
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.error();
        return false;
    }
    return true;
}

bool Db::isConnectionLost(QSqlDatabase db, const QSqlError &error)
{
    if (dialect(db) != Dialect::PostgreSQL || error.type() == QSqlError::NoError)
        return false;
    if (!db.isOpen())
        return true;
    const QString code = error.nativeErrorCode();
    // Class 08: connection exception; 57P01..57P03: the server ended the session or is restarting.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
        code == QLatin1String("57P03"))
        return true;
    if (!code.isEmpty())
        return false; // the server answered
    // No state means no answer; ask once more.
    QSqlQuery ping(db);
    if (ping.exec(QStringLiteral("SELECT 1")))
        return false;
    return ping.lastError().nativeErrorCode().isEmpty() ||
           ping.lastError().nativeErrorCode().startsWith(QLatin1String("08"));
}

bool Db::reconnect(QSqlDatabase db, QString *error)
{
    if (dialect(db) != Dialect::PostgreSQL)
        return db.isOpen();
    if (StatementCache *cache = StatementCache::of(db, false))
        cache->forgetSession(); // freed on the session they were prepared on
    db.close();
    QString err;
    bool ok = db.open();
    if (!ok)
        err = db.lastError().text();
    else if (!setUpPostgresSession(db, &err)) {
        db.close();
        ok = false;
    }
    updateState(db, [ok](ConnState &s) {
        ++s.epoch;
        s.lost = !ok;
    });
    noteChange(db, {}); // the server rolled back what the old session had not committed
    if (ok)
        ++g_reconnects;
    else if (error)
        *error = err;
    return ok;
}

bool Db::ensureOpen(QSqlDatabase db)
{
    if (db.isOpen())
        return true;
    return db.isValid() && stateOf(db).lost && reconnect(db);
}

} // namespace lb
