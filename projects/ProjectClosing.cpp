/*
 * Marks work records, and optionally their project, as closed by writing one stamp to the Std and
 * Projekt tables. Both public functions run the shared closeRecords inside a write transaction
 * they open themselves. Failures leave as DbError thrown from within that transaction, so a count
 * is returned only when nothing threw.
 */
#include "projects/ProjectClosing.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/TextWidth.h"

namespace lb {

namespace {

// CloseWorkRecords inside the caller's write transaction.
int closeRecords(QSqlDatabase db, int projectId, const QList<int> &ids, const ClosingStamp &stamp)
{
    constexpr qsizetype Block = 500;
    CheckTextWidth(db, QStringLiteral("Std"), QStringLiteral("Recnr"), stamp.recnr, QStringLiteral("Rec-Nr"));
    const bool withRecnr = !stamp.recnr.isEmpty();
    const QString set = withRecnr ? QStringLiteral(", Recnr = ?") : QString();
    int closed = 0;
    // Splitting the ids bounds the placeholders per statement: 1200 ids run as 500, 500 and 200.
    // An empty list runs no UPDATE and yields 0.
    for (qsizetype from = 0; from < ids.size(); from += Block) {
        const QList<int> part = ids.mid(from, Block);
        QVariantList values{1, DbDate::toDb(stamp.date), stamp.initials};
        if (withRecnr)
            values << stamp.recnr;
        // Values bind by position, so they must follow the SQL: SET values, the optional Recnr,
        // the project, then the ids.
        values << projectId;
        QStringList marks;
        for (int id : part) {
            marks << QStringLiteral("?");
            values << id;
        }
        QSqlQuery q;
        QString err;
        if (!Db::exec(db,
                      QStringLiteral("UPDATE Std SET Abgerechnet = ?, Abgerechnetam = ?, Abgerechnetvon = ?%1 "
                                     "WHERE Abgerechnet = 0 AND ProjektID = ? AND id IN (%2)")
                          .arg(set, marks.join(QLatin1Char(','))),
                      values, &err, &q))
            throw DbError(QStringLiteral("Die Leistungsbogen konnten nicht abgerechnet werden: %1").arg(err));
        // Counts rows changed, not ids passed: an id listed twice counts once, since its row no
        // longer has Abgerechnet = 0 in a later block.
        closed += q.numRowsAffected();
    }
    return closed;
}

} // namespace

int CloseWorkRecords(QSqlDatabase db, int projectId, const QList<int> &ids, const ClosingStamp &stamp)
{
    int closed = 0;
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] { closed = closeRecords(db, projectId, ids, stamp); });
    return closed;
}

int CloseProject(QSqlDatabase db, int projectId, const QList<int> &ids, const ClosingStamp &stamp, const ProjectClosing &how)
{
    int closed = 0;
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        closed = closeRecords(db, projectId, ids, stamp);
        // Unlike the records, the project is updated whatever its abgerechnet holds, so closing it
        // again replaces the stamp.
        QString set = QStringLiteral("abgerechnet = ?, abgerechnetam = ?, abgerechnetvon = ?, Archiviert = ?");
        QVariantList values{1, DbDate::toDb(stamp.date), stamp.initials, how.archived ? 1 : 0};
        if (!stamp.recnr.isEmpty()) {
            set += QStringLiteral(", Recnr = ?");
            values << stamp.recnr;
        }
        if (how.end.isValid()) {
            set += QStringLiteral(", Ende = ?");
            values << DbDate::toDb(how.end);
        }
        values << projectId;
        QSqlQuery q;
        QString err;
        if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET %1 WHERE id = ?").arg(set), values, &err, &q))
            throw DbError(QStringLiteral("Das Projekt konnte nicht abgerechnet werden: %1").arg(err));
        // Throwing here, still inside the lambda, also undoes the record updates above.
        if (q.numRowsAffected() != 1)
            throw DbError(QStringLiteral("Das Projekt wurde inzwischen von einem anderen Benutzer gelöscht."));
    });
    return closed;
}

} // namespace lb
