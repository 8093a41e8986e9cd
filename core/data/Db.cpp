#include "core/data/Db.h"

#include "core/data/DbError.h"
#include "core/data/SchemaCheck.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QStringTokenizer>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <list>
#include <memory>
#include <cstdlib>
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <type_traits>

namespace lb {

using Db::Column;
using Db::TableInfo;

namespace {
const char *kStored = "yyyy-MM-dd HH:mm:ss";
const QDate kTimeBase(1899, 12, 30);
} // namespace

namespace {

// ---- state per connection name ---------------------------------------------------------------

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

template <class F> void updateState(const QSqlDatabase &db, F change)
{
    QMutexLocker lock(&g_stateMutex);
    change(states()[db.connectionName()]);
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

const QString &passwordRefusedText()
{
    static const QString s = QStringLiteral(
        "Der Datenbankpfad enthält ein Passwort. Es gehört nicht in die Programm-ini: PostgreSQL liest es aus der "
        "Passwortdatei ~/.pgpass oder der Dienstdatei (pg_service.conf) des Benutzers.");
    return s;
}

bool isIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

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

// SQLITE_BUSY or SQLITE_LOCKED, also as an extended code (SQLite's codes are numbers below 10000;
// PostgreSQL's SQLSTATEs have five characters): another connection holds the lock. PostgreSQL: 55P03,
// the lock was not granted within lock_timeout.
bool isLockHeld(const QString &code)
{
    bool numeric = false;
    const int n = code.toInt(&numeric);
    return (numeric && code.size() <= 4 && ((n & 0xff) == 5 || (n & 0xff) == 6)) || code == QLatin1String("55P03");
}

// A conflict the engine resolved by turning one party away: trying again is the remedy.
bool isConflict(const QString &code)
{
    return code == QLatin1String("40001") || code == QLatin1String("40P01") || isLockHeld(code);
}

// What a user reads for a refused statement: a German sentence in the user's words, then the driver's
// own text on a line of its own (English as the engines word it).
QString withDetail(const QString &says, const QSqlError &e)
{
    const QString detail = (e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText()).trimmed();
    return detail.isEmpty() ? says : says + QStringLiteral("\nMeldung der Datenbank: ") + detail;
}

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

// ---- SQLite: waiting for another writer -----------------------------------------------------------

using BusyHandlerSetter = int (*)(void *, int (*)(void *, int), void *);

// A function of the database library the Qt driver itself uses, looked up from the driver's module,
// which either contains that library or links it. Null when it is not to be found.
void *driverSymbol(const QSqlDriver *driver, const char *name)
{
    Dl_info info{};
    const void *vtable = *reinterpret_cast<void *const *>(driver);
    if (!dladdr(vtable, &info) || !info.dli_fname)
        return nullptr;
    void *module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    void *symbol = dlsym(module, name);
    dlclose(module); // the driver keeps it loaded
    return symbol;
}

// SQLite's own busy timeout sleeps up to 100 ms between tries, so a waiter that has backed off loses
// the lock again and again to writers that just arrived. Short random pauses keep every waiter in the race.
int waitForWriter(void *limitMs, int count)
{
    thread_local QElapsedTimer waiting;
    if (count == 0) {
        waiting.start();
        ++g_lockWaits;
    }
    const qint64 ms = waiting.elapsed();
    noteLockWait(ms);
    if (ms >= qint64(reinterpret_cast<intptr_t>(limitMs)))
        return 0;
    const int us = 100 + int(QRandomGenerator::global()->bounded(std::min(400 + count * 50, 3000)));
    QThread::usleep(us);
    g_lockWaitUs += us;
    return 1;
}

void installBusyHandler(const QSqlDatabase &db, int timeoutMs)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    void *sqlite = *static_cast<void *const *>(handle.constData());
    static const auto setter = reinterpret_cast<BusyHandlerSetter>(driverSymbol(db.driver(), "sqlite3_busy_handler"));
    // Without it Qt's busy timeout (set as a connect option) stays in force.
    if (sqlite && setter)
        setter(sqlite, waitForWriter, reinterpret_cast<void *>(intptr_t(timeoutMs)));
}

// ---- German order and case folding -----------------------------------------------------------

// SQLite: the collation that Db::germanOrder names and the function Db::caseFolded calls, registered on
// every connection. No schema object may use them: other tools opening the file do not know them.
const char *const kGermanCollation = "deutsch";
const char *const kLowerFunction = "lb_lower";
const char *const kFoldFunction = "lb_fold";
// Db::germanFolded's accents: each letter of the first string files as the one below it in the second.
const char16_t kAccented[] = u"àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ";
const char16_t kPlain[] = u"aaaaaaceeeeiiiinoooooouuuuyy";
// PostgreSQL: ICU's German collation, shipped with every server built with ICU.
const char *const kPgGermanCollation = "de-x-icu";

// The SQLite functions used here, from the library the driver uses.
struct SqliteApi {
    decltype(&sqlite3_create_collation_v2) createCollation = nullptr;
    decltype(&sqlite3_create_function_v2) createFunction = nullptr;
    decltype(&sqlite3_value_type) valueType = nullptr;
    decltype(&sqlite3_value_text16) valueText16 = nullptr;
    decltype(&sqlite3_value_bytes16) valueBytes16 = nullptr;
    decltype(&sqlite3_result_text16) resultText16 = nullptr;
    decltype(&sqlite3_result_null) resultNull = nullptr;
    bool ok() const
    {
        return createCollation && createFunction && valueType && valueText16 && valueBytes16 && resultText16 &&
               resultNull;
    }
};

// Sets the function pointer `f` to the library function `name`, null when not found.
template <class F> void lookUp(const QSqlDriver *driver, F &f, const char *name)
{
    f = reinterpret_cast<F>(driverSymbol(driver, name));
}

const SqliteApi &sqliteApi(const QSqlDriver *driver)
{
    static const SqliteApi api = [driver] {
        SqliteApi a;
        const auto get = [driver](auto &f, const char *name) { lookUp(driver, f, name); };
        get(a.createCollation, "sqlite3_create_collation_v2");
        get(a.createFunction, "sqlite3_create_function_v2");
        get(a.valueType, "sqlite3_value_type");
        get(a.valueText16, "sqlite3_value_text16");
        get(a.valueBytes16, "sqlite3_value_bytes16");
        get(a.resultText16, "sqlite3_result_text16");
        get(a.resultNull, "sqlite3_result_null");
        return a;
    }();
    return api;
}

std::atomic<const SqliteApi *> g_sqliteApi{nullptr}; // set before the first function is registered

int compareGerman(void *collator, int bytes1, const void *s1, int bytes2, const void *s2)
{
    return static_cast<const QCollator *>(collator)->compare(QStringView(static_cast<const QChar *>(s1), bytes1 / 2),
                                                             QStringView(static_cast<const QChar *>(s2), bytes2 / 2));
}

void destroyCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

// A text function of one argument: NULL stays NULL.
template <QString (*F)(const QString &)> void textFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const SqliteApi &api = *g_sqliteApi.load();
    if (api.valueType(argv[0]) == SQLITE_NULL) {
        api.resultNull(context);
        return;
    }
    const auto *text = static_cast<const QChar *>(api.valueText16(argv[0]));
    const int bytes = api.valueBytes16(argv[0]);
    const QString result = F(QStringView(text, bytes / 2).toString());
    api.resultText16(context, result.utf16(), int(result.size() * 2), SQLITE_TRANSIENT);
}

// lower() folds ASCII letters only; this folds every letter, as PostgreSQL's lower() does.
QString lowered(const QString &text)
{
    return text.toLower();
}

struct GermanState {
    const void *handle = nullptr; // SQLite: the connection the functions were registered on
    bool available = false;
};

QMutex g_germanMutex;

QHash<QString, GermanState> &germanStates()
{
    static QHash<QString, GermanState> s;
    return s;
}

void noteGerman(const QSqlDatabase &db, GermanState state)
{
    QMutexLocker lock(&g_germanMutex);
    germanStates().insert(db.connectionName(), state);
}

void *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

// Registers the German collation and the case folding on a sqlite3 handle of the driver's library.
bool registerGermanFunctions(void *handle, const QSqlDriver *driver)
{
    const SqliteApi &api = sqliteApi(driver);
    if (!handle || !api.ok())
        return false;
    g_sqliteApi.store(&api);
    auto *sqlite = static_cast<sqlite3 *>(handle);
    // One collator per connection: a connection is used by one thread at a time, a QCollator is not
    // meant to be shared between threads.
    auto *collator = new QCollator(QLocale(QLocale::German, QLocale::Germany));
    collator->compare(u"a", u"b"); // sets it up now, not inside a statement
    const bool collation = api.createCollation(sqlite, kGermanCollation, SQLITE_UTF16, collator, compareGerman,
                                               destroyCollator) == SQLITE_OK;
    if (!collation)
        delete collator; // not taken over
    const auto function = [&](const char *name, void (*f)(sqlite3_context *, int, sqlite3_value **)) {
        return api.createFunction(sqlite, name, 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, f, nullptr, nullptr,
                                  nullptr) == SQLITE_OK;
    };
    return collation && function(kLowerFunction, textFunction<lowered>) &&
           function(kFoldFunction, textFunction<Db::germanFolded>);
}

// Registers the German collation and the case folding on a SQLite connection.
void installGermanFunctions(const QSqlDatabase &db)
{
    GermanState state;
    state.handle = sqliteHandle(db);
    state.available = registerGermanFunctions(const_cast<void *>(state.handle), db.driver());
    noteGerman(db, state);
}

// Whether the server knows ICU's German collation; left open when it cannot be asked now.
void noteGermanCollation(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = ? AND pg_collation_is_visible(oid)"));
    q.addBindValue(QString::fromLatin1(kPgGermanCollation));
    if (!q.exec())
        return;
    GermanState state;
    state.available = q.next();
    noteGerman(db, state);
}

bool hasGermanOrder(const QSqlDatabase &db)
{
    const bool pg = Db::dialect(db) == Dialect::PostgreSQL;
    {
        QMutexLocker lock(&g_germanMutex);
        const auto it = germanStates().constFind(db.connectionName());
        if (it != germanStates().constEnd() && (pg || it->handle == sqliteHandle(db)))
            return it->available;
    }
    // A connection this file did not open.
    if (!db.isOpen())
        return false;
    if (pg)
        noteGermanCollation(db);
    else
        installGermanFunctions(db);
    QMutexLocker lock(&g_germanMutex);
    return germanStates().value(db.connectionName()).available;
}

// ---- PostgreSQL ------------------------------------------------------------------------------

// The three libpq functions that read a result as the server sent it.
struct LibPq {
    int (*ntuples)(const void *) = nullptr;
    char *(*getvalue)(const void *, int, int) = nullptr;
    int (*getisnull)(const void *, int, int) = nullptr;
    int (*getlength)(const void *, int, int) = nullptr;
    bool ok() const { return ntuples && getvalue && getisnull && getlength; }
};

const LibPq &libPq(const QSqlDriver *driver)
{
    static const LibPq pq = [driver] {
        LibPq p;
        p.ntuples = reinterpret_cast<decltype(p.ntuples)>(driverSymbol(driver, "PQntuples"));
        p.getvalue = reinterpret_cast<decltype(p.getvalue)>(driverSymbol(driver, "PQgetvalue"));
        p.getisnull = reinterpret_cast<decltype(p.getisnull)>(driverSymbol(driver, "PQgetisnull"));
        p.getlength = reinterpret_cast<decltype(p.getlength)>(driverSymbol(driver, "PQgetlength"));
        return p;
    }();
    return pq;
}

// Settings of every session, also of a reopened one.
bool setUpPostgresSession(QSqlDatabase db, QString *error)
{
    // A lock held by another writer is waited for as long as SQLite waits; notices ("already exists,
    // skipping") stay off the terminal.
    const QStringList settings{QStringLiteral("SET client_min_messages = warning"),
                               QStringLiteral("SET lock_timeout = %1").arg(Db::BusyTimeoutMs)};
    for (const QString &s : settings) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString quoteConnValue(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// "key=value key='quoted value'" as libpq writes connection strings.
bool parseConnInfo(const QString &s, QList<QPair<QString, QString>> *out, QString *error)
{
    int i = 0;
    const int n = s.size();
    while (true) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i >= n)
            return true;
        const int keyStart = i;
        while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
            ++i;
        const QString key = s.mid(keyStart, i - keyStart).toLower();
        while (i < n && s.at(i).isSpace())
            ++i;
        if (key.isEmpty() || i >= n || s.at(i) != QLatin1Char('=')) {
            *error = QStringLiteral("Bei Zeichen %1 wird \"Name=Wert\" erwartet.").arg(keyStart + 1);
            return false;
        }
        ++i;
        while (i < n && s.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && s.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = s.at(i++);
                if (c == QLatin1Char('\\') && i < n) {
                    value += s.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                *error = QStringLiteral("Ein Wert in Anführungszeichen ist nicht abgeschlossen.");
                return false;
            }
        } else {
            while (i < n && !s.at(i).isSpace()) {
                const QChar c = s.at(i++);
                if (c == QLatin1Char('\\') && i < n)
                    value += s.at(i++);
                else
                    value += c;
            }
        }
        out->append({key, value});
    }
}

QString percentDecoded(const QString &s)
{
    return QUrl::fromPercentEncoding(s.toUtf8());
}

// postgresql://[user@][host][:port][,host2[:port2]...][/dbname][?keyword=value&...]
bool parseUri(const QString &uri, QList<QPair<QString, QString>> *out, QString *error)
{
    QString rest = uri.mid(uri.indexOf(QLatin1String("://")) + 3);
    QString query;
    const int q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString authority = rest, path;
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        authority = rest.left(slash);
        path = rest.mid(slash + 1);
    }
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        if (userInfo.contains(QLatin1Char(':'))) {
            *error = passwordRefusedText();
            return false;
        }
        if (!userInfo.isEmpty())
            out->append({QStringLiteral("user"), percentDecoded(userInfo)});
    }
    QStringList hosts, ports;
    bool anyHost = false, anyPort = false;
    if (!authority.isEmpty()) {
        for (const QString &item : authority.split(QLatin1Char(','))) {
            QString host = item, port;
            if (item.startsWith(QLatin1Char('['))) {
                const int close = item.indexOf(QLatin1Char(']'));
                if (close < 0) {
                    *error = QStringLiteral("Die IPv6-Adresse ist nicht mit ] abgeschlossen.");
                    return false;
                }
                host = item.mid(1, close - 1);
                if (item.mid(close + 1).startsWith(QLatin1Char(':')))
                    port = item.mid(close + 2);
            } else if (item.contains(QLatin1Char(':'))) {
                host = item.section(QLatin1Char(':'), 0, 0);
                port = item.section(QLatin1Char(':'), 1);
            }
            bool numeric = true;
            if (!port.isEmpty())
                port.toInt(&numeric);
            if (!numeric) {
                *error = QStringLiteral("\"%1\" ist keine Portnummer.").arg(port);
                return false;
            }
            hosts << percentDecoded(host);
            ports << port;
            anyHost = anyHost || !host.isEmpty();
            anyPort = anyPort || !port.isEmpty();
        }
    }
    if (anyHost)
        out->append({QStringLiteral("host"), hosts.join(QLatin1Char(','))});
    if (anyPort)
        out->append({QStringLiteral("port"), ports.join(QLatin1Char(','))});
    if (!path.isEmpty())
        out->append({QStringLiteral("dbname"), percentDecoded(path)});
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" ist keine Angabe der Form Name=Wert.").arg(pair);
            return false;
        }
        out->append({percentDecoded(pair.left(eq)).toLower(), percentDecoded(pair.mid(eq + 1))});
    }
    return true;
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

