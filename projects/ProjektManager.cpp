/*
 * Shows the projects as a filtered, sorted list with totals of their hours, and runs commands on
 * the selected row or on all listed ones. The boxes, the two dates and the customer button become
 * SQL conditions, which RefreshProjectList puts into the list's template before it returns to the
 * remembered project. Commands work on copies of the rows, so the list may be rebuilt meanwhile.
 * Several borrow the project window through ReachProject and close it again. A CommandScope marks
 * a running command, and FormActivate leaves the list alone while one is marked.
 */
#include "projects/ProjektManager.h"
#include "projects/ProjectEntryPoints.h"

#include "core/app/Main.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/controls/Shell.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Progress.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Registry.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "projects/ProjectChanges.h"
#include "projects/Projekt.h"
#include "projects/Projekthardware.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

namespace lb {

namespace {

// Names under which the settings are stored. After a renaming, the value a user has stored under
// the old name would no longer be found.
const QString PdfShowValue = QStringLiteral("PDFshow");
const QString LeaderBoxValue = QStringLiteral("PM-MAbox");
const QString StateBoxValue = QStringLiteral("PM-Abox");

// Sort keys: names in German order.
const QString CustomerOrder = QStringLiteral("(trim(COALESCE(Adr.VORNAME, '') || ' ' || COALESCE(Adr.NAME1, ''))) COLLATE deutsch");
// COALESCE keeps one missing part from making the whole name null, and trim removes the blank it
// leaves: without a first name, " Huber" sorts as "Huber".
const QString LeaderOrder =
    QStringLiteral("(trim(COALESCE(System_MA.Vorname, '') || ' ' || COALESCE(System_MA.Name, ''))) COLLATE deutsch");

// "%2.2f h": two decimals with the German separator, no thousands separator.
QString hoursText(double hours)
{
    // QString::number writes a point whatever the system's language is, so the one replacement is
    // enough: 1234.5 becomes "1234,50 h".
    return QString::number(hours, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" h");
}

// A batch over listed rows, shown with its progress: `act` runs on each row until the user cancels between
// two rows; what it did stays done. Counts the rows for which `act` says it did its work.
struct BatchRun {
    // done stays at or below total, and the two differ without a cancel too, when a row was
    // visited but its work did not succeed.
    int done = 0;
    int total = 0;
    bool cancelled = false;
};

// An exception from act ends the whole batch and reaches the caller without a count. An act that
// wants the remaining rows to be worked on has to report its failure as false.
BatchRun RunOverRows(const QString &title, const QList<TFProjektManager::Listed> &rows,
                     const std::function<bool(const TFProjektManager::Listed &)> &act)
{
    BatchRun run;
    run.total = int(rows.size());
    const std::unique_ptr<Progress> progress = startProgress(title);
    for (int i = 0; i < run.total; ++i) {
        const TFProjektManager::Listed &row = rows.at(i);
        // The step is asked before the row's work, with the index from 0 and the text counting
        // from 1. A cancel at i = 3 therefore leaves rows 0 to 2 worked on and row 3 untouched.
        if (!progress->step(i, run.total,
                            QStringLiteral("Projekt %1 von %2: %3 (%4)").arg(i + 1).arg(run.total).arg(row.titel, row.kunde))) {
            run.cancelled = true;
            break;
        }
        if (act(row))
            ++run.done;
    }
    return run;
}

// The project's flag as stored now: what a command did to it, whatever the command asked or was refused.
bool ProjectFlag(int id, const char *field)
{
    // A column name cannot be bound as a parameter, so it goes into the text; the callers pass
    // fixed literals, while the id is bound. A null or invalid result converts to 0 and counts as
    // a flag that is not set.
    return Db::scalar(Data->LBconnection(), QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?").arg(QLatin1String(field)),
                      {id})
               .toInt() != 0;
}

QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

} // namespace

// --- construction ---------------------------------------------------------------------------------

TFProjektManager::TFProjektManager(QWidget *parent) : QWidget(parent)
{
    // Closing destroys the window, and with it the two datasets below, which are its children.
    setAttribute(Qt::WA_DeleteOnClose);
    QSqlDatabase db = Data->LBconnection();
    projektliste = new Dataset(db, this);
    projektliste->setObjectName(QStringLiteral("projektliste"));
    Query2 = new Dataset(db, this);
    Query2->setObjectName(QStringLiteral("Query2"));

    // The order matters: setupForm binds grid, navigator and checkid to the datasets created
    // above, connectHandlers needs the widgets that setupForm creates, and FormCreate fills them.
    // Filter signals that arrive before FormCreate has finished are ignored by FilterChange
    // through m_created.
    setupForm();
    connectHandlers();
    FormCreate();
}

TFProjektManager::~TFProjektManager()
{
    // A hardware window the user has closed meanwhile leaves a null pointer in the list and is
    // skipped.
    for (const QPointer<TFprojekthardware> &w : std::as_const(m_hardwareWindows)) {
        if (!w)
            continue;
        // The frame has the window as its child, so deleting the frame removes both. A window
        // without a frame is deleted itself.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            frame->deleteLater();
        else
            w->deleteLater();
    }
}

void TFProjektManager::Open()
{
    // Noted before the pointer is assigned. For a window that is already open m_opening stays
    // false, so its activation rebuilds the list at once.
    const bool created = !FProjektManager;
    if (created)
        FProjektManager = new TFProjektManager;
    TFProjektManager *w = FProjektManager;
    // A new window is activated while it is shown in its first size; its list is built once it is
    // maximised, so the rows are fitted and laid out once, at the size they are shown in.
    w->m_opening = created;
    ShowChildWindow(w);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->showMaximized();
    else
        w->showMaximized();
    w->m_opening = false;
    // Makes up for the activation that FormActivate only noted. m_opening has to be false by now,
    // or the call would merely be noted again and the new window would stay without rows.
    if (w->m_activatedWhileOpening) {
        w->m_activatedWhileOpening = false;
        RunGuarded([w] { w->FormActivate(); });
    }
}

void TFProjektManager::setupForm()
{
    // Creates the widgets and actions of the form, so it has to come before every other line here.
    setupUi(this);
    windowLayout->setMenuBar(MainMenu1);

    btabschluss->setMenu(MenuAbrechnung);
    ToolButton8->setMenu(MenuDruck);
    ToolButton1->setMenu(MenuZeit);
    // The shortcuts work wherever the window has the focus, also with the menus closed.
    addActions({Vorschau1, StandardPDF1, WartungPDF1, StandardAusdruck1, WartungAusdruck1, Freigabe1,
                AbschlussohnePDF1, Abschlussnaechsten1});
    btrefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    // One width for each of the five panels. The last one gets the stretch factor 1 and takes the
    // room that is left.
    const int widths[5] = {110, 80, 110, 110, 50};
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(pstatus);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        pstatus->addWidget(StatusPanels[i], i == 4 ? 1 : 0);
    }
    // Panels 1 and 4 are fixed captions beside the figures: RefreshProjectList writes the number
    // of projects into panel 0, the billed hours into panel 2 and the real hours into panel 3.
    StatusPanels[1]->setText(QStringLiteral("Abrechnung"));
    StatusPanels[4]->setText(QStringLiteral("Real"));

