// The project window's closing and archiving commands, the copy of its priced hours to the hours archive
// and back, and the surcharge commands of the "Wartung" and "Summe" buttons.
#include "projects/Projekt.h"

#include "core/app/Main.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "projects/HoursArchive.h"
#include "projects/ProjektAbrechnungDialog.h"
#include "projects/Projektwartungstd.h"

#include <QAction>
#include <QCheckBox>
#include <QToolButton>

namespace lb {

void TFprojekt::connectClosingHandlers()
{
    auto on = [this](auto *sender, auto signal, void (TFprojekt::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(Abschliessen1, &QAction::triggered, &TFprojekt::Abschliessen1Click);
    on(Abschliessen2, &QAction::triggered, &TFprojekt::Abschliessen1Click);
    on(Projektarchivieren1, &QAction::triggered, &TFprojekt::Archivieren1Click);
    on(Projektstundenarchivieren2, &QAction::triggered, &TFprojekt::ProjektStundenarchivieren1Click);
    on(ProjektStundenarchivieren1, &QAction::triggered, &TFprojekt::ProjektStundenarchivieren1Click);
    on(Projektstundenloeschen1, &QAction::triggered, &TFprojekt::Projektstundenloeschen1Click);
    on(Projektstundenloeschen2, &QAction::triggered, &TFprojekt::Projektstundenloeschen1Click);
    on(btwartung, &QToolButton::clicked, &TFprojekt::Summenberechnen1Click);
    on(Summenberechnen1, &QAction::triggered, &TFprojekt::Summenberechnen1Click);
    on(Detailsanzeigen1, &QAction::triggered, &TFprojekt::Detailsanzeigen1Click);
    on(Aufschlagskalkulation1, &QAction::triggered, &TFprojekt::Aufschlagskalkulation1Click);
}

bool TFprojekt::settleProject()
{
    if (Projekt->IsEmpty() && !editing())
        return false;
    // A new project is stored first: its work-record list would otherwise be that of id 0, the records
    // without project, and the closing would close those.
    return CommitControls(Projekt) && PostProject();
}

void TFprojekt::Abschliessen1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    closeProject(false);
}

void TFprojekt::Archivieren1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    closeProject(true);
}

void TFprojekt::closeProject(bool archive)
{
    if (!settleProject())
        return;
    // The list the closing acts on, read now: one that cannot be read stops the command before anything
    // is archived or closed (the dialog reads it once more right before it closes).
    TFProjektabrechnung::ReadList([this] { LoadProjectWorkRecords(); });
    // Closing archives the priced hours first; archiving a project leaves its hours as they are.
    if (!archive && !Projekt->FieldByName(QStringLiteral("Stundenarchiv")).AsBoolean())
        archiveProjectHours();
    TFProjektabrechnung *dialog = OpenClosingDialog();
    if (archive)
        dialog->Archiviert->setChecked(true);
    dialog->btSTDClick();
    // Also after a cancelled end-date question: the records are closed by then.
    EditNrChange();
    if (Fmain)
        Fmain->UpdateOpenHours();
}

void TFprojekt::ProjektStundenarchivieren1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    if (!settleProject() || Projekt->FieldByName(QStringLiteral("Stundenarchiv")).AsBoolean())
        return;
    archiveProjectHours();
}

void TFprojekt::archiveProjectHours()
{
    const int id = Projekt->FieldByName(QStringLiteral("id")).AsInteger();
    // The copy prices the project afresh in its own transaction, at its rate of this moment; the pieces
    // it leaves in tmp_stunden are then this project's calculation.
    if (ArchiveProjectHours(Data->LBconnection(), id, Data->TravelTypeId, {Data->Today(), session().Initials}) >= 0)
        SurchargeProjectId = id;
    Projekt->RefreshRecord();
    EditNrChange();
}

void TFprojekt::Projektstundenloeschen1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    if (!settleProject())
        return;
    DeleteArchivedHours(Data->LBconnection(), Projekt->FieldByName(QStringLiteral("id")).AsInteger(),
                        {Data->Today(), session().Initials});
    Projekt->RefreshRecord();
    EditNrChange();
}

void TFprojekt::Summenberechnen1Click()
{
    if (!session().hasRight(Right::Surcharges))
        return;
    SurchargeProjectId = 0;
    ComputeProjectSurcharges();
}

void TFprojekt::Aufschlagskalkulation1Click()
{
    Summenberechnen1Click();
}

void TFprojekt::Detailsanzeigen1Click()
{
    if (!session().hasRight(Right::Surcharges))
        return;
    Tfprojektwartungstd::ShowNew(Projekt->FieldByName(QStringLiteral("id")).AsInteger());
}

} // namespace lb
