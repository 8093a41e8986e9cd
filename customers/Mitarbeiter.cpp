#include "customers/Mitarbeiter.h"

#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QToolButton>

namespace lb {

QPointer<TFMitarbeiter> FMitarbeiter;

TFMitarbeiter::TFMitarbeiter(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    const auto bind = [](auto *control, const char *field) {
        control->setDataSource(Data->System_MA, QLatin1String(field));
    };
    bind(edName, "Name");
    bind(edVorname, "Vorname");
    bind(edKuerzel, "Kuerzel");
    bind(edNrKreisvon, "NrKreisvon");
    bind(edNrKreisbis, "NrKreisbis");
    bind(cbAktiv, "Aktiv");
    bind(cbPManager, "PManager");
    bind(edUrlaubstage, "Urlaubstage");
    bind(edJahresurlaub, "Jahresurlaub");
    bind(edKennzeichnung, "Kennzeichnung");
    bind(edemail, "email");
    bind(cbVertreter, "Vertretername");
    bind(cbGenehmiger, "GehnemigerName");
    // Room for five characters in the font in use; a form can only give pixels.
    edKuerzel->setFixedWidth(edKuerzel->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 12);
    // An address as offices have them shows whole; the other edits take the same width.
    const QString address = QStringLiteral("vorname.nachname@service.example");
    edemail->setMinimumWidth(edemail->fontMetrics().horizontalAdvance(address) + 12);

    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    const auto column = [](const char *field, const QString &caption = {}) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.caption = caption;
        return c;
    };
    GridColumn id = column("id");
    id.widthPixels = 42;
    DBGrid1->setColumns({id, column("Name"), column("Vorname"), column("Kuerzel", QStringLiteral("Initialien")),
                         column("NrKreisvon"), column("NrKreisbis")});

    nrsql = new Dataset(Data->LBconnection(), this);
    nrsql->setObjectName(QStringLiteral("nrsql"));
    // Employees without a range end come last on either engine.
    nrsql->SQL() << QStringLiteral("SELECT nrkreisbis FROM system_ma")
                 << QStringLiteral("ORDER BY nrkreisbis IS NULL, nrkreisbis DESC LIMIT 1");

    SafeConnect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    SafeConnect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    SafeConnect(tbfilter, &QToolButton::clicked, this, [this] { tbfilterClick(); });
    edKuerzel->installEventFilter(this);

    FormCreate();

    // The grid shows every column at the size the window opens with (its size hint); the edits take what
    // is left. Its columns are sized by now: the data source is set.
    DBGrid1->setMinimumWidth(WidthForAllColumns(DBGrid1));
}

void TFMitarbeiter::FormCreate()
{
    // The employee list of the look-ups first, so the names show from the first row on.
    Data->qMa->Open();
    Data->System_MA->Open();
    DBNavigator1->setDataSource(Data->System_MA);
    DBGrid1->setDataSource(Data->System_MA);
    tbfilter->setChecked(true);
    tbfilterClick();
}

void TFMitarbeiter::tbfilterClick()
{
    Dataset *ds = Data->System_MA;
    if (tbfilter->isChecked()) {
        ds->setFilter(QStringLiteral("aktiv=true"));
        ds->setFiltered(true);
    } else {
        ds->setFiltered(false);
    }
}

bool TFMitarbeiter::PostIfEditing()
{
    Dataset *ds = Data->System_MA;
    if (ds->state() != Dataset::State::Edit && ds->state() != Dataset::State::Insert)
        return true;
    if (!CommitControls(ds))
        return false; // typed text that does not fit; the control said why
    ds->Post();
    return true;
}

void TFMitarbeiter::ToolButton1Click()
{
    if (!PostIfEditing())
        return;
    nrsql->Open();
    int start = FirstRangeStart;
    if (!nrsql->IsEmpty())
        start = (*nrsql)[QStringLiteral("nrkreisbis")].AsInteger() + 1; // no end stored counts as 0
    nrsql->Close();
    Dataset *ds = Data->System_MA;
    ds->Insert();
    (*ds)[QStringLiteral("NrKreisvon")].SetAsInteger(start);
    (*ds)[QStringLiteral("NrKreisbis")].SetAsInteger(start + RangeSize - 1);
    (*ds)[QStringLiteral("Aktiv")].SetAsBoolean(true);
    edName->setFocus();
}

void TFMitarbeiter::ToolButton2Click()
{
    PostIfEditing();
}

void TFMitarbeiter::edKuerzelEnter()
{
    Dataset *ds = Data->System_MA;
    if (!ds->Active() || (ds->IsEmpty() && ds->state() != Dataset::State::Insert))
        return;
    if (!(*ds)[QStringLiteral("Kuerzel")].AsString().isEmpty())
        return;
    const QString proposal =
        (*ds)[QStringLiteral("Vorname")].AsString().left(1) + (*ds)[QStringLiteral("Name")].AsString().left(1);
    if (proposal.isEmpty())
        return;
    ds->Edit();
    (*ds)[QStringLiteral("Kuerzel")].SetAsString(proposal);
}

bool TFMitarbeiter::FormCloseQuery()
{
    // A refused row keeps the window open: closing would leave the shared table in edit with it.
    bool posted = false;
    return RunGuarded([&] { posted = PostIfEditing(); }) && posted;
}

void TFMitarbeiter::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFMitarbeiter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edKuerzel && event->type() == QEvent::FocusIn)
        RunGuarded([this] { edKuerzelEnter(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace lb
