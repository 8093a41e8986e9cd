// The new-record dialog in its new-project role. Built into the work-record windows' library, beside
// the dialog it runs (projects/CMakeLists.txt).
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/controls/Modal.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "records/Stdneu.h"

#include <QCheckBox>
#include <QLineEdit>

namespace lb {

bool records::ChooseNewProject(int presetKdNr, NewProjectChoice *out, QWidget *owner)
{
    TFStdneu dialog(owner);
    dialog.SetRole(TFStdneu::Role::Project);
    if (presetKdNr != -1) {
        dialog.PresetCustomer(presetKdNr);
        // The customer can still be changed with its button, not typed over.
        dialog.sKunde->setEnabled(false);
        QString err;
        const QVariant ma = Db::scalar(Data->LBconnection(), QStringLiteral("SELECT MA FROM Adr WHERE KDNR = ?"),
                                       {presetKdNr}, &err);
        if (!err.isEmpty())
            throw DbError(QStringLiteral("Der Kunde konnte nicht gelesen werden: %1").arg(err));
        dialog.FillEmployeeBox(ma.toString());
    }
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    out->customerKdNr = dialog.CustomerKdNr;
    out->leaderId = dialog.EmployeeId;
    out->date = dialog.Date();
    out->title = dialog.Titel->text();
    out->monthly = dialog.cbMonat->isChecked();
    return true;
}

} // namespace lb
