// Entry points of the work-record subsystem that other subsystems call (declared in core/app/Globals.h),
// and the openers of its windows.
#include "records/RecordEntryPoints.h"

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

void records::CreateWorkRecordInSharedWindow(int ProjectId, int KdNr, int ToDoId)
{
    Tfstd *w = sharedWorkRecordWindow(true);
    if (w->isClosing())
        return;
    ShowChildWindow(w);
    if (!records::CreateWorkRecord(*w->std, ProjectId, KdNr, ToDoId, w))
        CloseChildWindow(w);
}

bool records::ShowWorkRecordWithNavigator(int id)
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
    EntryPoints &e = entryPoints();
    e.CreateWorkRecord = &records::CreateWorkRecord;
    e.OpenOwnedWorkRecord = &records::OpenOwnedWorkRecord;
    e.NewOwnedWorkRecord = &records::NewOwnedWorkRecord;
    e.DeleteWorkRecordAsked = &records::DeleteWorkRecordAsked;
    e.ChooseHoursReport = &records::ChooseHoursReport;
    e.ChooseNewProject = &records::ChooseNewProject;
    e.ChooseNewToDo = &records::ChooseNewToDo;
    e.CreateWorkRecordInSharedWindow = &records::CreateWorkRecordInSharedWindow;
    e.ShowWorkRecordWithNavigator = &records::ShowWorkRecordWithNavigator;
    e.ShowProjectWorkRecord = &records::ShowProjectWorkRecord;
    e.ImportTimeEntries = &records::ImportTimeEntries;

    RegisterWindowOpener(QLatin1String(WindowName::OwnRecords), [] { TFeigeneSTD::Open(); });
    records::RegisterStatisticsWindows();
}

} // namespace lb
