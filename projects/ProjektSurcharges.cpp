// The project window's part of the surcharge calculation: running it for the current project, the sums
// grid "Wartungsvertrag", and the closing dialog on the current project.
#include "projects/Projekt.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"
#include "projects/ProjektAbrechnungDialog.h"
#include "projects/ProjektWartungsvertrag.h"
#include "projects/Surcharges.h"

#include <QAction>
#include <QGroupBox>

namespace lb {

void TFprojekt::setUpSurcharges()
{
    summen = new Dataset(Data->LBconnection(), this);
    summen->setObjectName(QStringLiteral("summen"));
    AddSurchargeNetField(*summen);
    DBGrid1->setDataSource(summen);
    DBGrid1->setColumns({{QStringLiteral("Stunden"), QStringLiteral("Stunden"), 8, QStringLiteral("0.00"), 0},
                         {QStringLiteral("Aufschlag"), QStringLiteral("Faktor"), 6, QStringLiteral("0.00"), 0},
                         {QStringLiteral("gesamtnetto"), QStringLiteral("Netto"), 12, QStringLiteral("#,#0.00 €"), 0}});
}

void TFprojekt::ComputeProjectSurcharges()
{
    const int id = Projekt->state() == Dataset::State::Insert ? 0 : Projekt->FieldByName(QStringLiteral("id")).AsInteger();
    // A project not stored yet has no records; id 0 would take the records without a project.
    if (id <= 0 || id == SurchargeProjectId)
        return;
    QPointer<TFProjektWartungsvertrag> form = new TFProjektWartungsvertrag(this);
    form->ProjectId = id;
    form->CustomerKdNr = Projekt->FieldByName(QStringLiteral("adrKdnr")).AsInteger();
    form->show();
    form->btWartungClick();
    SurchargeProjectId = id;

    QString error;
    if (!Db::ensureSessionScratch(summen->connection(), &error))
        throw DbError(error);
    LoadTemplate(*summen, QLatin1String(SurchargeTemplate::Sums));
    Wartungsvertrag->setVisible(true);
    Detailsanzeigen1->setEnabled(true);
}

TFProjektabrechnung *TFprojekt::OpenClosingDialog()
{
    auto *dialog = new TFProjektabrechnung(Projekt, PrStundenSQL, [this] { LoadProjectWorkRecords(); }, this);
    FProjektabrechnung = dialog;
    dialog->show();
    return dialog;
}

} // namespace lb
