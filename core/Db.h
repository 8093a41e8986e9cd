#pragma once
// Database connection and dialect: the one place that knows which engine is underneath.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace lb {

enum class Dialect { SQLite, PostgreSQL };

// Date-times are wall-clock values without a zone, as stored and as the office counts them. They live in
// QDateTime with the Qt::UTC spec, so minute arithmetic never meets a summer-time gap or fold.
// Build them with WallClock(), read stored ones with DbDate::fromDb(), take "now" with NowWallClock().
QDateTime WallClock(const QDate &d, const QTime &t = QTime(0, 0));
QDateTime WallClock(const QDateTime &dt); // the same date and time fields, zone dropped
QDateTime NowWallClock();                 // the local wall clock now, to the second

// Stored date-time form: text "YYYY-MM-DD HH:MM:SS"; dates at midnight, times of day on 1899-12-30.
namespace DbDate {
QString toDb(const QDateTime &dt);
QString toDb(const QDate &d);
QString timeToDb(const QTime &t);
// Reads a stored value (text in the stored form, or a QDateTime from a driver) as a wall-clock value;
// invalid when null/unparsable.
QDateTime fromDb(const QVariant &v);
// SQL literal of a date in the stored form, quoted: '2026-03-05 00:00:00'.
QString sqlLiteral(const QDate &d);
QString sqlLiteral(const QDateTime &dt);
} // namespace DbDate

namespace Db {
// Busy timeout: how long a writer waits for another writer's lock before giving up.
constexpr int BusyTimeoutMs = 10000;

// Opens a SQLite file as connection `name` with WAL and a busy timeout. Refuses a file on a
// network file system (SQLite's locking is unsafe there). With create=false a missing file is an error.
bool openSqlite(const QString &name, const QString &file, QString *error, bool create = false,
                int busyTimeoutMs = BusyTimeoutMs);

// Opens the work-record or user database named by a configured path: a SQLite file, or a
// PostgreSQL database given as a connection URI ("postgresql://host/dbname") or "service=name".
bool openDatabase(const QString &name, const QString &dbPath, QString *error);
bool isPostgresPath(const QString &dbPath);

// True when `path` (a file or folder) lies on NFS, SMB/CIFS or a similar network file system;
// `fsName` receives a readable name of it.
bool isOnNetworkFileSystem(const QString &path, QString *fsName = nullptr);

Dialect dialect(const QSqlDatabase &db);

// A condition "expr equals the next parameter" that respects letter case, although text columns
// compare without case on both engines.
QString exactEquals(const QSqlDatabase &db, const QString &expr);

// Rewrites program-made SQL text for the connection's engine: Jet date literals (#mm/dd/yyyy#)
// become the stored form, the Jet words true/false become 1/0. Text inside quotes is left alone.
QString translate(const QString &sql, Dialect d = Dialect::SQLite);

// Runs a statement with bound values; on failure fills `error` with the driver's message.
bool exec(QSqlDatabase db, const QString &sql, const QVariantList &params = {}, QString *error = nullptr,
          QSqlQuery *out = nullptr);
// First column of the first row, or an invalid QVariant when there is no row or the statement failed.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);

// Runs every statement of a script (statements end with ';' at the end of a line; "--" comments).
// Runs inside one transaction: all or nothing.
bool runScript(QSqlDatabase db, const QString &script, QString *error);
} // namespace Db

// A write transaction that holds the write lock from its first statement on, so a
// "read highest, store highest + 1" sequence cannot interleave with another writer.
// Rolls back unless commit() succeeded.
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase db, QString lockTable = {});
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    bool ok() const { return m_active; }
    QString error() const { return m_error; }
    bool commit();
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace lb
