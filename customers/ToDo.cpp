#include "customers/ToDo.h"

#include "core/app/Pickers.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "customers/ToDoRules.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace lb {

namespace {
GridColumn column(const char *field, const QString &caption = {}, int widthChars = 0, const QString &format = {},
                  int widthPixels = 0)
{
    GridColumn c;
    c.field = QLatin1String(field);
    c.caption = caption;
    c.widthChars = widthChars;
    c.format = format;
    c.widthPixels = widthPixels;
    return c;
}

bool editing(const Dataset *ds)
{
    return ds->editing();
}
} // namespace

TfToDo::TfToDo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QSqlDatabase db = Data->LBconnection();
    getTDnr = new Dataset(db, this);
    getTDnr->setObjectName(QStringLiteral("getTDnr"));
    stunden = new Dataset(db, this);
    stunden->setObjectName(QStringLiteral("stunden"));
    stunden->setTableName(QStringLiteral("Std"));
    // stunden follows the list: it holds the Std rows whose TDID equals the ID of the current
    // item.
    stunden->setMaster(Data->ToDo, QStringLiteral("ID"), QStringLiteral("TDID"));

    // The order matters. bindFields hands stunden to a grid, so the dataset must exist by then,
    // and connecting the handlers after setupForm keeps the filling of filterbox from running
    // filterboxChange before FormCreate has set CurrentEmployeeId.
    setupForm();
    bindFields();
    connectHandlers();
    FormCreate();
}

void TfToDo::Open()
{
    if (!fToDo)
        fToDo = new TfToDo;
    // In the middle of the work area, at the size that shows the list and the details whole.
    ShowChildWindow(fToDo, true);
}

void TfToDo::setupForm()
{
    setupUi(this);

    // Each entry's position must match its constant (MyActive, MyDone, AllActive, AllDone,
    // Everything), because filterboxChange switches on the index.
    filterbox->addItems({QStringLiteral("Meine aktiven ToDo's"), QStringLiteral("Meine erledigten ToDo's"),
                         QStringLiteral("Alle aktiven ToDo's"), QStringLiteral("Alle erledigten ToDo's"),
                         QStringLiteral("Alle ToDo's")});
    filterbox->setCurrentIndex(MyActive);
    bterledigt->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    tdNeu->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btBogenakualisieren->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    PageControl1->setCurrentWidget(TabDetails);
    PageControl2->setCurrentWidget(TabEingabe);
}

void TfToDo::bindFields()
{
    Dataset *todo = Data->ToDo;
    const std::pair<DbControl *, const char *> fields[] = {
        {Nr, "Nr"},           {Kunde, "Kunde"},     {ProjektTitel, "ProjektTitel"}, {Titel, "Titel"},
        {Beschreibung, "Beschreibung"}, {Status, "StatusText"}, {erstellt, "erstellt"}, {Erstelltvon, "Erstelltvon"},
        {Erledigt, "Erledigt"}, {Aktiv, "Aktiv"},   {Verantwortlich, "Verantwortlich"}, {Zugewiesen, "Zugewiesen"},
        {faellig, "faellig"},
    };
    for (const auto &[control, field] : fields)
        control->setDataSource(todo, QLatin1String(field));
    for (DBLookupComboBox *box : {Verantwortlich, Zugewiesen})
        box->setListSource(Data->TDmaaktiv, QStringLiteral("id"), QStringLiteral("MAname"));
    erstellt->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));

    // No Insert here, unlike the navigator below: a new item comes from tdNeuClick, which asks for
    // its details first.
    DBNavigator2->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Delete | DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator2->setDataSource(todo);
    DBNavigator3->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator3->setDataSource(Data->TDverlauf);

    // The whole number shows: "TD", the date, "-" and the counter.
    const int nrWidth = std::max(62, DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("TD88888888-8888")) + 8);
    DBGrid1->setDataSource(todo);
    const QString date = QStringLiteral("dd/mm/yyyy");
    DBGrid1->setColumns({column("Nr", {}, 0, {}, nrWidth), column("Aktiv"), column("Titel"),
                         column("StatusText", QStringLiteral("Status")), column("erstellt", {}, 0, date),
                         column("Erledigt", {}, 0, date), column("Verantwortlich"), column("Zugewiesen")});
    TodoListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    TodoListe->setDataSource(todo);
    TodoListe->setColumns({column("Nr", {}, 0, {}, nrWidth), column("Titel", {}, 20), column("Kunde", {}, 16),
                           column("ZugewiesenName", QStringLiteral("Zugewiesen"), 14),
                           column("StatusText", QStringLiteral("Status"), 9)});
    // The list shows its columns at the size the window opens with; the details take what is left.
    TodoListe->setMinimumWidth(WidthForAllColumns(TodoListe));
    // Set after the form was built: the enclosing widgets learn it now, before the main window sizes the
    // new child window from its size hint.
    for (QWidget *w = TodoListe; w && w != this; w = w->parentWidget())
        w->updateGeometry();
    DBGrid3->setDataSource(Data->TDverlauf);
    DBGrid3->setColumns({column("datum"), column("verlauf", {}, 40)});
    DBGrid3->setReadOnly(false);
    DBGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid4->setDataSource(stunden);
    DBGrid4->setColumns({column("Nr"), column("Datum"), column("DauerAbrechnung")});
}

