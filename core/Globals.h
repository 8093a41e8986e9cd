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

} // namespace lb
