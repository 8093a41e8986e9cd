#include "records/Stdwindow.h"

#include "core/app/Globals.h"
#include "core/app/Pickers.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/CaptionLabel.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Employees.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "records/Stdneu.h"
#include "records/TimeSpan.h"
#include "records/WorkRecordRules.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QScopedValueRollback>
#include <QStyle>

namespace lb {

namespace {

// A width set after the form was built reaches the window's size hint only once the layouts run, after the
// window shows; the main window sizes a new child from its size hint before that. Every enclosing widget
// is told now.
void announceGeometry(QWidget *w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        w->updateGeometry();
}

// The style reads its icons from files, which costs more than building the rest of the tool bar: read
// once a process and kept with the application (a static would outlive it).
QIcon detailsIcon(QStyle *style)
{
    static const char *const key = "lb_stdDetailsIcon";
    QVariant icon = qApp->property(key);
    if (!icon.isValid()) {
        icon = QVariant::fromValue(style->standardIcon(QStyle::SP_FileDialogDetailedView));
        qApp->setProperty(key, icon);
    }
    return icon.value<QIcon>();
}

// Gives `w` left alignment in whichever of `layout`'s nested layouts holds it.
bool alignLeft(QLayout *layout, QWidget *w)
{
    if (layout->setAlignment(w, Qt::AlignLeft | Qt::AlignVCenter))
        return true;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout(); inner && alignLeft(inner, w))
            return true;
    return false;
}

} // namespace

// --- construction ---------------------------------------------------------------------------------

Tfstd::Tfstd(QWidget *parent, const QString &filter, bool keepWhenEmpty, int recordId)
    : QWidget(parent), m_keepWhenEmpty(keepWhenEmpty)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QSqlDatabase db = Data->LBconnection();
    uProjekt = new Dataset(db, this);
    uProjekt->setObjectName(QStringLiteral("uProjekt"));
    uProjekt->setSql(QStringLiteral("SELECT id, titel FROM Projekt"));
    uStdTypen = new Dataset(db, this);
    uStdTypen->setObjectName(QStringLiteral("uStdTypen"));
    SetWorkRecordHourTypes(*uStdTypen, 0);
    uadr = new Dataset(db, this);
    uadr->setObjectName(QStringLiteral("uadr"));
    uadr->setSql(WorkRecordCustomerSql());
    System_MA = new Dataset(db, this);
    System_MA->setObjectName(QStringLiteral("System_MA"));
    System_MA->setSql(EmployeeNamesSql(EmployeeScope::Active));
    Query = new Dataset(db, this);
    Query->setObjectName(QStringLiteral("Query"));

    std = new Dataset(db, this);
    std->setObjectName(QStringLiteral("std"));
    std->setTableName(QStringLiteral("Std"));
    std->addLookupField(QStringLiteral("KundeName"), QStringLiteral("adrkdnr"), uadr, QStringLiteral("kdnr"),
                        QStringLiteral("Name"));
    std->addLookupField(QStringLiteral("Typname"), QStringLiteral("Typ"), uStdTypen, QStringLiteral("id"),
                        QStringLiteral("Bezeichnung"));
    std->addLookupField(QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), System_MA,
                        QStringLiteral("id"), QStringLiteral("MName"));
    std->addLookupField(QStringLiteral("Projekttitel"), QStringLiteral("ProjektID"), uProjekt, QStringLiteral("id"),
                        QStringLiteral("titel"));
    AddWorkRecordRuleFields(*std, Data->Adr, uadr, uStdTypen);
    BindWorkRecordRules(*std);

    setupForm();
    // The controls take the first record once it is read and the record-change handler has run, instead
    // of showing the closed dataset (disabled) first.
    const ControlsHeld held(*std);
    bindFields();
    connectHandlers();
    FormCreate(filter, recordId);
}

void Tfstd::setupForm()
{
    setupUi(this);
    fstdLayout->setMenuBar(MainMenu1);
}

