/*
 * Lists the work records of one employee or of all, narrowed by period and customer, with their
 * count and total hours, and opens or creates records from the selected row. A changed filter ends
 * in RefreshOwnList, which builds the condition lines and passes them to LoadTemplate. Opening the
 * list then updates the totals, and a change of the current row loads its description. An empty
 * SQL text in stunden marks that no employee is chosen, and a refresh then does nothing.
 */
#include "records/EigeneStd.h"

#include "core/app/Pickers.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/DisplayFormat.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "records/Stdwindow.h"

#include <QStatusBar>

namespace lb {

TFeigeneSTD::TFeigeneSTD(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QSqlDatabase db = Data->LBconnection();
    stunden = new Dataset(db, this);
    stunden->setObjectName(QStringLiteral("stunden"));
    stunden->setDisplay(QStringLiteral("DatumEnde"), {}, 0, QStringLiteral("hh:mm"));
    stunden->setDisplay(QStringLiteral("DauerReal"), {}, 0, QStringLiteral("0.00 h"));
    stunden->setDisplay(QStringLiteral("Datum"), {}, 0, QStringLiteral("dd/mm/yyyy hh:mm"));
    query = new Dataset(db, this);
    query->setObjectName(QStringLiteral("query"));
    // The description is read for the selected row only: a list of a whole year need not carry every text.
    beschreibung = new Dataset(db, this);
    beschreibung->setObjectName(QStringLiteral("beschreibung"));
    beschreibung->setSql(QStringLiteral("SELECT id, Inhalt FROM Std WHERE id = :id"));

    // The order matters: the handlers need the widgets setupForm creates, and FormCreate reads the
    // first list, whose totals depend on the AfterOpen hook that connectHandlers sets.
    setupForm();
    connectHandlers();
    FormCreate();
}

void TFeigeneSTD::Open()
{
    if (!FeigeneSTD)
        FeigeneSTD = new TFeigeneSTD;
    ShowChildWindow(FeigeneSTD, true);
}

void TFeigeneSTD::setupForm()
{
    setupUi(this);
    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    // RefreshOwnList passes the index of this box to PeriodLines as the period, so the items must
    // stay in the order of the values tested there; the last one, "alle", falls to the default and
    // sets no limit.
    Zeitfilter->addItems({QStringLiteral("nur Heute"), QStringLiteral("Gestern"), QStringLiteral("die letzten 7 Tage"),
                          QStringLiteral("dieser Monat"), QStringLiteral("alle")});
    // Set before connectHandlers runs, so it does not start a query of its own.
    Zeitfilter->setCurrentIndex(LastSevenDays);
    stdrefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    DBNavigator1->setDataSource(stunden);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setDataSource(stunden);
    // A date with its time shows whole; 8 pixels are the cell's margins, as for every column.
    const int dateWidth = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("88.88.8888 88:88")) + 8;
    DBGrid1->setColumns({{QStringLiteral("Name1"), QStringLiteral("Kunde"), 0, {}, 212},
                         {QStringLiteral("Titel"), {}, 0, {}, 180},
                         {QStringLiteral("Datum"), QStringLiteral("Beginn"), 0, {}, std::max(107, dateWidth)},
                         {QStringLiteral("dauerabrechnung"), QStringLiteral("Dauer"), 0, QStringLiteral("0.00"), 44}});
    DBMemo1->setDataSource(beschreibung, QStringLiteral("Inhalt"));
    DBMemo1->setReadOnly(true);
}