    // The place of an entry is its meaning: Conditions receives the index as the state,
    // freigegebeneabschliessenClick selects ReleasedProjects by it, and the registry stores it. A
    // new entry in the middle would shift all three.
    Abox->addItems({QStringLiteral("Alle Projekte"), QStringLiteral("Überfällige offene Projekte"),
                    QStringLiteral("Offene Projekte"), QStringLiteral("Abgerechnete Projekte"),
                    QStringLiteral("Freigegebene Projekte"), QStringLiteral("Archivierte Projekte")});
    // With nothing chosen the index is -1, which Conditions treats like the first entry: no
    // condition on the state.
    Abox->setCurrentIndex(-1);

    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    DBNavigator1->setDataSource(projektliste);
    Gitter->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gitter->setDataSource(projektliste);

    // Follows the selected row; the grid does not show it.
    checkid = new DBEdit(this);
    checkid->setObjectName(QStringLiteral("checkid"));
    checkid->setDataSource(projektliste, QStringLiteral("id"));
    checkid->hide();
}

void TFProjektManager::connectHandlers()
{
    // The wrapper passes no arguments on, so one form serves signals with different parameters.
    // Handlers that need a value, the clicked title or the period, are connected separately.
    auto on = [this](auto *sender, auto signal, void (TFProjektManager::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(MAbox, &QComboBox::currentIndexChanged, &TFProjektManager::FilterChange);
    on(Abox, &QComboBox::currentIndexChanged, &TFProjektManager::FilterChange);
    on(von, &QDateEdit::dateChanged, &TFProjektManager::FilterChange);
    on(bis, &QDateEdit::dateChanged, &TFProjektManager::FilterChange);
    on(btrefresh, &QToolButton::clicked, &TFProjektManager::RefreshProjectList);
    on(btkdfilter, &QToolButton::clicked, &TFProjektManager::btkdfilterClick);
    SafeConnect(Gitter, &DBGrid::titleClicked, this, [this](const QString &field) { GitterTitleClick(field); });
    on(Gitter, &QAbstractItemView::clicked, &TFProjektManager::UpdateCommandStates);
    on(projektliste, &Dataset::currentChanged, &TFProjektManager::UpdateCommandStates);
    // A list that closes after a failed read has no row any more. This connection lets the
    // hardware command be switched off then too.
    on(projektliste, &Dataset::closed, &TFProjektManager::UpdateCommandStates);
    SafeConnect(AktuellesJahr1, &QAction::triggered, this, [this] { PeriodClick(CurrentYear); });
    SafeConnect(ohneBegrenzung1, &QAction::triggered, this, [this] { PeriodClick(Unlimited); });
    SafeConnect(Monatvor1, &QAction::triggered, this, [this] { PeriodClick(MonthForward); });
    SafeConnect(Monatzurueck1, &QAction::triggered, this, [this] { PeriodClick(MonthBack); });
    on(PDFoeffnen1, &QAction::triggered, &TFProjektManager::PDFoeffnen1Click);

    on(btopen, &QToolButton::clicked, &TFProjektManager::btopenClick);
    on(Gitter, &DBGrid::rowActivated, &TFProjektManager::btopenClick);
    on(btfreigabe, &QToolButton::clicked, &TFProjektManager::btfreigabeClick);
    on(Freigabe1, &QAction::triggered, &TFProjektManager::btfreigabeClick);
    on(Abschlussrueckgaengig1, &QAction::triggered, &TFProjektManager::AbschlussrueckgaengigClick);
    on(bthardware, &QAction::triggered, &TFProjektManager::bthardwareClick);
    on(Vorschau1, &QAction::triggered, &TFProjektManager::VorschauClick);
    on(ToolButton2, &QToolButton::clicked, &TFProjektManager::VorschauClick);
    on(StandardAusdruck1, &QAction::triggered, &TFProjektManager::StandardAusdruckClick);
    on(StandardPDF1, &QAction::triggered, &TFProjektManager::StandardPDFClick);
    on(AlleDrucken1, &QAction::triggered, &TFProjektManager::AlleDruckenClick);
    on(AllePDF1, &QAction::triggered, &TFProjektManager::AllePDFClick);
    on(Uebersicht1, &QAction::triggered, &TFProjektManager::UebersichtClick);
    on(WartungAusdruck1, &QAction::triggered, &TFProjektManager::WartungAusdruckClick);
    on(WartungPDF1, &QAction::triggered, &TFProjektManager::WartungPDFClick);
    on(Abrechnung1, &QAction::triggered, &TFProjektManager::Abrechnung1Click);
    on(Abrechnung2, &QAction::triggered, &TFProjektManager::Abrechnung2Click);
    on(AbschlussohnePDF1, &QAction::triggered, &TFProjektManager::Abrechnung2Click);
    on(freigegebeneabschliessen1, &QAction::triggered, &TFProjektManager::freigegebeneabschliessenClick);
    on(Projektarchivieren1, &QAction::triggered, &TFProjektManager::ProjektarchivierenClick);
    on(alleProjektearchivieren1, &QAction::triggered, &TFProjektManager::alleProjektearchivierenClick);
    on(Projektstundenarchivieren1, &QAction::triggered, &TFProjektManager::ProjektstundenarchivierenClick);
    on(alleProjektstundenarchivieren1, &QAction::triggered, &TFProjektManager::alleProjektstundenarchivierenClick);
    on(verlaengern1, &QAction::triggered, &TFProjektManager::verlaengernClick);
    on(verlaengern2, &QToolButton::clicked, &TFProjektManager::verlaengernClick);
    on(Abschlussnaechsten1, &QAction::triggered, &TFProjektManager::verlaengernClick);

    // Projects changed elsewhere meanwhile show when the manager comes to the front again; not while a
    // command of its own runs, whose background project windows activate it when they close.
    OnWindowActivated(this, [this] { FormActivate(); });
}

void TFProjektManager::FormCreate()
{
    SortExpression = LeaderOrder;
    // The blockers last until the end of the method, so they also cover the indexes that
    // readSettings selects. Filling the boxes and dates thus starts no query.
    const QSignalBlocker blockLeaders(MAbox), blockStates(Abox), blockFrom(von), blockTo(bis);
    MAbox->clear();
    MAbox->addItem(QStringLiteral("(alle Projektleiter)"));
    const int year = Data->Today().year();
    von->setDate(QDate(year, 1, 1));
    bis->setDate(QDate(year, 12, 31));

    // Every active project leader: the box has no fixed limit.
    LeaderIds = {0};
    // LeaderIds runs parallel to the entries of MAbox. Index 0 is the entry for all leaders with
    // the id 0, and each pass below adds one name and one id together, so a box index finds its
    // leader's id.
    Query2->Close();
    Query2->setSql(QStringLiteral("SELECT trim(COALESCE(Name, '') || ' ' || COALESCE(Vorname, '')) AS mitarbeiter, id "
                                  "FROM System_MA WHERE PManager = 1 AND Aktiv = 1\nORDER BY Name COLLATE deutsch"));
    Query2->Open();
    for (Query2->First(); !Query2->Eof(); Query2->Next()) {
        MAbox->addItem((*Query2)[QStringLiteral("mitarbeiter")].AsString());
        LeaderIds.append((*Query2)[QStringLiteral("id")].AsInteger());
    }
    Query2->Close();
    MAbox->setCurrentIndex(0);

    // No project is remembered yet. moveToRememberedProject acts on ids above 0 alone, so the
    // first list stays on its first row.
    RememberedProjectId = -1;
    // Has to follow the filling of the boxes, because a stored index is checked against the number
    // of entries.
    readSettings();

    // The right only switches things on. Without it the buttons and actions stay as setupForm left
    // them.
    const bool billing = session().hasRight(Right::Billing);
    if (billing) {
        btabschluss->setEnabled(true);
        btfreigabe->setEnabled(true);
        verlaengern2->setVisible(true);
        for (QAction *a : {Freigabe1, AbschlussohnePDF1, Abschlussnaechsten1})
            a->setVisible(true);
    }
    // At 1280 pixels every column shows: text columns start narrow and take the room that is left; the flags
    // take their titles' width.
    QList<GridColumn> columns{{QStringLiteral("Kunde"), {}, 0, {}, 150},
                              {QStringLiteral("Titel"), {}, 0, {}, 180},
                              {QStringLiteral("DauerAbrechnung"), QStringLiteral("Abrechnung"), 0, QStringLiteral("#,##0.00"), 80},
                              {QStringLiteral("DauerReal"), QStringLiteral("Reale Zeit"), 0, QStringLiteral("#,##0.00"), 80},
                              {QStringLiteral("Beginn"), {}, 0, QStringLiteral("dd/mm/yyyy"), 80},
                              {QStringLiteral("Ende"), {}, 0, QStringLiteral("dd/mm/yyyy"), 80},
                              {QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), 0, {}, 100}};
    // Without the closing right the closing states stay out of sight.
    if (billing)
        columns << GridColumn{QStringLiteral("freigabe"), QStringLiteral("freigegeben"), 0, {}, 0}
                << GridColumn{QStringLiteral("abgerechnet"), {}, 0, {}, 0}
                << GridColumn{QStringLiteral("archiviert"), {}, 0, {}, 0}
                << GridColumn{QStringLiteral("Stundenarchiv"), {}, 0, {}, 0};
    Gitter->setColumns(columns);
    // From here on a change of a filter rebuilds the list. The first rows are not read here but
    // when the window is activated.
    m_created = true;
}

void TFProjektManager::readSettings()
{
    Registry reg{QLatin1String(ProgramRegistryKey)};
    // False for a value that is missing as well as for one that is not a whole number, so both
    // lead to the defaults at the end.
    auto read = [&reg](const QString &name, int *value) {
        if (!reg.ValueExists(name))
            return false;
        bool ok = false;
        *value = reg.ReadString(name).trimmed().toInt(&ok);
        return ok;
    };
    // The number of leaders can change between two openings. With a stored 7 and a box of 5
    // entries nothing is selected, and the list then shows all leaders.
    auto select = [](QComboBox *box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); };
    int value = 0;
    // True when all three values could be read. Each is tried only after the one before it, so a
    // single gap leads to all three being written anew below, even if ShowPdf has been taken over
    // already.
    bool complete = false;
    if (read(PdfShowValue, &value)) {
        ShowPdf = value != 0;
        if (read(LeaderBoxValue, &value)) {
            select(MAbox, value);
            if (read(StateBoxValue, &value)) {
                select(Abox, value);
                complete = true;
            }
        }
    }
    if (complete) {
        PDFoeffnen1->setChecked(ShowPdf);
        return;
    }
    // A first opening: the defaults take effect from the next one.
    reg.WriteBool(PdfShowValue, true);
    reg.WriteInteger(LeaderBoxValue, 0);
    reg.WriteInteger(StateBoxValue, 0);
}

