/*
 * Opens report forms for work records, hardware lists, project billing and hours without a
 * project, and sends them to preview, printer or PDF. Each function opens the data, sets title and
 * captions, and then outputs while the form is still alive, because the report belongs to the
 * form. For a PDF, WriteReportPdf gets a path from PdfPath, which joins the folder from
 * EnsurePdfFolder and the name from PdfFileName, then picks a free name and exports.
 * RegisterReportWindows has to run before callers can reach the reports through the entry points
 * or window openers.
 */
#include "reports/PrintProcedures.h"
#include "reports/ReportEntryPoints.h"

#include "core/data/Data.h"
#include "core/app/Globals.h"
#include "core/app/Main.h"
#include "core/controls/Modal.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "core/app/WindowRegistry.h"
#include "reports/BeLbogen.h"
#include "reports/Projektabrechnung.h"
#include "reports/Stundenberichte.h"

#include <QDir>
#include <QFileInfo>

namespace lb {

namespace {
// Invisible marks that turn the direction of the text: a name holding one can display as another
// ("Rechnung" U+202E "fdp.exe" reads "Rechnungexe.pdf").
bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    // Covers the single direction marks, the embeddings and overrides from 202A to 202E, and the
    // isolates from 2066 to 2069.
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

QString PdfFileName(const QString &customer, const QString &title)
{
    static const QString forbidden = QStringLiteral("\"#*/:<>?\\|");
    // Joined before the replacement, so a separator in either part is caught: "A/B" and "Nr: 5"
    // give "A_B-Nr_ 5.pdf". Different inputs can end in the same name, as "A:B" would here;
    // WriteReportPdf asks for a free name afterwards.
    QString name = customer + QLatin1Char('-') + title + QStringLiteral(".pdf");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control || isDirectionControl(c))
            c = QLatin1Char('_');
    // A leading dot would hide the file ("." and ".." cannot come about: the name holds "-" and ".pdf").
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

QString EnsurePdfFolder()
{
    if (PdfFolder.trimmed().isEmpty()) {
        // Without a folder the file would land in the file-system root: ask once and keep the answer.
        QString folder;
        // Cancelling or choosing nothing gives an empty result and stores nothing, so the question
        // comes again next time. Callers take an empty folder as the signal to stop.
        if (!prompter().askFolder(QStringLiteral("Lokalen PDF Ablage-Pfad festlegen"), folder) ||
            folder.trimmed().isEmpty())
            return {};
        // Set for the running program as well as in the registry, so the next PDF does not ask
        // again.
        PdfFolder = folder;
        Registry(QLatin1String(ProgramRegistryKey)).WriteString(QStringLiteral("PDFpath"), folder);
    }
    // Only this copy is changed: on Windows "C:\PDF" becomes "C:/PDF/", ready for a file name to
    // be appended, while the setting keeps its own form.
    QString folder = QDir::fromNativeSeparators(PdfFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString PdfPath(const QString &customer, const QString &title)
{
    const QString folder = EnsurePdfFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + PdfFileName(customer, title);
    // The directory of the joined path must still be the chosen folder. This would catch a name
    // that brought a folder step of its own, should the replacement in PdfFileName ever let a
    // separator through.
    if (QFileInfo(path).absoluteDir() != QDir(folder)) {
        prompter().error(QStringLiteral("Ungültiger Dateiname: %1").arg(path));
        return {};
    }
    return path;
}

QString WriteReportPdf(PrintableReport &report, const QString &customer, const QString &title)
{
    const QString wanted = PdfPath(customer, title);
    if (wanted.isEmpty())
        return {};
    const QString path = PdfBatch::FreeName(wanted);
    if (!report.ExportPdf(path))
        return {};
    // Reached only after a successful export, so a failed one is not recorded. It takes both names
    // because the file may have been written under another one than wanted.
    PdfBatch::Written(path, wanted);
    return path;
}

namespace {

void previewOrPrint(PrintableReport &report, bool preview)
{
    if (preview)
        report.Preview();
    else
        report.Print();
}

} // namespace

void reports::ArbeitsnachweisDrucken(int Id, int Nr, bool Vorschau, bool Blanko)
{
    // Tested before the form is built, so without the right no record is read.
    if (!session().checkRight(Right::PrintWorkRecord))
        return;
    TBeLbogen form;
    const bool found = form.OpenRecord(Id);
    // Has to happen before the output below, which lays out the band with this height.
    if (Blanko)
        form.BDetail->Height = TBeLbogen::BlankoDetailHeight;
    if (!found) {
        prompter().information(QStringLiteral("Kein Stundennachweis vorhanden!"));
        return;
    }
    form.bericht->ReportTitle = QStringLiteral("Arbeitsnachweis %1").arg(Nr);
    previewOrPrint(*form.bericht, Vorschau);
}

namespace {

std::unique_ptr<TbeProjektHW> hardwareList(int ProjektId, const QString &Titel, const QString &KundeText,
                                           const QString &ProjektText)
{
    // On the heap because the form is handed back; the caller must hold it until output is done.
    auto form = std::make_unique<TbeProjektHW>();
    form->OpenProject(ProjektId);
    form->bericht->ReportTitle = Titel;
    form->lkunde->Caption = KundeText;
    form->lprojekt->Caption = ProjektText;
    return form;
}

} // namespace

void reports::HardwarelisteDrucken(int ProjektId, const QString &Titel, const QString &KundeText, const QString &ProjektText,
                          bool Vorschau)
{
    auto form = hardwareList(ProjektId, Titel, KundeText, ProjektText);
    previewOrPrint(*form->bericht, Vorschau);
}

void reports::HardwarelistePDF(int ProjektId, const QString &Titel, const QString &KundeText, const QString &ProjektText)
{
    auto form = hardwareList(ProjektId, Titel, KundeText, ProjektText);
    WriteReportPdf(*form->bericht, KundeText, Titel);
}

void reports::ProjektabrechnungAusgeben(int ProjektId, const QString &Titel, int Modus, bool Druckdialog, QString &PdfDatei)
{
    // Cleared first, so the caller gets a path only when a PDF was really written.
    PdfDatei.clear();
    TBeProjektabrechnung form;
    if (!form.OpenProject(ProjektId, Data ? Data->TravelTypeId : 0)) {
        prompter().plain(QStringLiteral("Keine Daten im Zeitraum"));
        return;
    }
    form.bericht->ReportTitle = Titel;
    // 0 previews, 1 prints and 2 writes a PDF; other values do nothing. Druckdialog matters only
    // for 1, where false prints without asking.
    switch (Modus) {
    case 0:
        form.bericht->Preview();
        break;
    case 1:
        if (Druckdialog)
            form.bericht->Print();
        else
            form.bericht->PrintDirect();
        break;
    case 2:
        PdfDatei = WriteReportPdf(*form.bericht, form.KundeName(), Titel);
        break;
    default:
        break;
    }
}

void reports::StundenOhneProjektDrucken(int KdNr, const QString &Titel, bool Vorschau, bool MitText)
{
    TBeStundenohneProjekt form;
    form.OpenCustomer(KdNr);
    form.bericht->ReportTitle = Titel;
    // Switched before output, so the same form serves the list with and without the texts.
    form.StdChild->Enabled = MitText;
    previewOrPrint(*form.bericht, Vorschau);
}

void Stundenbericht(QWidget *owner)
{
    HoursReportChoice choice;
    // The customer of the open customer window is the likely one.
    if (!ChooseHoursReport(OpenCustomerKdNr(), &choice, owner))
        return;
    // A project number of 1 or more selects project billing, and target is passed on as Modus, so
    // its values must keep the same meaning. Otherwise the report covers the customer's hours
    // without a project: target 0 previews, any other value prints, and type 1 adds the texts.
    if (choice.projectId >= 1) {
        QString pdf;
        ProjektabrechnungAusgeben(choice.projectId, choice.title, choice.target, true, pdf);
    } else {
        StundenOhneProjektDrucken(choice.customerKdNr, choice.title, choice.target == 0, choice.type == 1);
    }
}

void RegisterReportWindows()
{
    EntryPoints &e = entryPoints();
    e.ArbeitsnachweisDrucken = &reports::ArbeitsnachweisDrucken;
    e.HardwarelisteDrucken = &reports::HardwarelisteDrucken;
    e.HardwarelistePDF = &reports::HardwarelistePDF;
    e.ProjektabrechnungAusgeben = &reports::ProjektabrechnungAusgeben;
    e.StundenOhneProjektDrucken = &reports::StundenOhneProjektDrucken;
    e.AufschlagsabrechnungAusgeben = &reports::AufschlagsabrechnungAusgeben;
    e.ProjektuebersichtDrucken = &reports::ProjektuebersichtDrucken;
    e.MitarbeiterStundenVorschau = &reports::MitarbeiterStundenVorschau;
    e.PrintPicture = &reports::PrintPicture;

    // Fmain is read when the opener runs, not here, so registration does not need the main window
    // to exist yet.
    RegisterWindowOpener(QLatin1String(WindowName::HoursReport), [] { Stundenbericht(Fmain); });
    RegisterWindowOpener(QLatin1String(WindowName::OpenHoursReport), [] {
        TbeOffeneStunden form;
        form.BerichtPreview();
    });
    RegisterWindowOpener(QLatin1String(WindowName::DesignFilterReport), [] {
        TFstddesignfilter dialog(Fmain);
        ExecModal(dialog);
    });
}

} // namespace lb
