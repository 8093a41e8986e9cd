// Entry points of the customer subsystem that other subsystems call (declared in core/app/Globals.h),
// and the openers of its windows.
#include "customers/CustomerEntryPoints.h"

#include "core/app/WindowRegistry.h"
#include "customers/Adrwindow.h"
#include "customers/Mitarbeiter.h"
#include "customers/Stdtypen.h"
#include "customers/ToDo.h"

namespace lb {

int customers::OpenCustomerKdNr()
{
    return FAdr.isNull() ? -1 : FAdr->CurrentKdNr();
}

void RegisterCustomerWindows()
{
    EntryPoints &e = entryPoints();
    e.OpenCustomerKdNr = &customers::OpenCustomerKdNr;
    e.ArticleDataAvailable = &customers::ArticleDataAvailable;
    e.PickArticle = &customers::PickArticle;
    e.PickCustomer = &customers::PickCustomer;
    e.PickContact = &customers::PickContact;
    e.PickTodo = &customers::PickTodo;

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
