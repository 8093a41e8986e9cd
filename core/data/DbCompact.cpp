#include "core/data/DbCompact.h"

#include "core/data/Db.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace lb::DbAdmin {

namespace {

const char *kConnection = "LBcompact";
// How long the compaction waits for a reader that is just finishing before it gives up.
constexpr int kExclusiveWaitMs = 1500;

// SQLITE_BUSY and SQLITE_LOCKED: another connection holds the file.
bool isBusy(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") || code.startsWith(QLatin1String("5:")) ||
           e.text().contains(QLatin1String("database is locked"));
}

class ScratchConnection {
public:
    ~ScratchConnection()
    {
        if (!QSqlDatabase::contains(QLatin1String(kConnection)))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }
    QSqlDatabase db() const { return QSqlDatabase::database(QLatin1String(kConnection), false); }
};

bool run(QSqlDatabase db, const QString &sql, QSqlError *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError();
    return false;
}

} // namespace

bool Compact(const QString &dbPath, QString *error)
{
    auto failed = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Die Datenbank \"%1\" konnte nicht komprimiert werden: %2").arg(dbPath, reason);
        return false;
    };
    ScratchConnection scratch;
    QString err;
    QSqlError sqlError;
    if (Db::isPostgresPath(dbPath)) {
        if (!Db::openDatabase(QLatin1String(kConnection), dbPath, &err))
            return failed(err);
        // Plain VACUUM runs beside other sessions; it may not run inside a transaction.
        if (!run(scratch.db(), QStringLiteral("VACUUM"), &sqlError))
            return failed(sqlError.text());
        return true;
    }
    if (!Db::openSqlite(QLatin1String(kConnection), dbPath, &err, false, kExclusiveWaitMs))
        return failed(err);
    QSqlDatabase db = scratch.db();
    // Exclusive locking keeps the lock after the first write transaction until the connection closes;
    // it can only be had while no other connection holds the file, so nobody works on it meanwhile.
    if (!run(db, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"), &sqlError))
        return failed(sqlError.text());
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), &sqlError)) {
        if (!isBusy(sqlError))
            return failed(sqlError.text());
        if (error)
            *error = QStringLiteral("Die Datenbank \"%1\" wird noch von einem anderen Programm oder Benutzer "
                                    "verwendet und kann deshalb nicht komprimiert werden. Bitte beenden Sie alle "
                                    "anderen Zugriffe auf die Datenbank und versuchen Sie es erneut.")
                         .arg(dbPath);
        return false;
    }
    if (!run(db, QStringLiteral("COMMIT"), &sqlError) || !run(db, QStringLiteral("VACUUM"), &sqlError) ||
        !run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), &sqlError))
        return failed(sqlError.text());
    return true;
}

} // namespace lb::DbAdmin
