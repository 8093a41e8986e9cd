// Write transactions, numbers drawn inside them, the session's scratch table.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace lb {

using namespace dbi;

namespace {
bool isIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}
} // namespace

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

} // namespace lb
