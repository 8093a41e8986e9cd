/*
 * Converts dates between Qt and the stored text, opens the SQLite connections, and runs statements
 * and transactions on them. Db::exec is the common path to the engine: scalar, runScript,
 * openSqlite and WriteTransaction send their statements through it, and failures come back as a
 * false or empty result with an optional error text. Date values pass through WallClock on
 * reading, so they carry no real time zone. PostgreSQL paths are refused on opening, although the
 * dialect-dependent code has a branch for that driver.
 */
#include "core/Db.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <sys/vfs.h>

namespace lb {

namespace {
// Fixed width with the largest unit first, so comparing the stored texts also orders them by time.
// fromDb cuts the text at these positions, so the two must change together.
const char *kStored = "yyyy-MM-dd HH:mm:ss";
// The day that carries a time stored without a date: 08:15 is written as 1899-12-30 08:15:00.
const QDate kTimeBase(1899, 12, 30);
} // namespace

// UTC serves here only as a zone without summer time, so 02:30 stays valid on the night the clocks
// go forward. The result is a clock reading, not an instant to convert to local time.
QDateTime WallClock(const QDate &d, const QTime &t)
{
    return d.isValid() && t.isValid() ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

// Keeps the displayed date and time and changes only the zone label: 14:00 local time stays 14:00.
QDateTime WallClock(const QDateTime &dt)
{
    return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC) : QDateTime();
}

QDateTime NowWallClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    // Milliseconds are dropped because the stored form ends at whole seconds; a value kept in
    // memory then still equals the one read back.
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
    // Drivers may deliver a typed date instead of text; both end as the same kind of wall-clock
    // value.
    if (v.metaType().id() == QMetaType::QDateTime)
        return WallClock(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return WallClock(v.toDate());
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Parsed field by field: a local-time parse would reject a summer-time gap.
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    if (s.size() <= 10)
        return WallClock(d);
    // Skips the separator at position 10, which is checked below. Only eight characters are
    // parsed, so "08:15:30.250" loses its fraction, and "08:15" fails the first format and is
    // taken by the second.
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

// Climbs to the nearest existing folder, because statfs needs an existing path and the database
// may yet have to be created. If statfs fails, the answer is false, as for a local disk.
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
    // f_type can be a signed type; without the mask a sign-extended value such as 0xFF534D42 would
    // not match the table.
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
    // Every refusal also removes a connection already registered under this name, even when the
    // path check fails before anything was opened.
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        if (QSqlDatabase::contains(name)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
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
    // WAL mode, switched on below, needs memory shared between the processes, which works only on
    // one machine.
    if (isOnNetworkFileSystem(file, &fs))
        return fail(QStringLiteral("Die Datenbank \"%1\" liegt auf einem Netzlaufwerk (%2). Dort ist der gemeinsame "
                                   "Zugriff auf eine SQLite-Datei nicht sicher; bitte verwenden Sie für mehrere "
                                   "Arbeitsplätze eine PostgreSQL-Datenbank.")
                        .arg(file, fs));

    // Opening under a name in use replaces that connection, so handles and queries still held on
    // the old one stop working.
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase old = QSqlDatabase::database(name, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    // Must be set before open(), which is when the driver reads the options.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    QString err;
    // The chain stops at the first failing step and keeps its message in err. foreign_keys and
    // synchronous apply to this connection only, so they are set on each opening.
    if (!db.open()) {
        err = db.lastError().text();
    } else if (!exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), {}, &err) ||
               !exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"), {}, &err) ||
               !exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"), {}, &err) ||
               !exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &err)) {
        // A file that is not a database only shows itself on the first read.
        db.close();
    } else {
        return true;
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

bool Db::openDatabase(const QString &name, const QString &dbPath, QString *error)
{
    if (isPostgresPath(dbPath)) {
        if (error)
            *error = QStringLiteral("PostgreSQL-Datenbanken werden von dieser Ausgabe noch nicht unterstützt.");
        return false;
    }
    return openSqlite(name, dbPath, error);
}

Dialect Db::dialect(const QSqlDatabase &db)
{
    // Any driver other than QPSQL counts as SQLite, including that of an invalid handle.
    return db.driverName() == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::SQLite;
}

// Builds a condition with one placeholder for the caller to bind. The explicit collation overrides
// a case-insensitive one on the column; expr goes in as SQL text, so it must not be a value.
QString Db::exactEquals(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("(%1)::text = ?::text").arg(expr)
                                              : QStringLiteral("%1 = ? COLLATE BINARY").arg(expr);
}

// Rewrites month-first date literals and the words true and false, alike for both dialects: "d =
// #3/5/2024# AND a = True" becomes "d = '2024-03-05 00:00:00' AND a = 1".
QString Db::translate(const QString &sql, Dialect)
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
                    // A doubled quote is an escaped one, so 'it''s true' is copied whole. Without
                    // a closing quote, the rest of the text is copied unchanged.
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
                // #2/30/2024# has the right shape but is no date; sqlLiteral would make an empty
                // quoted string of it, hence NULL.
                out += d.isValid() ? DbDate::sqlLiteral(d) : QStringLiteral("NULL");
                i += int(m.capturedLength(0));
                continue;
            }
        }
        // The pattern sees only the text from i on, so the character before is checked here;
        // otherwise "untrue" or "t.true" would be changed.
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

