#pragma once
// Program-wide window references and the entry points that cross subsystems. Each subsystem
// defines its own part; windows include this header, never another subsystem's internals.
#include <QDateTime>
#include <QString>

class QWidget;

namespace lb {

class TFmain;        // main window (core)
class TFAdr;         // customer window (customers)
class Tfstd;         // work-record window (records)
class TFprojekt;     // project window (projects)

extern TFmain *Fmain;
extern TFAdr *FAdr;
extern Tfstd *fstd;
extern TFprojekt *Fprojekt;

// --- work records (records) ------------------------------------------------------------------------

class Dataset;

// Runs the new-record dialog (owner `owner`) with the given presets and adds to `std`, a work-record
// dataset over Std with the work-record rules bound (records/WorkRecordRules.h), a new record: filled
// from the dialog, numbered from the chosen employee's number range, saved, and left current in edit
// state. ProjectId and KdNr -1: not preset; ToDoId 0: no to-do item. False when the dialog was
// cancelled (the calling window then closes). Throws DbError when the record cannot be numbered or
// saved; the new row is then dropped.
bool CreateWorkRecord(Dataset &std, int ProjectId = -1, int KdNr = -1, int ToDoId = 0, QWidget *owner = nullptr);

} // namespace lb