void TFeigeneSTD::connectHandlers()
{
    // The inner lambda takes no arguments, so signals that carry some, such as currentIndexChanged
    // with its index, can drive handlers without parameters; these read the widgets' state
    // themselves.
    auto on = [this](auto *sender, auto signal, void (TFeigeneSTD::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(stdrefresh, &QToolButton::clicked, &TFeigeneSTD::stdrefreshClick);
    on(SpeedButton2, &QToolButton::clicked, &TFeigeneSTD::SpeedButton2Click);
    on(SpeedButton1, &QToolButton::clicked, &TFeigeneSTD::SpeedButton1Click);
    on(Zeitfilter, &QComboBox::currentIndexChanged, &TFeigeneSTD::ZeitfilterChange);
    on(maliste, &QComboBox::currentIndexChanged, &TFeigeneSTD::ZeitfilterChange);
    on(allema, &QCheckBox::toggled, &TFeigeneSTD::allemaClick);
    on(btopen, &QPushButton::clicked, &TFeigeneSTD::btopenClick);
    on(DBGrid1, &DBGrid::rowActivated, &TFeigeneSTD::btopenClick);
    on(btneu, &QPushButton::clicked, &TFeigeneSTD::btneuClick);
    on(btprojektneu, &QPushButton::clicked, &TFeigeneSTD::btprojektneuClick);
    on(stunden, &Dataset::currentChanged, &TFeigeneSTD::showDescription);
    on(stunden, &Dataset::closed, &TFeigeneSTD::showDescription);
    stunden->AfterOpen = [this](Dataset &) { stundenAfterOpen(); };
    // Records stored elsewhere meanwhile show when the list comes to the front again; the first activation
    // is the list's first showing, read a moment before.
    OnWindowActivated(this, [this] {
        if (m_activated)
            stdrefreshClick();
        m_activated = true;
    });
}

void TFeigeneSTD::FormCreate()
{
    query->Close();
    // Mitarbeiter, surname first, is the text in the box; Maname, first name first, goes into the
    // window title. COALESCE is needed because joining with a NULL part would make the whole name
    // NULL.
    query->setSql(QStringLiteral("SELECT trim(COALESCE(Name, '') || ', ' || COALESCE(Vorname, '')) AS Mitarbeiter, "
                                 "trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name, '')) AS Maname, id FROM System_MA "
                                 "WHERE aktiv = 1 ORDER BY Name COLLATE deutsch"));
    query->Open();
    {
        // Each item keeps its employee's id and name: any number of active employees can be listed.
        const QSignalBlocker block(maliste);
        // With the box's signals blocked, filling it and choosing the employee do not call
        // ZeitfilterChange; the list is read once, by RefreshOwnList at the end.
        maliste->clear();
        int selected = -1;
        for (query->First(); !query->Eof(); query->Next()) {
            const int id = (*query)[QStringLiteral("id")].AsInteger();
            maliste->addItem((*query)[QStringLiteral("Mitarbeiter")].AsString());
            const int i = maliste->count() - 1;
            maliste->setItemData(i, id, EmployeeIdRole);
            maliste->setItemData(i, (*query)[QStringLiteral("Maname")].AsString(), EmployeeNameRole);
            if (id == session().EmployeeId && session().EmployeeId != 0)
                selected = i;
        }
        // A user without an employee record has none selected.
        maliste->setCurrentIndex(selected);
    }
    query->Close();
    RefreshOwnList();
}

// Gives the date condition for a period, or no line for "alle". With today as 15 March: Today
// starts at the 15th, LastSevenDays at the 9th, since today counts as one of the seven, and
// ThisMonth at the 1st. Yesterday runs from the 14th to before the 15th and is the one period with
// an upper limit; the others also take in records dated later.
QStringList TFeigeneSTD::PeriodLines(int period, const QDate &today)
{
    switch (period) {
    case Today:
        return {QStringLiteral("and std.datum >= %1").arg(AccessDate(today))};
    case Yesterday:
        return {QStringLiteral("and std.datum >= %1 and datum < %2").arg(AccessDate(today.addDays(-1)), AccessDate(today))};
    case LastSevenDays:
        return {QStringLiteral("and std.datum >= %1").arg(AccessDate(today.addDays(-6)))};
    case ThisMonth:
        return {QStringLiteral("and std.datum >= %1").arg(AccessDate(QDate(today.year(), today.month(), 1)))};
    default:
        return {};
    }
}

// Builds the end of the statement from the widgets. The order of the lines is fixed: the employee
// condition brings the "where", the period and customer lines continue it with "and", and "order
// by" comes last. That is why the list of all employees still needs a condition of its own.
void TFeigeneSTD::RefreshOwnList()
{
    stunden->Close();
    QStringList lines;
    if (allema->isChecked()) {
        lines << QStringLiteral("where std.mitarbeiter>0");
        setWindowTitle(QStringLiteral("Leistungsbogen aller Mitarbeiter"));
    } else {
        const int i = maliste->currentIndex();
        if (i < 0) {
            // No employee chosen (the user has no employee record): nothing to list until one is.
            stunden->SQL().clear();
            setWindowTitle(QStringLiteral("Meine Leistungsbogen"));
            // Nothing is opened on this path, so AfterOpen does not run; the call sets the totals
            // to zero.
            btsummeClick();
            return;
        }
        lines << QStringLiteral("where std.mitarbeiter=%1").arg(maliste->itemData(i, EmployeeIdRole).toInt());
        setWindowTitle(QStringLiteral("Leistungsbogen von ") + maliste->itemData(i, EmployeeNameRole).toString());
    }
    lines << PeriodLines(Zeitfilter->currentIndex(), Data->Today());
    if (CustomerKdNr > 0)
        lines << QStringLiteral("and std.adrkdnr=%1").arg(CustomerKdNr);
    lines << QStringLiteral("order by std.datum desc");
    LoadTemplate(*stunden, QStringLiteral("lb-meinestunden.txt"), lines);
}

// Runs the same statement again; the filters and the date limits stay as RefreshOwnList last wrote
// them into the text.
void TFeigeneSTD::stdrefreshClick()
{
    if (stunden->SQL().isEmpty())
        return;
    stunden->Close();
    stunden->Open();
}

void TFeigeneSTD::ZeitfilterChange()
{
    RefreshOwnList();
}

void TFeigeneSTD::allemaClick()
{
    RefreshOwnList();
}

// Works as a switch: with a customer set it removes the filter, otherwise it asks for one. A
// cancelled choice leaves the number at 0, so the list stays without a customer filter.
void TFeigeneSTD::SpeedButton1Click()
{
    if (CustomerKdNr > 0) {
        CustomerKdNr = 0;
        skunde->clear();
        skunde->setToolTip({});
    } else {
        CustomerChoice choice;
        if (PickCustomer(-1, &choice, this)) {
            const QString text = QStringLiteral("%1: %2").arg(choice.kdNr).arg(choice.name);
            skunde->setText(text);
            skunde->setToolTip(text);
            CustomerKdNr = choice.kdNr;
        }
    }
    RefreshOwnList();
}

void TFeigeneSTD::stundenAfterOpen()
{
    btsummeClick();
}

// Totals are taken from dauerreal, while the grid's "Dauer" column shows dauerabrechnung, so the
// sum can differ from the figures on screen. A closed list gives 0 entries and 0 hours; a result
// without the field gives the count with 0 hours.
void TFeigeneSTD::btsummeClick()
{
    int count = 0;
    double hours = 0;
    if (stunden->Active()) {
        const int field = stunden->FieldIndex(QStringLiteral("dauerreal"));
        count = stunden->RecordCount();
        // The rows are in memory: summed where they are, the list stays on its first row.
        for (int row = 0; field >= 0 && row < count; ++row)
            hours += stunden->valueAt(row, field).toDouble();
        if (count > 0 && stunden->RecNo() != 1)
            stunden->First();
    }
    StatusPanels[0]->setText(QStringLiteral("%1 Einträge").arg(count));
    StatusPanels[1]->setText(QStringLiteral("%1 Stunden").arg(FormatFloat(hours, QStringLiteral("0.00"))));
}

// Returns 0 when no row is selected; the callers take just values above 0 as a record.
int TFeigeneSTD::selectedId() const
{
    if (!stunden->Active() || stunden->IsEmpty())
        return 0;
    return stunden->value(QStringLiteral("id")).toInt();
}

void TFeigeneSTD::showDescription()
{
    const int id = selectedId();
    // Closed before the test, so the text of the previous row does not stay when the list is empty
    // or closed.
    beschreibung->Close();
    if (id <= 0)
        return;
    beschreibung->setParam(QStringLiteral("id"), id);
    beschreibung->Open();
}

void TFeigeneSTD::btopenClick()
{
    if (!session().checkRight(Right::OpenWorkRecord))
        return;
    const int id = selectedId();
    if (id > 0)
        Tfstd::ShowRecord(id);
}

void TFeigeneSTD::btneuClick()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    // The open window may ask to save; a cancel keeps it, and the new record is made there.
    CloseChildWindow(fstd);
    // A window that stayed open after a cancel is used again; one already closing is replaced, as
    // it would take the new record down with it.
    if (!fstd || fstd->isClosing())
        fstd = new Tfstd;
    // The guarded pointer turns null if the window is destroyed during the calls below, which the
    // test before ShowChildWindow relies on.
    QPointer<Tfstd> w = fstd.data();
    const int id = selectedId();
    if (id > 0) {
        // A window kept open may be filtered on another record: the selected one is found all the same.
        bool found = w->std->Locate(QStringLiteral("id"), id);
        if (!found && w->std->Filtered()) {
            w->std->setFiltered(false);
            found = w->std->Locate(QStringLiteral("id"), id);
        }
        // Deleted meanwhile: the new record would take another record's customer and project.
        if (!found) {
            prompter().warning(QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen Benutzer gelöscht."));
            return;
        }
        // Takes customer and project from the record the window stands on, so Locate must have
        // succeeded first.
        w->neuClick();
    } else {
        // An empty list has no row to take customer and project from.
        w->neu2Click();
    }
    if (w && !w->isClosing())
        ShowChildWindow(w);
}

void TFeigeneSTD::btprojektneuClick()
{
    if (!session().checkRight(Right::NewProject))
        return;
    // -1 is passed in place of a customer number when no row is selected.
    const int kdnr = selectedId() > 0 ? stunden->value(QStringLiteral("kdnr")).toInt() : -1;
    CreateProjectFor(kdnr);
}

void TFeigeneSTD::SpeedButton2Click()
{
    IniFile ini(UserIni(session().Initials));
    ini.WriteString(QStringLiteral("Start"), QStringLiteral("Formular"), QStringLiteral("Stunden"));
    if (!ini.Save())
        prompter().warning(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: %1").arg(ini.error()));
}

} // namespace lb
