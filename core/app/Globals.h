#pragma once
// Program-wide window references and the entry points that cross subsystems. The references are defined
// in core/app and set by the windows they name; each subsystem fills in its entry points in its one
// registration function (core/app/EntryPoints.h). Windows include this header, never another subsystem's
// internals.
#include "core/app/EntryPoints.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QRect;
class QWidget;

namespace lb {

class TFmain;        // main window (core)
class TFAdr;         // customer window (customers)
class Tfstd;         // work-record window (records)
class TFprojekt;     // project window (projects)

extern QPointer<TFmain> Fmain;
extern QPointer<TFAdr> FAdr;
extern QPointer<Tfstd> fstd;
extern QPointer<TFprojekt> Fprojekt;

// Surcharge details and the project closing dialog (projects).
class Tfprojektwartungstd;
class TFProjektabrechnung;
extern QPointer<Tfprojektwartungstd> fprojektwartungstd;
extern QPointer<TFProjektabrechnung> FProjektabrechnung;

// --- start-up --------------------------------------------------------------------------------------

// Each subsystem fills in its entry points and registers the openers of its windows
// (core/app/WindowRegistry.h) in its one registration function; the program's start-up calls them all
// once (RegisterAllWindows, app/AllWindows.h).
void RegisterCustomerWindows();
void RegisterRecordWindows();
void RegisterProjectWindows();
void RegisterReportWindows();

// --- work records (records) ------------------------------------------------------------------------

class Dataset;

// Runs the new-record dialog (owner `owner`) with the given presets and adds to `std`, a work-record
// dataset over Std with the work-record rules bound (records/WorkRecordRules.h), a new record: filled
// from the dialog, numbered from the chosen employee's number range, saved, and left current in edit
// state. ProjectId and KdNr -1: not preset; ToDoId 0: no to-do item. False when the dialog was
// cancelled (the calling window then closes). Throws DbError when the record cannot be numbered or
// saved; the new row is then dropped.
inline bool CreateWorkRecord(Dataset &std, int ProjectId = -1, int KdNr = -1, int ToDoId = 0, QWidget *owner = nullptr)
{
    return LB_ENTRY_POINT(CreateWorkRecord)(std, ProjectId, KdNr, ToDoId, owner);
}

// Work-record windows of another window's own (the customer window's lists): a new window each time, not
// the shared `fstd`, so several stand side by side; each closes with its owner at the latest (asking, as
// on any close, about unsaved changes). Null when no window stays open.
// Opens one on the work records positioned on record `id` (filtering not switched on); when the record is
// gone, the plain message "not found!" follows and the window stays on the first record.
inline QWidget *OpenOwnedWorkRecord(int id, QWidget *owner)
{
    return LB_ENTRY_POINT(OpenOwnedWorkRecord)(id, owner);
}
// Opens one and creates a record in it with CreateWorkRecord(ProjectId, KdNr, ToDoId); a cancelled dialog
// closes the window.
inline QWidget *NewOwnedWorkRecord(int ProjectId, int KdNr, int ToDoId, QWidget *owner)
{
    return LB_ENTRY_POINT(NewOwnedWorkRecord)(ProjectId, KdNr, ToDoId, owner);
}
// Deletes work record `id` under the work-record window's rule (right 17, or 78 for one's own records; its
// refusal and question); a closed record is left alone. True when it was deleted.
inline bool DeleteWorkRecordAsked(int id)
{
    return LB_ENTRY_POINT(DeleteWorkRecordAsked)(id);
}

// What the new-record dialog returns in its hours-report role ("Stunden-Bericht drucken").
struct HoursReportChoice {
    int customerKdNr = -1; // Adr.KDNR; -1: none chosen
    int projectId = 0;     // Projekt.id; below 1: no project (the customer's hours without project)
    int projectNr = 0;     // Projekt.Nr chosen with the project button; -1 for "Kein Projekt"
    QString title;         // the report title
    int target = 0;        // "Ausgabe-Ziel": 0 "Bildschirm" (preview), 1 "Drucker"
    int type = 0;          // "Bericht-Typ": 0 "Standard", 1 "Erweitert" (with the descriptions)
};
// Runs the new-record dialog (owner `owner`) as "Stunden-Bericht drucken"; presetKdNr -1 presets no
// customer. True on OK with `out` filled; after Cancel `out` is left as it was.
inline bool ChooseHoursReport(int presetKdNr, HoursReportChoice *out, QWidget *owner = nullptr)
{
    return LB_ENTRY_POINT(ChooseHoursReport)(presetKdNr, out, owner);
}

// What the new-record dialog returns in its new-project role ("Projekt anlegen").
struct NewProjectChoice {
    int customerKdNr = -1; // Adr.KDNR
    int leaderId = 0;      // System_MA.id of the project leader
    QDate date;            // the project's begin
    QString title;
    bool monthly = false;  // "Monatsabrechnung" ticked
};
// Runs the new-record dialog (owner `owner`) as "Projekt anlegen". presetKdNr -1 presets nothing (the
// leader is the logged-on user); otherwise that customer, with its responsible employee as leader (the
// first of the list when that one is not an active employee). True on OK with `out` filled.
inline bool ChooseNewProject(int presetKdNr, NewProjectChoice *out, QWidget *owner = nullptr)
{
    return LB_ENTRY_POINT(ChooseNewProject)(presetKdNr, out, owner);
}

// --- own-records list (records) and to-do window (customers) ---------------------------------------

class TFeigeneSTD; // own-records list
class TfToDo;      // to-do window
extern QPointer<TFeigeneSTD> FeigeneSTD;
extern QPointer<TfToDo> fToDo;

// What the new-record dialog returns in its new-to-do role ("ToDo anlegen").
struct NewToDoChoice {
    int customerKdNr = -1; // Adr.KDNR
    int projectId = 0;     // Projekt.id; 0 no project; -1 the project choice after a new customer was cancelled
    int employeeId = 0;    // System_MA.id: the employee the item is assigned to
    QDate date;            // the item's creation date
    QString title;
};
// Runs the new-record dialog (owner `owner`) as "ToDo anlegen". True on OK with `out` filled.
inline bool ChooseNewToDo(NewToDoChoice *out, QWidget *owner = nullptr)
{
    return LB_ENTRY_POINT(ChooseNewToDo)(out, owner);
}
// Shows the shared work-record window (created on first use) and creates a work record in it with these
// presets (CreateWorkRecord); a cancelled dialog closes the window again.
inline void CreateWorkRecordInSharedWindow(int ProjectId, int KdNr, int ToDoId)
{
    LB_ENTRY_POINT(CreateWorkRecordInSharedWindow)(ProjectId, KdNr, ToDoId);
}
// Shows the shared work-record window (created on first use) positioned on the work record `id`, with its
// navigator. False when there is no such record.
inline bool ShowWorkRecordWithNavigator(int id)
{
    return LB_ENTRY_POINT(ShowWorkRecordWithNavigator)(id);
}

// --- work records of a project (records; the project window's work-record group) ------------------

// Shows `fstd` (created on first use) on the work records of project `projectId` ("projektid = %d",
// filter on) with its navigator, at the record `recordId` (the first when it is gone). An id below 1 is
// no project: nothing is shown.
inline void ShowProjectWorkRecord(int projectId, int recordId)
{
    LB_ENTRY_POINT(ShowProjectWorkRecord)(projectId, recordId);
}
// Runs the time-entry import dialog (owner `owner`) into project `projectId` of customer `kdNr`.
inline void ImportTimeEntries(int projectId, int kdNr, QWidget *owner)
{
    LB_ENTRY_POINT(ImportTimeEntries)(projectId, kdNr, owner);
}
// The surcharge statement of project `ProjektId` (reports), from the pieces of the last surcharge
// calculation on the program's connection, titled `Titel`: Modus 0 previews the statement alone, 1 prints
// it with the sums per factor after the print dialog, 2 writes both as "<KundeText>-<Titel>.pdf" to the
// PDF folder, whose full path goes to PdfDatei (empty otherwise).
inline void AufschlagsabrechnungAusgeben(int ProjektId, const QString &Titel, const QString &KundeText, int Modus,
                                         QString &PdfDatei)
{
    LB_ENTRY_POINT(AufschlagsabrechnungAusgeben)(ProjektId, Titel, KundeText, Modus, PdfDatei);
}

// --- projects (projects) ---------------------------------------------------------------------------

namespace WindowName {
inline constexpr char Project[] = "TFprojekt"; // the project window on its current project
}

// Shows a project in the project window (created on first use): the project manager by id, the
// customer window by number (the first project with that number). The access check comes first: a user
// whose access is restricted (right 71) and who may not open it gets the refusal and the window closes,
// without the project ever showing. False when the project is not shown (refused, not found, or the
// shown project's pending edits could not be saved). The callers check their own rights.
inline bool ShowProjectById(int projectId)
{
    return LB_ENTRY_POINT(ShowProjectById)(projectId);
}
inline bool ShowProjectByNr(int nr)
{
    return LB_ENTRY_POINT(ShowProjectByNr)(nr);
}

// Shows the project window (created on first use) and creates a project in it, customer `kdNr` preset
// (-1: none).
enum class ProjectCreation {
    Created,   // saved, left in edit state in the window
    Cancelled, // the dialog was cancelled: the window closed
    Refused,   // nothing stored (title missing or used, no number, an error): the window as it was
};
inline ProjectCreation CreateProjectFor(int kdNr)
{
    return LB_ENTRY_POINT(CreateProjectFor)(kdNr);
}
// Closes the project window when it is open; false when it stays open (the user cancelled the save question).
inline bool CloseProjectWindow()
{
    return LB_ENTRY_POINT(CloseProjectWindow)();
}

// --- project manager (projects) ----------------------------------------------------------------------

class TFProjektManager;
extern QPointer<TFProjektManager> FProjektManager;
// The overview report of the project manager's list `projektliste` (its rows, order and current row
// kept), titled `Titel`: the printer dialog, then printed unless cancelled (reports).
inline void ProjektuebersichtDrucken(Dataset *projektliste, const QString &Titel)
{
    LB_ENTRY_POINT(ProjektuebersichtDrucken)(projektliste, Titel);
}

// --- external article data (customers) -------------------------------------------------------------

// The article chosen in the article picker.
struct ArticleChoice {
    QString KuBez1;        // short name
    double VK0PreisNt = 0; // net sales price
    qint64 ArtNr = 0;      // article number (64 bits in the article data)
};
// Whether the external article data are configured for this run (OrvanoDaten).
inline bool ArticleDataAvailable()
{
    return LB_ENTRY_POINT(ArticleDataAvailable)();
}
// Opens the article data's connection, runs the article picker "Artikel aus Orvano" (owner `owner`) and
// closes the connection again in every case. True on OK with `out` filled from the chosen row; false on
// Cancel or an empty list. Throws DbError when the connection or its queries fail.
inline bool PickArticle(ArticleChoice *out, QWidget *owner = nullptr)
{
    return LB_ENTRY_POINT(PickArticle)(out, owner);
}

// --- customers (customers) -------------------------------------------------------------------------

// KDNR of the current customer of the open customer window; -1 while that window does not exist (or
// the customer table has no current row).
inline int OpenCustomerKdNr()
{
    return LB_ENTRY_POINT(OpenCustomerKdNr)();
}

// The hour types window (customers/Stdtypen.h) while it is open.
class TFstdtypen;
extern QPointer<TFstdtypen> Fstdtypen;

// --- print procedures (reports) --------------------------------------------------------------------

// Work-record sheet of the record `Id` (title "Arbeitsnachweis <Nr>"): right 18, then preview or print
// dialog; `Blanko` gives the sheet a large writing area.
inline void ArbeitsnachweisDrucken(int Id, int Nr, bool Vorschau, bool Blanko)
{
    LB_ENTRY_POINT(ArbeitsnachweisDrucken)(Id, Nr, Vorschau, Blanko);
}
// Hardware list of a project: preview or print dialog.
inline void HardwarelisteDrucken(int ProjektId, const QString &Titel, const QString &KundeText,
                                 const QString &ProjektText, bool Vorschau)
{
    LB_ENTRY_POINT(HardwarelisteDrucken)(ProjektId, Titel, KundeText, ProjektText, Vorschau);
}
// Hardware list of a project as "<Kunde>-<Titel>.pdf" in the PDF folder.
inline void HardwarelistePDF(int ProjektId, const QString &Titel, const QString &KundeText, const QString &ProjektText)
{
    LB_ENTRY_POINT(HardwarelistePDF)(ProjektId, Titel, KundeText, ProjektText);
}
// Project statement: Modus 0 preview, 1 print (with the dialog when Druckdialog), 2 PDF, whose full
// path goes to PdfDatei (empty otherwise).
inline void ProjektabrechnungAusgeben(int ProjektId, const QString &Titel, int Modus, bool Druckdialog,
                                      QString &PdfDatei)
{
    LB_ENTRY_POINT(ProjektabrechnungAusgeben)(ProjektId, Titel, Modus, Druckdialog, PdfDatei);
}
// A customer's work records without project: preview or print dialog; MitText adds the descriptions.
inline void StundenOhneProjektDrucken(int KdNr, const QString &Titel, bool Vorschau, bool MitText)
{
    LB_ENTRY_POINT(StundenOhneProjektDrucken)(KdNr, Titel, Vorschau, MitText);
}

// The PDFs one command writes in a row ("Alle Projekte als PDF ausgeben", a closing with PDFs). While a
// batch lives, each PDF the procedures above write is named so that it overwrites no file of the batch: a
// name the batch has written already (letter case ignored, as on Windows shares) gets " (2)", " (3)", ...
// before ".pdf". Files from before the batch are overwritten as ever, so a repeated run replaces its own
// files. A batch started while another one runs leaves the naming to that one.
class PdfBatch {
public:
    PdfBatch();
    ~PdfBatch();
    PdfBatch(const PdfBatch &) = delete;
    PdfBatch &operator=(const PdfBatch &) = delete;