bool openPostgres(const QString &name, const QString &dbPath, QString *error)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        closeAndRemove(name);
        return false;
    };
    QList<QPair<QString, QString>> keywords;
    QString err;
    if (!Db::postgresKeywords(dbPath, &keywords, &err))
        return fail(err);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail(QStringLiteral("Der PostgreSQL-Treiber von Qt (QPSQL, Paket libqt6sql6-psql) ist nicht installiert."));
    closeAndRemove(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    QStringList options;
    bool timeoutGiven = false;
    for (const auto &[key, value] : std::as_const(keywords)) {
        if (key == QLatin1String("dbname")) {
            db.setDatabaseName(value); // the driver quotes it
            continue;
        }
        timeoutGiven = timeoutGiven || key == QLatin1String("connect_timeout");
        options << key + QLatin1Char('=') + quoteConnValue(value);
    }
    // A server that does not answer must not freeze the program for minutes.
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=10");
    options << QStringLiteral("fallback_application_name=leistungsbogen");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        err = db.lastError().text();
        db = QSqlDatabase();
        return fail(QStringLiteral("Die Verbindung zur PostgreSQL-Datenbank \"%1\" ist fehlgeschlagen: %2")
                        .arg(dbPath.trimmed(), err));
    }
    if (!setUpPostgresSession(db, &err)) {
        db = QSqlDatabase();
        return fail(QStringLiteral("Die PostgreSQL-Datenbank \"%1\" kann nicht verwendet werden: %2").arg(dbPath.trimmed(), err));
    }
    noteGermanCollation(db);
    updateState(db, [](ConnState &s) {
        s.lost = false;
        s.txActive = false;
    });
    return true;
}