// Stores places in the boxes, not ids or texts. An index of -1 is stored as it is, and
// readSettings turns it back into no selection.
void TFProjektManager::writeBoxSettings()
{
    Registry reg{QLatin1String(ProgramRegistryKey)};
    reg.WriteInteger(LeaderBoxValue, MAbox->currentIndex());
    reg.WriteInteger(StateBoxValue, Abox->currentIndex());
}

// --- rules ----------------------------------------------------------------------------------------

QPair<QDate, QDate> TFProjektManager::PeriodFor(Period item, const QDate &from, const QDate &to, const QDate &today)
{
    // A pure calculation: the caller passes the shown period and today's date, and the widgets are
    // set in PeriodClick.
    switch (item) {
    case CurrentYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case Unlimited:
        return {QDate(2000, 1, 1), QDate(2100, 12, 31)};
    case MonthForward:
        // Adding 32 days to a first or last day of a month reaches the following month or the
        // start of the one after, and firstOfMonth tidies the result. 1 January to 31 December
        // 2023 gives 2 February 2023 and 1 February 2024, hence 1 February 2023 to 31 January
        // 2024.
        return {firstOfMonth(from.addDays(32)), firstOfMonth(to.addDays(32)).addDays(-1)};
    case MonthBack: {
        // The old end plays no part: the result is twelve whole months from the new start. From 1
        // February 2023, 30 days back is 2 January, so the start is 1 January 2023; 366 days later
        // is 2 January 2024, which gives the end 31 December 2023.
        const QDate start = firstOfMonth(from.addDays(-30));
        return {start, firstOfMonth(start.addDays(366)).addDays(-1)};
    }
    }
    return {from, to};
}

