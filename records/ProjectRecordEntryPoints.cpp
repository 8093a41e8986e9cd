// The project window reaches the shared work-record window and the time-entry import through these.
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/controls/Modal.h"
#include "core/data/Prompter.h"
#include "records/Stdimport.h"
#include "records/Stdwindow.h"

namespace lb {

void records::ShowProjectWorkRecord(int projectId, int recordId)
{
    // Project 0 is no project: its filter would take every work record without one, of every customer.
    if (projectId <= 0)
        return;
    Tfstd *w = Tfstd::ShowProject(projectId, true);
    // Deleted or moved meanwhile: the window shows the project's first record, and says so.
    if (w && !w->std->Locate(QStringLiteral("ID"), recordId)) {
        w->std->First();
        prompter().warning(QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen Benutzer gelöscht "
                                          "oder einem anderen Projekt zugeordnet."));
    }
}

void records::ImportTimeEntries(int projectId, int kdNr, QWidget *owner)
{
    Tfstdimport dlg(owner);
    dlg.ProjectId = projectId;
    dlg.CustomerKdNr = kdNr;
    ExecModal(dlg);
}

} // namespace lb
