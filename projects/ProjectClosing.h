#pragma once
// Closing a project and its work records: the stamps the closing dialog writes, each closing one write
// transaction on a connection, so the dialog, the project window's commands and tests share it.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lb {

// What a closing writes to each record (and to the project).
struct ClosingStamp {
    QDate date;       // abgerechnetam
    QString initials; // abgerechnetvon
    QString recnr;    // Recnr; empty: a Rec-Nr already stored stays
};

// Closes those of the work records `ids` (Std.id) of project `projectId` that are still open: Abgerechnet,
// the date, the initials and, when given, the Rec-Nr. Records closed already, or of another project by
// now, are not touched. One write transaction: all of them or, on an error (DbError), none; a Rec-Nr
// longer than Std.Recnr holds is refused first. Returns how many were closed.
int CloseWorkRecords(QSqlDatabase db, int projectId, const QList<int> &ids, const ClosingStamp &stamp);

// How the project itself is closed.
struct ProjectClosing {
    bool archived = false; // Archiviert
    QDate end;             // Ende when valid; else Ende stays
};

// Closes the records `ids` as CloseWorkRecords does and the project `projectId` (abgerechnet, the date,
// the initials, Archiviert, the Rec-Nr when given, the end when given) in one write transaction: a project
// is never marked closed while the records chosen stay open. DbError: neither happened (also when the
// project was deleted meanwhile). Returns how many records were closed.
int CloseProject(QSqlDatabase db, int projectId, const QList<int> &ids, const ClosingStamp &stamp, const ProjectClosing &how);

} // namespace lb
