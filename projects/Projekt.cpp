/*
 * Runs the project window, a form over one row of table Projekt with its work records and hardware
 * consumables, and the functions that open, fill and close it from elsewhere. The constructor
 * builds the datasets, binds the controls and connects the handlers; FormCreate then opens the
 * data and looks for the requested project. From there Projekt's signals drive the display:
 * followCurrent compares the row's token with the one last shown and calls EditNrChange when they
 * differ. The shown project is saved through PostProject, which turns a rule's refusal into a
 * message and false. Fprojekt holds the shared window until closeEvent has settled pending edits
 * and clears it.
 */
#include "projects/Projekt.h"
#include "projects/ProjectEntryPoints.h"

#include "core/app/Kalender.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Employees.h"
#include "core/data/Prompter.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "projects/ProjectChanges.h"
#include "projects/ProjectRules.h"

#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

namespace lb {

namespace {

constexpr int ToolButtonWidth = 75; // tool bar buttons with their caption beside the icon
// Size given to the MDI child window on its first show; showEvent centres it and maximises it
// afterwards on narrow screens.
constexpr QSize WindowSize(918, 777);

// No project matches a filter on a counter below 1.
const QString NoProject = QStringLiteral("id < 0");

} // namespace

// --- construction ---------------------------------------------------------------------------------

TFprojekt::TFprojekt(QWidget *parent, int projectId) : QWidget(parent)
{
    // An accepted close also deletes the window, so a pointer kept across a possible close has to
    // notice that, as the QPointer in CreateProjectFor does.
    setAttribute(Qt::WA_DeleteOnClose);
    QSqlDatabase db = Data->LBconnection();
    // System_MA and UAdr exist before Projekt because its two lookup fields below refer to them.
    // All datasets are children of the window and go with it.
    System_MA = new Dataset(db, this);
    System_MA->setObjectName(QStringLiteral("System_MA"));
    System_MA->setSql(EmployeeNamesSql(EmployeeScope::Active));
    UAdr = new Dataset(db, this);
    UAdr->setObjectName(QStringLiteral("UAdr"));
    UAdr->setSql(QStringLiteral("SELECT name1, vorname, kdnr, stdnetto FROM Adr"));
    PrStundenSQL = new Dataset(db, this);
    PrStundenSQL->setObjectName(QStringLiteral("PrStundenSQL"));
    hardware = new Dataset(db, this);
    hardware->setObjectName(QStringLiteral("hardware"));
    hardware->setDisplay(QStringLiteral("datum"), QStringLiteral("Datum"), 10, QStringLiteral("dd/mm/yyyy"));
    hardware->setDisplay(QStringLiteral("vk"), QStringLiteral("VK"), 10, QStringLiteral("#,##0.00 €"));

    Projekt = new Dataset(db, this);
    Projekt->setObjectName(QStringLiteral("Projekt"));
    Projekt->setTableName(QStringLiteral("Projekt"));
    Projekt->addLookupField(QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), System_MA, QStringLiteral("id"),
                            QStringLiteral("MName"), 30);
    Projekt->addLookupField(QStringLiteral("KundeName"), QStringLiteral("adrKdnr"), UAdr, QStringLiteral("kdnr"),
                            QStringLiteral("name1"), 40);
    BindProjectRules(*Projekt);
    // Replaces the AfterInsert handler that BindProjectRules has just set, so it has to call
    // ProjektAfterInsert itself or new projects would lose their creation stamp. It must also stay
    // below BindProjectRules, which would otherwise overwrite it. The BeforePost rule remains
    // bound as it is.
    Projekt->AfterInsert = [this](Dataset &ds) {
        ProjektAfterInsert(ds);
        Speichern1->setEnabled(true);
    };
    Projekt->AfterEdit = [this](Dataset &) { Speichern1->setEnabled(true); };
    Projekt->AfterPost = [this](Dataset &) { Speichern1->setEnabled(false); };
    // Edits dropped leave nothing to save either.
    Projekt->AfterCancel = [this](Dataset &) { Speichern1->setEnabled(false); };

    // The order matters: setupForm creates the widgets that the next two steps and the event
    // handlers above use, and FormCreate comes last because it opens the datasets, whose signals
    // need the handlers in place.
    setupForm();
    bindFields();
    connectHandlers();
    FormCreate(projectId);
}

void TFprojekt::setupForm()
{
    setupUi(this);
    FprojektLayout->setMenuBar(MainMenu1);
}