// Connection-wide figures of the lock waits on PostgreSQL: the time LOCK TABLE took.
void notePostgresLock(qint64 ms)
{
    if (ms < 1)
        return;
    ++g_lockWaits;
    g_lockWaitUs += ms * 1000;
    noteLockWait(ms);
}

} // namespace

QDateTime WallClock(const QDate &d, const QTime &t)
{
    return d.isValid() && t.isValid() ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

QDateTime WallClock(const QDateTime &dt)
{
    return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC) : QDateTime();
}

QDateTime NowWallClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return WallClock(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

QString DbDate::toDb(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QLatin1String(kStored)) : QString();
}

QString DbDate::toDb(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00") : QString();
}

QString DbDate::timeToDb(const QTime &t)
{
    return t.isValid() ? toDb(QDateTime(kTimeBase, t)) : QString();
}

QDateTime DbDate::fromDb(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return WallClock(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return WallClock(v.toDate());
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // The stored form itself, read digit by digit (every date of every row read comes this way).
    const auto digits = [&s](int at, int count) {
        int n = 0;
        for (int i = at; i < at + count; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    if ((s.size() == 10 || s.size() == 19) && s.at(4) == u'-' && s.at(7) == u'-') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        if (s.size() == 10 && y >= 0 && mo >= 0 && d >= 0)
            return QDate(y, mo, d).isValid() ? WallClock(QDate(y, mo, d)) : QDateTime();
        if (s.size() == 19 && s.at(10) == u' ' && s.at(13) == u':' && s.at(16) == u':') {
            const int h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
            if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && sec >= 0) {
                const QDate date(y, mo, d);
                const QTime time(h, mi, sec);
                return date.isValid() && time.isValid() ? WallClock(date, time) : QDateTime();
            }
        }
    }
    // Parsed field by field: a local-time parse would reject a summer-time gap.
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    if (s.size() <= 10)
        return WallClock(d);
    const QString rest = s.mid(11);
    QTime t = QTime::fromString(rest.left(8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(rest.left(5), QStringLiteral("HH:mm"));
    if (!t.isValid() || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')))
        return {};
    return WallClock(d, t);
}

QString DbDate::sqlLiteral(const QDate &d)
{
    return QLatin1Char('\'') + toDb(d) + QLatin1Char('\'');
}

QString DbDate::sqlLiteral(const QDateTime &dt)
{
    return QLatin1Char('\'') + toDb(dt) + QLatin1Char('\'');
}

bool Db::isOnNetworkFileSystem(const QString &path, QString *fsName)
{
    QFileInfo fi(path);
    QString probe = fi.exists() ? fi.absoluteFilePath() : fi.absolutePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).absolutePath();
    struct statfs st {};
    if (statfs(QFile::encodeName(probe).constData(), &st) != 0)
        return false;
    struct Known {
        unsigned long magic;
        const char *name;
    };
    static const Known known[] = {
        {0x6969UL, "NFS"},          {0x517BUL, "SMB"},       {0xFF534D42UL, "CIFS"}, {0xFE534D42UL, "SMB2"},
        {0x73757245UL, "Coda"},     {0x5346414FUL, "AFS"},   {0x01021997UL, "9P"},   {0x47504653UL, "GPFS"},
        {0x0BD00BD0UL, "Lustre"},   {0x00C36400UL, "CephFS"}, {0x6B414653UL, "AFS"},
    };
    const unsigned long magic = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFUL;
    for (const Known &k : known) {
        if (k.magic == magic) {
            if (fsName)
                *fsName = QString::fromLatin1(k.name);
            return true;
        }
    }
    return false;
}

bool Db::openSqlite(const QString &name, const QString &file, QString *error, bool create, int busyTimeoutMs)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        closeAndRemove(name);
        return false;
    };
    if (file.trimmed().isEmpty())
        return fail(QStringLiteral("Es ist keine Datenbank angegeben."));
    QFileInfo fi(file);
    if (!create && !fi.exists())
        return fail(QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(file));
    if (fi.exists() && !fi.isFile())
        return fail(QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(file));
    QString fs;
    if (isOnNetworkFileSystem(file, &fs))
        return fail(QStringLiteral("Die Datenbank \"%1\" liegt auf einem Netzlaufwerk (%2). Dort ist der gemeinsame "
                                   "Zugriff auf eine SQLite-Datei nicht sicher; bitte verwenden Sie für mehrere "
                                   "Arbeitsplätze eine PostgreSQL-Datenbank.")
                        .arg(file, fs));

    closeAndRemove(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    QString err;
    if (!db.open()) {
        err = db.lastError().text();
    } else {
        installBusyHandler(db, busyTimeoutMs);
        installGermanFunctions(db);
        if (!exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), {}, &err) ||
            !exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"), {}, &err) ||
            !exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"), {}, &err) ||
            !exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &err)) {
            // A file that is not a database only shows itself on the first read.
            db.close();
        } else {
            updateState(db, [](ConnState &s) { s.txActive = false; });
            return true;
        }
    }
    db = QSqlDatabase(); // release the handle before the connection is removed
    return fail(QStringLiteral("Die Datenbank \"%1\" konnte nicht geöffnet werden: %2").arg(file, err));
}

bool Db::isPostgresPath(const QString &dbPath)
{
    const QString p = dbPath.trimmed();
    return p.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("service="), Qt::CaseInsensitive);
}

bool Db::postgresKeywords(const QString &dbPath, QList<QPair<QString, QString>> *keywords, QString *error)
{
    const QString p = dbPath.trimmed();
    QList<QPair<QString, QString>> out;
    QString err;
    const bool parsed = p.startsWith(QLatin1String("service="), Qt::CaseInsensitive) ? parseConnInfo(p, &out, &err)
                                                                                     : parseUri(p, &out, &err);
    if (parsed) {
        for (const auto &[key, value] : std::as_const(out)) {
            if (key.contains(QLatin1String("password"))) { // also sslpassword, the key file's passphrase
                err = passwordRefusedText();
                break;
            }
            // The driver splits its options at ';'.
            if (value.contains(QLatin1Char(';'))) {
                err = QStringLiteral("Der Wert von %1 darf kein Semikolon enthalten.").arg(key);
                break;
            }
        }
    }
    if (!err.isEmpty() || !parsed) {
        if (error) // without the path itself: it may carry the password it is refused for
            *error = QStringLiteral("Der PostgreSQL-Datenbankpfad in der Programm-ini ist nicht verwendbar: %1").arg(err);
        return false;
    }
    if (keywords)
        *keywords = out;
    return true;
}

bool Db::openDatabase(const QString &name, const QString &dbPath, QString *error)
{
    if (isPostgresPath(dbPath))
        return openPostgres(name, dbPath, error);
    return openSqlite(name, dbPath, error);
}

Dialect Db::dialect(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::SQLite;
}

QString Db::exactEquals(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("(%1)::text = ?::text").arg(expr)
                                              : QStringLiteral("%1 = ? COLLATE BINARY").arg(expr);
}

QString Db::sameText(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("(%1)::citext = ?::citext").arg(expr)
                                              : QStringLiteral("%1 = ? COLLATE NOCASE").arg(expr);
}

QString Db::dateText(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(expr) : expr;
}

QString Db::identifier(const QSqlDatabase &db, const QString &name)
{
    const QString spelled = dialect(db) == Dialect::PostgreSQL ? name.toLower() : name;
    return QLatin1Char('"') + QString(spelled).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString Db::ascending(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? expr + QStringLiteral(" NULLS FIRST") : expr;
}

QString Db::germanOrder(const QSqlDatabase &db, const QString &expr)
{
    if (!hasGermanOrder(db))
        return expr;
    if (dialect(db) == Dialect::PostgreSQL)
        return QStringLiteral("(%1)::text COLLATE \"%2\"").arg(expr, QLatin1String(kPgGermanCollation));
    static const QRegularExpression name(QStringLiteral("^[\\w.]+$|^\"[^\"]*\"$"));
    return (name.match(expr).hasMatch() ? expr : QLatin1Char('(') + expr + QLatin1Char(')')) + QStringLiteral(" COLLATE ") +
           QLatin1String(kGermanCollation);
}

namespace {
// Where the operand ending at `end` (exclusive) begins: a name (qualified, perhaps quoted) or a
// parenthesised expression, perhaps a function call; -1 when there is none.
qsizetype operandStart(const QString &sql, qsizetype end)
{
    const auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('"');
    };
    qsizetype i = end;
    if (i > 0 && sql.at(i - 1) == QLatin1Char(')')) {
        int depth = 0;
        bool quoted = false;
        while (i > 0) {
            const QChar c = sql.at(--i);
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && c == QLatin1Char(')'))
                ++depth;
            else if (!quoted && c == QLatin1Char('(') && --depth == 0)
                break;
        }
        if (depth != 0)
            return -1;
    }
    while (i > 0 && isNameChar(sql.at(i - 1)))
        --i;
    return i < end ? i : -1;
}
} // namespace