    int written() const;
    int renamed() const; // of those, how many got a suffix
    // How many PDFs went into which folder, and how many got a suffix; empty when none was written.
    QString summary() const;

    // For the procedures that write the PDFs: the name a PDF meant for `path` takes under the running batch
    // (`path` itself while none runs), and the note that it was written under that name.
    static QString FreeName(const QString &path);
    static void Written(const QString &path, const QString &wanted);

    struct State;

private:
    std::unique_ptr<State> d;
};

// --- employee time, customer statistics, hours archive (records; their printing in reports) -------

// The employee-hours report of `MATimeB` (the employee-time window's work records as it leaves them),
// titled `Titel`, in the preview; returns when the preview has closed.
inline void MitarbeiterStundenVorschau(Dataset *MATimeB, const QString &Titel)
{
    LB_ENTRY_POINT(MitarbeiterStundenVorschau)(MATimeB, Titel);
}
// Prints a picture of a window's own (a chart) alone on one page: the print dialog chooses the printer
// (kept for the next call); `paint` draws into the page's printable rectangle. `landscape` prints it in
// landscape and gives the printer its orientation back afterwards; otherwise the dialog's orientation
// holds. False when cancelled or nothing could be printed (the user was told why).
inline bool PrintPicture(const std::function<void(QPainter &, const QRect &)> &paint, bool landscape, QWidget *owner)
{
    return LB_ENTRY_POINT(PrintPicture)(paint, landscape, owner);
}

} // namespace lb
