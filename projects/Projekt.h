#pragma once
// The project window "Projekt bearbeiten": one project with its data and description, the list of its
// work records and its consumables. It exists at most once, held in `Fprojekt` (core/app/Globals.h);
// other windows show a project in it through ShowProjectById/ShowProjectByNr and create one through
// CreateProjectFor. The project's rules live in projects/ProjectRules.h.
#include "core/app/Globals.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "ui_Projekt.h"

#include <QWidget>

#include <optional>

class QAction;

namespace lb {

class ProjectRefused;
enum class SharedProjectField;

class TFprojekt : public QWidget, public ::Ui::TFprojekt {
    Q_OBJECT
public:
    // `projectId` > 0: the window opens on that project (so nothing else shows first); otherwise on the
    // table's first project, or, for a user whose access is restricted, on none.
    explicit TFprojekt(QWidget *parent = nullptr, int projectId = 0);

    // Shows the project with Nr (byNr) or id `value` in the shared window, after the access check; see
    // ShowProjectById in core/app/Globals.h. Null when it is not shown.
    static TFprojekt *ShowProject(bool byNr, int value);
    // The shared window, created and shown when there is none.
    static TFprojekt *SharedWindow();

    static constexpr const char *WorkRecordTemplate = "lb-prstunden.txt";

    // True once the window has accepted its close (it is deleted at the next event-loop turn).
    bool isClosing() const { return m_closing; }

    // --- fields ----------------------------------------------------------------------------------
    QString WorkRecordSort;       // ORDER BY of the work-record list, one of ProjectWorkRecordSorts (empty: no list)
    int SelectedWorkRecordId = 0; // Std.id the list returns to after a reload
    int SurchargeProjectId = 0;   // project whose surcharge pieces were computed last
    bool AutoPostOnClose = false; // closing saves pending edits without asking
    bool ProjectCreated = false;  // the last CreateProject saved a project

    // --- data components -------------------------------------------------------------------------
    Dataset *Projekt, *System_MA, *UAdr, *Query, *PrStundenSQL, *hardware;

    // --- operations ------------------------------------------------------------------------------
    // Runs the new-project dialog with customer KdNr preset (-1: none) and stores the project; afterwards
    // ProjectCreated tells whether it was saved. A cancelled dialog closes the window. Throws DbError
    // when the project cannot be numbered or stored (nothing is stored then).
    void CreateProject(int KdNr);
    // False with the message, and the shared window closed, when the user may not open a project with
    // this Sicherheit text. Runs before the project is shown.
    static bool CheckProjectAccess(const QString &sicherheit);
    void EditNrChange();
    void LoadProjectWorkRecords();
    void UndoProjectClosing();
    // Saves pending edits of the project; false when a rule refused (its message was shown) or on error.
    bool PostProject();
    // The id of the shown project once it is stored; none while the window shows no project or a new one
    // not stored yet (never 0: that id matches every work record without a project).
    std::optional<int> ShownProjectId() const;

    // --- handlers --------------------------------------------------------------------------------
    void FormCreate(int projectId);
    void FormShow();
    void FormActivate();
    void neuClick();
    void loeschenClick();
    void Abrechnungrckgngig1Click();
    void Speichern1Click();
    void getdatumClick();
    void NurSymbole1Click();
    void Beschriftungoben1Click();
    void Beschriftungrechts1Click();
    void EditTitelChange();

    // --- field commands: following month, today, RecNr, AB, list sort, consumables, customer, net rates ---
    static constexpr const char *NetRateReportFile = "projektnetto.txt"; // in the program's folder
    QString LastAbText; // the AB text confirmed last in this window
    void NchsterMonat1Click();
    void BitBtn1Click();
    void Recnr1Click();
    void RecNreintragen1Click();
    void ABLschen1Click();
    void DBGrid2TitleClick(const QString &field);
    void hwrefreshClick();
    void StundencontrolChange(int index);
    void Kundewechseln1Click();
    void Projektnettoeintragen1Click();
    // --- work-record group and printing (projects/ProjektWorkRecords.cpp, ProjektPrinting.cpp) ------
    void BogenplusClick();
    void BogenshowClick();
    void BogenminusClick();
    void BogensummeClick();
    void MenuItem1Click(); // print the selected record's sheet
    void MenuItem2Click(); // preview it
    void BogenDruckClick();
    void stdImportClick();
    void BTBerichtClick();
    // The print-options dialog with target `Modus` (0 screen, 1 printer, 2 PDF) preselected, then the
    // chosen report of the shown project.
    void PrintProjectReport(int Modus);
    // The surcharge statement of the shown project, its pieces computed anew: Modus 0 preview, 1 print,
    // 2 PDF, whose full path goes to PdfDatei (empty otherwise).
    void PrintSurchargeStatement(int Modus, QString &PdfDatei);