QString Db::resolveGermanOrder(const QSqlDatabase &db, const QString &sql)
{
    if (!sql.contains(QLatin1String(kGermanCollation), Qt::CaseInsensitive))
        return sql;
    // The mark is how SQLite spells it.
    if (dialect(db) == Dialect::SQLite && hasGermanOrder(db))
        return sql;
    static const QRegularExpression mark(QStringLiteral("\\s+COLLATE\\s+%1\\b").arg(QLatin1String(kGermanCollation)),
                                         QRegularExpression::CaseInsensitiveOption);
    // Quoted strings are left alone.
    QList<QPair<qsizetype, qsizetype>> strings;
    for (qsizetype i = 0, open = -1; i < sql.size(); ++i) {
        if (sql.at(i) != QLatin1Char('\''))
            continue;
        if (open < 0) {
            open = i;
        } else {
            strings.append({open, i});
            open = -1;
        }
    }
    const auto inString = [&strings](qsizetype pos) {
        return std::any_of(strings.cbegin(), strings.cend(), [pos](const auto &r) { return pos > r.first && pos < r.second; });
    };
    QString out;
    qsizetype done = 0;
    for (auto it = mark.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype begin = operandStart(sql, m.capturedStart());
        if (inString(m.capturedStart()) || begin < done)
            continue;
        out += QStringView(sql).mid(done, begin - done);
        out += germanOrder(db, sql.mid(begin, m.capturedStart() - begin));
        done = m.capturedEnd();
    }
    out += QStringView(sql).mid(done);
    return out;
}

QString Db::caseFolded(const QSqlDatabase &db, const QString &expr)
{
    if (dialect(db) == Dialect::PostgreSQL)
        return QStringLiteral("lower((%1)::text)").arg(expr);
    return QStringLiteral("%1(%2)").arg(hasGermanOrder(db) ? QLatin1String(kLowerFunction) : QLatin1String("lower"), expr);
}

QString Db::germanFolded(const QString &text)
{
    static const QStringView accented(kAccented), plain(kPlain);
    static_assert(sizeof kAccented == sizeof kPlain);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.toLower()) {
        const qsizetype i = accented.indexOf(c);
        if (i >= 0)
            out += plain.at(i);
        else if (c == QChar(0xDF)) // ß
            out += QLatin1String("ss");
        else
            out += c;
    }
    return out;
}

namespace {
// `typed` as a LIKE prefix pattern with '!' as escape character: '%', '_' and '!' match themselves.
QString likePrefixPattern(const QString &typed)
{
    QString p;
    p.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('%');
}
} // namespace

QString Db::germanPrefix(const QSqlDatabase &db, const QString &expr, const QString &typed,
                         const std::function<QString(const QVariant &)> &bind)
{
    const QString folded = germanFolded(typed);
    const QString like = QStringLiteral("%1 like %2 escape '!'");
    if (dialect(db) == Dialect::SQLite) {
        if (!hasGermanOrder(db)) // without the program's functions: letter case only
            return like.arg(caseFolded(db, expr), bind(likePrefixPattern(typed.toLower())));
        return like.arg(QStringLiteral("%1(%2)").arg(QLatin1String(kFoldFunction), expr), bind(likePrefixPattern(folded)));
    }
    // PostgreSQL: the letters up to the first that folding may have changed stand as they are in
    // lower(expr); that one has the few spellings it can come from.
    const QStringView accented(kAccented), plain(kPlain);
    qsizetype k = 0;
    while (k < folded.size() && !plain.contains(folded.at(k)) && folded.at(k) != QLatin1Char('s'))
        ++k;
    QStringList prefixes;
    if (k == folded.size()) {
        prefixes << folded;
    } else {
        const QChar c = folded.at(k);
        QString spellings(c);
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain.at(i) == c)
                spellings += accented.at(i);
        if (c == QLatin1Char('s'))
            spellings += QChar(0xDF);
        for (const QChar v : spellings)
            prefixes << folded.left(k) + v;
    }
    const QString lowered = caseFolded(db, expr);
    QStringList plainTests;
    for (const QString &p : prefixes)
        plainTests << like.arg(lowered, bind(likePrefixPattern(p)));
    const QString foldExpr = QStringLiteral("replace(translate(%1, '%2', '%3'), '%4', 'ss')")
                                 .arg(lowered, accented.toString(), plain.toString(), QString(QChar(0xDF)));
    return QStringLiteral("((%1) and %2)").arg(plainTests.join(QStringLiteral(" or ")),
                                               like.arg(foldExpr, bind(likePrefixPattern(folded))));
}

const Db::Column *Db::TableInfo::column(const QString &name) const
{
    for (const Column &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

// The program's kind of a declared type, in either engine's spelling of the schema's types.
Column::Type typeOfDeclared(const QString &declared, int *width)
{
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression w(QStringLiteral("\\((\\d+)"));
    *width = 0;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CITEXT")) || t == QLatin1String("TEXT")) {
        const auto m = w.match(t);
        if (m.hasMatch())
            *width = m.captured(1).toInt();
        return Column::Type::Text;
    }
    if (t.startsWith(QLatin1String("BOOL")) || t == QLatin1String("SMALLINT"))
        return Column::Type::YesNo;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return Column::Type::DateTime;
    if (t.contains(QLatin1String("INT")) || t == QLatin1String("SERIAL"))
        return Column::Type::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return Column::Type::Float;
    return Column::Type::Other;
}

void readSqliteTable(QSqlDatabase db, const QString &table, TableInfo &info)
{
    QSqlQuery q;
    QString err;
    // The table-valued pragmas take the name as a bound value.
    if (!Db::exec(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table}, &err, &q))
        throw DbError(err);
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString();
        c.type = typeOfDeclared(q.value(1).toString(), &c.width);
        if (q.value(2).toInt() == 1 && info.key.isEmpty())
            info.key = c.name;
        info.columns << c; // every SQLite integer has 64 bits, whatever the declared type
    }
    if (!info.key.isEmpty() || info.columns.isEmpty())
        return;
    // A unique single-column index serves as key (Adr.KDNR).
    QSqlQuery iq;
    if (!Db::exec(db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY seq"), {table},
                  nullptr, &iq))
        return;
    QStringList indexes;
    while (iq.next())
        indexes << iq.value(0).toString();
    for (const QString &index : std::as_const(indexes)) {
        QSqlQuery cq;
        if (!Db::exec(db, QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index}, nullptr, &cq))
            continue;
        QStringList cols;
        while (cq.next())
            cols << cq.value(0).toString();
        if (cols.size() == 1) {
            info.key = cols.first();
            return;
        }
    }
}

