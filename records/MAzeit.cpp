/*
 * Drives a window in which the current row of the employee query decides what the work-record list
 * and the travel list show. FormCreate sets the filters and dates first and then calls
 * MagitterCellClick, which loads both lists and, if wanted, the sums. The employee goes into the
 * query text, whereas period, billing state and type sit in the filter of MATimeB, so the two can
 * change separately. The queries belong to the shared data module, so their filters and rows
 * outlive the window, and the chart, the preview and the export read the same ones.
 */
#include "records/MAzeit.h"

#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/EntryEdit.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "records/MaStatistik.h"
#include "records/MaZeitFilter.h"
#include "records/MonthNames.h"
#include "records/Stdwindow.h"
#include "records/TextExport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace lb {

// Turns null by itself when the window is destroyed, which is how Open knows that it has to create
// a new one.
QPointer<TFMAzeit> FMAzeit;

namespace {
GridColumn column(const char *field, const QString &caption = {}, const QString &format = {}, int widthChars = 0)
{
    GridColumn c;
    c.field = QLatin1String(field);
    c.caption = caption;
    c.format = format;
    c.widthChars = widthChars;
    return c;
}

// Room for a date with its time.
GridColumn dateColumn()
{
    return column("Datum", {}, {}, 18);
}

// The employee's line of the record lists. No employee listed is no employee, not employee 0: that would
// list every record without one.
QString employeeLine(int employee)
{
    return employee > 0 ? QStringLiteral("and std.mitarbeiter=%1").arg(employee) : QStringLiteral("and 1=0");
}
} // namespace

// Columns, data sources and signals are set up before FormCreate opens the queries. The handlers
// are therefore already live while it runs, which is why it blocks the date fields when it presets
// them.
TFMAzeit::TFMAzeit(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    // Closing destroys the window, so the destructor below runs on every close and not just at
    // program end.
    setAttribute(Qt::WA_DeleteOnClose);
    SpeedButton3->hide();
    Splitter1->setStretchFactor(1, 1);
    StundenSplitter->setStretchFactor(0, 3);
    StundenSplitter->setStretchFactor(1, 1);

    const int widths[4] = {100, 80, 80, 50};
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(Status);
        StatusPanel[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusPanel[i]->setMinimumWidth(widths[i]);
        // Only the last panel stretches, because it holds the long texts: the hint set below and
        // later the filter condition.
        Status->addWidget(StatusPanel[i], i == 3 ? 1 : 0);
    }
    StatusPanel[3]->setText(QStringLiteral("Doppelklick öffnet Leistungsbogen"));

    Magitter->horizontalHeader()->hide();
    Magitter->setColumns({column("Mitarbeiter")});
    Magitter->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->setColumns({column("StdNr", QStringLiteral("Nr")), dateColumn(),
                         column("DauerReal", {}, QStringLiteral("0.00 h")),
                         column("DauerAbrechnung", {}, QStringLiteral("0.00 h")),
                         column("Bezeichnung", QStringLiteral("Typ")), column("KDNR"), column("Kunde", {}, {}, 25),
                         column("Ansprechpartner"), column("Inhalt", {}, {}, 40), column("Titel", {}, {}, 25),
                         column("Nr", QStringLiteral("Projekt.Nr"))});
    DBGrid1->setColumns({dateColumn(), column("Name1", QStringLiteral("Kunde"), {}, 30), column("Ort", {}, {}, 25),
                         column("km")});
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);

    Magitter->setDataSource(Data->MATimeA);
    // Grid, navigator, text fields and memo share MATimeB and so follow the same current row.
    DBGrid2->setDataSource(Data->MATimeB);
    DBNavigator1->setDataSource(Data->MATimeB);
    DBText1->setDataSource(Data->MATimeB, QStringLiteral("Titel"));
    DBText2->setDataSource(Data->MATimeB, QStringLiteral("Nr"));
    DBMemo1->setDataSource(Data->MATimeB, QStringLiteral("Inhalt"));
    DBGrid1->setDataSource(Data->MAfahrten);

    SafeConnect(Magitter, &DBGrid::clicked, this, [this] { MagitterCellClick(); });
    SafeConnect(maAktiv, &QCheckBox::clicked, this, [this] { maAktivClick(); });
    SafeConnect(summe, &QToolButton::clicked, this, [this] { summeClick(); });
    SafeConnect(BtFilter, &QToolButton::clicked, this, [this] { BtFilterClick(); });
    SafeConnect(DBGrid2, &DBGrid::rowActivated, this, [this] { DBGrid2DblClick(); });
    SafeConnect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    SafeConnect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    SafeConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    SafeConnect(fvon, &DateField::dateChanged, this, [this] { fvonChange(); });
    SafeConnect(fbis, &DateField::dateChanged, this, [this] { fvonChange(); });
    SafeConnect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });

    RunGuarded([this] { FormCreate(); });
}