void TfToDo::connectHandlers()
{
    // The handlers take no arguments, so the values some signals carry, such as the new index or
    // the checked state, are dropped here.
    auto on = [this](auto *sender, auto signal, void (TfToDo::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(filterbox, &QComboBox::currentIndexChanged, &TfToDo::filterboxChange);
    on(tdNeu, &QToolButton::clicked, &TfToDo::tdNeuClick);
    on(bterledigt, &QToolButton::clicked, &TfToDo::bterledigtClick);
    on(SpeedButton1, &QToolButton::clicked, &TfToDo::SpeedButton1Click);
    on(ToolButton2, &QToolButton::clicked, &TfToDo::ToolButton2Click);
    on(DBGrid4, &DBGrid::rowActivated, &TfToDo::DBGrid4DblClick);
    on(btBogenakualisieren, &QToolButton::clicked, &TfToDo::btBogenakualisierenClick);
    SafeConnect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl2->widget(index) == TabLeistungsbogen)
            btBogenakualisierenClick();
    });
    // Items and names other users changed meanwhile show when the window comes to the front again.
    OnWindowActivated(this, [this] { FormActivate(); });
}

void TfToDo::FormCreate()
{
    getTDnr->Close();
    // Finds the employee by the initials of the session. Without a match CurrentEmployeeId is 0
    // and the two filters for the user's own items compare zugewiesen with 0; with several matches
    // the first row counts.
    getTDnr->setSql(QStringLiteral("SELECT id, kuerzel FROM System_MA WHERE kuerzel = :kuerzel"));
    getTDnr->setParam(QStringLiteral("kuerzel"), session().Initials);
    getTDnr->Open();
    CurrentEmployeeId = getTDnr->IsEmpty() ? 0 : (*getTDnr)[QStringLiteral("id")].AsInteger();
    getTDnr->Close();
    stunden->Open();
}

void TfToDo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only a show by the program applies the filter.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TfToDo::FormShow()
{
    filterboxChange();
}

void TfToDo::FormActivate()
{
    for (Dataset *source : {Data->TDprojekte, Data->TDadr}) {
        source->Close();
        source->Open();
    }
    Dataset *todo = Data->ToDo;
    // A pending change is the user's: it is not stored behind their back by a re-read.
    if (todo->Active() && todo->state() == Dataset::State::Browse)
        todo->Refresh();
}

void TfToDo::filterboxChange()
{
    QString filter;
    // For employee 7 the first entry gives zugewiesen=7 and aktiv=true. Everything has no case of
    // its own: it reaches default and adds no condition.
    switch (filterbox->currentIndex()) {
    case MyActive:
        filter = QStringLiteral("zugewiesen=%1 and aktiv=true").arg(CurrentEmployeeId);
        break;
    case MyDone:
        filter = QStringLiteral("zugewiesen=%1 and aktiv=false").arg(CurrentEmployeeId);
        break;
    case AllActive:
        filter = QStringLiteral("aktiv=true");
        break;
    case AllDone:
        filter = QStringLiteral("aktiv = false");
        break;
    default:
        break;
    }
    Dataset *todo = Data->ToDo;
    todo->setFilter(filter);
    todo->setFiltered(true);
}

void TfToDo::tdNeuClick()
{
    // The new item stays visible whatever the list showed.
    {
        // With signals blocked the new index does not run filterboxChange. The call below does so
        // once, and also when the index was Everything already, where no signal would come. The
        // list stays on Everything even when the dialog is cancelled.
        const QSignalBlocker block(filterbox);
        filterbox->setCurrentIndex(Everything);
    }
    filterboxChange();
    NewToDoChoice choice;
    if (!ChooseNewToDo(&choice, this))
        return;
    NewToDo item;
    item.kdNr = choice.customerKdNr;
    item.projectId = choice.projectId;
    item.employeeId = choice.employeeId;
    item.created = choice.date;
    item.title = choice.title;
    AppendNewToDo(*Data->ToDo, item, CurrentEmployeeId, Data->Today());
}