void readPostgresTable(QSqlDatabase db, const QString &table, TableInfo &info)
{
    // One statement: the columns, each with its CHECK constraints and whether a single-column primary
    // (2) or unique (1) index covers it. to_regclass resolves the name as statements do, so a session's
    // temporary table is read too.
    const QString rel = table.toLower();
    QString err;
    QSqlQuery q;
    if (!Db::exec(db, QStringLiteral(
                          "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                          "(SELECT string_agg(pg_get_constraintdef(c.oid), E'\\n') FROM pg_constraint c "
                          " WHERE c.conrelid = a.attrelid AND c.contype = 'c' AND a.attnum = ANY(c.conkey)), "
                          "COALESCE((SELECT max(CASE WHEN i.indisprimary THEN 2 ELSE 1 END) FROM pg_index i "
                          " WHERE i.indrelid = a.attrelid AND i.indnatts = 1 AND i.indkey[0] = a.attnum "
                          " AND (i.indisprimary OR i.indisunique)), 0) "
                          "FROM pg_attribute a WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                          "ORDER BY a.attnum"),
                  {rel}, &err, &q))
        throw DbError(err);
    // CITEXT has no width of its own: the schema gives it as CHECK (char_length(col) <= n).
    static const QRegularExpression widthCheck(
        QStringLiteral("char_length\\(\\(*\"?([^\"()]+)\"?\\)*(?:::text)?\\)\\s*<=\\s*(\\d+)"));
    QString unique;
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString();
        const QString type = q.value(1).toString();
        c.type = typeOfDeclared(type, &c.width);
        if (type == QLatin1String("integer")) {
            c.minimum = std::numeric_limits<qint32>::min();
            c.maximum = std::numeric_limits<qint32>::max();
        }
        if (c.type == Column::Type::Text) {
            auto checks = widthCheck.globalMatch(q.value(2).toString());
            while (checks.hasNext()) {
                const auto m = checks.next();
                if (m.captured(1) == c.name)
                    c.width = m.captured(2).toInt();
            }
        }
        const int keyKind = q.value(3).toInt();
        if (keyKind == 2 && info.key.isEmpty())
            info.key = c.name;
        else if (keyKind == 1 && unique.isEmpty())
            unique = c.name;
        info.columns << c;
    }
    if (info.key.isEmpty())
        info.key = unique;
}

// PostgreSQL keeps the names of the schema's columns in lower case; the schema spells them as SQLite keeps
// them and as lists show them ("DauerReal"): that spelling is taken back.
void spellAsSchema(const QSqlDatabase &db, const QString &table, TableInfo &info)
{
    for (const Schema::Kind kind : {Schema::Kind::Work, Schema::Kind::User}) {
        const QHash<QString, QString> spelled = SchemaCheck::spellings(kind, db, table);
        if (spelled.isEmpty())
            continue;
        for (Column &c : info.columns)
            c.name = spelled.value(c.name, c.name);
        info.key = spelled.value(info.key, info.key);
        return;
    }
}

// A computed column: the type of the values the driver hands out.
Column::Type typeOfValues(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return Column::Type::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return Column::Type::Float;
    case QMetaType::Bool:
        return Column::Type::YesNo;
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
        return Column::Type::DateTime;
    case QMetaType::QString:
        return Column::Type::Text;
    default:
        return Column::Type::Other;
    }
}

using DeclType = const char *(*)(void *, int);

DeclType sqliteDeclType(const QSqlDriver *driver)
{
    static const auto f = reinterpret_cast<DeclType>(driverSymbol(driver, "sqlite3_column_decltype"));
    return f;
}

// The tables read on one connection. It belongs to the connection's driver, so it ends with the
// connection, and a connection is only ever used by one thread.
class Catalogue : public QObject {
public:
    static Catalogue *of(const QSqlDatabase &db)
    {
        QSqlDriver *driver = db.driver();
        if (!driver)
            return nullptr;
        static const QString name = QStringLiteral("lb_catalogue");
        for (QObject *child : driver->children())
            if (child->objectName() == name)
                return static_cast<Catalogue *>(child);
        auto *c = new Catalogue;
        c->setObjectName(name);
        c->setParent(driver);
        return c;
    }
    QHash<QString, TableInfo> tables;
};

// Moves with every statement that changes the schema (CREATE, ALTER, DROP): a prepared statement may
// then describe columns that changed.
std::atomic<quint64> g_schemaEpoch{0};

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

// ---- changes made through this program -------------------------------------------------------------

struct ChangeCounts {
    quint64 every = 0;               // moves every table's count
    quint64 writes = 0;              // every write, for caches that cannot tell their tables
    QHash<QString, quint64> tables;  // by lower-case name
};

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

std::function<void(const QString &, const QVariantList &, qint64)> &statementObserver()
{
    static std::function<void(const QString &, const QVariantList &, qint64)> observer;
    return observer;
}
std::atomic<bool> g_observed{false};

// The database a connection reaches, alike for every connection to it.
QString databaseKey(const QSqlDatabase &db)
{
    return db.driverName() + QLatin1Char('|') + db.hostName() + QLatin1Char('|') + QString::number(db.port()) +
           QLatin1Char('|') + db.databaseName() + QLatin1Char('|') + db.connectOptions();
}

void noteChange(const QSqlDatabase &db, const QString &table)
{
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
    ++g_changeEpoch;
    if (listener)
        listener(db, table);
}

bool startsWithWord(const QString &sql, qsizetype at, QLatin1String word)
{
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

// A statement that returns rows read from tables.
bool isRead(const QString &sql)
{
    const qsizetype at = leadingSpace(sql);
    return startsWithWord(sql, at, QLatin1String("SELECT")) || startsWithWord(sql, at, QLatin1String("WITH"));
}

// The table a statement writes: empty for one that writes none, "*" when it cannot be told.
QString writtenTable(const QString &sql)
{
    const qsizetype at = leadingSpace(sql);
    for (const char *word : {"SELECT", "VALUES", "PRAGMA", "SET", "BEGIN", "COMMIT", "END", "SAVEPOINT", "RELEASE",
                             "LOCK", "SHOW", "EXPLAIN", "ANALYZE", "DECLARE", "FETCH", "CLOSE", "VACUUM"})
        if (startsWithWord(sql, at, QLatin1String(word)))
            return {};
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
    return index.match(sql).hasMatch() ? QString() : QStringLiteral("*");
}

// After a statement ran: counts its write and tells the benchmark observer.
void afterStatement(const QSqlDatabase &db, const QString &sql, const QSqlQuery &q, const QElapsedTimer &timer)
{
    const QString table = writtenTable(sql);
    if (!table.isEmpty()) {
        noteChange(db, table == QLatin1String("*") ? QString() : table);
        const qsizetype at = leadingSpace(sql);
        for (const char *word : {"CREATE", "ALTER", "DROP"})
            if (startsWithWord(sql, at, QLatin1String(word)))
                ++g_schemaEpoch;
    }
    if (g_observed.load(std::memory_order_relaxed) && statementObserver())
        statementObserver()(sql, q.boundValues(), timer.nsecsElapsed());
}

} // namespace

TableInfo Db::tableInfo(QSqlDatabase db, const QString &table)
{
    Catalogue *catalogue = Catalogue::of(db);
    const QString cacheKey = table.toLower();
    if (catalogue) {
        auto it = catalogue->tables.constFind(cacheKey);
        if (it != catalogue->tables.constEnd())
            return *it;
    }
    TableInfo info;
    if (dialect(db) == Dialect::PostgreSQL) {
        readPostgresTable(db, table, info);
        spellAsSchema(db, table, info);
    } else {
        readSqliteTable(db, table, info);
    }
    if (info.columns.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(table));
    if (catalogue)
        catalogue->tables.insert(cacheKey, info);
    return info;
}

namespace {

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

const SqliteStep &sqliteStep(const QSqlDriver *driver)
{
    static const SqliteStep f = [driver] {
        SqliteStep s;
        lookUp(driver, s.busy, "sqlite3_stmt_busy");
        lookUp(driver, s.step, "sqlite3_step");
        lookUp(driver, s.int64, "sqlite3_column_int64");
        lookUp(driver, s.dbHandle, "sqlite3_db_handle");
        lookUp(driver, s.errmsg, "sqlite3_errmsg");
        lookUp(driver, s.columnCount, "sqlite3_column_count");
        lookUp(driver, s.columnType, "sqlite3_column_type");
        lookUp(driver, s.int32, "sqlite3_column_int");
        lookUp(driver, s.real, "sqlite3_column_double");
        lookUp(driver, s.text, "sqlite3_column_text");
        lookUp(driver, s.blob, "sqlite3_column_blob");
        lookUp(driver, s.bytes, "sqlite3_column_bytes");
        lookUp(driver, s.columnName16, "sqlite3_column_name16");
        lookUp(driver, s.columnDecltype, "sqlite3_column_decltype");
        lookUp(driver, s.reset, "sqlite3_reset");
        lookUp(driver, s.clearBindings, "sqlite3_clear_bindings");
        lookUp(driver, s.bindNull, "sqlite3_bind_null");
        lookUp(driver, s.bindInt64, "sqlite3_bind_int64");
        lookUp(driver, s.bindDouble, "sqlite3_bind_double");
        lookUp(driver, s.bindText16, "sqlite3_bind_text16");
        lookUp(driver, s.bindBlob, "sqlite3_bind_blob");
        return s;
    }();
    return f;
}

void *resultHandle(const QSqlQuery &q, const char *typeName)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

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
thread_local QHash<const QSqlResult *, DirectRead> t_directReads;

// Binds as Qt's SQLite driver binds (the values already in their stored form, see Db::bindable).
int bindDirect(const SqliteStep &f, void *stmt, int index, const QVariant &v)
{
    const auto transientCopy = reinterpret_cast<void (*)(void *)>(-1); // SQLITE_TRANSIENT
    if (v.isNull())
        return f.bindNull(stmt, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return f.bindBlob(stmt, index, b.constData(), int(b.size()), transientCopy);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return f.bindInt64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return f.bindDouble(stmt, index, v.toDouble());
    default: {
        const QString text = v.toString();
        if (text.isNull())
            return f.bindNull(stmt, index);
        return f.bindText16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), transientCopy);
    }
    }
}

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

