#include "projects/ProjectClosing.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"

namespace lb {

int CloseWorkRecords(QSqlDatabase db, const QList<int> &ids, const ClosingStamp &stamp)
{
    constexpr qsizetype Block = 500;
    const bool withRecnr = !stamp.recnr.isEmpty();
    const QString set = withRecnr ? QStringLiteral(", Recnr = ?") : QString();
    int closed = 0;
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        closed = 0;
        for (qsizetype from = 0; from < ids.size(); from += Block) {
            const QList<int> part = ids.mid(from, Block);
            QVariantList values{1, DbDate::toDb(stamp.date), stamp.initials};
            if (withRecnr)
                values << stamp.recnr;
            QStringList marks;
            for (int id : part) {
                marks << QStringLiteral("?");
                values << id;
            }
            QSqlQuery q;
            QString err;
            if (!Db::exec(db,
                          QStringLiteral("UPDATE Std SET Abgerechnet = ?, Abgerechnetam = ?, Abgerechnetvon = ?%1 "
                                         "WHERE Abgerechnet = 0 AND id IN (%2)")
                              .arg(set, marks.join(QLatin1Char(','))),
                          values, &err, &q))
                throw DbError(QStringLiteral("Die Leistungsbogen konnten nicht abgerechnet werden: %1").arg(err));
            closed += q.numRowsAffected();
        }
    });
    return closed;
}

} // namespace lb