void Tfstd::bindFields()
{
    neu->setMenu(neuMenu);
    ToolButton3->setMenu(AusdruckMenu);
    ToolButton2->setIcon(detailsIcon(style()));
    stundennavi->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    stundennavi->setDataSource(std);

    EditTyp->setListSource(uStdTypen, QStringLiteral("id"), QStringLiteral("Bezeichnung"));
    EditMA->setListSource(System_MA, QStringLiteral("id"), QStringLiteral("MName"));
    const std::pair<DbControl *, const char *> fields[] = {
        {Nr, "Nr"},
        {erstellt, "erstellt"},
        {erstelltvon, "erstelltvon"},
        {geaendert, "geaendert"},
        {geaendertvon, "geaendertvon"},
        {Projekttitel, "Projekttitel"},
        {KundeName, "KundeName"},
        {EditBeginn, "Datum"},
        {EditEnde, "DatumEnde"},
        {editdauer, "DauerReal"},
        {DauerAbrechnung, "DauerAbrechnung"},
        {DauerAbrechnungMin, "DauerAbrechnungMin"},
        {abrZyklus, "abrZyklus"},
        {EditTyp, "Typ"},
        {EditMA, "Mitarbeiter"},
        {EditAnsprechpartner, "Ansprechpartner"},
        {Abrechnen, "Abrechnen"},
        {Anfahrt, "Anfahrt"},
        {edab, "AB"},
        {TDID, "TDID"},
        {Recnr, "Recnr"},
        {Abgerechnetam, "Abgerechnetam"},
        {Abgerechnetvon, "Abgerechnetvon"},
        {editInhalt, "Inhalt"},
        {editOrt, "Ort"},
        {editkm, "km"},
        {editNotizen, "Notizen"},
        {intern, "id"},
    };
    for (const auto &[control, field] : fields)
        control->setDataSource(std, QLatin1String(field));
    for (DBText *date : {erstellt, geaendert, Abgerechnetam})
        date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    intern->hide();
    // A work record always has a start and an end.
    EditBeginn->setRequired(true);
    EditEnde->setRequired(true);

    // The usual customer names (about 40 characters) show whole.
    KundeName->setMinimumWidth(LineEditWidthFor(KundeName, QStringLiteral("Ölschläger Haustechnik GmbH & Co. KG Bremen")));
    announceGeometry(KundeName);
    // The record's labels keep one size, that of the widest value they show: a label whose size followed its
    // text would have the whole window laid out anew on every move to another record (and the billable
    // minutes would narrow the column they share with the buttons while a duration is typed).
    const QString date = QStringLiteral("88.88.8888"), initials = QStringLiteral("WWWW");
    const std::pair<DBText *, QString> widest[] = {
        {Nr, QStringLiteral("88888888")},
        {erstellt, date},
        {erstelltvon, initials},
        {geaendert, date},
        {geaendertvon, initials},
        {Projekttitel, QString(50, QLatin1Char('n'))}, // titles hold up to 50 characters
        {DauerAbrechnung, QStringLiteral("8888,88 Std")},
        {DauerAbrechnungMin, QStringLiteral("(88888 Min)")},
        {abrZyklus, QStringLiteral("888 Min")},
        {TDID, QStringLiteral("888888888")},
        {Recnr, QStringLiteral("8888888888")},
        {Abgerechnetam, date},
        {Abgerechnetvon, initials},
    };
    for (const auto &[label, text] : widest) {
        label->setFixedSize(MeasuredLabelHints(label, text).hint);
        // Where the cell is wider, the label keeps to its left like its text (a layout would centre it).
        if (QWidget *parent = label->parentWidget(); parent && parent->layout())
            alignLeft(parent->layout(), label);
        announceGeometry(label);
    }

    // The overview grid follows the table once its page is first shown: it counts the rows and numbers
    // them, which reads every key of the table.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabUebersicht && !DBGrid1->dataSource())
            DBGrid1->setDataSource(std);
    });
    // The date column shows date and time (with seconds, as dates without a mask show) whole; 8 pixels are the
    // cell's margins, as for every column.
    const int dateWidth = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("88.88.8888 88:88:88")) + 8;
    DBGrid1->setColumns({{QStringLiteral("Nr"), {}, 8, {}, 0},
                         {QStringLiteral("Datum"), {}, 0, {}, dateWidth},
                         {QStringLiteral("KundeName"), QStringLiteral("Kunde"), 24, {}, 0},
                         {QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), 18, {}, 0},
                         {QStringLiteral("von"), {}, 8, {}, 0},
                         {QStringLiteral("Typname"), {}, 14, {}, 0},
                         {QStringLiteral("Projekttitel"), {}, 20, {}, 0},
                         {QStringLiteral("DauerReal"), {}, 8, {}, 0},
                         {QStringLiteral("DauerAbrechnung"), {}, 8, {}, 0},
                         {QStringLiteral("Mindauer"), {}, 8, {}, 0}});
}

