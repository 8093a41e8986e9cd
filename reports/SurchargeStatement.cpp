// The surcharge statement: the priced pieces of a project, then the hours per surcharge factor, printed
// and written as one.
#include "core/app/Globals.h"
#include "reports/ReportEntryPoints.h"
#include "reports/PrintProcedures.h"
#include "reports/Projektabrechnung.h"

namespace lb {

void reports::AufschlagsabrechnungAusgeben(int ProjektId, const QString &Titel, const QString &KundeText, int Modus,
                                  QString &PdfDatei)
{
    PdfDatei.clear();
    TBeProjektabrechnung2 BeProjektabrechnung2;
    TbWartungssumme bWartungssumme;
    BeProjektabrechnung2.bericht->ReportTitle = Titel;
    BeProjektabrechnung2.OpenProject(ProjektId);
    // Both reports print on A4 by themselves, and so does the whole.
    CompositeReport Sammelreport;
    Sammelreport.ReportTitle = Titel;
    Sammelreport.Reports = {BeProjektabrechnung2.bericht.get(), bWartungssumme.bericht.get()};
    switch (Modus) {
    case 0:
        BeProjektabrechnung2.bericht->Preview();
        break;
    case 1:
        Sammelreport.Print();
        break;
    case 2:
        PdfDatei = WriteReportPdf(Sammelreport, KundeText, Titel);
        break;
    default:
        break;
    }
}

} // namespace lb
