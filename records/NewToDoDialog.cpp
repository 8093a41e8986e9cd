// The new-record dialog in its new-to-do role, for the to-do window.
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/controls/Modal.h"
#include "records/Stdneu.h"

#include <QLineEdit>

namespace lb {

bool records::ChooseNewToDo(NewToDoChoice *out, QWidget *owner)
{
    TFStdneu dialog(owner);
    // Customer and project, the date, the employee and the title remain.
    dialog.SetRole(TFStdneu::Role::ToDo);
    dialog.resize(dialog.width(), std::max(dialog.height(), 220));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    out->customerKdNr = dialog.CustomerKdNr;
    out->projectId = dialog.ProjectId;
    out->employeeId = dialog.EmployeeId;
    out->date = dialog.Date();
    out->title = dialog.Titel->text();
    return true;
}

} // namespace lb