void Tfstd::connectHandlers()
{
    // Every handler runs guarded: an error is shown and stops there, the row keeps its state.
    auto on = [this](auto *sender, auto signal, auto handler) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(NeuohneProjekt1, &QAction::triggered, &Tfstd::neu2Click);
    on(NeuimProjekt1, &QAction::triggered, &Tfstd::neu1Click);
    on(Speichern1, &QAction::triggered, &Tfstd::btspeichernClick);
    on(Lschen1, &QAction::triggered, &Tfstd::LoeschenClick);
    on(stdmove, &QAction::triggered, &Tfstd::stdmoveClick);
    on(EinemTodozuordnen1, &QAction::triggered, &Tfstd::EinemTodozuordnen1Click);
    on(Zeitenlschen1, &QAction::triggered, &Tfstd::Zeitenlschen1Click);
    on(Leistungsbogenentsperren1, &QAction::triggered, &Tfstd::Leistungsbogenentsperren1Click);
    on(Leistungsbogenwiedersperren1, &QAction::triggered, &Tfstd::Leistungsbogenwiedersperren1Click);
    on(NeuerLeistungsbogen1, &QAction::triggered, &Tfstd::neu2Click);
    on(NeuerLeistungsbogenimgleichenProjekt1, &QAction::triggered, &Tfstd::neu1Click);
    on(Vorschau1, &QAction::triggered, &Tfstd::Vorschau1Click);
    on(Ausdruck1, &QAction::triggered, &Tfstd::Ausdruck1Click);
    on(BlankoAusdruck1, &QAction::triggered, &Tfstd::BlankoAusdruck1Click);

    on(neu, &QToolButton::clicked, &Tfstd::neuClick);
    on(Loeschen, &QToolButton::clicked, &Tfstd::LoeschenClick);
    on(btspeichern, &QToolButton::clicked, &Tfstd::btspeichernClick);
    on(btabbruch, &QToolButton::clicked, &Tfstd::btabbruchClick);
    on(ToolButton2, &QToolButton::clicked, &Tfstd::ToolButton2Click);
    on(ToolButton3, &QToolButton::clicked, &Tfstd::Ausdruck1Click);
    on(btmoveSTD, &QToolButton::clicked, &Tfstd::stdmoveClick);
    on(SpeedButton1, &QToolButton::clicked, &Tfstd::SpeedButton1Click);
    on(BitBtn1, &QPushButton::clicked, &Tfstd::BitBtn1Click);
    on(DBGrid1, &DBGrid::rowActivated, &Tfstd::DBGrid1DblClick);

    // The rules of the time and type fields.
    // They run on a value the field accepted, never on typed text it refused.
    SafeConnect(EditBeginn, &EntryEdit::valueAccepted, this, [this] { NormalizeTimes(*std); });
    SafeConnect(EditEnde, &EntryEdit::valueAccepted, this, [this] { NormalizeTimes(*std); });
    SafeConnect(editdauer, &EntryEdit::valueAccepted, this, [this] {
        if (editing())
            editdauerExit(*std);
    });
    SafeConnect(bttime, &QToolButton::clicked, this, [this] { bttimeClick(*std); });
    SafeConnect(EditTyp, &QComboBox::activated, this, [this] { EditTypCloseUp(*std); });
    connectHardwarePage();

    // The record-change handler runs whenever another id becomes current (a new row receiving its id too),
    // whoever moved the row: the navigator, the grid, an opener.
    auto follow = [this] {
        if (m_closing || m_opening || !std->Active())
            return;
        const QVariant id = std->state() == Dataset::State::Insert ? QVariant() : std->currentKey();
        if (std->IsEmpty() && std->state() != Dataset::State::Insert) {
            internChange();
            return;
        }
        if (id.isValid() && id != m_shownId)
            internChange();
    };
    SafeConnect(std, &Dataset::currentChanged, this, follow);
    SafeConnect(std, &Dataset::rowsChanged, this, follow);
    SafeConnect(std, &Dataset::stateChanged, this, [this, follow] {
        stateChanged();
        follow();
    });
}