QString TFProjektManager::SortFor(const QString &field)
{
    // The first letter decides, and its case counts: "Titel" sorts by title, "freigabe" by
    // release, while "Beginn", "Kunde" and an empty name fall through to the customer. A new
    // column whose name starts with M, T or f would take over that letter's order.
    const QChar first = field.isEmpty() ? QChar() : field.at(0);
    if (first == QLatin1Char('M'))
        return LeaderOrder;
    if (first == QLatin1Char('T'))
        return QStringLiteral("Projekt.Titel COLLATE deutsch");
    // Released first, as the yes/no column of the older database sorted (true was -1 there).
    if (first == QLatin1Char('f'))
        return QStringLiteral("Projekt.freigabe DESC");
    return CustomerOrder;
}

QString TFProjektManager::Conditions(int leaderId, int state, const QDate &from, const QDate &to, int customer,
                                     const QDate &today)
{
    QStringList parts;
    // An id of 0 stands for all leaders and adds no condition.
    if (leaderId > 0)
        parts << QStringLiteral("Projekt.Mitarbeiter=%1").arg(leaderId);
    switch (state) {
    case OverdueOpen:
        parts << QStringLiteral("projekt.abgerechnet=false and ende <=") + AccessDate(today);
        break;
    case OpenProjects:
        parts << QStringLiteral("projekt.abgerechnet=false");
        break;
    case ClosedProjects:
        parts << QStringLiteral("projekt.abgerechnet=true");
        break;
    case ReleasedProjects:
        // A released project that has been closed no longer matches, so a later run over the
        // released projects does not meet it again.
        parts << QStringLiteral("projekt.freigabe=true and projekt.abgerechnet=false");
        break;
    case ArchivedProjects:
        parts << QStringLiteral("projekt.archiviert=true");
        break;
    default:
        break;
    }
    // The whole day `to` belongs to the period.
    parts << QStringLiteral("beginn >=%1 and beginn < %2").arg(AccessDate(from), AccessDate(to.addDays(1)));
    // The period is added in each case, so the text is not empty: ListStatement can put WHERE
    // before it, and the customer can follow with "and". For an end of 31 December 2024 the bound
    // is beginn < 1 January 2025, which keeps a begin at 15:00 on the last day. A project without
    // a begin fails the comparison and is not listed.
    QString text = parts.join(QStringLiteral(" and "));
    if (customer > 0)
        text += QStringLiteral(" and projekt.adrkdnr=%1").arg(customer);
    return text;
}

QStringList TFProjektManager::ListStatement(const QString &conditions, const QString &sort)
{
    return ListStatement(TemplateLines(QString::fromLatin1(ListTemplate)), conditions, sort);
}

// The lines come by value, so the caller's template stays unchanged and RefreshProjectList can
// compare it with the next one.
QStringList TFProjektManager::ListStatement(QStringList lines, const QString &conditions, const QString &sort)
{
    // The conditions are on project columns: they narrow the work records before they are summed.
    qsizetype groupBy = -1;
    // Searches from the end, so the last GROUP BY is used and one in an earlier subquery stays
    // untouched. It is recognised only at the start of a line, which the template has to observe.
    for (qsizetype i = lines.size() - 1; i >= 0 && groupBy < 0; --i)
        if (lines.at(i).trimmed().startsWith(QLatin1String("GROUP BY"), Qt::CaseInsensitive))
            groupBy = i;
    if (groupBy < 0)
        throw DbError(QStringLiteral("Die Abfrage %1 enthält kein GROUP BY.").arg(QString::fromLatin1(ListTemplate)));
    // SQL wants WHERE before GROUP BY, so the conditions go in just ahead of it. The template must
    // not bring a WHERE of its own at this level.
    lines.insert(groupBy, QStringLiteral("WHERE ") + conditions);
    lines << QStringLiteral("ORDER BY ") + sort;
    return lines;
}

QString TFProjektManager::TotalsStatement(const QString &conditions)
{
    // Takes the same conditions as the list, so Projekt has to be joined here under its own name.
    // The inner join leaves out records that belong to no project.
    return QStringLiteral("SELECT Sum(Std.DauerReal) AS SummeReal, Sum(Std.DauerAbrechnung) AS SummeAbrechnung "
                          "FROM Std INNER JOIN Projekt ON Std.ProjektID = Projekt.id\nWHERE ") +
           conditions;
}

// --- list -----------------------------------------------------------------------------------------

