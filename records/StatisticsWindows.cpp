// Openers of the work-record statistics windows.
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/app/WindowRegistry.h"
#include "records/MAzeit.h"
#include "records/MonatStatistik.h"
#include "records/Stundenarchiv.h"

namespace lb {

void records::RegisterStatisticsWindows()
{
    // The main window's commands (after their rights checks): one window each, shown again when open.
    RegisterWindowOpener(QLatin1String(WindowName::EmployeeTime), [] { TFMAzeit::Open(); });
    RegisterWindowOpener(QLatin1String(WindowName::CustomerStatistics), [] { TFMonatStatistik::Open(); });
    RegisterWindowOpener(QLatin1String(WindowName::HoursArchive), [] { TfStundenarchiv::Open(); });
}

} // namespace lb