void Tfstd::FormCreate(const QString &filter, int recordId)
{
    stundennavi->hide();
    uProjekt->Open();
    uStdTypen->Open();
    uadr->Open();
    System_MA->Open();
    if (!filter.isEmpty()) {
        std->setFilter(filter);
        std->setFiltered(true);
    }
    {
        // The controls take the record once, after the record-change handler has read its customer's
        // hour types: the type then comes from that list, not from a statement of its own.
        const ControlsHeld held(*std);
        {
            // The record is taken once it is placed: opening announces the rows before that.
            const QScopedValueRollback opening(m_opening, true);
            if (recordId > 0) {
                // Straight on the record: nothing of the first record is read and thrown away.
                std->setReadOnFirstUse(true);
                std->Open();
                std->setReadOnFirstUse(false);
                std->setFilter(QStringLiteral("id = %1").arg(recordId));
                if (!std->FindFirst())
                    std->First();
            } else {
                std->Open();
            }
        }
        internChange();
    }

    const bool del17 = session().hasRight(Right::DeleteAnyWorkRecord);
    const bool del78 = session().hasRight(Right::DeleteOwnWorkRecords);
    Loeschen->setVisible(del17 || del78);
    Lschen1->setVisible(del78);
    Administration1->menuAction()->setVisible(session().hasRight(Right::Billing));
    Ausdruck1->setVisible(session().hasRight(Right::PrintWorkRecord));
    const bool move = session().hasRight(Right::EditForeignWorkRecords);
    btmoveSTD->setVisible(move);
    stdmove->setVisible(move);
    EinemTodozuordnen1->setVisible(session().hasRight(Right::ToDo));
    internChange();
}

// --- openers --------------------------------------------------------------------------------------

namespace {
Tfstd *sharedWindow(const QString &filter, bool showNavigator)
{
    Tfstd *w = fstd;
    if (!w) {
        w = new Tfstd(nullptr, filter);
        if (w->isClosing()) // nothing matched: it closed itself already
            return nullptr;
        fstd = w;
    } else {
        {
            const ControlsHeld held(*w->std);
            w->std->setFilter(filter);
            w->std->setFiltered(true);
        }
        if (w->isClosing())
            return nullptr;
    }
    if (showNavigator)
        w->stundennavi->show();
    ShowChildWindow(w);
    return w;
}
} // namespace

Tfstd *Tfstd::ShowRecord(int id, bool showNavigator)
{
    return sharedWindow(QStringLiteral("id = %1").arg(id), showNavigator);
}

Tfstd *Tfstd::ShowProject(int projectId, bool showNavigator)
{
    return sharedWindow(QStringLiteral("projektid = %1").arg(projectId), showNavigator);
}

bool Tfstd::LocateByFilter(const QString &filter)
{
    std->setFilter(filter);
    return std->FindFirst();
}

// --- record change --------------------------------------------------------------------------------