void TFProjektManager::RefreshProjectList()
{
    const int leader = MAbox->currentIndex();
    // Index 0, no selection (-1) and an index beyond the known leaders all become the id 0, which
    // means no condition on the leader.
    const QString conditions =
        Conditions(leader > 0 && leader < LeaderIds.size() ? LeaderIds.at(leader) : 0, Abox->currentIndex(),
                   von->date(), bis->date(), CustomerFilter, Data->Today());

    // A list that cannot be read is closed (an empty grid) until a rebuild succeeds.
    const auto closeList = [this] {
        // Forgetting the template sends the next rebuild through the branch that opens the list
        // anew.
        projektliste->Close();
        m_listTemplate.clear();
    };
    QStringList lines, statement;
    try {
        lines = TemplateLines(QString::fromLatin1(ListTemplate));
        statement = ListStatement(lines, conditions, SortExpression);
    } catch (...) {
        closeList();
        throw;
    }
    // The template is compared before conditions and order are added, so a new filter or sorting
    // still counts as the same columns. A changed template or a closed list takes the other
    // branch.
    if (projektliste->state() == Dataset::State::Browse && lines == m_listTemplate) {
        // The same columns: the rows are read in place. Closed first, the grid would lay itself out
        // empty and then full again, and repaint its scroll bars and the navigator for nothing.
        const int rowsBefore = projektliste->RecordCount();
        try {
            // The controls are held over the new rows, the jump to the first one and the search
            // for the remembered project, so they need to follow the final position alone. The
            // hold ends with the block, also on an exception, before closeList runs.
            const ControlsHeld held(*projektliste);
            projektliste->SQL() = statement;
            projektliste->Refresh();
            projektliste->First();
            moveToRememberedProject();
        } catch (...) {
            closeList();
            throw;
        }
        // As many rows as before: the grid was told of new values, not of new rows; their widths are
        // fitted as after an opening.
        if (projektliste->RecordCount() == rowsBefore)
            Gitter->fitColumns();
    } else {
        closeList();
        projektliste->SQL() = statement;
        projektliste->Open();
        // Set after Open has succeeded. If Open throws, the remembered template stays empty.
        m_listTemplate = std::move(lines);
        moveToRememberedProject();
    }

    // The list's rows carry the totals, summed from the same per-project sums: the year's records are added
    // up once. An empty list carries none, though projects it leaves out (no customer or leader) may have
    // hours; then, and for a template without the totals, they are read on their own.
    const int billedTotal = projektliste->FieldIndex(QStringLiteral("SummeAbrechnung"));
    const int realTotal = projektliste->FieldIndex(QStringLiteral("SummeReal"));
    // A negative index means that the template has no such column. Without rows there is no row 0
    // to read, so both cases go to the separate query.
    if (billedTotal >= 0 && realTotal >= 0 && projektliste->RecordCount() > 0) {
        StatusPanels[2]->setText(hoursText(projektliste->valueAt(0, billedTotal).toDouble()));
        StatusPanels[3]->setText(hoursText(projektliste->valueAt(0, realTotal).toDouble()));
    } else {
        Query2->Close();
        Query2->setSql(TotalsStatement(conditions));
        Query2->Open();
        StatusPanels[2]->setText(hoursText((*Query2)[QStringLiteral("SummeAbrechnung")].AsFloat()));
        StatusPanels[3]->setText(hoursText((*Query2)[QStringLiteral("SummeReal")].AsFloat()));
        Query2->Close();
    }

    StatusPanels[0]->setText(QStringLiteral("%1 Projekte").arg(projektliste->RecordCount()));
}

void TFProjektManager::moveToRememberedProject()
{
    // A project closed or filtered out is gone from the list; Locate then leaves the first row current.
    if (RememberedProjectId > 0)
        projektliste->Locate(QStringLiteral("id"), RememberedProjectId);
}

void TFProjektManager::FormActivate()
{
    // The window is not maximised yet: the activation is only noted, and Open makes up for it.
    if (m_opening) {
        m_activatedWhileOpening = true;
        return;
    }
    // Closing a project window borrowed by a command activates the manager. Rebuilding the list
    // then would pull the rows away in the middle of that command.
    if (!commandRunning())
        RefreshProjectList();
}

void TFProjektManager::FilterChange()
{
    if (!m_created)
        return;
    // The list comes first: if it cannot be read, the exception leaves here and the stored
    // settings keep their last values.
    RefreshProjectList();
    writeBoxSettings();
}

void TFProjektManager::btkdfilterClick()
{
    // The customer is taken from the row selected at the moment of the click and stays the filter
    // until the button is released, whichever row is selected later. Without a row the result is
    // 0, which filters nothing.
    CustomerFilter = btkdfilter->isChecked() ? SelectedRowCustomer() : 0;
    RefreshProjectList();
}

void TFProjektManager::GitterTitleClick(const QString &field)
{
    SortExpression = SortFor(field);
    RefreshProjectList();
}

void TFProjektManager::PeriodClick(Period item)
{
    const auto [from, to] = PeriodFor(item, von->date(), bis->date(), Data->Today());
    {
        // Unblocked, each setDate would start a rebuild of its own, the first one with the new
        // start and the old end. The list is read once, after both dates are set.
        const QSignalBlocker blockFrom(von), blockTo(bis);
        von->setDate(from);
        bis->setDate(to);
    }
    RefreshProjectList();
}

void TFProjektManager::PDFoeffnen1Click()
{
    ShowPdf = PDFoeffnen1->isChecked();
    Registry(QLatin1String(ProgramRegistryKey)).WriteBool(PdfShowValue, ShowPdf);
}

// Runs on a change of the current row, on a click and when the list closes, and asks the database
// whether the selected project has hardware lines. The result is more than display:
// CloseListedProject reads the button's state to decide on the hardware PDF.
void TFProjektManager::UpdateCommandStates()
{
    const Listed row = SelectedRow();
    // No row selected is no project: projektid 0 holds the lines booked on records without a project.
    QVariant hardware;
    if (row.id > 0) {
        QString error;
        hardware = Db::scalar(Data->LBconnection(), QStringLiteral("SELECT id FROM projekt_hardware WHERE projektid = ? LIMIT 1"),
                              {row.id}, &error);
        if (!error.isEmpty())
            throw DbError(QStringLiteral("Die Hardwareliste konnte nicht gelesen werden: %1").arg(error));
    }
    bthardware->setEnabled(hardware.isValid() && !hardware.isNull());
    // Without a row nothing counts as closed and these commands stay enabled. Their handlers test
    // the id themselves and then do nothing.
    const bool closed = row.id > 0 && projektliste->value(QStringLiteral("abgerechnet")).toInt() != 0;
    for (QAction *a : {Abrechnung1, Abrechnung2, verlaengern1})
        a->setEnabled(!closed);
    verlaengern2->setEnabled(!closed);
}

