/*
 * Shows archived work hours in two views of one period: a detail list with customer and employee
 * filters, and net sums per employee with a chart and a month table. The dates d1 and d2 and the
 * mode buttons are shared state: applyPeriod turns them into whole months or years, then the
 * loader of the visible tab puts them into its SQL. btchartClick steps those same fields through
 * twelve months, collects the sums in Statistik and builds chart and table from it, then leaves
 * the window on the full year. The CSV export reads the finished table, not the database.
 */
#include "records/Stundenarchiv.h"

#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/EntryEdit.h"
#include "core/controls/SafeConnect.h"
#include "core/controls/Shell.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "records/MonatStatistik.h"
#include "records/MonthNames.h"
#include "records/TextExport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>

#include <cmath>

namespace lb {

// Becomes null by itself when the window is deleted, which Open relies on to tell whether a new
// one is needed.
QPointer<TfStundenarchiv> fStundenarchiv;

namespace {
// Widths here are in pixels. Members of GridColumn beyond these four keep their defaults.
GridColumn column(const char *field, const QString &caption = {}, int widthPixels = 0, const QString &format = {})
{
    GridColumn c;
    c.field = QLatin1String(field);
    c.caption = caption;
    c.widthPixels = widthPixels;
    c.format = format;
    return c;
}

// Amounts show in whole cents; what rounds to no cent, or less, shows as an empty cell.
QString amountCell(double amount)
{
    // Rounding comes before the test, so 0.004 becomes 0 and stays blank while 0.006 becomes 0.01
    // and is shown.
    const double cents = std::round(amount * 100) / 100;
    return cents > 0 ? FormatFloat(cents, QStringLiteral("#,##0.00 €")) : QString();
}
} // namespace

// `i` counts from 1 and must not be lower, as 0 would index before the table. After 20 the colours
// start again: 21 gets the colour of 1. Some also occur twice within the table, for example 1 and
// 13, so a colour alone doesn't identify an employee.
QColor TfStundenarchiv::EmployeeColour(int i)
{
    static const QRgb colours[20] = {0x0000FF, 0x000080, 0xFF0000, 0x800000, 0xA0A0A4, 0x008000, 0x800080,
                                     0xFFFBF0, 0x00FFFF, 0xC0C0C0, 0xFF00FF, 0xFFFF00, 0x0000FF, 0x008000,
                                     0x000000, 0xFFFFFF, 0x008080, 0xA6CAF0, 0x800080, 0xA6CAF0};
    return QColor(colours[(i - 1) % 20]);
}

// Weighs the channels by how bright they look, with green counting most. Silver (0xC0C0C0) gives
// about 0.75 and is pale; the grey 0xA0A0A4 gives about 0.63 and is not.
bool TfStundenarchiv::IsPale(const QColor &c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF() > 0.7;
}

// Used for the bars and also as the background of pale legend names, so both change together.
QPen TfStundenarchiv::BarOutline()
{
    return QPen(QColor(0x40, 0x40, 0x40), 1);
}

// SQL expression, not a value. The employee box is filled with its result and the list filter
// compares against it, so both must use this same text. A missing first name leaves "Name,", since
// only the outer blanks are trimmed. Employees with equal names count as one.
QString TfStundenarchiv::EmployeeName()
{
    return QStringLiteral("TRIM(COALESCE(System_MA.Name, '') || ', ' || COALESCE(System_MA.Vorname, ''))");
}

TfStundenarchiv::TfStundenarchiv(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The button ids are the Period values, which lets setMode find a button by mode and
    // applyPeriod compare checkedId with it.
    dauswahl = new QButtonGroup(this);
    dauswahl->setObjectName(QStringLiteral("dauswahlGroup"));
    dauswahl->addButton(dauswahlFrei, Free);
    dauswahl->addButton(dauswahlMonat, Month);
    dauswahl->addButton(dauswahlJahr, Year);
    Splitter1->setStretchFactor(0, 3);
    Splitter2->setStretchFactor(1, 1);
    Kunde->hide();
    Mitarbeiter->hide();

    const QSqlDatabase db = Data->LBconnection();
    qSTDarchiv = new Dataset(db, this);
    qSTDarchiv->setObjectName(QStringLiteral("qSTDarchiv"));
    qSTDsumme = new Dataset(db, this);
    qSTDsumme->setObjectName(QStringLiteral("qSTDsumme"));
    query = new Dataset(db, this);
    query->setObjectName(QStringLiteral("query"));

    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setColumns({column("Datum", {}, 125), column("Mitarbeitername", QStringLiteral("Mitarbeiter"), 150),
                         column("Bezeichnung", QStringLiteral("Typ"), 120),
                         column("DauerAbrechnung", QStringLiteral("Dauer"), 50),
                         column("Zuschlagfaktor", QStringLiteral("Faktor"), 39), column("Stundensatz"),
                         column("Netto", {}, 0, QStringLiteral("#,#0.00 €")), column("Projekttitel", {}, 130),
                         column("Kunde", {}, 120)});
    DBGrid2->setColumns({column("Mitarbeitername", {}, 150), column("Netto", {}, 70, QStringLiteral("#,0.00 €"))});
    DBGrid1->setDataSource(qSTDarchiv);
    DBGrid2->setDataSource(qSTDsumme);
    DBMemo1->setDataSource(qSTDarchiv, QStringLiteral("Inhalt"));
    navigator->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    // The name and twelve months; TableText and the width loop in btchartClick count on the same
    // 13 columns.
    Gitter->setColumnCount(13);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_series = new QBarSeries(m_chart);
    m_series->setLabelsVisible(false);
    m_chart->addSeries(m_series);
    auto *months = new QBarCategoryAxis(m_chart);
    for (int m = 1; m <= 12; ++m)
        months->append(ShortMonthName(m));
    auto *amounts = new QValueAxis(m_chart);
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(months, Qt::AlignBottom);
    m_chart->addAxis(amounts, Qt::AlignLeft);
    // An axis can be attached only once both it and the series belong to the chart, so this
    // follows addSeries and addAxis.
    m_series->attachAxis(months);
    m_series->attachAxis(amounts);
    // The view releases its own blank chart when it takes another, without deleting it.
    QChart *blank = Chart1->chart();
    Chart1->setChart(m_chart);
    delete blank;

    // Runs before the handlers are connected, so filling the boxes and dates does not trigger
    // loads of its own.
    RunGuarded([this] { FormCreate(); });

    SafeConnect(Kunde, &QComboBox::activated, this, [this] { KundeChange(); });
    SafeConnect(Mitarbeiter, &QComboBox::activated, this, [this] { KundeChange(); });
    SafeConnect(d1, &DateField::dateChanged, this, [this] { d1Change(); });
    SafeConnect(d2, &DateField::dateChanged, this, [this] { d1Change(); });
    // idClicked comes from a user's click, not from setChecked, so setMode can switch the button
    // without starting a load.
    SafeConnect(dauswahl, &QButtonGroup::idClicked, this, [this] { d1Change(); });
    SafeConnect(Control, &QTabWidget::currentChanged, this, [this] { ControlChange(); });
    SafeConnect(btchart, &QPushButton::clicked, this, [this] { btchartClick(); });
    SafeConnect(btsave, &QPushButton::clicked, this, [this] { btsaveClick(); });
    SafeConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
}

TfStundenarchiv *TfStundenarchiv::Open()
{
    if (!fStundenarchiv)
        fStundenarchiv = new TfStundenarchiv;
    ShowChildWindow(fStundenarchiv);
    return fStundenarchiv;
}

// Fills the filter boxes, sets the current year and loads both views. The boxes offer just the
// customers and employees that occur in the archive; entry 0 means no filter, which
// LoadArchiveList tests by index.
void TfStundenarchiv::FormCreate()
{
    Kunde->clear();
    Kunde->addItem(QStringLiteral("Alle Kunden"));
    query->setSql(QStringLiteral("SELECT Adr.NAME1 AS Name FROM StdArchiv INNER JOIN Projekt ON Projekt.id = StdArchiv.Projektid "
                                 "INNER JOIN Adr ON Adr.KDNR = Projekt.adrKdnr WHERE Adr.NAME1 IS NOT NULL "
                                 "GROUP BY Adr.NAME1 ORDER BY Adr.NAME1 COLLATE deutsch"));
    query->Open();
    for (query->First(); !query->Eof(); query->Next())
        Kunde->addItem(query->value(QStringLiteral("Name")).toString());
    query->Close();
    Kunde->setCurrentIndex(0);

    Mitarbeiter->clear();
    Mitarbeiter->addItem(QStringLiteral("Alle Mitarbeiter"));
    query->setSql(QStringLiteral("SELECT %1 AS Name FROM StdArchiv INNER JOIN System_MA ON System_MA.id = StdArchiv.Mitarbeiter "
                                 "GROUP BY %1 ORDER BY (%1) COLLATE deutsch")
                      .arg(EmployeeName()));
    query->Open();
    for (query->First(); !query->Eof(); query->Next())
        Mitarbeiter->addItem(query->value(QStringLiteral("Name")).toString());
    query->Close();
    Mitarbeiter->setCurrentIndex(0);

    {
        const QSignalBlocker a(d1), b(d2);
        const int year = Data->Today().year();
        d1->setDate(QDate(year, 1, 1));
        d2->setDate(QDate(year, 12, 31));
    }
    // Must be set before LoadArchiveList, which appends it to "order by".
    SortColumn = QStringLiteral("datum");
    navigator->setDataSource(Control->currentWidget() == TabSheet1 ? qSTDarchiv : qSTDsumme);
    LoadArchiveList();
    LoadArchiveSummary();
    btchartClick();
}

void TfStundenarchiv::LoadArchiveList()
{
    QStringList conds;
    // Drops the values of the previous filter; a choice set back to "Alle" would otherwise leave
    // its parameter behind.
    qSTDarchiv->clearParams();
    if (Kunde->currentIndex() > 0) {
        conds << QStringLiteral(" and adr.name1 = :kunde");
        qSTDarchiv->setParam(QStringLiteral("kunde"), Kunde->currentText());
    }
    if (Mitarbeiter->currentIndex() > 0) {
        conds << QStringLiteral(" and %1 = :mitarbeiter").arg(EmployeeName());
        qSTDarchiv->setParam(QStringLiteral("mitarbeiter"), Mitarbeiter->currentText());
    }
    // The end is exclusive and one day later, so times on the last day count: with d2 on 31
    // December, an entry at 17:30 that day is below 1 January. This condition is added in every
    // case, so the where clause is never empty.
    conds << QStringLiteral(" and Datum >= %1 and datum < %2").arg(AccessDate(d1->date()), AccessDate(d2->date().addDays(1)));
    // Each condition starts with " and "; mid(4) cuts the first " and" after joining, leaving "
    // Datum >= ..." behind "where ".
    LoadTemplate(*qSTDarchiv, QStringLiteral("lb-stdarchiv.txt"),
                 {QStringLiteral("where ") + conds.join(QString()).mid(4), QStringLiteral("order by ") + SortColumn});
}

// Sums the period per employee name. The customer and employee boxes have no effect here;
// ControlChange hides them on this tab.
void TfStundenarchiv::LoadArchiveSummary()
{
    // In the order of the names: the statistics take the order of first appearance from it.
    LoadTemplate(*qSTDsumme, QStringLiteral("lb-stdarchivsumme.txt"),
                 {QStringLiteral("where Datum >= %1 and datum < %2").arg(AccessDate(d1->date()), AccessDate(d2->date().addDays(1))),
                  QStringLiteral("GROUP BY %1").arg(EmployeeName()),
                  QStringLiteral("ORDER BY (%1) COLLATE deutsch").arg(EmployeeName())});
}

// Serves both filter boxes. The summary ignores them, so it needs no reload.
void TfStundenarchiv::KundeChange()
{
    LoadArchiveList();
}

// Only switches the button. The dates follow when applyPeriod or d1Change is called afterwards.
void TfStundenarchiv::setMode(Period mode)
{
    dauswahl->button(mode)->setChecked(true);
}

// Derives both ends from d1 alone: in month mode 15 February 2024 becomes 1 to 29 February, and
// whatever stood in d2 is replaced. The free mode leaves both dates as entered. The signals are
// blocked because setDate would otherwise call d1Change again.
void TfStundenarchiv::applyPeriod()
{
    const QSignalBlocker a(d1), b(d2);
    const QDate from = d1->date();
    if (dauswahl->checkedId() == Month) {
        d1->setDate(MonthStart(from));
        d2->setDate(MonthEnd(from));
    } else if (dauswahl->checkedId() == Year) {
        d1->setDate(QDate(from.year(), 1, 1));
        d2->setDate(QDate(from.year(), 12, 31));
    }
}

// Loads just the visible tab; the other keeps its old rows until ControlChange comes through here
// on the next switch.
void TfStundenarchiv::d1Change()
{
    applyPeriod();
    if (Control->currentWidget() == TabSheet1)
        LoadArchiveList();
    else
        LoadArchiveSummary();
}

void TfStundenarchiv::ControlChange()
{
    const bool list = Control->currentWidget() == TabSheet1;
    Kunde->setVisible(list);
    Mitarbeiter->setVisible(list);
    btchart->setVisible(!list);
    btsave->setVisible(!list);
    // Needed on each switch, since the data set of the tab now shown may hold an older period, or
    // just December after btchartClick.
    d1Change();
    navigator->setDataSource(list ? qSTDarchiv : qSTDsumme);
}

// Runs the summary query once per month of d1's year and borrows the date fields for it. A free or
// monthly period chosen before is lost: March 2023 ends up as the whole of 2023.
void TfStundenarchiv::btchartClick()
{
    Statistik.clear();
    setMode(Month);
    // Read before the loop, which overwrites d1.
    const int year = d1->date().year();
    for (int m = 1; m <= 12; ++m) {
        {
            // d1 must already lie in month m when applyPeriod runs, as that takes the month from
            // it. Blocked, the change does not start a load with the old end date.
            const QSignalBlocker a(d1);
            d1->setDate(QDate(year, m, 1));
        }
        applyPeriod();
        LoadArchiveSummary();
        const int rows = qSTDsumme->RecordCount();
        const int fName = qSTDsumme->FieldIndex(QStringLiteral("Mitarbeitername"));
        const int fNetto = qSTDsumme->FieldIndex(QStringLiteral("Netto"));
        for (int r = 0; r < rows; ++r) {
            const QString name = qSTDsumme->valueAt(r, fName).toString();
            auto it = std::find_if(Statistik.begin(), Statistik.end(), [&](const Monatsdaten &e) { return e.name == name; });
            if (it == Statistik.end()) {
                // A new employee starts with zero in all months, so months without a row stay 0.
                // Someone first seen in March is placed after the names of January and February.
                Statistik.append(Monatsdaten{name, {}});
                // Appending may move the list's storage, so the iterator is taken anew.
                it = Statistik.end() - 1;
            }
            // Assigns rather than adds, which relies on one summary row per name and month.
            it->amounts[size_t(m - 1)] = qSTDsumme->valueAt(r, fNetto).toDouble();
        }
    }
    BuildArchiveChart();

    const int n = int(Statistik.size());
    Gitter->clearContents();
    // One row more than employees, because row 0 holds the month names as ordinary cells.
    Gitter->setRowCount(n + 1);
    auto cell = [this](int row, int col, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        if (col > 0 && row > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Gitter->setItem(row, col, item);
    };
    cell(0, 0, QString());
    for (int m = 1; m <= 12; ++m)
        cell(0, m, ShortMonthName(m));
    for (int i = 0; i < n; ++i) {
        cell(i + 1, 0, Statistik[i].name);
        for (int m = 0; m < 12; ++m)
            cell(i + 1, m + 1, amountCell(Statistik[i].amounts[size_t(m)]));
    }
    // 90 and 80 pixels at least, wider where a name (two "Köhler, ...") or an amount needs it.
    const QAbstractItemView *cells = Gitter;
    // The base class pointer is needed because QTableView makes sizeHintForColumn protected, while
    // QAbstractItemView has it public.
    for (int c = 0; c <= 12; ++c)
        Gitter->setColumnWidth(c, qMax(c == 0 ? 90 : 80, cells->sizeHintForColumn(c)));

    // d1 stands on 1 December now; the year mode stretches the period back to January to December
    // and reloads the visible tab.
    setMode(Year);
    d1Change();
}

// Rebuilds legend and bars from Statistik, so that must be filled first. Label and bar set take
// their colour from the same index, which keeps them matched.
void TfStundenarchiv::BuildArchiveChart()
{
    qDeleteAll(LegendLabels);
    LegendLabels.clear();
    // Also deletes the old bar sets, which the series owns since they were appended.
    m_series->clear();
    // Starts at 0, so with no employees or only negative amounts the axis is fitted to 0.
    double top = 0;
    for (int i = 1; i <= Statistik.size(); ++i) {
        const Monatsdaten &e = Statistik[i - 1];
        auto *label = new QLabel(e.name, TabSheet2);
        label->setObjectName(QStringLiteral("Legende%1").arg(i));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, EmployeeColour(i));
        // The pale colours (cream, white, yellow, cyan, silver) vanish on the window's light grey: such a
        // name stands on the bars' outline colour.
        if (IsPale(EmployeeColour(i))) {
            pal.setColor(QPalette::Window, BarOutline().color());
            label->setAutoFillBackground(true);
        }
        label->setPalette(pal);
        // One line per 15 pixels: the first name at y = 5, the third at 35.
        label->move(340, (i - 1) * 15 + 5);
        label->adjustSize();
        // A child created after its parent is on screen stays hidden until shown; raise then puts
        // it above its sibling widgets.
        label->show();
        label->raise();
        LegendLabels << label;

        auto *set = new QBarSet(e.name);
        set->setColor(EmployeeColour(i));
        set->setPen(BarOutline());
        for (double a : e.amounts) {
            set->append(a);
            top = std::max(top, a);
        }
        m_series->append(set);
    }
    if (auto *axis = qobject_cast<QValueAxis *>(m_chart->axes(Qt::Vertical).value(0)))
        FitValueAxis(axis, top);
}

// Header row included, with the amounts as displayed. A semicolon follows every cell, also the
// last, so a line has 13 of them; blank amounts give empty fields.
QString TfStundenarchiv::TableText() const
{
    QString text;
    for (int r = 0; r < Gitter->rowCount(); ++r) {
        for (int c = 0; c < 13; ++c) {
            const QTableWidgetItem *item = Gitter->item(r, c);
            text += (item ? item->text() : QString()) + QLatin1Char(';');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TfStundenarchiv::btsaveClick()
{
    // Row 0 is the header, so an employee's name is first found in row 1. Without one there is
    // nothing to export and no file dialog appears.
    const QTableWidgetItem *first = Gitter->rowCount() > 1 ? Gitter->item(1, 0) : nullptr;
    if (!first || first->text().isEmpty())
        return;
    const QString path = ChooseExportFile(QStringLiteral("Speichern unter"), QStringLiteral("csv-Dateien|*.csv|alle Dateien |*.*"),
                                          QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    WriteExportFile(path, TableText());
    ShellOpen(path);
}

// Goes to the year before d1's: from 10 May 2024 to 1 January 2023, which the year mode extends to
// 31 December. btchartClick then takes 2023 from d1 and rebuilds chart and table.
void TfStundenarchiv::SpeedButton1Click()
{
    {
        const QSignalBlocker a(d1);
        d1->setDate(QDate(d1->date().year() - 1, 1, 1));
    }
    setMode(Year);
    d1Change();
    btchartClick();
}

void TfStundenarchiv::SpeedButton2Click()
{
    {
        // Blocked because the old mode is still set: in month mode the change would load January
        // alone first.
        const QSignalBlocker a(d1);
        d1->setDate(QDate(d1->date().year() + 1, 1, 1));
    }
    setMode(Year);
    d1Change();
    btchartClick();
}

} // namespace lb