void Tfstd::internChange()
{
    if (std->IsEmpty() && std->state() != Dataset::State::Insert) {
        // Nothing to show: close without touching fields of a row that does not exist.
        m_shownId = QVariant();
        if (!m_keepWhenEmpty)
            closeWindow();
        return;
    }
    m_keepWhenEmpty = false; // from the first record on, as any other
    m_shownId = std->state() == Dataset::State::Insert ? QVariant() : std->currentKey();

    QString title = QStringLiteral("Leistungsbogen \"%1\"").arg(std->FieldByName(QStringLiteral("Nr")).AsInteger());
    const QString project = std->FieldByName(QStringLiteral("Projekttitel")).AsString();
    if (!project.isEmpty())
        title = QStringLiteral("%1 von Projekt \"%2\"").arg(title, project);
    setWindowTitle(title);

    const bool foreign = !session().hasRight(Right::EditForeignWorkRecords)
                         && std->FieldByName(QStringLiteral("erstelltvon")).AsString() != session().Initials;
    const bool closed = std->FieldByName(QStringLiteral("Abgerechnet")).AsBoolean();
    const bool editable = !foreign && !closed;
    m_lock = closed ? Lock::Closed : foreign ? Lock::Foreign : Lock::Open;
    // Only what changes is touched: hiding and showing again lays the window out and paints it anew.
    if (Abbox->isHidden() == closed)
        Abbox->setVisible(closed);
    if (Lbearbeitung->isHidden() == foreign)
        Lbearbeitung->setVisible(foreign);
    neu->setEnabled(!closed);
    Loeschen->setEnabled(!closed);
    Eingabe->setEnabled(editable);
    editInhalt->setEnabled(editable);
    edab->setEnabled(editable);

    // The list depends on the customer only: moving between records of one customer keeps it. The type
    // box shows it and the rules read it, so it is read at once (a failure shows here).
    const int kdnr = std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    if (kdnr != m_typesKdnr || !uStdTypen->Active()) {
        uStdTypen->Close();
        SetWorkRecordHourTypes(*uStdTypen, kdnr);
        uStdTypen->setReadOnFirstUse(false);
        uStdTypen->Open();
        m_typesKdnr = kdnr;
    }
    LoadHardware();
}

void Tfstd::stateChanged()
{
    switch (std->state()) {
    case Dataset::State::Edit:
        Speichern1->setEnabled(true);
        btspeichern->setEnabled(true);
        btabbruch->setEnabled(true);
        break;
    case Dataset::State::Insert:
        Speichern1->setEnabled(true);
        break;
    default:
        Speichern1->setEnabled(false);
        btspeichern->setEnabled(false);
        btabbruch->setEnabled(false);
        break;
    }
}

bool Tfstd::changeRow(const std::function<void()> &assign, bool save)
{
    // Typed text not yet accepted is read first: a refused entry keeps the row as it is.
    if (save && !CommitControls(std))
        return false;
    return RunGuarded([&] {
        if (!editing())
            std->Edit();
        assign();
        if (save)
            std->Post();
    });
}

bool Tfstd::editing() const
{
    return std->editing();
}

// --- commands -------------------------------------------------------------------------------------

void Tfstd::neuClick()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    if (!std->IsEmpty() && std->FieldByName(QStringLiteral("ProjektID")).AsInteger() != 0)
        neu1Click();
    else
        neu2Click();
}

void Tfstd::neu1Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    const int project = std->IsEmpty() ? -1 : std->FieldByName(QStringLiteral("ProjektID")).AsInteger();
    const int kdnr = std->IsEmpty() ? -1 : std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    if (!CreateWorkRecord(*std, project, kdnr, 0, this))
        closeWindow();
}

void Tfstd::neu2Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    if (!CreateWorkRecord(*std, -1, -1, 0, this))
        closeWindow();
}