TFMAzeit::~TFMAzeit()
{
    // The filter dialog and the chart belong to this window; the work-record windows opened from it too.
    delete FMaZeitFilter;
    delete FMaStatistik;
    // Windows the user has closed and destroyed in the meantime read as null here and are skipped.
    for (const QPointer<Tfstd> &w : std::as_const(m_records))
        if (w)
            w->close();
}

TFMAzeit *TFMAzeit::Open()
{
    if (!FMAzeit)
        FMAzeit = new TFMAzeit;
    ShowChildWindow(FMAzeit);
    // The parent is looked up after ShowChildWindow. Without an MDI frame around it, the window
    // keeps its size.
    if (QWidget *frame = FMAzeit->parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->showMaximized();
    return FMAzeit;
}

// The end is exclusive at the day after `to`, so times on the last day count: for the 1st to the
// 31st the condition ends before the 1st of the next month, and a record of the 31st at 17:30 is
// included.
QString TFMAzeit::PeriodFilter(const QDate &from, const QDate &to)
{
    // Stored dates compare as the stored form on both engines, whatever the locale.
    return QStringLiteral("Datum >= %1 and Datum < %2").arg(DbDate::sqlLiteral(from), DbDate::sqlLiteral(to.addDays(1)));
}

void TFMAzeit::FormCreate()
{
    EmployeeBaseFilter.clear();
    // Without this right the user sees just the own row: the list and its "active" box are hidden,
    // and the base filter pins the query to the initials. The parameter has to be set before the
    // query is opened with a filter that refers to it.
    if (!session().hasRight(Right::AllEmployeeTimes)) {
        Magitter->hide();
        maAktiv->hide();
        // The initials go in as a value: they come from the user database.
        Data->MATimeA->setParam(QStringLiteral("kuerzel"), session().Initials);
        EmployeeBaseFilter = QStringLiteral("kuerzel = :kuerzel");
    }
    // Filter first, then open, then place the row: locateUser searches the opened list, and the
    // row it finds is the employee that MagitterCellClick loads at the end.
    ApplyEmployeeFilter();
    Data->MATimeA->Open();
    locateUser();

    // The first filter is this week's: set before the employee's records are read, so they are read once.
    const QDate monday = WeekStart(Data->Today());
    // Seven days with both ends included: Monday the 10th plus 6 gives Sunday the 16th.
    FilterFrom = monday;
    FilterTo = monday.addDays(6);
    // The shared query may still be open from an earlier window with that window's employee;
    // closing it keeps the new filter from being applied to those rows.
    Data->MATimeB->Close();
    Data->MATimeB->setFilter(PeriodFilter(FilterFrom, FilterTo));
    Data->MATimeB->setFiltered(true);
    {
        // The travel period first, so the employee's travel list is read once, for this month.
        const QSignalBlocker a(fvon), b(fbis);
        const QDate today = Data->Today();
        fvon->setDate(MonthStart(today));
        fbis->setDate(MonthEnd(today));
    }
    // Nothing has been loaded for the employee up to here; this call reads both lists with the
    // filter and the dates set above.
    MagitterCellClick();
}

// Tries the whole initials, then their beginning, then falls back to the first row. Empty initials
// leave the row where opening put it.
void TFMAzeit::locateUser()
{
    Dataset *a = Data->MATimeA;
    const QString initials = session().Initials;
    if (initials.isEmpty())
        return;
    // The user's own row: an exact match before another employee whose initials begin with the same letters.
    if (!a->Locate(QStringLiteral("kuerzel"), initials) && !a->Locate(QStringLiteral("kuerzel"), initials, Dataset::LoPartialKey))
        a->First();
}

// Rebuilds the whole condition each time and puts the base filter in again, so switching the
// "active" box cannot lift the restriction to the user's own row. With both parts it reads
// "kuerzel = :kuerzel and aktiv=true"; with neither it is empty.
void TFMAzeit::ApplyEmployeeFilter()
{
    QStringList parts;
    if (!EmployeeBaseFilter.isEmpty())
        parts << EmployeeBaseFilter;
    if (maAktiv->isChecked())
        parts << QStringLiteral("aktiv=true");
    Data->MATimeA->setFilter(parts.join(QStringLiteral(" and ")));
    Data->MATimeA->setFiltered(true);
}

// 0 stands for "no employee", whether the query is closed or empty. employeeLine turns it into a
// condition no row meets, and the callers that show a name leave it blank.
int TFMAzeit::currentEmployeeId() const
{
    Dataset *a = Data->MATimeA;
    return a->Active() && !a->IsEmpty() ? a->value(QStringLiteral("id")).toInt() : 0;
}

// Reloads everything that depends on the current employee. It also serves as the general refresh:
// FormCreate calls it for the first load and summeClick to get the sums.
void TFMAzeit::MagitterCellClick()
{
    LoadTravelList();
    const int employee = currentEmployeeId();
    LoadTemplate(*Data->MATimeB, QStringLiteral("lb-matime.txt"),
                 {employeeLine(employee), QStringLiteral("ORDER BY Std.Datum desc")});
    sMitarbeiter->setText(employee ? Data->MATimeA->value(QStringLiteral("Mitarbeiter")).toString() : QString());
    // With sums switched off the panels are emptied, since they could still show the figures of
    // the employee selected before.
    if (!summe->isChecked()) {
        for (int i = 0; i < 3; ++i)
            StatusPanel[i]->clear();
        return;
    }
    Dataset *b = Data->MATimeB;
    double real = 0, billed = 0;
    const int rows = b->RecordCount();
    {
        // Holds the bound controls for the length of this block; the texts below are set after it
        // is released.
        const ControlsHeld held(*b);
        const int fReal = b->FieldIndex(QStringLiteral("dauerreal"));
        const int fBilled = b->FieldIndex(QStringLiteral("dauerabrechnung"));
        // Rows are read by number, and an empty hours field adds 0. Real hours of 1.5, nothing and
        // 2 give 3.5 over three entries.
        for (int r = 0; r < rows; ++r) {
            real += b->valueAt(r, fReal).toDouble();
            billed += b->valueAt(r, fBilled).toDouble();
        }
        if (rows > 0)
            b->First();
    }
    StatusPanel[0]->setText(QStringLiteral("%1 Einträge").arg(rows));
    StatusPanel[1]->setText(QStringLiteral("Real: %1 h").arg(FormatFloat(real, QStringLiteral("#,##0.00"))));
    StatusPanel[2]->setText(QStringLiteral("Abr.: %1 h").arg(FormatFloat(billed, QStringLiteral("#,##0.00"))));
}

void TFMAzeit::maAktivClick()
{
    ApplyEmployeeFilter();
}

// Sums are computed only in MagitterCellClick, so switching them on reads both lists again.
// Switching them off needs no query; the fourth panel is left alone because it does not hold a
// sum.
void TFMAzeit::summeClick()
{
    if (summe->isChecked()) {
        MagitterCellClick();
        return;
    }
    for (int i = 0; i < 3; ++i)
        StatusPanel[i]->clear();
}

void TFMAzeit::BtFilterClick()
{
    // Created once and kept until this window goes, so the dialog can be opened again with its
    // earlier entries. Cancelling it leaves the present filter in force.
    if (!FMaZeitFilter)
        FMaZeitFilter = new TFMaZeitFilter(this);
    TFMaZeitFilter &f = *FMaZeitFilter;
    if (ExecModal(f) != QDialog::Accepted)
        return;
    Dataset *b = Data->MATimeB;
    if (!f.SetFilter->isChecked()) {
        b->setFiltered(false);
        b->setFilter(QString());
    } else {
        FilterFrom = f.von->date();
        FilterTo = f.bis->date();
        const QString period = PeriodFilter(FilterFrom, FilterTo);
        QString billing;
        // Button 1 keeps billed records, button 2 unbilled ones; any other choice adds no
        // condition.
        if (f.Abrechnung->checkedId() == 1)
            billing = QStringLiteral("abgerechnet=true");
        else if (f.Abrechnung->checkedId() == 2)
            billing = QStringLiteral("abgerechnet=false");
        QString filter = billing.isEmpty() ? period : billing + QStringLiteral(" and ") + period;
        // The first entry of the type list means every type, so only a later one adds a condition.
        // Unbilled records of type 3 give "abgerechnet=false and", the period, then "and typ=3".
        if (const int type = f.chosenTypeId(); f.typ->currentIndex() > 0)
            filter += QStringLiteral(" and typ=%1").arg(type);
        b->setFilter(filter);
        b->setFiltered(true);
        StatusPanel[3]->setText(filter);
    }
    // The row set has changed, so shown sums must be computed again; with sums off this merely
    // clears their panels.
    summeClick();
}

// Opens the current record in a window of its own, so several records can be open side by side.
// The right is checked before anything is created.
void TFMAzeit::DBGrid2DblClick()
{
    if (!session().checkRight(Right::OpenWorkRecord))
        return;
    Dataset *b = Data->MATimeB;
    if (!b->Active() || b->IsEmpty())
        return;
    const int id = b->value(QStringLiteral("id")).toInt();
    // A window of its own over the whole table, placed on the record.
    QPointer<Tfstd> w = new Tfstd;
    if (w->isClosing()) { // an empty table: nothing to place it on
        prompter().plain(QStringLiteral("not found!"));
        return;
    }
    // Remembered so that the destructor can close it together with this window.
    m_records << w;
    ShowChildWindow(w);
    // Only the condition is set; the filter is not switched on here. FindFirst uses it to move to
    // the record.
    w->std->setFilter(QStringLiteral("id = %1").arg(id));
    if (!w->std->FindFirst())
        prompter().plain(QStringLiteral("not found!"));
}

void TFMAzeit::ToolButton1Click()
{
    Dataset *b = Data->MATimeB;
    // A list that failed to read would preview as an employee without hours.
    if (!b->Active()) {
        prompter().warning(QStringLiteral("Die Stundenliste konnte nicht gelesen werden; bitte wählen Sie den Mitarbeiter erneut."));
        return;
    }
    // The name comes from the record itself. An employee without records still gets a preview,
    // with an empty title.
    const QString title = !b->IsEmpty() ? b->value(QStringLiteral("Mitarbeitername")).toString() : QString();
    MitarbeiterStundenVorschau(b, title);
}

void TFMAzeit::ToolButton4Click()
{
    if (!Data->MATimeB->Filtered()) {
        prompter().information(QStringLiteral("Bitte zunächst einen Zeit-Filter setzen."));
        BtFilterClick();
    }
    // One chart dialog is reused for as long as this window lives. It rebuilds its bars whenever
    // it is shown, so only the titles have to be renewed here.
    if (!FMaStatistik)
        FMaStatistik = new TFMaStatistik(Data->MATimeB, this);
    const QString name = currentEmployeeId() ? Data->MATimeA->value(QStringLiteral("Mitarbeiter")).toString() : QString();
    FMaStatistik->setWindowTitle(name);
    // Two title lines: the name, then the period as first day, dash and last day. FilterTo is the
    // inclusive end, so it is printed without the extra day PeriodFilter adds.
    FMaStatistik->setTitleLines({name, FormatDateTime(QDateTime(FilterFrom, QTime(0, 0)), QStringLiteral("dd.mm.yyyy")) +
                                           QStringLiteral(" - ") +
                                           FormatDateTime(QDateTime(FilterTo, QTime(0, 0)), QStringLiteral("dd.mm.yyyy"))});
    ExecModal(*FMaStatistik);
}

// Takes employee and period afresh from the controls, so every caller sets those first and then
// calls this. As in PeriodFilter, the day after the end date is the exclusive limit, which keeps
// trips later on the last day.
void TFMAzeit::LoadTravelList()
{
    const QDate from = fvon->date(), to = fbis->date();
    LoadTemplate(*Data->MAfahrten, QStringLiteral("lb-mafahrten.txt"),
                 {employeeLine(currentEmployeeId()),
                  QStringLiteral("and std.datum >= %1 and std.datum < %2").arg(AccessDate(from), AccessDate(to.addDays(1))),
                  QStringLiteral("ORDER BY Std.Datum")});
}

// Shows one whole month with a single read. Unblocked, each setDate would run fvonChange, and the
// first of these reads would mix the new start with the old end.
void TFMAzeit::SetTravelMonth(int month, int year)
{
    {
        const QSignalBlocker a(fvon), b(fbis);
        fvon->setDate(QDate(year, month, 1));
        fbis->setDate(MonthEnd(fvon->date()));
    }
    LoadTravelList();
}

void TFMAzeit::SpeedButton1Click()
{
    // Only month and year are used, so the day does not matter: from 31 March addMonths lands on
    // the last day of February, and February is shown. From January it moves to December of the
    // year before.
    const QDate d = fvon->date().addMonths(-1);
    SetTravelMonth(d.month(), d.year());
}

void TFMAzeit::SpeedButton2Click()
{
    // The same step forwards; December leads to January of the next year.
    const QDate d = fvon->date().addMonths(1);
    SetTravelMonth(d.month(), d.year());
}

// Serves both date fields, so a change to either end reads the list again.
void TFMAzeit::fvonChange()
{
    LoadTravelList();
}

// Builds the text from the rows the dataset holds and reads nothing for another period or
// employee; the caller loads the list first.
QString TFMAzeit::TravelExportText(Dataset &fahrten)
{
    const QString tab = QStringLiteral("\t"), eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("Datum\tKunde\tOrt\tKM") + eol;
    // Counted before the field positions are looked up, in the same order as the chart does it,
    // where counting is what reads the rows and their fields.
    const int rows = fahrten.RecordCount();
    const int datum = fahrten.FieldIndex(QStringLiteral("datum")), name = fahrten.FieldIndex(QStringLiteral("Name1")),
              ort = fahrten.FieldIndex(QStringLiteral("Ort")), km = fahrten.FieldIndex(QStringLiteral("km"));
    // Columns follow the header's order. Each row ends with a tab before the line end, which the
    // header does not have, and an empty km field is written as 0.
    for (int r = 0; r < rows; ++r) {
        // The date alone at midnight, else with the time to the second.
        text += FormatValue(DbDate::fromDb(fahrten.valueAt(r, datum))) + tab + fahrten.valueAt(r, name).toString() + tab +
                fahrten.valueAt(r, ort).toString().trimmed() + tab + QString::number(fahrten.valueAt(r, km).toLongLong()) +
                tab + eol;
    }
    return text;
}

void TFMAzeit::SpeedButton4Click()
{
    // The file is chosen first, so cancelling costs no query and leaves the shown list untouched.
    const QString path = ChooseExportFile(QStringLiteral("KM-Liste exportieren"),
                                          QStringLiteral("Text-Dateien|*.txt|Alle Dateien|*.*"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // Written from the list as it is read now: one that failed to read would give a file without trips.
    LoadTravelList();
    WriteExportFile(path, TravelExportText(*Data->MAfahrten));
}

} // namespace lb
