#pragma once
// Numbering and storing new to-do items. A to-do number is "TD", the date, "-" and a counter of that day
// (TD20261214-001); it is drawn and stored in one write transaction on ToDo, backed by the unique index on
// ToDo.Nr, so two programs drawing at once never take the same one.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace lb {

class Dataset;

// The next to-do number of `today`: the highest counter stored for that day, read as a number over the
// whole text after the prefix, plus one, with at least three digits (…-009 → …-010, …-999 → …-1000);
// counters that are not numbers are passed over. Runs inside a WriteTransaction on ToDo that stores the
// number before it commits. Throws DbError when the numbers cannot be read.
QString DrawToDoNumber(QSqlDatabase db, const QDate &today);

// What the new-to-do dialog hands over.
struct NewToDo {
    int kdNr = 0;
    int projectId = 0;  // -1 or 0: no project (stored as 0)
    int employeeId = 0; // assigned to (Zugewiesen)
    QDate created;      // the chosen date; the number takes today's
    QString title;
};

// Appends the item to `todo` (a dataset on ToDo): numbered for `today`, assigned as chosen, responsible
// `responsibleId`, created by the session's user, status 1, active; stores it in one write transaction
// and puts it back into edit. Throws DbError when it cannot be numbered or stored; the new row is
// then dropped.
void AppendNewToDo(Dataset &todo, const NewToDo &item, int responsibleId, const QDate &today);

} // namespace lb