bool Tfstd::btspeichernClick()
{
    PageControl2->setCurrentWidget(TabLeistung);
    // Moving the focus completes an entry in another edit and runs its exit rule.
    if (editInhalt->isEnabled() && PageControl1->currentWidget() == TabDetails)
        editInhalt->setFocus();
    if (!CommitControls(std))
        return false;
    if (!editing())
        return true;
    return RunGuarded([this] { std->Post(); });
}

void Tfstd::btabbruchClick()
{
    if (editing())
        std->Cancel();
}

void Tfstd::LoeschenClick()
{
    if (std->IsEmpty())
        return;
    if (!MayDeleteWorkRecord(std->FieldByName(QStringLiteral("erstelltvon")).AsString())) {
        prompter().plain(NoDeleteRightMessage);
        return;
    }
    const QString text = DeleteWorkRecordQuestion(std->FieldByName(QStringLiteral("Nr")).AsInteger(),
                                                  std->FieldByName(QStringLiteral("KundeName")).AsString());
    if (prompter().askYesNo(text) != Answer::Yes)
        return;
    if (std->state() == Dataset::State::Insert) {
        std->Cancel();
    } else {
        if (std->state() == Dataset::State::Edit)
            std->Cancel();
        std->Delete();
    }
    closeWindow();
}

void Tfstd::print(bool preview, bool blank)
{
    if (!session().checkRight(Right::PrintWorkRecord) || std->IsEmpty())
        return;
    // The sheet reads the stored record: pending edits are saved first.
    if (editing() && !btspeichernClick())
        return;
    ArbeitsnachweisDrucken(std->FieldByName(QStringLiteral("id")).AsInteger(),
                           std->FieldByName(QStringLiteral("Nr")).AsInteger(), preview, blank);
}

void Tfstd::Vorschau1Click()
{
    print(true, false);
}

void Tfstd::Ausdruck1Click()
{
    print(false, false);
}

void Tfstd::BlankoAusdruck1Click()
{
    print(true, true);
}

void Tfstd::ToolButton2Click()
{
    editInhalt->selectAll();
    QApplication::clipboard()->setText(editInhalt->toPlainText());
}

