// Changes made through this program: counts per database and table, the benchmark observer.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"

#include <QRegularExpression>

namespace lb {

using namespace dbi;

namespace dbi {
// Moves once for each CREATE, ALTER or DROP that afterStatement counts as a write. Index
// statements leave it alone, since writtenTable reports no table for them.
std::atomic<quint64> g_schemaEpoch{0};
} // namespace dbi

namespace {
// ---- changes made through this program -------------------------------------------------------------

struct ChangeCounts {
    // Added in when changeCount reads, so one increment reaches even tables that have no entry
    // yet.
    quint64 every = 0;               // moves every table's count
    quint64 writes = 0;              // every write, for caches that cannot tell their tables
    // noteChange stores the name as given while changeCount looks it up in lower case, so callers
    // must pass it lower-cased.
    QHash<QString, quint64> tables;  // by lower-case name
};

// Guards the counts and the change listener; the references returned below may only be used while
// it is held.
QMutex g_changeMutex;
std::atomic<quint64> g_changeEpoch{0};

QHash<QString, ChangeCounts> &changeCounts()
{
    static QHash<QString, ChangeCounts> counts;
    return counts;
}

std::function<void(const QSqlDatabase &, const QString &)> &changeListener()
{
    static std::function<void(const QSqlDatabase &, const QString &)> listener;
    return listener;
}
} // namespace

namespace dbi {
std::function<void(const QString &, const QVariantList &, qint64)> &statementObserver()
{
    static std::function<void(const QString &, const QVariantList &, qint64)> observer;
    return observer;
}
std::atomic<bool> g_observed{false};
} // namespace dbi

namespace {
// The database a connection reaches, alike for every connection to it.
QString databaseKey(const QSqlDatabase &db)
{
    return db.driverName() + QLatin1Char('|') + db.hostName() + QLatin1Char('|') + QString::number(db.port()) +
           QLatin1Char('|') + db.databaseName() + QLatin1Char('|') + db.connectOptions();
}
} // namespace

namespace dbi {
void noteChange(const QSqlDatabase &db, const QString &table)
{
    // The listener is copied under the lock and called after it is released. The mutex is not
    // recursive, so a listener that asks for changeCount would otherwise deadlock.
    std::function<void(const QSqlDatabase &, const QString &)> listener;
    {
        QMutexLocker lock(&g_changeMutex);
        ChangeCounts &c = changeCounts()[databaseKey(db)];
        ++c.writes;
        if (table.isEmpty())
            ++c.every;
        else
            ++c.tables[table];
        listener = changeListener();
    }
    // Moved after the count, so whoever sees the new epoch also finds the new count.
    ++g_changeEpoch;
    if (listener)
        listener(db, table);
}
} // namespace dbi

namespace {
bool startsWithWord(const QString &sql, qsizetype at, QLatin1String word)
{
    // The word must end there: "SET" matches "SET x" but not "SETTINGS". The second test runs only
    // after a match, which keeps the index within the string.
    return QStringView(sql).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           (sql.size() == at + word.size() || !sql.at(at + word.size()).isLetterOrNumber());
}

qsizetype leadingSpace(const QString &sql)
{
    qsizetype at = 0;
    while (at < sql.size() && sql.at(at).isSpace())
        ++at;
    return at;
}
} // namespace

namespace dbi {
// A statement that returns rows read from tables.
bool isRead(const QString &sql)
{
    const qsizetype at = leadingSpace(sql);
    return startsWithWord(sql, at, QLatin1String("SELECT")) || startsWithWord(sql, at, QLatin1String("WITH"));
}
} // namespace dbi

namespace {
// The table a statement writes: empty for one that writes none, "*" when it cannot be told.
QString writtenTable(const QString &sql)
{
    // WITH is not in the list and ends as "*", because it can lead into an INSERT, UPDATE or
    // DELETE.
    const qsizetype at = leadingSpace(sql);
    for (const char *word : {"SELECT", "VALUES", "PRAGMA", "SET", "BEGIN", "COMMIT", "END", "SAVEPOINT", "RELEASE",
                             "LOCK", "SHOW", "EXPLAIN", "ANALYZE", "DECLARE", "FETCH", "CLOSE", "VACUUM"})
        if (startsWithWord(sql, at, QLatin1String(word)))
            return {};
    // Captures the table without its schema: INSERT OR IGNORE INTO main."Adr" captures "Adr" with
    // its quotes, which become adr below.
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:(?:INSERT|REPLACE)\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE(?:\\s+OR\\s+\\w+)?(?:\\s+ONLY)?|"
                       "DELETE\\s+FROM(?:\\s+ONLY)?|TRUNCATE(?:\\s+TABLE)?(?:\\s+ONLY)?|ALTER\\s+TABLE(?:\\s+IF\\s+EXISTS)?"
                       "(?:\\s+ONLY)?|DROP\\s+TABLE(?:\\s+IF\\s+EXISTS)?|CREATE\\s+(?:(?:GLOBAL|LOCAL)\\s+)?"
                       "(?:TEMP|TEMPORARY)?\\s*TABLE(?:\\s+IF\\s+NOT\\s+EXISTS)?)\\s+"
                       "(?:(?:\"[^\"]+\"|\\w+)\\s*\\.\\s*)?(\"[^\"]+\"|\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = target.match(sql);
    if (m.hasMatch()) {
        QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        return name.toLower();
    }
    static const QRegularExpression index(QStringLiteral("^\\s*(?:CREATE\\s+(?:UNIQUE\\s+)?INDEX|DROP\\s+INDEX)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Creating or dropping an index changes no rows, so it counts as no write; whatever else is
    // unrecognised counts against every table.
    return index.match(sql).hasMatch() ? QString() : QStringLiteral("*");
}
} // namespace

namespace dbi {
// After a statement ran: counts its write and tells the benchmark observer.
void afterStatement(const QSqlDatabase &db, const QString &sql, const QSqlQuery &q, const QElapsedTimer &timer)
{
    const QString table = writtenTable(sql);
    if (!table.isEmpty()) {
        // An empty name tells noteChange to move the count of every table.
        noteChange(db, table == QLatin1String("*") ? QString() : table);
        const qsizetype at = leadingSpace(sql);
        for (const char *word : {"CREATE", "ALTER", "DROP"})
            if (startsWithWord(sql, at, QLatin1String(word)))
                ++g_schemaEpoch;
    }
    // The atomic flag spares unobserved statements the look at the observer itself.
    if (g_observed.load(std::memory_order_relaxed) && statementObserver())
        statementObserver()(sql, q.boundValues(), timer.nsecsElapsed());
}
} // namespace dbi

quint64 Db::changeCount(const QSqlDatabase &db, const QStringList &tables)
{
    QMutexLocker lock(&g_changeMutex);
    const auto it = changeCounts().constFind(databaseKey(db));
    if (it == changeCounts().constEnd())
        return 0;
    // Without named tables the caller gets the count of all writes to this database.
    if (tables.isEmpty())
        return it->writes;
    // Counts only grow, so a write to any listed table changes the sum. With every at 2 and adr at
    // 3, asking for Adr gives 5, and a table never written gives 2.
    quint64 n = it->every;
    for (const QString &t : tables)
        n += it->tables.value(t.toLower());
    return n;
}

quint64 Db::changeEpoch()
{
    // One number for all databases, readable without the lock: while it stands still, no count
    // needs to be read again.
    return g_changeEpoch.load();
}

void Db::setChangeListener(std::function<void(const QSqlDatabase &, const QString &)> listener)
{
    // A noteChange that has already copied the old listener may still call it after this returns.
    QMutexLocker lock(&g_changeMutex);
    changeListener() = std::move(listener);
}

void Db::setStatementObserver(std::function<void(const QString &, const QVariantList &, qint64)> observer)
{
    // Must be read before the move below, which leaves the parameter unspecified; an empty
    // function switches observing off.
    g_observed = bool(observer);
    statementObserver() = std::move(observer);
}

} // namespace lb
