// The project window reaches the shared work-record window and the time-entry import through these.
#include "core/app/Globals.h"
#include "core/controls/Modal.h"
#include "records/Stdimport.h"
#include "records/Stdwindow.h"

namespace lb {

void ShowProjectWorkRecord(int projectId, int recordId)
{
    Tfstd *w = Tfstd::ShowProject(projectId, true);
    if (w && !w->std->Locate(QStringLiteral("ID"), recordId))
        w->std->First();
}

void ImportTimeEntries(int projectId, int kdNr, QWidget *owner)
{
    Tfstdimport dlg(owner);
    dlg.ProjectId = projectId;
    dlg.CustomerKdNr = kdNr;
    ExecModal(dlg);
}

} // namespace lb