void Tfstd::stdmoveClick()
{
    // The menu item and the button are hidden without the right; the handler checks it all the same.
    if (!session().checkRight(Right::EditForeignWorkRecords) || std->IsEmpty())
        return;
    ProjectPickRequest request;
    request.customerKdNr = std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    request.allowCustomerChange = true;
    ProjectChoice choice;
    if (!PickProject(request, &choice, this))
        return;
    const QVariant id = std->currentKey();
    if (editing() && !btspeichernClick())
        return;
    std->setFiltered(false);
    // Deleted meanwhile by another user: the row now at its place is another record, left alone.
    if (!std->Locate(QStringLiteral("id"), id)) {
        std->setFiltered(true);
        prompter().warning(QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen Benutzer gelöscht."));
        return;
    }
    std->Edit();
    std->FieldByName(QStringLiteral("ProjektID")).SetAsInteger(choice.projectId);
    std->FieldByName(QStringLiteral("adrkdnr")).SetAsInteger(choice.customerKdNr);
    std->Post();
    std->setFilter(QStringLiteral("projektid = %1").arg(choice.projectId));
    std->setFiltered(true);
    // The record was just stored under that project; were it gone, the window shows the project's first.
    if (!std->Locate(QStringLiteral("id"), id))
        std->First();
    internChange();
}

void Tfstd::EinemTodozuordnen1Click()
{
    if (!session().checkRight(Right::ToDo) || std->IsEmpty())
        return;
    int todo = 0;
    if (!PickTodo(std->FieldByName(QStringLiteral("adrkdnr")).AsInteger(), &todo, nullptr))
        return;
    changeRow([&] { std->FieldByName(QStringLiteral("TDID")).SetAsInteger(todo); }, false);
}

void Tfstd::Zeitenlschen1Click()
{
    if (!session().checkRight(Right::EditForeignWorkRecords) || std->IsEmpty())
        return;
    if (prompter().askYesNo(QStringLiteral("Wollen Sie den Zeitraum wirklich löschen?")) != Answer::Yes)
        return;
    changeRow(
        [this] {
            const QDateTime day = WallClock(std->FieldByName(QStringLiteral("Datum")).AsDateTime().date(), QTime(0, 0));
            std->FieldByName(QStringLiteral("Datum")).SetAsDateTime(day);
            std->FieldByName(QStringLiteral("DatumEnde")).SetAsDateTime(day);
            std->FieldByName(QStringLiteral("DauerReal")).SetAsFloat(0);
            std->FieldByName(QStringLiteral("DauerAbrechnung")).SetAsFloat(0);
        },
        true);
}

void Tfstd::Leistungsbogenentsperren1Click()
{
    if (!session().checkRight(Right::UnlockWorkRecord) || std->IsEmpty())
        return;
    if (prompter().askYesNo(QStringLiteral("Wollen Sie die Bearbeitungs-Sperre wirklich aufheben?")) != Answer::Yes)
        return;
    if (!changeRow([this] { std->FieldByName(QStringLiteral("Abgerechnet")).SetAsBoolean(false); }, true))
        return;
    internChange();
}

void Tfstd::Leistungsbogenwiedersperren1Click()
{
    if (!session().checkRight(Right::UnlockWorkRecord) || std->IsEmpty())
        return;
    if (!changeRow([this] { std->FieldByName(QStringLiteral("Abgerechnet")).SetAsBoolean(true); }, true))
        return;
    internChange();
    prompter().information(QStringLiteral("Der Leistungsbogen ist wieder gesperrt!"));
}

void Tfstd::SpeedButton1Click()
{
    if (std->IsEmpty())
        return;
    QString partner;
    if (!PickContact(std->FieldByName(QStringLiteral("adrkdnr")).AsInteger(), &partner, this))
        return;
    changeRow([&] { std->FieldByName(QStringLiteral("Ansprechpartner")).SetAsString(partner); }, false);
}

void Tfstd::BitBtn1Click()
{
    if (std->IsEmpty())
        return;
    Query->Close();
    Query->setSql(QStringLiteral("SELECT km, ort FROM adr WHERE kdnr = :kdnr"));
    Query->setParam(QStringLiteral("kdnr"), std->FieldByName(QStringLiteral("adrkdnr")).AsInteger());
    Query->Open();
    if (Query->IsEmpty())
        return;
    const QString ort = Query->FieldByName(QStringLiteral("ort")).AsString().trimmed();
    const double km = Query->FieldByName(QStringLiteral("km")).AsFloat();
    Query->Close();
    changeRow(
        [&] {
            std->FieldByName(QStringLiteral("Ort")).SetAsString(ort);
            std->FieldByName(QStringLiteral("km")).SetAsInteger(qRound(km * 2));
        },
        false);
}

void Tfstd::DBGrid1DblClick()
{
    PageControl1->setCurrentWidget(TabDetails);
}

// --- closing --------------------------------------------------------------------------------------

void Tfstd::closeWindow()
{
    if (!m_closing)
        CloseChildWindow(this);
}

void Tfstd::closeEvent(QCloseEvent *event)
{
    if (!SaveHardwareEdit()) {
        event->ignore();
        return;
    }
    if (editing() && !std->IsEmpty()) {
        const Answer a = prompter().askYesNoCancel(
            QStringLiteral("Dieser Leistungsbogen ist noch nicht gespeichert. Soll er jetzt gespeichert werden?"));
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        if (a == Answer::Yes) {
            if (!btspeichernClick()) {
                event->ignore();
                return;
            }
        } else {
            std->Cancel();
        }
    } else if (editing()) {
        std->Cancel();
    }
    m_closing = true;
    uadr->Close();
    uStdTypen->Close();
    System_MA->Close();
    // Only the shared window clears the shared reference.
    if (fstd == this)
        fstd = nullptr;
    event->accept();
}

} // namespace lb