quint64 Db::changeCount(const QSqlDatabase &db, const QStringList &tables)
{
    QMutexLocker lock(&g_changeMutex);
    const auto it = changeCounts().constFind(databaseKey(db));
    if (it == changeCounts().constEnd())
        return 0;
    if (tables.isEmpty())
        return it->writes;
    quint64 n = it->every;
    for (const QString &t : tables)
        n += it->tables.value(t.toLower());
    return n;
}

quint64 Db::changeEpoch()
{
    return g_changeEpoch.load();
}

void Db::setChangeListener(std::function<void(const QSqlDatabase &, const QString &)> listener)
{
    QMutexLocker lock(&g_changeMutex);
    changeListener() = std::move(listener);
}

void *Db::libraryFunction(const QSqlDatabase &db, const char *name)
{
    return db.driver() ? driverSymbol(db.driver(), name) : nullptr;
}

bool Db::registerSqliteFunctions(void *sqliteHandle, const QSqlDatabase &program)
{
    return registerGermanFunctions(sqliteHandle, program.driver());
}

void Db::setStatementObserver(std::function<void(const QString &, const QVariantList &, qint64)> observer)
{
    g_observed = bool(observer);
    statementObserver() = std::move(observer);
}

QList<Column> Db::resultColumns(const QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    QList<Column> out;
    out.reserve(rec.count());
    const QSqlDriver *driver = q.driver();
    const bool pg = driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
    // SQLite: the declared type of a column read from a table; the driver only guesses from the first row.
    // Only the SQLite driver leads to sqlite3 (the look-up is kept for the process: an ODBC driver must not set it).
    const DeclType declType = driver && driver->dbmsType() == QSqlDriver::SQLite ? sqliteDeclType(driver) : nullptr;
    void *stmt = nullptr;
    if (!pg && declType && q.result()) {
        const QVariant handle = q.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<void *const *>(handle.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Column c;
        c.name = f.name();
        c.type = typeOfValues(f.metaType());
        if (pg) {
            constexpr int int2 = 21, timestamp = 1114, timestamptz = 1184, date = 1082;
            const int oid = f.typeID();
            if (oid == int2)
                c.type = Column::Type::YesNo;
            else if (oid == timestamp || oid == timestamptz || oid == date)
                c.type = Column::Type::DateTime;
        } else if (const char *declared = stmt ? declType(stmt, i) : nullptr) {
            int width = 0;
            c.type = typeOfDeclared(QString::fromUtf8(declared), &width);
        }
        out << c;
    }
    return out;
}

bool Db::insertRow(QSqlDatabase db, const QString &table, const QStringList &columns, const QVariantList &values,
                   const QString &counter, QVariant *counterValue, QString *error)
{
    QStringList cols, marks;
    for (const QString &c : columns) {
        cols << identifier(db, c);
        marks << QStringLiteral("?");
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(identifier(db, table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(identifier(db, table), cols.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
    const bool pg = dialect(db) == Dialect::PostgreSQL;
    if (pg)
        sql += QStringLiteral(" RETURNING ") + identifier(db, counter);
    QSqlQuery q(db);
    if (!run(db, q, sql, values, error))
        return false;
    if (!pg) {
        *counterValue = q.lastInsertId();
        return true;
    }
    if (!q.next()) {
        if (error)
            *error = QStringLiteral("Der neue Schlüssel wurde nicht zurückgegeben.");
        return false;
    }
    *counterValue = q.value(0);
    return true;
}

namespace {
QString translateText(const QString &sql)
{
    // Walk the text outside quoted strings and identifiers.
    static const QRegularExpression jet(QStringLiteral("^#(\\d{1,2})/(\\d{1,2})/(\\d{4})#"));
    static const QRegularExpression word(QStringLiteral("^(true|false)\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('#')) {
            auto m = jet.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
                out += d.isValid() ? DbDate::sqlLiteral(d) : QStringLiteral("NULL");
                i += int(m.capturedLength(0));
                continue;
            }
        }
        if ((c == QLatin1Char('t') || c == QLatin1Char('T') || c == QLatin1Char('f') || c == QLatin1Char('F')) &&
            (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_') ||
                         sql.at(i - 1) == QLatin1Char('.')))) {
            auto m = word.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                out += m.captured(1).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QLatin1Char('1')
                                                                                                 : QLatin1Char('0');
                i += int(m.capturedLength(0));
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
} // namespace

QString Db::translate(const QString &sql)
{
    // The program runs the same few hundred texts again and again: each is translated once a thread.
    thread_local QHash<QString, QString> done;
    if (const auto it = done.constFind(sql); it != done.constEnd())
        return *it;
    if (done.size() >= 512)
        done.clear();
    return *done.insert(sql, translateText(sql));
}


QVariant Db::bindable(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // The PostgreSQL driver would send TRUE/FALSE, which a SMALLINT yes/no column refuses.
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(DbDate::toDb(v.toDateTime())) : QVariant();
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(DbDate::toDb(v.toDate())) : QVariant();
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(DbDate::timeToDb(v.toTime())) : QVariant();
    default:
        return v;
    }
}

bool Db::run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
             QString *error)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    const bool pg = dialect(db) == Dialect::PostgreSQL;
    if (pg && !ensureOpen(db))
        return fail(QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen; der Datenbankserver antwortet nicht."));
    const ConnState before = stateOf(db);
    if (before.txActive && before.txEpoch != before.epoch)
        return fail(transactionLostText()); // nothing may land in autocommit on the new session
    // PostgreSQL's driver streams a forward-only result row by row and drops the rest when another
    // statement runs on the connection meanwhile (a look-up while a list is read): take it whole.
    const bool forwardOnly = !pg && q.isForwardOnly();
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
        const bool lost = pg && isConnectionLost(db, e);
        const bool inTx = stateOf(db).txActive;
        updateState(db, [&](ConnState &s) {
            s.lastCode = e.nativeErrorCode();
            s.lastLost = lost;
            if (pg && s.txActive)
                s.txFailed = true;
        });
        if (!lost || attempt > 0)
            return fail(describe(e));
        q = QSqlQuery(); // the statement belongs to the old session
        QString why;
        const bool back = reconnect(db, &why);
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

bool Db::run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error)
{
    if (params.isEmpty())
        return run(db, q, sql, std::function<void(QSqlQuery &)>(), error);
    return run(
        db, q, sql,
        [&params](QSqlQuery &query) {
            for (int i = 0; i < params.size(); ++i)
                query.bindValue(i, bindable(params.at(i)));
        },
        error);
}

bool Db::runRows(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error)
{
    const QSqlDriver *driver = db.driver();
    StatementCache *cache = params.isEmpty() || dialect(db) != Dialect::SQLite || !isRead(sql) || !driver
                                    || !sqliteStep(driver).runsWithValues()
                                ? nullptr
                                : StatementCache::of(db, true);
    if (!cache)
        return run(db, q, sql, params, error);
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
        return run(db, q, sql, params, error);
    }
    const SqliteStep &f = sqliteStep(driver);
    f.reset(stmt);
    f.clearBindings(stmt);
    int rc = 0;
    for (int i = 0; i < params.size() && rc == 0; ++i)
        rc = bindDirect(f, stmt, i + 1, bindable(params.at(i)));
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

bool Db::emptySessionScratch(QSqlDatabase db, QString *error)
{
    // On PostgreSQL the table is the session's own and never vacuumed: emptied by DELETE, it would keep
    // every earlier use's rows as dead space that each later read scans and the planner counts.
    return ensureSessionScratch(db, error) &&
           exec(db, dialect(db) == Dialect::PostgreSQL ? QStringLiteral("TRUNCATE tmp_stunden")
                                                       : QStringLiteral("DELETE FROM tmp_stunden"),
                {}, error);
}

bool Db::ensureSessionScratch(QSqlDatabase db, QString *error)
{
    const QString table = QStringLiteral("tmp_stunden");
    if (dialect(db) == Dialect::PostgreSQL) {
        // pg_temp comes first in every search path: unqualified names reach the session's own table.
        // Asked first: a CREATE, even one that finds the table, counts as a change of the schema.
        QString err;
        if (!scalar(db, QStringLiteral("SELECT to_regclass(?)"), {QStringLiteral("pg_temp.") + table}, &err).isNull())
            return true;
        const QString schema = scalar(db, QStringLiteral("SELECT quote_ident(current_schema())"), {}, &err).toString();
        if (schema.isEmpty() ||
            !exec(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (LIKE %2.%1 INCLUDING ALL)").arg(table, schema), {},
                  &err)) {
            if (error)
                *error = QStringLiteral("Die Arbeitstabelle %1 konnte nicht angelegt werden: %2").arg(table, err);
            return false;
        }
        return true;
    }
    // SQLite looks in temp before main: the copy shadows the shared table on this connection only.
    QString err;
    if (scalar(db, QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?"), {table}, &err).isValid())
        return true;
    QSqlQuery q;
    QStringList ddl;
    if (exec(db, QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                                "ORDER BY type = 'index'"),
             {table}, &err, &q)) {
        static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"),
                                                    QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression createIndex(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+"),
                                                    QRegularExpression::CaseInsensitiveOption);
        while (q.next()) {
            QString sql = q.value(1).toString();
            if (q.value(0).toString() == QLatin1String("table"))
                sql.replace(createTable, QStringLiteral("CREATE TEMP TABLE "));
            else
                sql.replace(createIndex, QStringLiteral("CREATE \\1INDEX temp."));
            ddl << sql;
        }
    }
    if (err.isEmpty() && ddl.isEmpty())
        err = QStringLiteral("Die Tabelle %1 fehlt in der Datenbank.").arg(table);
    for (const QString &sql : std::as_const(ddl))
        if (!err.isEmpty() || !exec(db, sql, {}, &err))
            break;
    if (!err.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Arbeitstabelle %1 konnte nicht angelegt werden: %2").arg(table, err);
        return false;
    }
    return true;
}

qint64 Db::drawNumber(QSqlDatabase db, const QString &table, const QString &column, qint64 from, qint64 to)
{
    if (!isIdentifier(table) || !isIdentifier(column))
        throw DbError(QStringLiteral("Ungültiger Tabellen- oder Spaltenname für eine Nummer: %1.%2").arg(table, column));
    if (from > to)
        throw DbError(QStringLiteral("Der Nummernkreis %1 bis %2 ist leer.").arg(from).arg(to));
    if (!inTransaction(db))
        throw DbError(QStringLiteral("Eine Nummer wird nur in einer Schreibtransaktion gezogen."));
    const TableInfo info = tableInfo(db, table);
    const Column *col = info.column(column);
    if (!col || col->type != Column::Type::Integer)
        throw DbError(QStringLiteral("Die Spalte %1.%2 nimmt keine ganzen Zahlen auf.").arg(table, column));
    const auto usedUp = [&] {
        return DbError(QStringLiteral("Der Nummernkreis %1 bis %2 ist ausgeschöpft. Bitte tragen Sie einen neuen "
                                      "Nummernkreis ein.")
                           .arg(from)
                           .arg(to));
    };
    // Numbers the column cannot hold are not stored; PostgreSQL would refuse to compare with them.
    const qint64 low = std::max(from, col->minimum), high = std::min(to, col->maximum);
    qint64 highest = 0; // none stored counts as 0
    if (low <= high) {
        QString err;
        // The bounds are the program's own numbers: in the text, the statement takes one round trip while
        // the lock is held (bound values cost three on PostgreSQL: prepare, execute, deallocate).
        const QVariant found =
            scalar(db, QStringLiteral("SELECT max(%2) FROM %1 WHERE %2 BETWEEN %3 AND %4").arg(table, column).arg(low).arg(high),
                   {}, &err);
        if (!err.isEmpty())
            throw DbError(QStringLiteral("Die nächste Nummer konnte nicht ermittelt werden: %1").arg(err));
        if (!found.isNull())
            highest = found.toLongLong();
    }
    if (highest >= to)
        throw usedUp();
    const qint64 n = std::max(highest + 1, from);
    if (n > to)
        throw usedUp();
    if (n > col->maximum)
        throw DbError(QStringLiteral("Die nächste Nummer %1 passt nicht in die Spalte %2.%3 (höchstens %4). Bitte tragen "
                                     "Sie einen Nummernkreis ein, dessen Nummern die Datenbank speichern kann.")
                          .arg(n)
                          .arg(table, column)
                          .arg(col->maximum));
    return n;
}

void Db::inWriteTransaction(QSqlDatabase db, const QString &lockTable, const std::function<void()> &body)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        updateState(db, [](ConnState &s) {
            s.lastCode.clear();
            s.lastLost = false;
            s.commitUncertain = false;
        });
        QString failure;
        {
            WriteTransaction tx(db, lockTable);
            if (!tx.ok()) {
                failure = tx.error();
            } else {
                try {
                    body();
                    if (tx.commit())
                        return;
                    failure = tx.error();
                } catch (const DbError &e) {
                    failure = e.message();
                }
            }
        } // rolled back here unless committed
        const ConnState st = stateOf(db);
        const bool again = !st.commitUncertain && (st.lastLost || isConflict(st.lastCode));
        if (!again || attempt >= kAttempts)
            throw DbError(failure);
        ++g_retries;
        // Parties that collided should not meet again at once.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20 * attempt));
    }
}

bool Db::inTransaction(const QSqlDatabase &db)
{
    return stateOf(db).txActive;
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

RowValues::RowValues(const QSqlQuery &q) : m_q(&q)
{
    const QSqlRecord rec = q.record();
    m_read.fill(Read::Driver, rec.count());
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::PostgreSQL || !libPq(q.driver()).ok())
        return;
    // The server sends every value as text. The common types are read from it here, as the driver reads
    // them but without its detour per value; the others (dates, times, big integers, bytes, truth values,
    // numbers kept exact) go through the driver.
    constexpr int Float4 = 700, Float8 = 701, Numeric = 1700;
    const bool asDouble = q.numericalPrecisionPolicy() == QSql::LowPrecisionDouble; // the connection's setting
    m_types.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        const QMetaType type = f.metaType();
        m_types << type;
        switch (type.id()) {
        case QMetaType::QDateTime:
            m_read[i] = Read::DateTimeText;
            break;
        case QMetaType::QString:
            m_read[i] = Read::Text;
            break;
        case QMetaType::Int:
            m_read[i] = Read::Int;
            break;
        case QMetaType::Double:
            if (asDouble && (f.typeID() == Float4 || f.typeID() == Float8 || f.typeID() == Numeric))
                m_read[i] = Read::Double;
            break;
        default:
            break;
        }
    }
}

QVariant RowValues::value(int column) const
{
    if (column < 0 || column >= m_read.size() || m_read[column] == Read::Driver || !m_q->isValid())
        return m_q->value(column);
    const LibPq &pq = libPq(m_q->driver());
    if (m_at != m_q->at()) {
        const QVariant handle = m_q->result()->handle();
        m_result = handle.isValid() ? *static_cast<const void *const *>(handle.constData()) : nullptr;
        m_at = m_q->at();
        // A forward-only query holds one row at a time; otherwise the whole result is there.
        m_row = m_result && pq.ntuples(m_result) == 1 ? 0 : m_at;
    }
    if (!m_result)
        return m_q->value(column);
    const Read read = m_read[column];
    if (pq.getisnull(m_result, m_row, column))
        return read == Read::DateTimeText ? QVariant(QMetaType::fromType<QString>()) : QVariant(m_types[column]);
    const char *text = pq.getvalue(m_result, m_row, column);
    const int size = pq.getlength(m_result, m_row, column);
    switch (read) {
    case Read::Text:
        return m_texts.text(column, int(m_read.size()), text, size);
    case Read::Int: {
        int v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size)
            return v;
        break;
    }
    case Read::Double: {
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size)
            return v;
        break; // NaN and the infinities as the server spells them
    }
    case Read::DateTimeText: {
        // The stored form: seconds, no fraction.
        const QString t = QString::fromLatin1(text, size);
        return t.size() > 19 && t.at(19) == QLatin1Char('.') ? t.left(19) : t;
    }
    case Read::Driver:
        break;
    }
    return m_q->value(column);
}

