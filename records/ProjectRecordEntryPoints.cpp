// The project window reaches the shared work-record window and the time-entry import through these.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/Modal.h"
#include "core/data/Data.h"
#include "records/Stdimport.h"
#include "records/Stdwindow.h"
#include "records/WorkRecordRules.h"

#include <QMdiSubWindow>

namespace lb {

namespace {
void closeChild(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->close();
    else
        w->close();
}
} // namespace

bool CreateProjectWorkRecord(int projectId, int kdNr)
{
    Tfstd *w = fstd;
    if (!w) {
        w = new Tfstd(nullptr);
        if (w->isClosing()) // no work record at all yet: the window cannot show an empty table
            w = nullptr;
        else
            fstd = w;
    }
    if (w) {
        ShowChildWindow(w);
        if (CreateWorkRecord(*w->std, projectId, kdNr, 0, w))
            return true;
        closeChild(w);
        return false;
    }
    // The first work record of the database: stored through a dataset of its own with the same rules,
    // then shown in the window.
    QSqlDatabase db = Data->LBconnection();
    Dataset uadr(db), hourTypes(db), std(db);
    uadr.setSql(WorkRecordCustomerSql());
    hourTypes.setSql(WorkRecordHourTypeSql(kdNr));
    std.setTableName(QStringLiteral("Std"));
    AddWorkRecordRuleFields(std, Data->Adr, &uadr, &hourTypes);
    BindWorkRecordRules(std);
    uadr.Open();
    hourTypes.Open();
    std.Open();
    if (!CreateWorkRecord(std, projectId, kdNr, 0, nullptr))
        return false;
    const int id = std.FieldByName(QStringLiteral("id")).AsInteger();
    std.Cancel(); // stored already; the window edits it from here
    ShowProjectWorkRecord(projectId, id);
    return true;
}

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