void TFprojekt::bindFields()
{
    neu->setMenu(MenuNeu);
    btAbschluss->setMenu(Abschlussmenu);
    btwartung->setMenu(Wartungmenu);
    Bogensumme->setMenu(Summemenu);
    BogenDruck->setMenu(DruckSTD);
    // The tool bar's buttons show symbols (their captions can be switched off, Toolmenu).
    const std::pair<QToolButton *, QIcon> icons[] = {
        {neu, style()->standardIcon(QStyle::SP_FileIcon)},
        {loeschen, style()->standardIcon(QStyle::SP_TrashIcon)},
        {btAbschluss, style()->standardIcon(QStyle::SP_DialogApplyButton)},
        {btwartung, style()->standardIcon(QStyle::SP_BrowserReload)},
        {BTBericht, QIcon(QStringLiteral(":/lb/icons/printer.svg"))},
        {ExportBT, style()->standardIcon(QStyle::SP_DialogSaveButton)},
    };
    for (const auto &[button, icon] : icons)
        button->setIcon(icon);
    auto *labels = new QActionGroup(this);
    for (QAction *a : {NurSymbole1, Beschriftungoben1, Beschriftungrechts1})
        labels->addAction(a);
    setToolCaptions(Qt::ToolButtonTextBesideIcon, Beschriftungrechts1);

    DBNavigator1->setVisibleButtons(DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator1->setDataSource(Projekt);

    DBLookupComboBox1->setListSource(System_MA, QStringLiteral("id"), QStringLiteral("MName"));
    // MitarbeiterName and KundeName are the lookup fields added in the constructor, not columns of
    // the table. Stdnetto and id are each bound to two controls.
    const std::pair<DbControl *, const char *> fields[] = {
        {serstellt, "erstellt"},
        {serstelltvon, "erstelltvon"},
        {sgeaendert, "geaendert"},
        {sgeaendertvon, "geaendertvon"},
        {sKundeName, "KundeName"},
        {EditNr, "Nr"},
        {EditBeginn, "Beginn"},
        {EditEnde, "Ende"},
        {EditTitel, "Titel"},
        {DBLookupComboBox1, "MitarbeiterName"},
        {pID, "id"},
        {DBCheckBox1, "Stundenarchiv"},
        {DBEdit2, "Stdnetto"},
        {DBCheckBox2, "Archiviert"},
        {MemoBeschreibung, "Beschreibung"},
        {lstdnetto, "Stdnetto"},
        {DBEdit1, "Sicherheit"},
        {editID_invisible, "id"},
    };
    for (const auto &[control, field] : fields)
        control->setDataSource(Projekt, QLatin1String(field));
    for (DBText *date : {serstellt, sgeaendert})
        date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    for (DBDateEdit *date : {EditBeginn, EditEnde})
        date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    DBEdit2->setDisplayFormat(QStringLiteral("#,##0.00"));
    lstdnetto->setDisplayFormat(QStringLiteral("#,##0.00 €"));

    DBGrid2->setDataSource(PrStundenSQL);
    DBGrid2->setColumns({{QStringLiteral("Datum"), {}, 14, QStringLiteral("dd/mm/yyyy hh:nn"), 0},
                         {QStringLiteral("Bezeichnung"), {}, 13, {}, 0},
                         {QStringLiteral("Mitarbeitername"), QStringLiteral("Mitarbeiter"), 15, {}, 0},
                         {QStringLiteral("dauerabrechnung"), QStringLiteral("Abr."), 5, QStringLiteral("0.00"), 0}});
    MemoInhalt->setDataSource(PrStundenSQL, QStringLiteral("Inhalt"));
    MemoInhalt->setReadOnly(true);
    Tabelle_hardware->setDataSource(hardware);
    Tabelle_hardware->setColumns({{QStringLiteral("datum"), QStringLiteral("Datum"), 10, {}, 0},
                                  {QStringLiteral("Hardware"), {}, 30, {}, 0},
                                  {QStringLiteral("vk"), QStringLiteral("VK"), 10, {}, 0}});

    // Three empty panels.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(Status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Stretch 1 goes to the last panel alone, so it takes the width the first two leave over.
        Status->addWidget(panel, i == 2 ? 1 : 0);
    }
}