RowReader::RowReader(QSqlQuery &q) : m_q(&q)
{
    const QSqlDriver *driver = q.driver();
    if (const auto it = t_directReads.constFind(q.result()); it != t_directReads.constEnd()) {
        if (!q.isActive() && resultHandle(q, "sqlite3_stmt*") == it->stmt) {
            m_stmt = it->stmt;
            m_state = it->firstStep == SQLITE_ROW ? DirectFirstRow : Ended;
            m_count = sqliteStep(driver).columnCount(m_stmt);
            m_precision = int(q.numericalPrecisionPolicy());
            return;
        }
        t_directReads.erase(it); // of a query long gone
    }
    // Only the SQLite driver leads to sqlite3; rows it has begun to hand out stay with it.
    if (driver && driver->dbmsType() == QSqlDriver::SQLite && q.isActive() && q.isSelect() &&
        q.at() == QSql::BeforeFirstRow && sqliteStep(driver).readsRows())
        m_stmt = resultHandle(q, "sqlite3_stmt*");
    if (m_stmt) {
        // The statement is running: SQLite compiles it again only when it starts anew, so its columns are
        // the ones it hands out until it ends (whatever another connection did to the schema meanwhile).
        m_count = sqliteStep(driver).columnCount(m_stmt);
        m_precision = int(q.numericalPrecisionPolicy());
    } else {
        m_values.emplace(q);
        m_count = m_values->count();
    }
}

