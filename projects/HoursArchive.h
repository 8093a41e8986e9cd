#pragma once
// The hours archive of a project: its priced hours (the surcharge pieces of the connection's last
// calculation) copied to StdArchiv, and removed again. No widgets: the project window and the project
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

// Copies the pieces of the connection's current surcharge calculation (ComputeSurcharges for this
// project, run just before) to StdArchiv as project `projectId`'s hours, each at the project's stored
// Stdnetto. One write transaction that first sets the project's Stundenarchiv where it is still false
// and copies only when that changed the row: a project archived already (also by another program at the
// same moment) gets no second set, and an error (DbError) leaves neither rows nor the flag. Returns the
// rows written; -1 when the project was archived already (or is not there).
int ArchiveProjectHours(QSqlDatabase db, int projectId, const ProjectChangeStamp &stamp);

// Deletes project `projectId`'s rows of StdArchiv and sets its Stundenarchiv back to false, in one write
// transaction (DbError: neither happened). Returns the rows deleted.
int DeleteArchivedHours(QSqlDatabase db, int projectId, const ProjectChangeStamp &stamp);

} // namespace lb
