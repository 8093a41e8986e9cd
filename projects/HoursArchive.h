#pragma once
// The hours archive of a project: its priced hours (its surcharge pieces) copied to StdArchiv, and
// removed again. No widgets: the project window and the project
// manager both call it on a connection.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace lb {

namespace HoursArchiveTemplate {
// The pieces of tmp_stunden with their work records; complete. Read here: orgstdid (the record's id),
// Mitarbeiter, NeuStart, NeuStop, Inhalt, Typ, neuAbrechnung, Aufschlag.
inline constexpr char Pieces[] = "lb-projektstd-Aufschlag.txt";
} // namespace HoursArchiveTemplate

// The change stamp a project gets when its Stundenarchiv flag changes (geaendert, geaendertvon).
struct ProjectChangeStamp {
    QDate date;
    QString initials;
};

// Prices project `projectId` afresh (ComputeSurchargesInTransaction, its stored customer, records other
// than hour type `travelTypeId`) and copies the pieces to StdArchiv as its hours, each at its stored
// Stdnetto. One write transaction that first sets the project's Stundenarchiv where it is still false
// and prices and copies only when that changed the row: a project archived already (also by another
// program at the same moment) gets no second set, and an error (DbError) leaves neither rows nor the
// flag. A session the server ends on the way is reopened and the whole of it runs again, so the flag is
// never set over pieces that went with the old session. Afterwards the connection's tmp_stunden holds
// this project's pieces. Returns the rows written; -1 when the project was archived already (or is not
// there), and then tmp_stunden is as it was.
int ArchiveProjectHours(QSqlDatabase db, int projectId, int travelTypeId, const ProjectChangeStamp &stamp);

// Deletes project `projectId`'s rows of StdArchiv and sets its Stundenarchiv back to false, in one write
// transaction (DbError: neither happened). Returns the rows deleted.
int DeleteArchivedHours(QSqlDatabase db, int projectId, const ProjectChangeStamp &stamp);

} // namespace lb
