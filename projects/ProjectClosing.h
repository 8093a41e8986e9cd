#pragma once
// Closing a project's work records: the stamps the closing dialog writes, as one write transaction on
// a connection, so the dialog, the project window's commands and tests share it.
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

// Closes those of the work records `ids` (Std.id) that are still open: Abgerechnet, the date, the
// initials and, when given, the Rec-Nr. Records closed already are not touched. One write transaction:
// all of them or, on an error (DbError), none. Returns how many were closed.
int CloseWorkRecords(QSqlDatabase db, const QList<int> &ids, const ClosingStamp &stamp);

} // namespace lb
