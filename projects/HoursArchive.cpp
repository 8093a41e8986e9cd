/*
 * Copies a project's priced hours into StdArchiv and deletes them again, with
 * Projekt.Stundenarchiv telling which state the project is in. Archiving claims the flag, reads
 * the project's rate and customer, prices the project, then reads the resulting pieces through a
 * query template and inserts them row by row. These steps must stay in this order on one
 * connection, because the pieces belong to the session that computed them. An error leaves the
 * transaction body as a DbError, so the flag and the rows stand or fall together.
 */
#include "projects/HoursArchive.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/QueryTemplate.h"
#include "projects/Surcharges.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lb {

namespace {

// One row of StdArchiv besides Projektid and Stundensatz.
struct ArchivedHour {
    QVariant originalId, employee, start, end, content, type, billed, factor;
};

[[noreturn]] void failArchive(const QString &err)
{
    throw DbError(QStringLiteral("Die Projektstunden konnten nicht archiviert werden: %1").arg(err));
}

// Gathers all pieces in memory, so the select is finished before the caller starts inserting on
// the same connection.
QList<ArchivedHour> readPieces(QSqlDatabase db)
{
    const QString fileName = QLatin1String(HoursArchiveTemplate::Pieces);
    const QString sql = Db::resolveGermanOrder(db, Db::translate(TemplateLines(fileName).join(QLatin1Char('\n'))));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, sql, QVariantList{}, &err))
        failArchive(err);
    // Columns are found by name, so their order in the template is free; a missing one stops the
    // archiving here instead of yielding empty values in every row.
    auto column = [&](const char *name) {
        const int i = q.record().indexOf(QLatin1String(name));
        if (i < 0)
            throw DbError(QStringLiteral("Die Abfragevorlage %1 liefert die Spalte %2 nicht.").arg(fileName, QLatin1String(name)));
        return i;
    };
    const int id = column("orgstdid"), employee = column("Mitarbeiter"), start = column("NeuStart"), end = column("NeuStop"),
              content = column("Inhalt"), type = column("Typ"), billed = column("neuAbrechnung"), factor = column("Aufschlag");
    QList<ArchivedHour> out;
    const RowValues row(q);
    while (q.next())
        out << ArchivedHour{row.value(id),
                            row.value(employee),
                            DbDate::fromDb(row.value(start)),
                            DbDate::fromDb(row.value(end)),
                            row.value(content),
                            row.value(type),
                            row.value(billed).toDouble(),
                            row.value(factor).toDouble()};
    return out;
}

} // namespace

int ArchiveProjectHours(QSqlDatabase db, int projectId, int travelTypeId, const ProjectChangeStamp &stamp)
{
    int written = -1;
    Db::inWriteTransaction(db, QStringLiteral("StdArchiv"), [&] {
        // Set again on each run of the body: after a lost session the body repeats, and a count
        // from the broken run must not survive.
        written = -1;
        QString err;
        QSqlQuery flag;
        // Whoever sets the flag copies; everyone after finds it set.
        if (!Db::exec(db,
                      QStringLiteral("UPDATE Projekt SET Stundenarchiv = 1, geaendert = ?, geaendertvon = ? "
                                     "WHERE id = ? AND COALESCE(Stundenarchiv, 0) = 0"),
                      {DbDate::toDb(stamp.date), stamp.initials, projectId}, &err, &flag))
            failArchive(err);
        // No row changed means the flag was already set or the id does not exist; written stays -1
        // and nothing is priced. A null flag counts as not archived because of COALESCE.
        if (flag.numRowsAffected() != 1)
            return;
        QSqlQuery project;
        if (!Db::exec(db, QStringLiteral("SELECT Stdnetto, adrKdnr FROM Projekt WHERE id = ?"), {projectId}, &err, &project) ||
            !project.next())
            failArchive(err);
        const RowValues stored(project);
        const QVariant rate = stored.value(0);
        // Priced here, on the session that copies: pieces computed before may have gone with an ended one.
        ComputeSurchargesInTransaction(db, projectId, stored.value(1).toInt(), travelTypeId);
        // From here on 0 is a real result: the project is archived but had no pieces.
        written = 0;
        for (const ArchivedHour &h : readPieces(db)) {
            if (!Db::exec(db,
                          QStringLiteral("INSERT INTO StdArchiv (OriginalID, Projektid, Mitarbeiter, Datum, DatumEnde, Inhalt, "
                                         "Typ, DauerAbrechnung, Zuschlagfaktor, Stundensatz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {h.originalId, projectId, h.employee, h.start, h.end, h.content, h.type, h.billed, h.factor,
                           rate.toDouble()},
                          &err))
                failArchive(err);
            ++written;
        }
    });
    return written;
}

int DeleteArchivedHours(QSqlDatabase db, int projectId, const ProjectChangeStamp &stamp)
{
    int deleted = 0;
    Db::inWriteTransaction(db, QStringLiteral("StdArchiv"), [&] {
        QString err;
        QSqlQuery del;
        // Takes err by reference, so the message carries the text of whichever statement has just
        // failed.
        auto fail = [&] {
            throw DbError(QStringLiteral("Die archivierten Projektstunden konnten nicht gelöscht werden: %1").arg(err));
        };
        if (!Db::exec(db, QStringLiteral("DELETE FROM StdArchiv WHERE Projektid = ?"), {projectId}, &err, &del))
            fail();
        // SQLite counts for the connection's last statement: read it before the next one.
        deleted = del.numRowsAffected();
        // Runs even when no row was deleted, so a project archived without pieces can be archived
        // again.
        if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET Stundenarchiv = 0, geaendert = ?, geaendertvon = ? WHERE id = ?"),
                      {DbDate::toDb(stamp.date), stamp.initials, projectId}, &err))
            fail();
    });
    return deleted;
}

} // namespace lb
