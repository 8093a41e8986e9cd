// PostgreSQL: connection paths, opening a session, the libpq functions that read results.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

namespace lb {

using namespace dbi;

namespace dbi {
// ---- PostgreSQL ------------------------------------------------------------------------------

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
} // namespace dbi

namespace {
const QString &passwordRefusedText()
{
    static const QString s = QStringLiteral(
        "Der Datenbankpfad enthält ein Passwort. Es gehört nicht in die Programm-ini: PostgreSQL liest es aus der "
        "Passwortdatei ~/.pgpass oder der Dienstdatei (pg_service.conf) des Benutzers.");
    return s;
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
} // namespace

namespace dbi {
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
} // namespace dbi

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

} // namespace lb
