// Entry points of the customer subsystem that other subsystems call (declared in core/app/Globals.h),
// and the openers of its windows.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "customers/Adrwindow.h"
#include "customers/Mitarbeiter.h"
#include "customers/Stdtypen.h"
#include "customers/ToDo.h"

namespace lb {

// Set by the customer window while it exists.
QPointer<TFAdr> FAdr;

int OpenCustomerKdNr()
{
    return FAdr.isNull() ? -1 : FAdr->CurrentKdNr();
}

void RegisterCustomerWindows()
{
    // The main window's commands (after their rights checks): one window each, shown again when open.
    RegisterWindowOpener(QLatin1String(WindowName::Customers), [] { TFAdr::Open(); });
    RegisterWindowOpener(QLatin1String(WindowName::Employees), [] {
        if (!FMitarbeiter)
            FMitarbeiter = new TFMitarbeiter;
        ShowChildWindow(FMitarbeiter);
    });
    RegisterWindowOpener(QLatin1String(WindowName::HourTypes), [] { TFstdtypen::Open(); });
    RegisterWindowOpener(QLatin1String(WindowName::ToDo), [] { TfToDo::Open(); });
}

} // namespace lb