int TFProjektManager::SelectedRowCustomer() const
{
    if (!projektliste->Active() || projektliste->IsEmpty())
        return 0;
    return projektliste->value(QStringLiteral("adrKdnr")).toInt();
}

// Returns a copy that stays valid when the list is rebuilt or moves on. Without a row the id is
// not above 0, and the commands test for that before they act.
TFProjektManager::Listed TFProjektManager::SelectedRow() const
{
    Listed row;
    if (!projektliste->Active() || projektliste->IsEmpty())
        return row;
    row.id = projektliste->value(QStringLiteral("id")).toInt();
    row.nr = projektliste->value(QStringLiteral("Nr")).toInt();
    row.kunde = projektliste->value(QStringLiteral("Kunde")).toString();
    row.titel = projektliste->value(QStringLiteral("Titel")).toString();
    row.freigabe = projektliste->value(QStringLiteral("freigabe")).toInt() != 0;
    return row;
}

const QString TFProjektManager::ListUnreadText =
    QStringLiteral("Die Projektliste konnte nicht gelesen werden; es wurde nichts getan. Bitte aktualisieren Sie die Liste.");

QList<TFProjektManager::Listed> TFProjektManager::ListedRows() const
{
    QList<Listed> rows;
    // A closed list is an error here, not an empty result: a batch would otherwise report that it
    // had finished with nothing to do. An open list without rows does return an empty one.
    if (!projektliste->Active())
        throw DbError(ListUnreadText);
    const int id = projektliste->FieldIndex(QStringLiteral("id")), nr = projektliste->FieldIndex(QStringLiteral("Nr")),
              kunde = projektliste->FieldIndex(QStringLiteral("Kunde")),
              titel = projektliste->FieldIndex(QStringLiteral("Titel")),
              freigabe = projektliste->FieldIndex(QStringLiteral("freigabe"));
    const int count = projektliste->RecordCount();
    // The values are placed by position, so their order has to match the fields of Listed: id,
    // number, customer, title, release.
    for (int r = 0; r < count; ++r)
        rows.append({projektliste->valueAt(r, id).toInt(), projektliste->valueAt(r, nr).toInt(),
                     projektliste->valueAt(r, kunde).toString(), projektliste->valueAt(r, titel).toString(),
                     projektliste->valueAt(r, freigabe).toInt() != 0});
    return rows;
}

// Moves at once and leaves RememberedProjectId alone, which takes effect at the next rebuild. An
// id no longer listed is simply not found.
void TFProjektManager::moveTo(int id)
{
    if (projektliste->Active() && id > 0)
        projektliste->Locate(QStringLiteral("id"), id);
}

// --- reaching a project through the project window ------------------------------------------------

TFprojekt *TFProjektManager::ReachProject(int id)
{
    if (id <= 0)
        return nullptr; // no row selected: no project, never the id 0
    TFprojekt *w = Fprojekt;
    const bool created = !w;
    if (created) {
        w = new TFprojekt(nullptr, id);
        Fprojekt = w;
    } else {
        // The user's open window: its pending edits are saved first, as moving to another row does.
        if (!w->PostProject())
            return nullptr;
        // The filter serves as the search text for FindFirst, so an active one is switched off
        // first. Whether the search arrived is decided by the comparison of the id below.
        if (w->Projekt->Filtered())
            w->Projekt->setFiltered(false);
        w->Projekt->setFilter(QStringLiteral("id=%1").arg(id));
        w->Projekt->FindFirst();
    }
    // Compares the id itself, since a search without a match can leave another project current,
    // and the command would then change the wrong one. If it fails, a window created here is
    // closed again, while one that was open before stays.
    const bool found = !w->Projekt->IsEmpty() && w->Projekt->FieldByName(QStringLiteral("id")).AsInteger() == id;
    if (!found) {
        // Deleted meanwhile by another user: nothing to act on.
        if (created)
            w->CloseWindow();
        return nullptr;
    }
    return w;
}

void TFProjektManager::closeProjectWindow(TFprojekt *w)
{
    // Null is accepted, so a batch that reached no project can call this without a test.
    if (w)
        w->CloseWindow();
}

// --- commands -------------------------------------------------------------------------------------

void TFProjektManager::btopenClick()
{
    if (!session().checkRight(Right::OpenProject))
        return;
    const Listed row = SelectedRow();
    if (row.id > 0)
        ShowProjectById(row.id);
}

void TFProjektManager::btfreigabeClick()
{
    // Marks the command as running until the method returns, by whichever way. Commands call each
    // other and each opens its own scope, for instance CloseAllListed and then CloseListedProject,
    // so the scopes nest.
    CommandScope running(this);
    const Listed row = SelectedRow();
    if (row.id <= 0)
        return;
    // Releasing happens without a question; only taking a release back has to be confirmed.
    if (row.freigabe &&
        prompter().askYesNo(QStringLiteral("Das Projekt ist schon zur Abrechnung freigegeben. Soll die Freigabe "
                                           "aufgehoben werden?")) != Answer::Yes)
        return;
    SetProjectReleased(Data->LBconnection(), row.id, !row.freigabe);
    RefreshProjectList();
    // This command does not set RememberedProjectId, so the rebuild may stand on another row, and
    // the project is looked up again. If its new state no longer fits the filter, it is gone from
    // the list.
    moveTo(row.id);
}

void TFProjektManager::AbschlussrueckgaengigClick()
{
    CommandScope running(this);
    if (!session().checkRight(Right::UndoProjectClosing))
        return;
    const Listed row = SelectedRow();
    if (row.id <= 0)
        return;
    // Set before the rebuild, which ends by moving to the remembered project.
    RememberedProjectId = row.id;
    ReopenClosedProject(Data->LBconnection(), row.id);
    RefreshProjectList();
}