void TfToDo::bterledigtClick()
{
    Dataset *todo = Data->ToDo;
    if (todo->IsEmpty())
        return;
    if (prompter().askYesNo(QStringLiteral("Soll dieser ToDo - Eintrag abgeschlossen werden?")) != Answer::Yes)
        return;
    if (!CommitControls(todo))
        return;
    // Remembered as a key, because removing the filter changes the set of rows and may move the
    // current one.
    const QVariant id = todo->currentKey();
    // The filter is off while Aktiv changes, since under aktiv=true the row would stop matching in
    // the middle of the edit. The three ways out of the block below (item gone, exception,
    // success) each switch it on again.
    todo->setFiltered(false);
    try {
        // Another user may have deleted the item meanwhile: the row now at its place is another item.
        if (!todo->Locate(QStringLiteral("ID"), id)) {
            todo->setFiltered(true);
            prompter().warning(QStringLiteral("Der ToDo-Eintrag wurde inzwischen von einem anderen Benutzer gelöscht."));
            return;
        }
        todo->Edit();
        (*todo)[QStringLiteral("Erledigt")].SetAsDateTime(WallClock(Data->Today()));
        (*todo)[QStringLiteral("Aktiv")].SetAsBoolean(false);
        todo->Post();
    } catch (...) {
        // The list keeps its filter; the refused row stays in edit for the user.
        if (todo->state() == Dataset::State::Edit)
            todo->Cancel();
        todo->setFiltered(true);
        throw;
    }
    todo->setFiltered(true);
}

void TfToDo::SpeedButton1Click()
{
    Dataset *todo = Data->ToDo;
    // An empty list still has a row to work on while a new one is being inserted.
    if (todo->IsEmpty() && todo->state() != Dataset::State::Insert)
        return;
    ProjectPickRequest request;
    request.customerKdNr = (*todo)[QStringLiteral("ID_Kunde")].AsInteger();
    ProjectChoice choice;
    // Cancelling and choosing no project both leave the item as it was.
    if (!PickProject(request, &choice, this) || choice.noProject())
        return;
    // A row already in edit or insert stays in that state; Post then stores the project together
    // with the other changes pending in the row.
    if (!editing(todo))
        todo->Edit();
    (*todo)[QStringLiteral("ID_Projekt")].SetAsInteger(choice.projectId);
    todo->Post();
}

void TfToDo::ToolButton2Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    Dataset *todo = Data->ToDo;
    // The three ids handed on below come from the current row, so without one there is nothing to
    // create a record for.
    if (todo->IsEmpty())
        return;
    CreateWorkRecordInSharedWindow((*todo)[QStringLiteral("ID_Projekt")].AsInteger(),
                                   (*todo)[QStringLiteral("ID_Kunde")].AsInteger(), (*todo)[QStringLiteral("ID")].AsInteger());
}

void TfToDo::DBGrid4DblClick()
{
    if (!session().checkRight(Right::OpenWorkRecord))
        return;
    if (!stunden->Active() || stunden->IsEmpty())
        return;
    // The id is read from the dataset, though the grid has no column for it. The record may be
    // gone by now, because the list is only as fresh as its last read.
    if (!ShowWorkRecordWithNavigator((*stunden)[QStringLiteral("id")].AsInteger()))
        prompter().warning(QStringLiteral("Der Leistungsbogen wurde nicht gefunden; er wurde inzwischen gelöscht."));
}

void TfToDo::btBogenakualisierenClick()
{
    // Reopening reads the rows again for the current item, to which stunden is tied as detail.
    stunden->Close();
    stunden->Open();
}

bool TfToDo::FormClose()
{
    // Pending edits are kept without a question; typed text a control refuses keeps the window open
    // (the control said why), as does a row the database refuses: the shared tables outlive the window.
    for (Dataset *ds : {Data->ToDo, Data->TDverlauf}) {
        if (!editing(ds))
            continue;
        // The items are handled before the history. If the history is refused, an item stored in
        // the first round stays stored, and the next try at closing skips it because it is no
        // longer in edit.
        if (!CommitControls(ds))
            return false;
        ds->Post();
    }
    return true;
}

void TfToDo::closeEvent(QCloseEvent *event)
{
    bool stored = false;
    // stored is true only when FormClose ran to its end: refused text returns false, and an
    // exception from Post leaves the initial false. In both cases the event is ignored and the
    // window stays with its edits.
    if (RunGuarded([&] { stored = FormClose(); }) && stored)
        event->accept();
    else
        event->ignore();
}

} // namespace lb