bool RowReader::next()
{
    m_error.clear();
    if (!m_stmt) {
        if (m_q->next())
            return true;
        if (m_q->lastError().isValid())
            m_error = describe(m_q->lastError());
        return false;
    }
    if (m_state == Ended)
        return false; // stepping an ended statement would run it again
    if (m_state == DirectFirstRow) {
        m_state = OnRow; // stepped to when it ran
        return true;
    }
    const SqliteStep &f = sqliteStep(m_q->driver());
    if (m_state == Unread) {
        // The driver has read the first row when it ran the statement: it is taken from there.
        if (m_q->next()) {
            m_state = FirstRow;
            return true;
        }
        m_state = Ended;
        if (m_q->lastError().isValid())
            m_error = describe(m_q->lastError());
        return false;
    }
    const int rc = f.step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_state = OnRow;
        return true;
    }
    m_state = Ended;
    if (rc != SQLITE_DONE)
        m_error = describeSqlite(f.errmsg(f.dbHandle(m_stmt)), rc);
    return false;
}

QVariant RowReader::value(int column) const
{
    if (column < 0 || column >= m_count)
        return {};
    if (!m_stmt)
        return m_values->value(column);
    if (m_state == FirstRow)
        return m_q->value(column);
    if (m_state != OnRow)
        return {};
    // The values and types the driver hands out.
    const SqliteStep &f = sqliteStep(m_q->driver());
    switch (f.columnType(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(f.int64(m_stmt, column)));
    case SQLITE_FLOAT:
        switch (m_precision) {
        case QSql::LowPrecisionInt32:
            return QVariant(f.int32(m_stmt, column));
        case QSql::LowPrecisionInt64:
            return QVariant(qlonglong(f.int64(m_stmt, column)));
        default:
            return QVariant(f.real(m_stmt, column));
        }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void *data = f.blob(m_stmt, column); // before its size, as SQLite asks
        return QByteArray(static_cast<const char *>(data), f.bytes(m_stmt, column));
    }
    default:
        return text(column);
    }
}

QString RowReader::name(int column) const
{
    if (column < 0 || column >= m_count)
        return {};
    if (!m_stmt)
        return m_values ? m_q->record().fieldName(column) : QString();
    // As the driver names a column: without double quotes.
    const auto *utf16 = static_cast<const char16_t *>(sqliteStep(m_q->driver()).columnName16(m_stmt, column));
    return utf16 ? QString::fromUtf16(utf16).remove(QLatin1Char('"')) : QString();
}

QVariant RowReader::text(int column) const
{
    const SqliteStep &f = sqliteStep(m_q->driver());
    if (!m_textsReady) {
        // A column of date-times hardly repeats a value: not worth looking up.
        m_textsReady = true;
        for (int i = 0; f.columnDecltype && i < m_count; ++i) {
            const QByteArray type = QByteArray(f.columnDecltype(m_stmt, i)).toUpper();
            if (type.contains("DATE") || type.contains("TIME"))
                m_texts.unshared(i, m_count);
        }
    }
    const char *data = reinterpret_cast<const char *>(f.text(m_stmt, column)); // before its size, as SQLite asks
    return m_texts.text(column, m_count, data, f.bytes(m_stmt, column));
}

SharedTexts::Column &SharedTexts::at(int column, int columns)
{
    if (m_columns.empty())
        m_columns.resize(size_t(columns));
    return m_columns[size_t(column)];
}

void SharedTexts::unshared(int column, int columns)
{
    at(column, columns).off = true;
}

QVariant SharedTexts::text(int column, int columns, const char *data, int size)
{
    Column &c = at(column, columns);
    // A short read gains too little from sharing to pay for the look-ups: a column shares its texts from
    // its 257th row on.
    constexpr int Unshared = 256;
    if (c.off)
        return QString::fromUtf8(data, size);
    if (c.unshared < Unshared) {
        ++c.unshared;
        return QString::fromUtf8(data, size);
    }
    // The table stays bounded however many distinct texts come; once full, a column that mostly gave
    // new values (a date-time) is not worth the look-up.
    constexpr int MaxTexts = 1 << 14;
    if (c.seen.size() >= MaxTexts && c.hits * 2 < c.lookups) {
        c.off = true;
        c.seen = {};
        return QString::fromUtf8(data, size);
    }
    ++c.lookups;
    auto it = c.seen.constFind(QByteArray::fromRawData(data, size));
    if (it != c.seen.constEnd()) {
        ++c.hits;
        return *it;
    }
    QVariant v(QString::fromUtf8(data, size));
    if (c.seen.size() < MaxTexts)
        c.seen.insert(QByteArray(data, size), v);
    return v;
}

WriteTransaction::WriteTransaction(QSqlDatabase db, QString lockTable) : m_db(std::move(db))
{
    if (Db::inTransaction(m_db)) {
        m_error = QStringLiteral("Auf dieser Datenbankverbindung ist schon eine Schreibtransaktion offen.");
        return;
    }
    if (!lockTable.isEmpty() && !isIdentifier(lockTable)) {
        m_error = QStringLiteral("Ungültiger Tabellenname: %1").arg(lockTable);
        return;
    }
    updateState(m_db, [](ConnState &s) { s.lastLost = false; });
    m_active = begin(lockTable);
    // The session ended between BEGIN and the lock: nothing was done yet, so begin on the new one.
    if (!m_active && stateOf(m_db).lastLost && m_db.isOpen()) {
        m_error.clear();
        m_active = begin(lockTable);
    }
}

bool WriteTransaction::begin(const QString &lockTable)
{
    QString err;
    if (Db::dialect(m_db) == Dialect::SQLite) {
        // Qt's transaction() is deferred: the lock would only come with the first write, too late.
        if (!Db::exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), {}, &err)) {
            m_error = err;
            return false;
        }
    } else if (!Db::exec(m_db, QStringLiteral("BEGIN"), {}, &err)) {
        m_error = err;
        return false;
    }
    m_epoch = stateOf(m_db).epoch;
    updateState(m_db, [this](ConnState &s) {
        s.txActive = true;
        s.txEpoch = m_epoch;
        s.txFailed = false;
    });
    if (Db::dialect(m_db) == Dialect::PostgreSQL && !lockTable.isEmpty()) {
        // Serialises number draws on this table; ordinary readers are not blocked.
        QElapsedTimer waited;
        waited.start();
        if (!Db::exec(m_db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(lockTable), {}, &err)) {
            m_error = err;
            m_active = true;
            rollback();
            return false;
        }
        notePostgresLock(waited.elapsed());
    }
    return true;
}

void WriteTransaction::release()
{
    updateState(m_db, [](ConnState &s) {
        s.txActive = false;
        s.txFailed = false;
    });
    m_active = false;
}

WriteTransaction::~WriteTransaction()
{
    if (m_active)
        rollback();
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    const ConnState st = stateOf(m_db);
    if (st.epoch != m_epoch) {
        m_error = transactionLostText();
        release();
        return false;
    }
    if (st.txFailed) {
        // PostgreSQL ends an aborted transaction on COMMIT without an error: nothing would be stored.
        m_error = QStringLiteral("Die Änderung wurde wegen eines vorangegangenen Fehlers nicht gespeichert.");
        rollback();
        return false;
    }
    QString err;
    if (!Db::exec(m_db, QStringLiteral("COMMIT"), {}, &err)) {
        const ConnState after = stateOf(m_db);
        if (after.lastLost) {
            updateState(m_db, [](ConnState &s) { s.commitUncertain = true; });
            err = QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern unterbrochen; ob die Änderung "
                                 "gespeichert ist, lässt sich nicht sagen. Bitte prüfen Sie die Daten.");
        }
        m_error = err;
        // A COMMIT that PostgreSQL refuses has ended the transaction already; SQLite may keep it open.
        if (Db::dialect(m_db) == Dialect::PostgreSQL)
            release();
        else
            rollback();
        return false;
    }
    release();
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    // A reopened connection has no transaction to roll back: the server ended it with the old session.
    if (stateOf(m_db).epoch == m_epoch)
        Db::exec(m_db, QStringLiteral("ROLLBACK"));
    release();
}

void Db::dropConnection(const QString &name)
{
    closeAndRemove(name);
}

} // namespace lb