// The common path of single and batch closing. It returns nothing about success: no right, no row
// or a project that cannot be reached all end it silently, so CloseAllListed reads the stored
// flags instead.
void TFProjektManager::CloseListedProject(const Listed &row, bool withPdf, bool rebuild, bool archived)
{
    CommandScope running(this);
    if (!session().checkRight(Right::Surcharges) || row.id <= 0)
        return;
    RememberedProjectId = row.id;
    if (withPdf) {
        // The PDFs show the project as it is before the closing; the statement of a project titled
        // "Hardware-Liste" does not replace the hardware list.
        const PdfBatch batch;
        // The button's state and StandardPDFClick both refer to the selected row, not to the
        // parameter. withPdf may therefore be true only when row is the selected one, as in
        // Abrechnung1Click.
        if (bthardware->isEnabled())
            HardwarelistePDF(row.id, QStringLiteral("Hardware-Liste"), row.kunde,
                             QString::number(row.nr) + QLatin1Char(' ') + row.titel);
        StandardPDFClick();
    }
    TFprojekt *w = ReachProject(row.id);
    if (!w)
        return;
    if (archived)
        w->Archivieren1Click();
    else
        w->Abschliessen1Click();
    closeProjectWindow(w);
    // A batch passes false: its list is frozen while the rows are worked on, and it rebuilds once
    // at the end.
    if (rebuild)
        RefreshProjectList();
}

void TFProjektManager::Abrechnung1Click()
{
    CloseListedProject(SelectedRow(), true, true, false);
}

void TFProjektManager::Abrechnung2Click()
{
    CloseListedProject(SelectedRow(), false, true, false);
}

void TFProjektManager::CloseAllListed(bool archived)
{
    CommandScope running(this);
    // The rows as listed now: closing one changes neither the list nor the order meanwhile.
    const QList<Listed> rows = ListedRows();
    BatchRun run;
    {
        // Freezes the display for the batch alone. The block ends before the rebuild, so the new
        // rows reach the grid.
        const ControlsHeld frozen(*projektliste);
        run = RunOverRows(archived ? QStringLiteral("Alle Projekte archivieren")
                                   : QStringLiteral("Freigegebene Projekte abschließen"),
                          rows, [&](const Listed &row) {
                              CloseListedProject(row, false, false, archived);
                              // Success is read from the database. When archiving, both flags must
                              // be set: a project that was closed but not archived is not counted.
                              return ProjectFlag(row.id, "abgerechnet") && (!archived || ProjectFlag(row.id, "Archiviert"));
                          });
    }
    RefreshProjectList();
    prompter().information(progressSummary(run.done, run.total,
                                           archived ? QStringLiteral("Projekten abgerechnet und archiviert")
                                                    : QStringLiteral("freigegebenen Projekten abgeschlossen"),
                                           run.cancelled));
}

void TFProjektManager::freigegebeneabschliessenClick()
{
    CommandScope running(this);
    if (prompter().askYesNo(QStringLiteral("Wollen Sie wirklich alle freigegebene Projekte abrechnen?")) != Answer::Yes)
        return;
    // Only the state is switched. Leader, period and customer go on narrowing the list, so
    // released projects outside them are not closed.
    if (Abox->currentIndex() != ReleasedProjects) {
        // Not a choice of the user's: the stored setting stays.
        const QSignalBlocker block(Abox);
        Abox->setCurrentIndex(ReleasedProjects);
    }
    // Read now in any case: the projects released at this moment, not those of a list that failed to
    // read or was read a while ago.
    RefreshProjectList();
    CloseAllListed(false);
}

void TFProjektManager::ProjektarchivierenClick()
{
    CommandScope running(this);
    if (prompter().askYesNo(QStringLiteral("Wollen sie wirklich das markierte Projekt abrechnen und archivieren? Die "
                                           "Stunden werden dabei nicht archiviert!"),
                            true) != Answer::Yes)
        return;
    CloseListedProject(SelectedRow(), false, true, true);
}

void TFProjektManager::alleProjektearchivierenClick()
{
    CommandScope running(this);
    if (prompter().askYesNo(QStringLiteral("Wollen sie wirklich alle angezeigten Projekte abrechnen und archivieren? Die "
                                           "Stunden werden dabei nicht archiviert!"),
                            true) != Answer::Yes)
        return;
    // The question speaks of the displayed projects, so the list is taken as it stands, without
    // reading it again first.
    CloseAllListed(true);
}

void TFProjektManager::ProjektstundenarchivierenClick()
{
    CommandScope running(this);
    if (prompter().askYesNo(QStringLiteral("Wollen sie vom markierten Projekt die Stunden archivieren?")) != Answer::Yes)
        return;
    // Without a selected row the id is not above 0, ReachProject returns null and nothing happens.
    TFprojekt *w = ReachProject(SelectedRow().id);
    if (!w)
        return;
    w->ProjektStundenarchivieren1Click();
    closeProjectWindow(w);
}

void TFProjektManager::alleProjektstundenarchivierenClick()
{
    CommandScope running(this);
    if (prompter().askYesNo(QStringLiteral("Wollen sie wirklich von allen angezeigten Projekte die Stunden archivieren?"),
                            true) != Answer::Yes)
        return;
    // The list's display follows the rows; one project window serves them all and closes after the last.
    QPointer<TFprojekt> used;
    const BatchRun run = RunOverRows(QStringLiteral("Alle Projektstunden archivieren"), ListedRows(), [&](const Listed &row) {
        moveTo(row.id);
        if (TFprojekt *w = ReachProject(row.id)) {
            // Noted on each row for the closing after the loop. If the window is destroyed in
            // between, the pointer becomes null by itself, and the next row creates a new window.
            used = w;
            w->ProjektStundenarchivieren1Click();
        }
        // Read for a project that could not be reached too, so what counts is the stored state,
        // not whether the command ran.
        return ProjectFlag(row.id, "Stundenarchiv");
    });
    closeProjectWindow(used);
    prompter().information(progressSummary(run.done, run.total, QStringLiteral("Projekten mit archivierten Stunden"),
                                           run.cancelled));
}

