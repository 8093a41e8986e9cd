#pragma once
// Creating a work record by hand (CreateWorkRecord, declared in core/Globals.h) and the number a new
// work record draws from its employee's number range.
#include "core/Globals.h"

#include <QSqlDatabase>

namespace lb {

// The next free number in the number range of employee `employeeId` (System_MA.NrKreisvon to
// NrKreisbis): the highest work-record number in that range plus one, at least the range's start;
// numbers outside the range play no part. Runs inside a WriteTransaction on `db` that stores the number
// before it commits. Throws DbError when the employee has no range or the range is used up.
int DrawWorkRecordNumber(QSqlDatabase db, int employeeId);

} // namespace lb