    // What the last CreateProject came to.
    ProjectCreation lastCreation() const { return m_creation; }
    // Closes the window (asking about pending edits); true when it closed.
    bool CloseWindow();

    // --- project export and import files (projects/ProjektExport.cpp) ---------------------------------
public:
    void ExportBTClick();
    void Importieren1Click();
    static void CutTabField(QString &Line, QString &Field);
private:
    void connectExportHandlers();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupForm();       // the layout of Projekt.ui; the members point at its widgets
    void bindFields();      // fields, look-ups, grids, drop-down menus, rights
    void connectHandlers(); // every handler through SafeConnect
    void connectRecordAndPrintHandlers(); // the work-record group's commands and the report command
    bool editing() const;
    void followCurrent();
    QVariant shownToken() const;
    void showRefusal(const ProjectRefused &e);
    bool positionOn(int projectId);
    // The work-record group's commands act on a shown project only.
    void enableRecordCommands(bool on);
    void setToolCaptions(Qt::ToolButtonStyle style, QAction *checked);
    // Field commands.
    void connectFieldCommands();
    // Sets `field` of the project and of all its work records to `value` (SetProjectFieldWithRecords); a
    // refusal of the save rule is shown.
    void setWithRecords(SharedProjectField field, const QVariant &value);
    void setWorkRecordAb(const QVariant &text); // AB of the selected work record, then the list again

    QVariant m_shownId; // the project EditNrChange ran for last (shownToken)
    bool m_shownValid = false;
    bool m_closing = false;
    bool m_shown = false;
    bool m_maximise = false;
    QWidget *m_dateTarget = nullptr; // EditBeginn or EditEnde while one of them has the focus
    ProjectCreation m_creation = ProjectCreation::Refused;

    // --- surcharge calculation, its sums grid and the closing dialog (ProjektSurcharges.cpp) ------
public:
    // Billed hours and net amount per factor of the last calculation (lb-wv_summe.txt), in DBGrid1.
    Dataset *summen = nullptr;
    // Computes the surcharge pieces of the current project (projects/Surcharges.h) while the small
    // calculation window shows, unless SurchargeProjectId is that project already (set it to 0 for a
    // fresh calculation) or the project is not stored yet; then shows the sums in the group
    // Wartungsvertrag and enables Detailsanzeigen1.
    // Throws DbError: SurchargeProjectId and the previous pieces stay.
    void ComputeProjectSurcharges();
    // A new closing dialog on the current project and its work-record list, owned by this window, stored
    // in FProjektabrechnung and shown without waiting; the caller runs its btSTDClick.
    TFProjektabrechnung *OpenClosingDialog();

private:
    void setUpSurcharges(); // summen and the sums grid

    // --- closing, archiving, hours archive and surcharge commands (ProjektClosingCommands.cpp) -------
public:
    // Right 20 (refusal shown). Closing copies the priced hours to the archive first unless they are
    // there; both then close the records and the project through a new closing dialog ("Projekt
    // archivieren" with "Archiviert" ticked), run EditNrChange and refresh the main window's unbilled
    // hours, also when the end-date question was cancelled. They run on the current project without any
    // input but the dialog's own question, so the project manager can drive them on a hidden window.
    void Abschliessen1Click();
    void Archivieren1Click();
    // Right 20. Copies the priced hours of a fresh calculation to StdArchiv (projects/HoursArchive.h),
    // unless Stundenarchiv is set; or deletes them again.
    void ProjektStundenarchivieren1Click();
    void Projektstundenloeschen1Click();
    // Right 88, silent: a fresh surcharge calculation; a new details window on the last one.
    void Summenberechnen1Click();
    void Aufschlagskalkulation1Click();
    void Detailsanzeigen1Click();

private:
    void connectClosingHandlers();
    bool settleProject(); // saves pending edits; false when there is no project to work on
    void archiveProjectHours();
    void closeProject(bool archive);
};

} // namespace lb