bool Db::exec(QSqlDatabase db, const QString &sql, const QVariantList &params, QString *error, QSqlQuery *out)
{
    QSqlQuery q(db);
    // Must precede exec. It spares the row cache, but a query handed out through out can only be
    // walked forwards.
    q.setForwardOnly(true);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, params.at(i));
            ok = q.exec();
        }
    }
    if (!ok && error)
        *error = q.lastError().text();
    if (out)
        *out = std::move(q);
    return ok;
}

// Failure and an empty result both give an invalid variant; only error tells them apart, and it is
// left untouched on success.
QVariant Db::scalar(QSqlDatabase db, const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q;
    if (!exec(db, sql, params, error, &q))
        return {};
    if (!q.next())
        return {};
    return q.value(0);
}

// A statement ends only where a line ends with a semicolon, so "a; b" on one line stays together,
// while a trigger body with such lines would be cut apart.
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

    // All statements take effect or none, so the script must not contain its own BEGIN or COMMIT.
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (const QString &st : statements) {
        QString err;
        if (!exec(db, st, {}, &err)) {
            db.rollback();
            if (error)
                *error = QStringLiteral("%1\n%2").arg(err, st.left(200));
            return false;
        }
    }
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error.
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Does not throw: if the lock is not obtained, the object stays inactive and commit() returns
// false. lockTable matters only for PostgreSQL.
WriteTransaction::WriteTransaction(QSqlDatabase db, QString lockTable) : m_db(std::move(db))
{
    QString err;
    if (Db::dialect(m_db) == Dialect::SQLite) {
        // Qt's transaction() is deferred: the lock would only come with the first write, too late.
        m_active = Db::exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), {}, &err);
    } else {
        m_active = Db::exec(m_db, QStringLiteral("BEGIN"), {}, &err);
        if (m_active && !lockTable.isEmpty()) {
            // Serialises number draws on this table; ordinary readers are not blocked.
            if (!Db::exec(m_db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(lockTable), {}, &err)) {
                // A failed LOCK leaves the PostgreSQL transaction aborted, and the connection
                // refuses further statements until it is rolled back.
                Db::exec(m_db, QStringLiteral("ROLLBACK"));
                m_active = false;
            }
        }
    }
    if (!m_active)
        m_error = err;
}

// Leaving the scope without a successful commit(), by an early return for instance, undoes the
// writes.
WriteTransaction::~WriteTransaction()
{
    if (m_active)
        rollback();
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    QString err;
    if (!Db::exec(m_db, QStringLiteral("COMMIT"), {}, &err)) {
        m_error = err;
        // SQLite can refuse a COMMIT and keep the transaction open; without this rollback the next
        // BEGIN on the connection would fail.
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void WriteTransaction::rollback()
{
    if (m_active)
        Db::exec(m_db, QStringLiteral("ROLLBACK"));
    // Cleared even if ROLLBACK fails, so the destructor does not try again.
    m_active = false;
}

} // namespace lb