void TFprojekt::connectHandlers()
{
    // Drops whatever arguments the signal carries, so a handler without parameters can serve
    // clicked(bool), triggered(bool) and textChanged(QString) alike.
    auto on = [this](auto *sender, auto signal, auto handler) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(neu, &QToolButton::clicked, &TFprojekt::neuClick);
    on(Anlegen1, &QAction::triggered, &TFprojekt::neuClick);
    on(Anlegen2, &QAction::triggered, &TFprojekt::neuClick);
    on(loeschen, &QToolButton::clicked, &TFprojekt::loeschenClick);
    on(Loeschen2, &QAction::triggered, &TFprojekt::loeschenClick);
    on(Abrechnungrckgngig1, &QAction::triggered, &TFprojekt::Abrechnungrckgngig1Click);
    on(abschliessenR, &QAction::triggered, &TFprojekt::Abrechnungrckgngig1Click);
    on(Speichern1, &QAction::triggered, &TFprojekt::Speichern1Click);
    on(getdatum, &QToolButton::clicked, &TFprojekt::getdatumClick);
    on(NurSymbole1, &QAction::triggered, &TFprojekt::NurSymbole1Click);
    on(Beschriftungoben1, &QAction::triggered, &TFprojekt::Beschriftungoben1Click);
    on(Beschriftungrechts1, &QAction::triggered, &TFprojekt::Beschriftungrechts1Click);
    on(EditTitel, &QLineEdit::textChanged, &TFprojekt::EditTitelChange);
    on(EditTitel, &QLineEdit::editingFinished, &TFprojekt::EditTitelChange);
    connectClosingHandlers();
    connectExportHandlers();
    setUpSurcharges();
    connectRecordAndPrintHandlers();

    connect(ToolBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { Toolmenu->popup(ToolBar1->mapToGlobal(pos)); });
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { Listemenu->popup(DBGrid2->viewport()->mapToGlobal(pos)); });

    // The navigator's save goes through the save rule's quiet refusal.
    DBNavigator1->BeforeAction = [this](DBNavigator::Button b) {
        if (b != DBNavigator::Post)
            return true;
        RunGuarded([this] { Speichern1Click(); });
        return false;
    };

    // The date button works on the date edit that has the focus; it takes none itself.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus arriving on the button itself leaves m_dateTarget untouched, so the click still
        // knows which date edit was meant. Any other change sets it anew, to null when neither
        // date edit has the focus.
        if (now == getdatum)
            return;
        m_dateTarget = (now == EditBeginn || now == EditEnde) ? now : nullptr;
        getdatum->setEnabled(m_dateTarget != nullptr);
    });

    // The record-change handler runs whenever another project becomes current (a new one too), whoever
    // moved the row.
    SafeConnect(Projekt, &Dataset::currentChanged, this, [this] { followCurrent(); });
    // One step can raise several of these signals; followCurrent's token comparison keeps repeated
    // calls cheap. The state change is needed too, because entering insert or storing a new row
    // changes the token.
    SafeConnect(Projekt, &Dataset::rowsChanged, this, [this] { followCurrent(); });
    SafeConnect(Projekt, &Dataset::stateChanged, this, [this] { followCurrent(); });
    connectFieldCommands();
}

void TFprojekt::FormCreate(int projectId)
{
    // The decision is merely recorded here, as the window has no place on screen yet; showEvent
    // acts on it. A screen 1024 pixels wide maximises the window, one of exactly 1100 does not.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_maximise = screen->geometry().width() < 1100;

    // Elements of rights the user lacks stay hidden.
    const Session &s = session();
    // Rights decide visibility, once per window. Later code switches these elements with
    // setEnabled, which cannot bring a hidden one back.
    const bool import = s.hasRight(Right::ImportProject);
    stdImport->setVisible(import);
    for (QAction *a : {Importieren3, Importieren1, Importieren2})
        a->setVisible(import);
    const bool exportRight = s.hasRight(Right::ExportProject);
    Exportieren1->setVisible(exportRight);
    ExportBT->setVisible(exportRight);
    Bogenminus->setVisible(s.hasRight(Right::DeleteAnyWorkRecord));
    const bool del = s.hasRight(Right::DeleteProject);
    loeschen->setVisible(del);
    Loeschen2->setVisible(del);
    const bool billing = s.hasRight(Right::Billing);
    btAbschluss->setVisible(billing);
    btwartung->setVisible(billing);
    Administration1->menuAction()->setVisible(billing);
    Projektnettoeintragen1->setVisible(billing);
    const bool archive = s.hasRight(Right::HoursArchive);
    for (QAction *a : {Projektstundenarchivieren2, Projektstundenloeschen1, ProjektStundenarchivieren1, Projektstundenloeschen2})
        a->setVisible(archive);

    // 0 means no work record is selected, and LoadProjectWorkRecords then starts on the first row.
    // The sort must be an entry of ProjectWorkRecordSorts or empty.
    SelectedWorkRecordId = 0;
    WorkRecordSort = ProjectWorkRecordSorts().first();
    // Both are opened before Projekt, whose lookup fields read from them.
    System_MA->Open();
    UAdr->Open();
    // Nothing shows before the access check: a window opened for a project starts on it, and a user whose
    // access is restricted starts without any.
    if (projectId <= 0 && ProjectAccessRestricted()) {
        Projekt->setFilter(NoProject);
        Projekt->setFiltered(true);
    }
    Projekt->Open();
    // Gone since the caller looked: nothing shows rather than the project now at its place.
    if (projectId > 0 && !positionOn(projectId)) {
        Projekt->setFilter(NoProject);
        Projekt->setFiltered(true);
    }
    // If the signals raised by opening and positioning have already handled this row, the token
    // comparison makes this call return at once; otherwise it does the first display.
    followCurrent();
}