void TFProjektManager::verlaengernClick()
{
    CommandScope running(this);
    if (!session().checkRight(Right::Surcharges))
        return;
    const Listed row = SelectedRow();
    RememberedProjectId = row.id;
    TFprojekt *w = ReachProject(row.id);
    if (!w)
        return;
    // NchsterMonat1Click leaves the new end and title in the edited record without posting them,
    // and nothing here posts them either. The flag therefore has to be set before the window is
    // closed. An end of 31 January 2025 becomes 28 February 2025.
    w->AutoPostOnClose = true;
    w->NchsterMonat1Click();
    closeProjectWindow(w);
    RefreshProjectList();
}

void TFProjektManager::bthardwareClick()
{
    CommandScope running(this);
    const Listed row = SelectedRow();
    if (row.id <= 0)
        return;
    RememberedProjectId = row.id;
    auto *w = new TFprojekthardware(this);
    // Without a main window there is no frame to take it in. As a child of the manager it would
    // then be drawn inside it, so it is made a window of its own.
    w->setWindowFlag(Qt::Window, !Fmain);
    w->OpenProject(row.id);
    if (w->Projekthardware->IsEmpty()) {
        // Deleted directly: the window has not been shown and is not in m_hardwareWindows yet.
        delete w;
        prompter().information(QStringLiteral("Für dieses Projekt ist keine Hardwareliste vorhanden."));
        return;
    }
    w->setWindowTitle(QStringLiteral("Hardwareliste von \"%1\" (%2)").arg(row.titel, row.kunde));
    w->ProjectTitle = row.titel;
    w->CustomerName = row.kunde;
    w->ProjectNumber = row.nr;
    // Closed with the manager: the frame the main window gives it is its child.
    m_hardwareWindows.append(w);
    ShowChildWindow(w);
}

// The mode comes from the three handlers below: 0 for the preview, 1 for the printer, 2 for the
// PDF file.
void TFProjektManager::PrintStatement(int mode)
{
    CommandScope running(this);
    const Listed row = SelectedRow();
    RememberedProjectId = row.id;
    if (!session().checkRight(Right::PrintProjectReports))
        return;
    if (row.id <= 0)
        return; // no row: project 0 would print every record without a project
    QString pdf;
    ProjektabrechnungAusgeben(row.id, row.titel, mode, true, pdf);
    // An empty path means that there is no file to open, so nothing is shown then, whatever
    // ShowPdf says.
    if (mode == 2 && ShowPdf && !pdf.isEmpty())
        ShellOpen(pdf);
}

void TFProjektManager::VorschauClick()
{
    PrintStatement(0);
}

void TFProjektManager::StandardAusdruckClick()
{
    PrintStatement(1);
}

void TFProjektManager::StandardPDFClick()
{
    PrintStatement(2);
}

void TFProjektManager::PrintSurchargeStatementOfListed(int mode)
{
    CommandScope running(this);
    // The second right is checked only if the first is granted, so a user who lacks both is
    // stopped at the first.
    if (!session().checkRight(Right::PrintProjectReports) || !session().checkRight(Right::Surcharges))
        return;
    // Unlike PrintStatement, this print is made by the project window, which has to stand on the
    // project first and is closed before the PDF is opened.
    TFprojekt *w = ReachProject(SelectedRow().id);
    if (!w)
        return;
    QString pdf;
    w->PrintSurchargeStatement(mode, pdf);
    closeProjectWindow(w);
    if (!pdf.isEmpty() && QFileInfo::exists(pdf) && PDFoeffnen1->isChecked())
        ShellOpen(pdf);
}

void TFProjektManager::WartungAusdruckClick()
{
    PrintSurchargeStatementOfListed(1);
}

void TFProjektManager::WartungPDFClick()
{
    PrintSurchargeStatementOfListed(2);
}

void TFProjektManager::PrintAll(int mode)
{
    CommandScope running(this);
    if (!session().checkRight(Right::PrintProjectReports))
        return;
    const QList<Listed> rows = ListedRows();
    if (rows.isEmpty())
        return;
    // Customers of the same name with projects of the same title would write one file name.
    const PdfBatch batch;
    const BatchRun run = RunOverRows(mode == 2 ? QStringLiteral("Alle Projekte als PDF ausgeben")
                                               : QStringLiteral("Alle Projekte drucken"),
                                     rows, [&](const Listed &row) {
                                         // The selection follows the row being printed, so the
                                         // list shows how far the run has come.
                                         moveTo(row.id);
                                         RememberedProjectId = row.id;
                                         QString pdf;
                                         ProjektabrechnungAusgeben(row.id, row.titel, mode, false, pdf);
                                         // On paper each visited row counts as done. As a PDF it
                                         // counts only if a path came back.
                                         return mode != 2 || !pdf.isEmpty();
                                     });
    // Shows the top of the list again after the run. The last project worked on stays remembered,
    // so the next rebuild returns to that one.
    projektliste->First();
    if (mode == 2)
        prompter().information(progressSummary(run.done, run.total, QStringLiteral("Projekten als PDF ausgegeben"),
                                               run.cancelled) +
                               QLatin1Char('\n') +
                               (batch.written() > 0 ? batch.summary()
                                                    : QStringLiteral("Es wurde keine PDF-Datei geschrieben.")));
    else
        prompter().information(progressSummary(run.done, run.total, QStringLiteral("Projekten gedruckt"), run.cancelled));
}

void TFProjektManager::AlleDruckenClick()
{
    PrintAll(1);
}

void TFProjektManager::AllePDFClick()
{
    PrintAll(2);
}

void TFProjektManager::UebersichtClick()
{
    CommandScope running(this);
    // The overview is the list itself: one that failed to read would print as an empty one.
    if (!projektliste->Active())
        throw DbError(ListUnreadText);
    // Noted before the report is given the list, so the next rebuild returns to the row the user
    // had selected.
    RememberedProjectId = SelectedRow().id;
    // The report works on the live dataset of the list, not on a copy. With the controls held,
    // grid and navigator need not follow it through the rows.
    const ControlsHeld frozen(*projektliste);
    ProjektuebersichtDrucken(projektliste, Abox->currentText());
}

// --- registration ---------------------------------------------------------------------------------

void projects::RegisterProjectManagerWindows()
{
    // Registers a function only. The manager is created when the opener is called, and Open then
    // shows the existing window if there is one.
    RegisterWindowOpener(QLatin1String(WindowName::ProjectManager), [] { TFProjektManager::Open(); });
}

} // namespace lb
