// The new-record dialog in its hours-report role, for the print procedures.
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/controls/Modal.h"
#include "records/Stdneu.h"

#include <QLineEdit>

namespace lb {

// The choice is copied out only after the dialog was accepted; on cancel it returns false and
// leaves *out as it was.
bool records::ChooseHoursReport(int presetKdNr, HoursReportChoice *out, QWidget *owner)
{
    TFStdneu dialog(owner);
    dialog.SetRole(TFStdneu::Role::HoursReport);
    dialog.resize(dialog.width(), 215);
    // -1 means no preset; 0 is passed on like any other customer number.
    if (presetKdNr != -1)
        dialog.PresetCustomer(presetKdNr);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    // Copied while the dialog still exists, since it is a local of this function.
    out->customerKdNr = dialog.CustomerKdNr;
    out->projectId = dialog.ProjectId;
    out->projectNr = dialog.ProjectNr;
    out->title = dialog.Titel->text();
    out->target = dialog.Ziel->ItemIndex();
    out->type = dialog.Typ->ItemIndex();
    return true;
}

} // namespace lb
