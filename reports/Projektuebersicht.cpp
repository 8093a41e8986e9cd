// The project manager's overview report, reached through core/app/Globals.h.
#include "core/app/Globals.h"
#include "reports/ReportEntryPoints.h"
#include "core/data/Dataset.h"
#include "reports/Stundenberichte.h"

namespace lb {

void reports::ProjektuebersichtDrucken(Dataset *projektliste, const QString &Titel)
{
    TBeProjektuebersicht form(projektliste);
    form.bericht->ReportTitle = Titel;
    form.bericht->Print();
}

} // namespace lb