// --- openers --------------------------------------------------------------------------------------

TFprojekt *TFprojekt::SharedWindow()
{
    // Reuses the window in Fprojekt or creates one. Fprojekt is assigned after construction, so a
    // constructor that throws leaves it null and the next call tries again.
    TFprojekt *w = Fprojekt;
    if (!w) {
        w = new TFprojekt;
        Fprojekt = w;
    }
    ShowChildWindow(w);
    return w;
}

TFprojekt *TFprojekt::ShowProject(bool byNr, int value)
{
    // Existence and access are checked on a separate query before a window is created or moved, so
    // a refused project does not appear in it. The value may be a number or an id, but positioning
    // uses the id found: with byNr and 42, a row with Nr 42 and id 7 leads to positionOn(7).
    QSqlDatabase db = Data->LBconnection();
    QSqlQuery q(db);
    QString err;
    // The first match in the window's order (by id), as a find-first on the table takes it.
    if (!Db::run(db, q,
                 QStringLiteral("SELECT id, Sicherheit FROM Projekt WHERE %1 = ? ORDER BY id")
                     .arg(byNr ? QStringLiteral("Nr") : QStringLiteral("id")),
                 QVariantList{value}, &err))
        throw DbError(QStringLiteral("Das Projekt konnte nicht gelesen werden: %1").arg(err));
    if (!q.next()) {
        prompter().information(QStringLiteral("Das Projekt %1 ist nicht vorhanden.").arg(value));
        return nullptr;
    }
    const int id = q.value(0).toInt();
    if (!CheckProjectAccess(q.value(1).toString()))
        return nullptr;

    TFprojekt *w = Fprojekt;
    bool found = true;
    if (!w) {
        w = new TFprojekt(nullptr, id);
        Fprojekt = w;
        // Deleted since the look-up above: the new window shows nothing and goes.
        found = !w->Projekt->IsEmpty();
        // The local pointer is not used again on this path, because found is false and the
        // function returns below with the message.
        if (!found)
            w->CloseWindow();
    } else {
        // Pending edits of the shown project are saved first, as moving to another row does.
        if (!w->PostProject())
            return nullptr;
        // A NoProject filter may still be active from FormCreate. It is switched off before
        // positionOn replaces the filter text, so the search does not run inside an empty
        // selection.
        if (w->Projekt->Filtered())
            w->Projekt->setFiltered(false);
        found = w->positionOn(id);
    }
    if (!found) {
        prompter().information(QStringLiteral("Das Projekt %1 ist nicht vorhanden.").arg(value));
        return nullptr;
    }
    ShowChildWindow(w);
    return w;
}

bool TFprojekt::positionOn(int projectId)
{
    // Sets the filter text as the search condition for FindFirst without switching filtering on.
    // False means that no row has this id; both callers treat that as a project deleted in the
    // meantime.
    Projekt->setFilter(QStringLiteral("id=%1").arg(projectId));
    return Projekt->FindFirst();
}

bool TFprojekt::CheckProjectAccess(const QString &sicherheit)
{
    // A refusal also asks the open window to close, whichever project it shows. The result is
    // false even if the user answers Cancel there and keeps that window.
    if (ProjectAccessAllowed(sicherheit))
        return true;
    prompter().plain(ProjectText::AccessRefused);
    if (Fprojekt)
        Fprojekt->CloseWindow();
    return false;
}

// --- record change --------------------------------------------------------------------------------

void TFprojekt::followCurrent()
{
    if (m_closing || !Projekt->Active())
        return;
    // Starting an edit or cancelling it changes the state but not the token, so the work records
    // and consumables are not read again for the same project.
    if (m_shownValid && shownToken() == m_shownId)
        return;
    EditNrChange();
}

// Identifies what is shown: the row's key, or "neu" while it is being inserted. When a new project
// is stored with id 57, the token goes from "neu" to 57, and followCurrent sees another project
// and loads its lists.
QVariant TFprojekt::shownToken() const
{
    // A new row counts as one project of its own until it is stored.
    return Projekt->state() == Dataset::State::Insert ? QVariant(QStringLiteral("neu")) : Projekt->currentKey();
}

