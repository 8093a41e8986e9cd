// Connections: their state, opening and closing, what a refused statement tells the user, figures.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace lb {

using namespace dbi;

namespace dbi {
// ---- state per connection name ---------------------------------------------------------------

QMutex g_stateMutex;

QHash<QString, ConnState> &states()
{
    static QHash<QString, ConnState> s;
    return s;
}

ConnState stateOf(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_stateMutex);
    return states().value(db.connectionName());
}

std::atomic<qint64> g_lockWaits{0}, g_lockWaitUs{0}, g_maxLockWaitMs{0}, g_retries{0}, g_reconnects{0};

void noteLockWait(qint64 ms)
{
    qint64 seen = g_maxLockWaitMs.load();
    while (ms > seen && !g_maxLockWaitMs.compare_exchange_weak(seen, ms)) {
    }
}

const QString &transactionLostText()
{
    static const QString s = QStringLiteral(
        "Die Verbindung zur Datenbank wurde unterbrochen. Die angefangene Änderung wurde nicht gespeichert; die "
        "Verbindung steht wieder, bitte wiederholen Sie den Vorgang.");
    return s;
}
} // namespace dbi

namespace {

// SQLITE_BUSY or SQLITE_LOCKED, also as an extended code (SQLite's codes are numbers below 10000;
// PostgreSQL's SQLSTATEs have five characters): another connection holds the lock. PostgreSQL: 55P03,
// the lock was not granted within lock_timeout.
bool isLockHeld(const QString &code)
{
    bool numeric = false;
    const int n = code.toInt(&numeric);
    return (numeric && code.size() <= 4 && ((n & 0xff) == 5 || (n & 0xff) == 6)) || code == QLatin1String("55P03");
}
} // namespace

namespace dbi {
// A conflict the engine resolved by turning one party away: trying again is the remedy.
bool isConflict(const QString &code)
{
    return code == QLatin1String("40001") || code == QLatin1String("40P01") || isLockHeld(code);
}
} // namespace dbi

namespace {
// What a user reads for a refused statement: a German sentence in the user's words, then the driver's
// own text on a line of its own (English as the engines word it).
QString withDetail(const QString &says, const QSqlError &e)
{
    const QString detail = (e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText()).trimmed();
    return detail.isEmpty() ? says : says + QStringLiteral("\nMeldung der Datenbank: ") + detail;
}
} // namespace

namespace dbi {
QString describe(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // SQLite tells most conditions apart only by its text; its codes are numbers (the low byte the primary one).
    const QString text = e.databaseText();
    bool numeric = false;
    const int sqliteCode = code.size() <= 4 ? code.toInt(&numeric) & 0xff : -1;
    const auto sqlite = [&](int primary, const char *start) {
        return (numeric && sqliteCode == primary) || text.startsWith(QLatin1String(start), Qt::CaseInsensitive);
    };
    const auto says = [&e](const char *german) { return withDetail(QString::fromUtf8(german), e); };
    if (isLockHeld(code) || sqlite(5, "database is locked") || sqlite(6, "database table is locked"))
        return says("Die Datenbank wird gerade von einem anderen Programm geändert. Bitte speichern Sie in einem "
                    "Moment noch einmal.");
    if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return says("Ein anderer Arbeitsplatz hat gleichzeitig dieselben Daten bearbeitet. Bitte wiederholen Sie den "
                    "Vorgang.");
    if (code == QLatin1String("23505") || text.startsWith(QLatin1String("UNIQUE constraint failed")))
        return says("Der Wert ist schon vergeben: ein anderer Datensatz hat ihn bereits.");
    if (code == QLatin1String("23503") || text.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return says("Der Datensatz gehört zu anderen Daten: er verweist auf einen Eintrag, den es nicht gibt, oder "
                    "andere Einträge verweisen noch auf ihn.");
    if (code == QLatin1String("23502") || text.startsWith(QLatin1String("NOT NULL constraint failed")))
        return says("Ein Pflichtfeld ist leer. Bitte füllen Sie es aus und speichern Sie noch einmal.");
    if (code == QLatin1String("22001"))
        return says("Ein Text ist länger, als das Feld ihn aufnehmen kann. Bitte kürzen Sie ihn.");
    if (code == QLatin1String("23514") || text.startsWith(QLatin1String("CHECK constraint failed")))
        return says("Ein Wert passt nicht in sein Feld: er ist zu lang oder nicht zulässig. Bitte prüfen Sie die "
                    "Eingabe.");
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
        code == QLatin1String("57P03"))
        return says("Die Verbindung zur Datenbank ist unterbrochen. Bitte prüfen Sie das Netzwerk und versuchen Sie es "
                    "noch einmal.");
    if (code == QLatin1String("25006") || sqlite(8, "attempt to write a readonly database"))
        return says("Die Datenbank lässt gerade nur Lesen zu; die Änderung wurde nicht gespeichert. Bitte wenden Sie "
                    "sich an den Administrator.");
    if (code == QLatin1String("53100") || sqlite(13, "database or disk is full"))
        return says("Auf dem Datenträger der Datenbank ist kein Platz mehr frei; die Änderung wurde nicht gespeichert. "
                    "Bitte wenden Sie sich an den Administrator.");
    if (code == QLatin1String("42P01") || text.startsWith(QLatin1String("no such table")))
        return says("Eine Tabelle fehlt in der Datenbank.");
    return says("Die Datenbank hat den Vorgang abgelehnt.");
}

// A statement SQLite refused, read from the library itself: its message and result code.
QString describeSqlite(const char *message, int rc)
{
    return describe(QSqlError(QString(), QString::fromUtf8(message), QSqlError::StatementError, QString::number(rc)));
}

void closeAndRemove(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase old = QSqlDatabase::database(name, false);
        old.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace dbi

bool Db::openDatabase(const QString &name, const QString &dbPath, QString *error)
{
    if (isPostgresPath(dbPath))
        return openPostgres(name, dbPath, error);
    return openSqlite(name, dbPath, error);
}

Db::Stats Db::stats()
{
    Stats s;
    s.lockWaits = g_lockWaits.load();
    s.lockWaitMs = g_lockWaitUs.load() / 1000;
    s.maxLockWaitMs = g_maxLockWaitMs.load();
    s.retries = g_retries.load();
    s.reconnects = g_reconnects.load();
    return s;
}

void Db::dropConnection(const QString &name)
{
    closeAndRemove(name);
}

} // namespace lb
