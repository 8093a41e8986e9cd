// The project window's report command: the print options, then the project statement or the surcharge
// statement, the hardware list, and the PDF shown.
#include "projects/Projekt.h"
#include "projects/Projektdruck.h"

#include "core/controls/Modal.h"
#include "core/controls/Shell.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

namespace lb {

void TFprojekt::BTBerichtClick()
{
    BTBericht->setDown(false);
    PrintProjectReport(0);
}

void TFprojekt::PrintProjectReport(int Modus)
{
    if (!session().checkRight(Right::PrintProjectReports))
        return;
    // Printed from what is stored: without a stored project, id 0 would take every record without one.
    const std::optional<int> id = ShownProjectId();
    if (!id)
        return;
    TFProjektdruck dlg(this);
    dlg.SetZielIndex(Modus);
    dlg.SetPrintProject(Projekt->FieldByName(QStringLiteral("Nr")).AsInteger(),
                        Projekt->FieldByName(QStringLiteral("Titel")).AsString());
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    const bool surcharge = dlg.TypIndex() == 1;
    const bool hardwareList = dlg.Hardware->isChecked();
    const QString title = dlg.Titel->text();
    const bool showPdf = dlg.showpdf->isChecked();
    const int target = dlg.ZielIndex();

    QString pdf;
    if (surcharge)
        PrintSurchargeStatement(target, pdf);
    else
        ProjektabrechnungAusgeben(*id, title, target, true, pdf);
    if (hardwareList)
        HardwarelisteDrucken(*id, QStringLiteral("Hardwareliste"), Projekt->FieldByName(QStringLiteral("KundeName")).AsString(),
                             title, target == 0);
    if (showPdf && !pdf.isEmpty() && QFileInfo(pdf).isFile())
        ShellOpen(pdf);
}

void TFprojekt::PrintSurchargeStatement(int Modus, QString &PdfDatei)
{
    PdfDatei.clear();
    // A project not stored yet has no pieces; the scratch table still holds another project's.
    if (Projekt->state() == Dataset::State::Insert || Projekt->IsEmpty())
        return;
    SurchargeProjectId = 0; // always computed anew
    ComputeProjectSurcharges();
    AufschlagsabrechnungAusgeben(Projekt->FieldByName(QStringLiteral("id")).AsInteger(),
                                 Projekt->FieldByName(QStringLiteral("Titel")).AsString(),
                                 Projekt->FieldByName(QStringLiteral("KundeName")).AsString(), Modus, PdfDatei);
}

} // namespace lb
