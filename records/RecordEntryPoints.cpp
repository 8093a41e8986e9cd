// Entry points of the work-record subsystem that other subsystems call (declared in core/app/Globals.h),
// and the openers of its windows.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "records/EigeneStd.h"
#include "records/Stdwindow.h"


namespace lb {

namespace {
// The shared work-record window, created on the whole table when there is none; one made to create a
// record stays open on an empty table.
Tfstd *sharedWorkRecordWindow(bool forNewRecord = false)
{
    if (!fstd)
        fstd = new Tfstd(nullptr, {}, forNewRecord);
    return fstd;
}

} // namespace

void CreateWorkRecordInSharedWindow(int ProjectId, int KdNr, int ToDoId)
{
    Tfstd *w = sharedWorkRecordWindow(true);
    if (w->isClosing())
        return;
    ShowChildWindow(w);
    if (!CreateWorkRecord(*w->std, ProjectId, KdNr, ToDoId, w))
        CloseChildWindow(w);
}

bool ShowWorkRecordWithNavigator(int id)
{
    Tfstd *w = sharedWorkRecordWindow();
    if (w->isClosing())
        return false;
    // A window filtered on another record or project would not find it.
    if (w->std->Filtered())
        w->std->setFiltered(false);
    if (!w->std->Locate(QStringLiteral("id"), id))
        return false;
    w->stundennavi->show();
    ShowChildWindow(w);
    return true;
}

void RegisterRecordWindows()
{
    RegisterWindowOpener(QLatin1String(WindowName::OwnRecords), [] { TFeigeneSTD::Open(); });
}

} // namespace lb