void TFprojekt::EditNrChange()
{
    // Recorded before anything else, so a signal raised while this method works finds a matching
    // token in followCurrent and does not enter it a second time.
    m_shownId = shownToken();
    m_shownValid = true;

    // No project shown (an empty window): nothing the record commands could act on.
    enableRecordCommands(!Projekt->IsEmpty() || Projekt->state() == Dataset::State::Insert);
    // Ownership is decided by the initials in the creation stamp. Without the right for foreign
    // projects, a row whose stamp differs from the user's initials leaves both boxes disabled.
    const bool own = Projekt->value(QStringLiteral("erstelltvon")).toString() == session().Initials;
    const bool editable = session().hasRight(Right::EditForeignProjects) || own;
    Datenbox->setEnabled(editable);
    Memobox->setEnabled(editable);

    lAbschluss->clear();
    const bool closed = Projekt->FieldByName(QStringLiteral("abgerechnet")).AsBoolean();
    if (closed) {
        // Has to follow enableRecordCommands, which has just enabled both buttons for a shown
        // project. In the other order a settled project would get them back.
        Bogenplus->setEnabled(false);
        Bogenminus->setEnabled(false);
        const QDateTime on = Projekt->FieldByName(QStringLiteral("abgerechnetam")).AsDateTime();
        lAbschluss->setText(QStringLiteral("Projekt abgerechnet von %1 am %2")
                                .arg(Projekt->FieldByName(QStringLiteral("abgerechnetvon")).AsString(),
                                     on.isValid() ? on.date().toString(QStringLiteral("dd.MM.yyyy")) : QString()));
    }
    Wartungsvertrag->hide();

    for (QAction *a : {Abschliessen1, Abschliessen2, NchsterMonat1})
        a->setEnabled(!closed);
    for (QAction *a : {abschliessenR, Abrechnungrckgngig1, Recnr1})
        a->setEnabled(closed);
    const bool archived = Projekt->FieldByName(QStringLiteral("Stundenarchiv")).AsBoolean();
    // Archiving and deleting the archived hours exclude each other: one pair of actions is enabled
    // while Stundenarchiv is false, the other while it is true.
    Projektstundenarchivieren2->setEnabled(!archived);
    ProjektStundenarchivieren1->setEnabled(!archived);
    Projektstundenloeschen1->setEnabled(archived);
    Projektstundenloeschen2->setEnabled(archived);
    const std::optional<int> id = ShownProjectId();
    Detailsanzeigen1->setEnabled(id && *id == SurchargeProjectId);

    LoadProjectWorkRecords();

    hardware->Close();
    // Closed and cleared before the check for an id, so a new or absent project does not keep
    // showing the consumables of the previous one.
    hardware->SQL().clear();
    if (!id)
        return; // no stored project, no consumables
    hardware->setSql(QStringLiteral("SELECT datum, projektid, Hardware, vk FROM projekt_hardware\nWHERE projektid = %1\n"
                                    "ORDER BY Hardware")
                         .arg(*id));
    hardware->Open();
}

// An id is returned for stored rows, including one being edited. A closed or empty dataset and a
// row still in insert give nullopt, so callers must test the result before building a statement
// with it.
std::optional<int> TFprojekt::ShownProjectId() const
{
    if (!Projekt->Active() || Projekt->state() == Dataset::State::Insert || Projekt->IsEmpty())
        return std::nullopt;
    return Projekt->FieldByName(QStringLiteral("id")).AsInteger();
}

// Switches the commands that need a project as one group. EditNrChange calls it first and then
// disables single buttons again where the project's state requires it.
void TFprojekt::enableRecordCommands(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Bogenplus, Bogenminus, Bogenshow, Bogensumme, BogenDruck, stdImport})
        w->setEnabled(on);
    for (QAction *a : {Neu2, Oeffnen1, Oeffnen2, Drucken2, Gesamtzeit1, Importieren3, MenuItem1, MenuItem2,
                       Projektstundensummieren1, ABeintragen1, ABLoeschen1})
        a->setEnabled(on);
}

