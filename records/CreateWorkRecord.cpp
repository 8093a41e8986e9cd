/*
 * Asks for the data of a new work record in a modal dialog and, once accepted, hands them to
 * AppendNewWorkRecord with the caller's dataset; a cancelled dialog stores nothing and returns
 * false.
 */
#include "records/CreateWorkRecord.h"
#include "records/RecordEntryPoints.h"

#include "core/controls/Modal.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Ptools.h"
#include "records/Stdneu.h"
#include "records/WorkRecordNumbering.h"

#include <QCheckBox>

namespace lb {

bool records::CreateWorkRecord(Dataset &std, int ProjectId, int KdNr, int ToDoId, QWidget *owner)
{
    if (!Data)
        throw DbError(QStringLiteral("Das Datenmodul ist nicht geladen."));
    TFStdneu dlg(owner);
    // -1 stands for not given, here and for the project: the dialog then opens without that
    // preset.
    if (KdNr != -1)
        dlg.PresetCustomer(KdNr);
    if (ProjectId != -1)
        dlg.PresetProject(ProjectId);
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    NewWorkRecord rec;
    rec.kdNr = dlg.CustomerKdNr;
    rec.projectId = dlg.ProjectId;
    rec.toDoId = ToDoId;
    rec.employeeId = dlg.EmployeeId;
    rec.start = WallClock(dlg.Date(), dlg.StartTime());
    rec.hours = dlg.DurationHours();
    // Either box alone is enough to make it a travel record.
    rec.travel = dlg.checkanfahrt->isChecked() || dlg.checkabfahrt->isChecked();
    AppendNewWorkRecord(std, rec);
    return true;
}

} // namespace lb
