#pragma once
// The number a new work record draws from its employee's number range, and storing a new work record
// with it. CreateWorkRecord (core/app/Globals.h) runs the new-record dialog and then calls these.
#include <QDateTime>
#include <QSqlDatabase>

namespace lb {

class Dataset;

// The number range (System_MA.NrKreisvon to NrKreisbis) of the active employee `employeeId`, from which
// that employee's work records and the projects the employee leads take their numbers. Throws DbError
// when the employee has no range (or is not an active employee) or it cannot be read.
struct EmployeeNumberRange {
    qint64 from = 0, to = 0;
};
EmployeeNumberRange ReadEmployeeNumberRange(QSqlDatabase db, int employeeId);

// The next free number in the number range of employee `employeeId` (System_MA.NrKreisvon to
// NrKreisbis): the highest work-record number in that range plus one (1 when there is none), at least the
// range's start; numbers outside the range play no part. Runs inside a WriteTransaction on `db` that
// stores the number before it commits. Throws DbError when the employee has no range, the range is
// inverted or used up, or the number would not fit Std.Nr.
qint64 DrawWorkRecordNumber(QSqlDatabase db, int employeeId);

// What the new-record dialog hands over for a new work record.
struct NewWorkRecord {
    int kdNr = 0;
    int projectId = 0;  // -1 or 0: no project (stored as 0)
    int toDoId = 0;
    int employeeId = 0;
    QDateTime start;
    double hours = 0;
    bool travel = false; // "Anfahrt" or "Abfahrt" ticked: the travel hour type, not billable
};

// Appends the record to `std` (a work-record dataset with the rules bound), numbers it from the
// employee's range and stores it in one write transaction, puts it back into edit and remembers
// customer and project in the user's ini. Throws DbError when it cannot be numbered or saved; the
// new row is then dropped.
void AppendNewWorkRecord(Dataset &std, const NewWorkRecord &rec);

} // namespace lb