void TFprojekt::LoadProjectWorkRecords()
{
    // Closed first, so each early return or exception below leaves an empty list instead of the
    // previous project's records.
    PrStundenSQL->Close();
    // Only program-made text reaches the statement: the project's id and an order from a fixed list.
    QString order;
    // The comparison ignores case, but the list's own spelling goes into the statement: "datum,nr"
    // becomes "Datum,Nr". Text outside the list, such as "Datum desc", throws. An empty sort is
    // accepted and leaves the list closed.
    for (const QString &s : ProjectWorkRecordSorts())
        if (s.compare(WorkRecordSort, Qt::CaseInsensitive) == 0)
            order = s;
    if (order.isEmpty() && !WorkRecordSort.isEmpty())
        throw DbError(QStringLiteral("Unbekannte Sortierung: %1").arg(WorkRecordSort));
    // No project, or a new one not stored yet, has no work records: the list stays closed and empty.
    const std::optional<int> id = ShownProjectId();
    if (!id) {
        PrStundenSQL->SQL().clear();
        return;
    }
    QStringList lines;
    // For project 12 in the default order this gives "and projektid=12 order by Datum,Nr".
    if (!order.isEmpty())
        lines << QStringLiteral("and projektid=%1 order by %2").arg(*id).arg(order);
    LoadTemplate(*PrStundenSQL, QString::fromLatin1(WorkRecordTemplate), lines, false);
    if (order.isEmpty())
        return; // no order: the list stays closed
    PrStundenSQL->Open();
    // Returns to the record selected before the reload. If none was selected or it is no longer in
    // the list, the first row becomes current.
    if (SelectedWorkRecordId == 0 || !PrStundenSQL->Locate(QStringLiteral("id"), SelectedWorkRecordId))
        PrStundenSQL->First();
}

// --- start-up and activation ----------------------------------------------------------------------

void TFprojekt::showEvent(QShowEvent *event)
{
    // Qt sends a show event each time the window reappears; m_shown limits the set-up below to the
    // first one, so a later show keeps the size and place the user chose.
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    // Activation of the child window in the main window's work area (a window of its own gets change events).
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // The window's own size, in the middle of the work area.
        sub->resize(WindowSize);
        // The lower bound 0 keeps the top left corner inside a small work area. With an area 800
        // wide and a window of 918, (800 - 918) / 2 gives -59, and the window is placed at 0.
        if (const QWidget *area = sub->parentWidget())
            sub->move(qMax(0, (area->width() - sub->width()) / 2), qMax(0, (area->height() - sub->height()) / 2));
        // This signal also reports maximising and minimising. Comparing the active flag before and
        // after picks out the moment the window becomes active.
        SafeConnect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                FormActivate();
        });
        // Comes after resize and move, so restoring the maximised window leads back to the centred
        // normal size.
        if (m_maximise)
            sub->showMaximized();
    } else if (m_maximise) {
        showMaximized();
    }
}

void TFprojekt::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Covers the window when it stands alone; inside an MDI subwindow isWindow() is false and the
    // handler in showEvent does this work. The event also comes when activation is lost, which
    // isActiveWindow() rules out.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        RunGuarded([this] { FormActivate(); });
}

void TFprojekt::FormShow()
{
    // Without the hardware right the consumables are gone for the life of the window.
    if (!session().hasRight(Right::ProjectHardware)) {
        // removeTab takes the page out of the tab control without deleting it, so Tabelle_hardware
        // stays valid and EditNrChange can go on filling its dataset.
        const int index = Stundencontrol->indexOf(tabhw);
        if (index >= 0)
            Stundencontrol->removeTab(index);
    }
}

void TFprojekt::FormActivate()
{
    if (m_closing || !Projekt->Active())
        return;
    // Read again on each activation, so work records changed while another window was active show
    // up.
    LoadProjectWorkRecords();
    // isHidden() tells whether the box itself was hidden, whatever its parents' state, so an
    // opened sum is recalculated for the reloaded list.
    if (!SumBox->isHidden())
        BogensummeClick();
}

// --- creation -------------------------------------------------------------------------------------

void TFprojekt::neuClick()
{
    neu->setDown(false);
    if (!session().checkRight(Right::NewProject))
        return;
    CreateProject(-1);
}

void TFprojekt::CreateProject(int KdNr)
{
    // The result starts as Refused, so an exception or refusal on the way leaves that value for
    // CreateProjectFor. Cancelling the dialog closes the window, and closeEvent then deals with
    // edits pending on the project shown before.
    ProjectCreated = false;
    m_creation = ProjectCreation::Refused;
    NewProjectChoice choice;
    if (!ChooseNewProject(KdNr, &choice, this)) {
        m_creation = ProjectCreation::Cancelled;
        CloseWindow();
        return;
    }
    NewProject p;
    p.kdNr = choice.customerKdNr;
    p.leaderId = choice.leaderId;
    p.date = choice.date;
    p.title = choice.title;
    p.monthly = choice.monthly;
    try {
        // Only a rule's refusal is handled here; other database errors pass to the caller. On
        // success the project is already stored but in edit state again, so closing the window
        // asks about saving it.
        AppendNewProject(*Projekt, p);
    } catch (const ProjectRefused &e) {
        showRefusal(e);
        return;
    }
    ProjectCreated = true;
    m_creation = ProjectCreation::Created;
    EditTitel->setFocus();
    EditTitel->selectAll();
    // Called directly, past followCurrent's comparison, so the display is built from the finished
    // row even if signals during the insert have already recorded its token.
    EditNrChange();
}

