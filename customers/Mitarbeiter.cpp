#include "customers/Mitarbeiter.h"

#include "core/data/Data.h"
#include "core/controls/DbControls.h"
#include "core/data/DbError.h"
#include "core/controls/DbGrid.h"
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace lb {

QPointer<TFMitarbeiter> FMitarbeiter;

namespace {

template <typename T>
T *bound(T *control, const char *name, const QString &field)
{
    control->setObjectName(QLatin1String(name));
    control->setDataSource(Data->System_MA, field);
    return control;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

TFMitarbeiter::TFMitarbeiter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FMitarbeiter"));
    setWindowTitle(QStringLiteral("Mitarbeiter bearbeiten"));
    setAttribute(Qt::WA_DeleteOnClose);

    ToolButton1 = toolButton(this, "ToolButton1", QStringLiteral("&Anlegen"), QStringLiteral("Neuen Mitarbeiter anlegen"));
    ToolButton2 = toolButton(this, "ToolButton2", QStringLiteral("&Speichern"), QStringLiteral("Änderungen speichern"));
    tbfilter = toolButton(this, "tbfilter", QStringLiteral("Aktive"), QString());
    tbfilter->setCheckable(true);
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    auto *tools = new QHBoxLayout;
    tools->addWidget(ToolButton1);
    tools->addWidget(ToolButton2);
    tools->addWidget(tbfilter);
    tools->addWidget(DBNavigator1);
    tools->addStretch();

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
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

    GroupBox1 = new QGroupBox(QStringLiteral("Bearbeitung"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edName = bound(new DBEdit(GroupBox1), "edName", QStringLiteral("Name"));
    edVorname = bound(new DBEdit(GroupBox1), "edVorname", QStringLiteral("Vorname"));
    edKuerzel = bound(new DBEdit(GroupBox1), "edKuerzel", QStringLiteral("Kuerzel"));
    edKuerzel->setFixedWidth(edKuerzel->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 12);
    edNrKreisvon = bound(new DBEdit(GroupBox1), "edNrKreisvon", QStringLiteral("NrKreisvon"));
    edNrKreisbis = bound(new DBEdit(GroupBox1), "edNrKreisbis", QStringLiteral("NrKreisbis"));
    cbAktiv = bound(new DBCheckBox(GroupBox1), "cbAktiv", QStringLiteral("Aktiv"));
    cbAktiv->setText(QStringLiteral("Aktiv"));
    cbPManager = bound(new DBCheckBox(GroupBox1), "cbPManager", QStringLiteral("PManager"));
    cbPManager->setText(QStringLiteral("Projektmanager"));
    edUrlaubstage = bound(new DBEdit(GroupBox1), "edUrlaubstage", QStringLiteral("Urlaubstage"));
    edJahresurlaub = bound(new DBEdit(GroupBox1), "edJahresurlaub", QStringLiteral("Jahresurlaub"));
    edKennzeichnung = bound(new DBEdit(GroupBox1), "edKennzeichnung", QStringLiteral("Kennzeichnung"));
    edemail = bound(new DBEdit(GroupBox1), "edemail", QStringLiteral("email"));
    cbVertreter = bound(new DBLookupComboBox(GroupBox1), "cbVertreter", QStringLiteral("Vertretername"));
    cbGenehmiger = bound(new DBLookupComboBox(GroupBox1), "cbGenehmiger", QStringLiteral("GehnemigerName"));

    auto *form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Vorname"), edVorname);
    form->addRow(QStringLiteral("Initialien"), edKuerzel);
    form->addRow(QStringLiteral("Nr-Kreis von"), edNrKreisvon);
    form->addRow(QStringLiteral("Nr-Kreis bis"), edNrKreisbis);
    form->addRow(QString(), cbAktiv);
    form->addRow(QString(), cbPManager);
    form->addRow(QStringLiteral("Urlaubstage"), edUrlaubstage);
    form->addRow(QStringLiteral("Jahresurlaub"), edJahresurlaub);
    form->addRow(QStringLiteral("Kennzeichnung"), edKennzeichnung);
    form->addRow(QStringLiteral("email"), edemail);
    form->addRow(QStringLiteral("Vertreter"), cbVertreter);
    form->addRow(QStringLiteral("Genehmiger"), cbGenehmiger);

    auto *body = new QHBoxLayout;
    body->addWidget(DBGrid1, 1);
    body->addWidget(GroupBox1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(body, 1);

    nrsql = new Dataset(Data->LBconnection(), this);
    nrsql->setObjectName(QStringLiteral("nrsql"));
    // Employees without a range end come last on either engine.
    nrsql->SQL() << QStringLiteral("SELECT nrkreisbis FROM system_ma")
                 << QStringLiteral("ORDER BY nrkreisbis IS NULL, nrkreisbis DESC LIMIT 1");

    const auto onClick = [this](QToolButton *button, void (TFMitarbeiter::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                ShowError(e);
            }
        });
    };
    onClick(ToolButton1, &TFMitarbeiter::ToolButton1Click);
    onClick(ToolButton2, &TFMitarbeiter::ToolButton2Click);
    onClick(tbfilter, &TFMitarbeiter::tbfilterClick);
    edKuerzel->installEventFilter(this);

    FormCreate();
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
    try {
        return PostIfEditing();
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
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
    if (watched == edKuerzel && event->type() == QEvent::FocusIn) {
        try {
            edKuerzelEnter();
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterCustomerWindows()
{
    // The main window's command "Mitarbeiter" (after its rights check): one window, shown again when open.
    RegisterWindowOpener(QLatin1String(WindowName::Employees), [] {
        if (!FMitarbeiter)
            FMitarbeiter = new TFMitarbeiter;
        ShowChildWindow(FMitarbeiter);
    });
}

} // namespace lb
