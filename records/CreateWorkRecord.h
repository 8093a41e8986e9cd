#pragma once
// Creating a work record by hand: CreateWorkRecord, declared in core/app/Globals.h; the numbering and
// storing are in records/WorkRecordNumbering.h.
#include "core/app/Globals.h"
#include "records/WorkRecordNumbering.h"