void TFprojekt::showRefusal(const ProjectRefused &e)
{
    // The message text itself tells the cases apart: a missing title moves the focus to the title
    // field, a refusal with another text leaves it where it is.
    e.show();
    if (e.message() == ProjectText::TitleMissing)
        EditTitel->setFocus();
}

// --- commands -------------------------------------------------------------------------------------

bool TFprojekt::editing() const
{
    return Projekt->editing();
}

// True means that nothing is left pending, including when there was nothing to save. A refusal by
// ProjektBeforePost is shown and gives false, so callers must stop there; other errors are not
// caught.
bool TFprojekt::PostProject()
{
    if (!editing())
        return true;
    try {
        Projekt->Post();
    } catch (const ProjectRefused &e) {
        showRefusal(e);
        return false;
    }
    return true;
}

void TFprojekt::Speichern1Click()
{
    if (!CommitControls(Projekt))
        return;
    PostProject();
}

void TFprojekt::loeschenClick()
{
    // An empty dataset still counts as having a project while a new row is being inserted, hence
    // the additional test for editing.
    if (!session().checkRight(Right::DeleteProject) || (Projekt->IsEmpty() && !editing()))
        return;
    const QString title = Projekt->FieldByName(QStringLiteral("Titel")).AsString().left(25);
    if (prompter().askYesNo(QStringLiteral("Wollen Sie das Projekt \"%1\" wirklich löschen?").arg(title)) != Answer::Yes)
        return;
    // Must be read before Cancel, which ends the insert state. Afterwards a dropped new row would
    // look like a stored one, and the key below would name another project, which would then be
    // deleted.
    const bool stored = Projekt->state() != Dataset::State::Insert;
    if (editing())
        Projekt->Cancel();
    if (stored)
        DeleteProjectWithRecords(Projekt->connection(), Projekt->currentKey().toInt());
    // Cancel has already ended the edit, so closeEvent finds nothing pending and does not ask
    // about saving.
    CloseWindow();
}

void TFprojekt::Abrechnungrckgngig1Click()
{
    if (!session().checkRight(Right::UndoProjectClosing))
        return;
    UndoProjectClosing();
}

void TFprojekt::UndoProjectClosing()
{
    if (Projekt->IsEmpty() && !editing())
        return;
    if (prompter().askYesNo(QStringLiteral("Wollen Sie die Abrechnung wirklich rückgängig machen?")) != Answer::Yes)
        return;
    // Edits already pending are kept and stored together with the flag.
    if (!editing())
        Projekt->Edit();
    // Only the flag is reset; abgerechnetvon and abgerechnetam keep their values, which
    // EditNrChange displays only while the flag is set.
    Projekt->FieldByName(QStringLiteral("abgerechnet")).SetAsBoolean(false);
    if (!PostProject())
        return;
    // The project's key has not changed, so followCurrent would skip it. Without this call the
    // closing note and the command states would stay as they were.
    EditNrChange();
}

void TFprojekt::EditTitelChange()
{
    setWindowTitle(QStringLiteral("Projekt \"%1\" bearbeiten").arg(EditTitel->text()));
}

void TFprojekt::getdatumClick()
{
    // Copied before the dialog opens, because the dialog takes the focus and the focusChanged
    // handler then sets m_dateTarget to null.
    QWidget *target = m_dateTarget;
    if (!target || (Projekt->IsEmpty() && !editing()))
        return;
    const bool begin = target == EditBeginn;
    const QString field = begin ? QStringLiteral("Beginn") : QStringLiteral("Ende");
    TKalenderform dlg(nullptr);
    const QDateTime preset = Projekt->FieldByName(field).AsDateTime();
    if (preset.isValid())
        dlg.Kalender->setSelectedDate(preset.date());
    ExecModal(dlg);
    // Without a chosen date the method ends before Edit, so looking at the calendar does not put
    // the project into edit state.
    if (dlg.DateText.isEmpty())
        return;
    if (!editing())
        Projekt->Edit();
    Projekt->FieldByName(field).SetAsString(dlg.DateText);
}

void TFprojekt::setToolCaptions(Qt::ToolButtonStyle style, QAction *checked)
{
    for (QToolButton *b : ToolBar1->findChildren<QToolButton *>()) {
        b->setToolButtonStyle(style);
        // Undoes the limits of the previous style. setFixedSize below sets minimum and maximum
        // alike, so without this reset a button would stay symbol-sized after its caption returns.
        b->setMinimumSize(0, 0);
        b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (style == Qt::ToolButtonIconOnly) {
            // A drop-down button keeps room for its arrow beside the symbol.
            const int arrow = b->popupMode() == QToolButton::MenuButtonPopup
                                  ? b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b)
                                  : 0;
            // A plain button becomes 23 by 22; with an arrow 12 pixels wide it becomes 35 by 22.
            b->setFixedSize(23 + arrow, 22);
        }
        else if (style == Qt::ToolButtonTextBesideIcon)
            b->setMinimumWidth(ToolButtonWidth);
    }
    // The three actions share an exclusive group, so checking one unchecks the others. setChecked
    // does not emit triggered, so the click handlers do not run again.
    checked->setChecked(true);
}

void TFprojekt::NurSymbole1Click()
{
    setToolCaptions(Qt::ToolButtonIconOnly, NurSymbole1);
}

void TFprojekt::Beschriftungoben1Click()
{
    setToolCaptions(Qt::ToolButtonTextUnderIcon, Beschriftungoben1);
}

void TFprojekt::Beschriftungrechts1Click()
{
    setToolCaptions(Qt::ToolButtonTextBesideIcon, Beschriftungrechts1);
}

// --- closing --------------------------------------------------------------------------------------

bool TFprojekt::CloseWindow()
{
    // closeEvent sets m_closing when it accepts, so the return value tells whether the window
    // really closes; false means it stays open, for instance after Cancel. A repeated call during
    // closing returns true without closing twice.
    if (!m_closing)
        CloseChildWindow(this);
    return m_closing;
}

void TFprojekt::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the state alone decides, so a project just created asks too.
    if (!m_closing && editing()) {
        // Starts as false, so Cancel, a refused save or an error keeps the window and its edits; a
        // completed save or a deliberate discard lets the close go on.
        bool proceed = false;
        RunGuarded([&] {
            // With AutoPostOnClose the edits are saved without a question, but a refusal still
            // stops the close.
            if (AutoPostOnClose) {
                proceed = CommitControls(Projekt) && PostProject();
                return;
            }
            switch (prompter().askYesNoCancel(
                QStringLiteral("Dieses Projekt ist noch nicht gespeichert. Soll er jetzt gespeichert werden?"))) {
            case Answer::Yes:
                proceed = CommitControls(Projekt) && PostProject();
                break;
            case Answer::No:
                Projekt->Cancel();
                proceed = true;
                break;
            default:
                break;
            }
        });
        if (!proceed) {
            event->ignore();
            return;
        }
    }
    // FormClose.
    m_closing = true;
    // m_closing is already set at this point: closing the datasets can raise signals, and
    // followCurrent and FormActivate must not load anything for a window that is going.
    Projekt->Close();
    System_MA->Close();
    UAdr->Close();
    PrStundenSQL->Close();
    // Releases the shared slot if this window holds it, so the next opener creates a new window
    // instead of reaching for this one.
    if (Fprojekt == this)
        Fprojekt = nullptr;
    event->accept();
}

// --- entry points (core/app/Globals.h) --------------------------------------------------------------

bool projects::ShowProjectById(int projectId)
{
    // Becomes true once ShowProject has returned a window, so a missing project, refused access or
    // an error all report false.
    bool shown = false;
    RunGuarded([&] { shown = TFprojekt::ShowProject(false, projectId) != nullptr; });
    return shown;
}

bool projects::ShowProjectByNr(int nr)
{
    bool shown = false;
    RunGuarded([&] { shown = TFprojekt::ShowProject(true, nr) != nullptr; });
    return shown;
}

ProjectCreation projects::CreateProjectFor(int kdNr)
{
    // Stays Refused if the window cannot be created or an exception interrupts the creation.
    ProjectCreation result = ProjectCreation::Refused;
    RunGuarded([&] {
        // Cancelling the dialog closes the window inside CreateProject, and closing deletes it.
        // The QPointer turns null in that case, so the outcome is read while the object still
        // exists.
        QPointer<TFprojekt> w = TFprojekt::SharedWindow();
        w->CreateProject(kdNr);
        if (w)
            result = w->lastCreation();
    });
    return result;
}

bool projects::CloseProjectWindow()
{
    TFprojekt *w = Fprojekt;
    // No open window counts as closed. False means that the user, or a refused save, kept it open.
    return !w || w->CloseWindow();
}

} // namespace lb
