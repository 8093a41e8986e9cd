/*
 * Lays out list reports about working hours and projects in code, and provides the dialog that
 * filters one of them. A form's constructor places bands and binds their items to columns of a
 * data set by name, so a renamed column has to be changed in both the query and the layout. Some
 * forms create their data set and get its rows through a later open call, a template or added SQL,
 * while others print a data set handed in by the caller. The dialog builds a TbeStdDesign,
 * completes and opens its query, and then prints or previews it.
 */
#include "reports/Stundenberichte.h"

#include "core/controls/EntryEdit.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Employees.h"
#include "core/data/DisplayFormat.h"
#include "core/controls/Modal.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Session.h"
#include "core/controls/SafeConnect.h"
#include "reports/engine/ReportHelpers.h"
#include "reports/Projektabrechnung.h"
#include "reports/engine/ReportPicture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace lb {

namespace {

// Shared by the report forms here so that their margins agree; landscape is requested only by
// TBeProjektuebersicht.
ReportPageSetup listPage(QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    return {orientation, QMarginsF(10, 10, 10, 10), 10};
}

// Title band: the report title (bold 20 point) and, when asked, the print date at the right.
void addTitle(Report &r, bool printDate)
{
    ReportBand *band = r.addBand(BandType::Title, QStringLiteral("TitleBand1"), 45);
    addReportTitle(band, QStringLiteral("QRSysData1"), 0, 5, 520, 20, true);
    if (printDate) {
        band->Font = ReportFont(9);
        // The position comes from the content width, not a fixed 680, because this helper also
        // serves the landscape report.
        addPrintDate(band, QStringLiteral("QRSysData2"), r.contentWidth(), 10);
    }
}

// The prefix stands before the page number and is empty unless given; TBeProjektuebersicht passes
// one.
void addPageNumberFooter(Report &r, const QString &prefix = {})
{
    ReportBand *footer = r.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"), 30);
    footer->Font = ReportFont(8);
    addPageNumber(footer, QStringLiteral("QRSysData3"), r.contentWidth(), 8, prefix);
}

} // namespace

// The minutes are computed from the full value, not from the two decimals shown: 0.125 hours are
// 7.5 minutes, which llround takes to 8. A value of 0.008 shows 0.01 hours but 0 minutes.
QString HoursAndMinutes(double hours)
{
    return QStringLiteral("%1 h (%2 Min)")
        .arg(FormatFloat(hours, QStringLiteral("0.00")))
        .arg(qlonglong(std::llround(hours * 60)));
}

// ---------------------------------------------------------------------------------------------
// TBeStundenohneProjekt

TBeStundenohneProjekt::TBeStundenohneProjekt(QSqlDatabase db, QObject *parent)
    : TReportForm(QStringLiteral("BeStundenohneProjekt"), listPage(), parent)
{
    // Replaced once at the top, so that the data sets and the employee list created below all use
    // the same connection.
    db = ReportConnection(db);
    uadr = new Dataset(db, this);
    uadr->setObjectName(QStringLiteral("uadr"));
    uadr->setSql(QStringLiteral("select name1,vorname,kdnr from adr"));
    System_MA = EmployeeNames(db, this);
    U_Typen = new Dataset(db, this);
    U_Typen->setObjectName(QStringLiteral("U_Typen"));
    U_Typen->setTableName(QStringLiteral("U_Std_Typen"));
    Projekt2 = new Dataset(db, this);
    Projekt2->setObjectName(QStringLiteral("Projekt2"));
    Projekt2->setTableName(QStringLiteral("Std"));
    // Without an order the rows would come as the database finds them.
    Projekt2->setIndexFieldNames(QStringLiteral("Datum;id"));
    // A lookup field takes the key in Projekt2, here Mitarbeiter, finds it in the id column of the
    // other data set and delivers that row's name. The detail band can then print MitarbeiterName
    // and StdTyp like stored columns. OpenCustomer opens the lookup sources before Projekt2 for
    // this reason.
    Projekt2->addLookupField(QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), System_MA,
                             QStringLiteral("id"), QStringLiteral("MName"), 30);
    Projekt2->addLookupField(QStringLiteral("StdTyp"), QStringLiteral("Typ"), U_Typen, QStringLiteral("id"),
                             QStringLiteral("Bezeichnung"));

    Report &r = *bericht;
    r.setDataset(Projekt2);
    addTitle(r, false);

    ReportBand *head = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    head->Font = ReportFont(9, true);
    head->addLabel(QStringLiteral("QRLabel1"), 0, 3, QStringLiteral("Nr"));
    head->addLabel(QStringLiteral("QRLabel2"), 55, 3, QStringLiteral("Datum"));
    head->addLabel(QStringLiteral("QRLabel3"), 225, 3, QStringLiteral("Mitarbeiter"));
    head->addLabel(QStringLiteral("QRLabel4"), 335, 3, QStringLiteral("Typ"));
    // The right-aligned helpers take the right edge as their position, unlike addLabel, which
    // takes the left one. An edge of 560 with a width of 110 covers 450 to 560. Headings, values
    // and sums share an edge so that the figures stand under each other.
    rightLabel(head, QStringLiteral("QRLabel5"), 560, 3, 110, QStringLiteral("Anzahl Stunden"));
    rightLabel(head, QStringLiteral("QRLabel6"), 680, 3, 100, QStringLiteral("Abrechnung"));

    Detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 18);
    Detail->Font = ReportFont(9);
    // The two duration labels below are created empty and get their text from this hook for the
    // row about to be printed.
    Detail->BeforePrint = [this](ReportBand &) { return DetailBeforePrint(); };
    Detail->addDataText(QStringLiteral("Nr"), 0, 2, 50, QStringLiteral("Nr"));
    // Start and end read as one span across three items: date with time, the dash at 160, and the
    // end with its time only.
    Detail->addDataText(QStringLiteral("Datum"), 55, 2, 100, QStringLiteral("Datum"), QStringLiteral("dd/mm/yyyy hh:mm"));
    Detail->addLabel(QStringLiteral("QRLabel7"), 160, 2, QStringLiteral("-"));
    Detail->addDataText(QStringLiteral("DatumEnde"), 170, 2, 50, QStringLiteral("DatumEnde"), QStringLiteral("hh:mm"));
    Detail->addDataText(QStringLiteral("MitarbeiterName"), 225, 2, 105, QStringLiteral("MitarbeiterName"));
    Detail->addDataText(QStringLiteral("StdTyp"), 335, 2, 110, QStringLiteral("StdTyp"));
    lDauerR = rightLabel(Detail, QStringLiteral("lDauerR"), 560, 2, 110, {});
    lDauerA = rightLabel(Detail, QStringLiteral("lDauerA"), 680, 2, 110, {});

    // Belongs to the detail band and carries the entry's free text below it. The text may stretch,
    // so a long entry grows here without moving the columns of the line above.
    StdChild = r.addChildBand(Detail, QStringLiteral("StdChild"), 18);
    StdChild->Font = ReportFont(9);
    addStretchingText(StdChild, QStringLiteral("Inhalt"), 55, 1, 625, 15, QStringLiteral("Inhalt"));

    ReportBand *summary = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    summary->addLine(QStringLiteral("QRShape1"), 580, 2, 680, 2);
    summary->Font = ReportFont(10, true, true);
    rightSum(summary, QStringLiteral("QRExpr1"), 680, 6, 150, QStringLiteral("DauerAbrechnung"),
             QStringLiteral("#,##0.00 h"));

    ReportBand *footer = r.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"), 30);
    footer->Font = ReportFont(8);
    addPrintDate(footer, QStringLiteral("QRSysData2"), 680, 8);
}

TBeStundenohneProjekt::~TBeStundenohneProjekt() = default;

// Has to run before the report is shown or printed, since the constructor opens nothing. The
// lookup sources come first, so that the employee and type names can be resolved once the hours
// are read.
void TBeStundenohneProjekt::OpenCustomer(int kdnr)
{
    uadr->Open();
    System_MA->Open();
    U_Typen->Open();
    // Keeps only the customer's hours whose project number is 0. The filter is set before Open(),
    // so the data set never starts out with the hours of all customers.
    Projekt2->setFilter(QStringLiteral("projektid=0 and adrkdnr=%1").arg(kdnr));
    Projekt2->setFiltered(true);
    Projekt2->Open();
}

// Reads the current row of Projekt2, the data set the report itself runs through, so the texts
// match the row being printed. A missing duration converts to 0 and shows as 0 minutes. Returning
// true keeps the row in the report.
bool TBeStundenohneProjekt::DetailBeforePrint()
{
    lDauerR->Caption = HoursAndMinutes(Projekt2->value(QStringLiteral("DauerReal")).toDouble());
    lDauerA->Caption = HoursAndMinutes(Projekt2->value(QStringLiteral("DauerAbrechnung")).toDouble());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TbeProjektHW

TbeProjektHW::TbeProjektHW(QSqlDatabase db, QObject *parent)
    : TReportForm(QStringLiteral("beProjektHW"), listPage(), parent)
{
    // Has no SQL yet; OpenProject supplies it for one project.
    Projekthardware = new Dataset(ReportConnection(db), this);
    Projekthardware->setObjectName(QStringLiteral("Projekthardware"));

    Report &r = *bericht;
    r.setDataset(Projekthardware);
    ReportBand *title = r.addBand(BandType::Title, QStringLiteral("TitleBand1"), 90);
    addReportTitle(title, QStringLiteral("QRSysData1"), 0, 10, 400, 18, true);
    Logo = title->addItem(ItemKind::Picture, QStringLiteral("Logo"), 415, 0);

    ReportBand *child = r.addChildBand(title, QStringLiteral("ChildBand1"), 45);
    child->addLabel(QStringLiteral("QRLabel1"), 0, 3, QStringLiteral("Projekt"));
    // The texts for project and customer are left empty here; the labels are kept as members so
    // that they can be filled once the project is known.
    lprojekt = child->addLabel(QStringLiteral("lprojekt"), 80, 3, {});
    child->addLabel(QStringLiteral("QRLabel2"), 0, 23, QStringLiteral("Kunde"));
    lkunde = child->addLabel(QStringLiteral("lkunde"), 80, 23, {});

    ReportBand *head = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    head->Font = ReportFont(10, true);
    head->addLabel(QStringLiteral("QRLabel3"), 0, 3, QStringLiteral("Datum"));
    head->addLabel(QStringLiteral("QRLabel4"), 80, 3, QStringLiteral("Artnr"));
    head->addLabel(QStringLiteral("QRLabel5"), 135, 3, QStringLiteral("Anzahl"));
    head->addLabel(QStringLiteral("QRLabel6"), 180, 3, QStringLiteral("Beschreibung"));
    rightLabel(head, QStringLiteral("QRLabel7"), 680, 3, 80, QStringLiteral("VK netto"));

    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 18);
    detail->Font = ReportFont(9);
    detail->addDataText(QStringLiteral("datum"), 0, 2, 75, QStringLiteral("datum"), QStringLiteral("dd.mm.yyyy"));
    detail->addDataText(QStringLiteral("Artnr"), 80, 2, 50, QStringLiteral("Artnr"));
    rightField(detail, QStringLiteral("Anzahl"), 170, 2, 35, QStringLiteral("Anzahl"));
    addStretchingText(detail, QStringLiteral("Hardware"), 180, 2, 426, 15, QStringLiteral("Hardware"));
    rightField(detail, QStringLiteral("VK"), 680, 2, 70, QStringLiteral("VK"), QStringLiteral("#,##0.00 €"));

    ReportBand *footer = r.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"), 30);
    footer->Font = ReportFont(12, true);
    footer->addLabel(QStringLiteral("QRLabel8"), 213, 5, QStringLiteral("- Nur für den internen Gebrauch - "));

    LoadReportLogo(Logo, QStringLiteral("berichtlogo.bmp"), 700);
    // Centres the logo in the 280 wide space that starts at 415: a picture 200 wide moves to 455.
    // One wider than 280 gives a negative offset and starts left of 415. Without a loaded picture
    // the item stays where it was placed.
    if (Logo->Picture)
        Logo->Left = 415 + (280 - Logo->Picture->size().width()) / 2;
}

TbeProjektHW::~TbeProjektHW() = default;

// Closes the data set and replaces its whole SQL, so one form can be used for several projects in
// turn.
void TbeProjektHW::OpenProject(int projektId)
{
    Projekthardware->Close();
    // The id as second sort key gives items with the same name a fixed order. The sort term for
    // the name depends on the connection, so it is requested for the one this data set uses.
    Projekthardware->SQL() = QStringList{QStringLiteral("select * from projekt_hardware"),
                                         QStringLiteral("where projektid=%1").arg(projektId),
                                         QStringLiteral("order by %1, id")
                                             .arg(Db::germanOrder(Projekthardware->connection(), QStringLiteral("hardware")))};
    Projekthardware->Open();
}

// ---------------------------------------------------------------------------------------------
// TBeMitarbeiterStunden

TBeMitarbeiterStunden::TBeMitarbeiterStunden(Dataset *matimeB, QObject *parent)
    : TReportForm(QStringLiteral("BeMitarbeiterStunden"), listPage(), parent), MATimeB(matimeB)
{
    Report &r = *bericht;
    // The data set belongs to the caller and is not opened here. It has to outlive the form and
    // supply the columns named below, among them Datum, DauerReal, DauerAbrechnung, Kunde and
    // Titel.
    r.setDataset(MATimeB);
    addTitle(r, true);
    ReportBand *head = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 18);
    head->Font = ReportFont(8, true);
    head->addLabel(QStringLiteral("QRLabel1"), 0, 2, QStringLiteral("Datum"));
    head->addLabel(QStringLiteral("QRLabel2"), 110, 2, QStringLiteral("Dauer"));
    rightLabel(head, QStringLiteral("QRLabel3"), 200, 2, 50, QStringLiteral("Abrech."));
    head->addLabel(QStringLiteral("QRLabel4"), 205, 2, QStringLiteral("Typ"));
    head->addLabel(QStringLiteral("QRLabel5"), 315, 2, QStringLiteral("Kunde"));
    head->addLabel(QStringLiteral("QRLabel6"), 495, 2, QStringLiteral("Projekt"));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 16);
    detail->Font = ReportFont(9);
    detail->addDataText(QStringLiteral("Datum"), 0, 1, 65, QStringLiteral("Datum"), QStringLiteral("dd.mm.yyyy"));
    // Prints the Datum column a second time with a time format, so date and time of day get
    // columns of their own.
    detail->addDataText(QStringLiteral("Zeit"), 68, 1, 40, QStringLiteral("Datum"), QStringLiteral("hh:mm"));
    // The right edges 145 and 200 with widths 35 and 50 give columns from 110 to 145 and from 150
    // to 200, which leaves a gap of 5.
    rightField(detail, QStringLiteral("DauerReal"), 145, 1, 35, QStringLiteral("DauerReal"), QStringLiteral("0.00"));
    rightField(detail, QStringLiteral("DauerAbrechnung"), 200, 1, 50, QStringLiteral("DauerAbrechnung"),
               QStringLiteral("0.00"));
    detail->addDataText(QStringLiteral("Bezeichnung"), 205, 1, 105, QStringLiteral("Bezeichnung"));
    detail->addDataText(QStringLiteral("Kunde"), 315, 1, 175, QStringLiteral("Kunde"));
    detail->addDataText(QStringLiteral("Nr"), 495, 1, 50, QStringLiteral("Nr"));
    detail->addDataText(QStringLiteral("Titel"), 545, 1, 150, QStringLiteral("Titel"));
    ReportBand *summary = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    summary->addLine(QStringLiteral("QRShape1"), 100, 2, 200, 2);
    summary->Font = ReportFont(9, true);
    // Sums use the right edges of the detail columns but are wider, as totals need more digits.
    // With widths 60 and 55 they cover 85 to 145 and 145 to 200, so they just meet; widening the
    // second would make them overlap.
    rightSum(summary, QStringLiteral("QRExpr1"), 145, 6, 60, QStringLiteral("DauerReal"), QStringLiteral("0.00 h"));
    rightSum(summary, QStringLiteral("QRExpr2"), 200, 6, 55, QStringLiteral("DauerAbrechnung"), QStringLiteral("0.00 h"));
    addPageNumberFooter(r);
}

TBeMitarbeiterStunden::~TBeMitarbeiterStunden() = default;

// ---------------------------------------------------------------------------------------------
// TBeProjektuebersicht

TBeProjektuebersicht::TBeProjektuebersicht(Dataset *list, QObject *parent)
    : TReportForm(QStringLiteral("BeProjektuebersicht"), listPage(QPageLayout::Landscape), parent), projektliste(list)
{
    Report &r = *bericht;
    r.ReportTitle = QStringLiteral("Projektuebersicht");
    r.setDataset(projektliste);
    addTitle(r, true);
    // The two hour columns are placed from the right edge and the others from the left. The column
    // at w - 100 begins at w - 200, and Ende reaches to 775, so the content has to be at least 975
    // wide for them not to overlap.
    const qreal w = r.contentWidth();
    ReportBand *head = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    head->Font = ReportFont(10, true);
    rightLabel(head, QStringLiteral("QRLabel1"), 50, 2, 50, QStringLiteral("Nr"));
    head->addLabel(QStringLiteral("QRLabel2"), 60, 2, QStringLiteral("Titel"));
    head->addLabel(QStringLiteral("QRLabel3"), 300, 2, QStringLiteral("Kunde"));
    head->addLabel(QStringLiteral("QRLabel4"), 480, 2, QStringLiteral("Mitarbeiter"));
    head->addLabel(QStringLiteral("QRLabel5"), 620, 2, QStringLiteral("Beginn"));
    head->addLabel(QStringLiteral("QRLabel6"), 700, 2, QStringLiteral("Ende"));
    rightLabel(head, QStringLiteral("QRLabel7"), w - 100, 2, 100, QStringLiteral("Abrechnung"));
    rightLabel(head, QStringLiteral("QRLabel8"), w, 2, 90, QStringLiteral("Stunden"));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 17);
    detail->Font = ReportFont(9);
    rightField(detail, QStringLiteral("Nr"), 50, 1, 50, QStringLiteral("Nr"));
    detail->addDataText(QStringLiteral("Titel"), 60, 1, 235, QStringLiteral("Titel"));
    detail->addDataText(QStringLiteral("Kunde"), 300, 1, 175, QStringLiteral("Kunde"));
    detail->addDataText(QStringLiteral("MitarbeiterName"), 480, 1, 135, QStringLiteral("MitarbeiterName"));
    detail->addDataText(QStringLiteral("Beginn"), 620, 1, 75, QStringLiteral("Beginn"), QStringLiteral("dd.mm.yyyy"));
    detail->addDataText(QStringLiteral("Ende"), 700, 1, 75, QStringLiteral("Ende"), QStringLiteral("dd.mm.yyyy"));
    rightField(detail, QStringLiteral("DauerAbrechnung"), w - 100, 1, 100, QStringLiteral("DauerAbrechnung"),
               QStringLiteral("#,##0.00 h"));
    rightField(detail, QStringLiteral("DauerReal"), w, 1, 90, QStringLiteral("DauerReal"), QStringLiteral("#,##0.00 h"));
    ReportBand *summary = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    summary->Font = ReportFont(9, true, true);
    rightSum(summary, QStringLiteral("QRExpr1"), w - 100, 5, 100, QStringLiteral("DauerAbrechnung"),
             QStringLiteral("#,##0.00 h"));
    rightSum(summary, QStringLiteral("QRExpr2"), w, 5, 90, QStringLiteral("DauerReal"), QStringLiteral("#,##0.00 h"));
    addPageNumberFooter(r, QStringLiteral("Seite "));
}

TBeProjektuebersicht::~TBeProjektuebersicht() = default;

// ---------------------------------------------------------------------------------------------
// TbeOffeneStunden

TbeOffeneStunden::TbeOffeneStunden(QSqlDatabase db, QObject *parent)
    : TReportForm(QStringLiteral("beOffeneStunden"), listPage(), parent)
{
    // Created without SQL, because the text is loaded only when the report starts; see
    // BerichtBeforePrint.
    query = new Dataset(ReportConnection(db), this);
    query->setObjectName(QStringLiteral("query"));

    Report &r = *bericht;
    r.ReportTitle = QStringLiteral("nicht abgerechnete Dienstleistung");
    r.setDataset(query);
    addTitle(r, true);

    // Name is both the group's expression and the text printed in its header, so the query has to
    // deliver that column.
    QRGroup1 = r.addGroupHeader(QStringLiteral("QRGroup1"), 25, QStringLiteral("Name"));
    QRGroup1->ForceNewPage = true;
    QRGroup1->Font = ReportFont(11, true);
    QRGroup1->addDataText(QStringLiteral("Name"), 0, 4, 400, QStringLiteral("Name"));

    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 18);
    addStretchingText(detail, QStringLiteral("Kunde"), 20, 2, 450, 15, QStringLiteral("Kunde"));
    rightField(detail, QStringLiteral("OffeneStunden"), 600, 2, 110, QStringLiteral("OffeneStunden"),
               QStringLiteral("#,#0.00 h"));

    // Tied to QRGroup1, so the sum belongs to one group. There is no summary band, hence no total
    // over all groups.
    Footer = r.addGroupFooter(QRGroup1, QStringLiteral("Footer"), 28);
    Footer->Font = ReportFont(12, true, true);
    rightSum(Footer, QStringLiteral("QRExpr1"), 600, 5, 150, QStringLiteral("OffeneStunden"), QStringLiteral("#,#0.00 h"));

    addPageNumberFooter(r);
    // Captures the form itself, so the report must not run after the form is gone.
    r.BeforePrint = [this](Report &) { BerichtBeforePrint(); };
}

TbeOffeneStunden::~TbeOffeneStunden() = default;

// Loads the query text from a template when a run begins, not when the form is built. The text has
// to deliver Name, Kunde and OffeneStunden, the columns the bands are bound to.
void TbeOffeneStunden::BerichtBeforePrint()
{
    LoadTemplate(*query, QStringLiteral("lb-offenestunden.txt"));
}

// ---------------------------------------------------------------------------------------------
// TbeStdDesign

TbeStdDesign::TbeStdDesign(QSqlDatabase db, QObject *parent) : TReportForm(QStringLiteral("beStdDesign"), listPage(), parent)
{
    Query = new Dataset(ReportConnection(db), this);
    Query->setObjectName(QStringLiteral("Query"));
    // The text stops after the joins; BuildReport adds the conditions and the order before it
    // opens the query. The inner joins leave out hours without a matching customer or employee.
    // COALESCE is needed because joining a NULL with || makes the whole name NULL, and TRIM
    // removes the blank left by a missing part: no first name and Meier give just Meier.
    Query->SQL() << QStringLiteral("SELECT Adr.Name1 AS Name1, Std.Nr AS Nr, Std.Datum AS Datum, Std.Inhalt AS Inhalt, "
                                   "TRIM(COALESCE(System_MA.Vorname, '') || ' ' || COALESCE(System_MA.Name, '')) "
                                   "AS Mitarbeiter, Std.DauerReal AS DauerReal, Std.DauerAbrechnung AS DauerAbrechnung")
                 << QStringLiteral("FROM Adr INNER JOIN Std ON Adr.Kdnr = Std.adrkdnr "
                                   "INNER JOIN System_MA ON Std.Mitarbeiter = System_MA.id");

    Report &r = *bericht;
    r.setDataset(Query);
    addTitle(r, true);
    ReportBand *head = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    head->Font = ReportFont(10, true);
    head->addLabel(QStringLiteral("QRLabel1"), 5, 2, QStringLiteral("Name"));
    head->addLabel(QStringLiteral("QRLabel2"), 190, 2, QStringLiteral("Mitarbeiter"));
    head->addLabel(QStringLiteral("QRLabel3"), 330, 2, QStringLiteral("Datum"));
    head->addLabel(QStringLiteral("QRLabel4"), 500, 2, QStringLiteral("Real"));
    head->addLabel(QStringLiteral("QRLabel5"), 535, 2, QStringLiteral("Abrechnung"));
    ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 17);
    detail->Font = ReportFont(9);
    detail->addDataText(QStringLiteral("Name1"), 5, 1, 180, QStringLiteral("Name1"));
    detail->addDataText(QStringLiteral("Mitarbeiter"), 190, 1, 135, QStringLiteral("Mitarbeiter"));
    detail->addDataText(QStringLiteral("Datum"), 330, 1, 120, QStringLiteral("Datum"), QStringLiteral("dd.mm.yyyy hh:mm"));
    // With right edges 530 and 600 the values cover 460 to 530 and 535 to 600, so the first one
    // stays clear of the date, which ends at 450.
    rightField(detail, QStringLiteral("DauerReal"), 530, 1, 70, QStringLiteral("DauerReal"), QStringLiteral("0.00 h"));
    rightField(detail, QStringLiteral("DauerAbrechnung"), 600, 1, 65, QStringLiteral("DauerAbrechnung"),
               QStringLiteral("0.00 h"));
    ChildBand1 = r.addChildBand(detail, QStringLiteral("ChildBand1"), 15);
    ChildBand1->Font = ReportFont(8);
    // The hook reads MitInhalt while the report runs, so the flag can still be set after
    // construction, as BuildReport does.
    ChildBand1->BeforePrint = [this](ReportBand &) { return ChildBand1BeforePrint(); };
    addStretchingText(ChildBand1, QStringLiteral("Inhalt"), 20, 1, 660, 13, QStringLiteral("Inhalt"));
    ReportBand *summary = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    summary->Font = ReportFont(9, true, true);
    rightSum(summary, QStringLiteral("QRExpr1"), 530, 5, 90, QStringLiteral("DauerReal"), QStringLiteral("0.00 h"));
    rightSum(summary, QStringLiteral("QRExpr2"), 600, 5, 65, QStringLiteral("DauerAbrechnung"), QStringLiteral("0.00 h"));
    addPageNumberFooter(r);
}

TbeStdDesign::~TbeStdDesign() = default;

// Returning false leaves the text band out, so a report without texts has one line for each entry.
bool TbeStdDesign::ChildBand1BeforePrint()
{
    return MitInhalt;
}

// ---------------------------------------------------------------------------------------------
// TFstddesignfilter

const QStringList &TFstddesignfilter::FirmKeys()
{
    // The order counts: a key's position is also the id of its button in designGroup. The group
    // needs at least as many buttons as there are keys, because the constructor uses each button
    // without checking that it exists.
    static const QStringList keys{QStringLiteral("Kolma"), QStringLiteral("werkraum9"), QStringLiteral("VQT")};
    return keys;
}

TFstddesignfilter::TFstddesignfilter(QWidget *owner, QSqlDatabase db) : QDialog(owner), m_db(ReportConnection(db))
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    // Numbers the buttons of each group from 0 in list order, replacing the negative ids Qt
    // assigns by itself. The later comparisons with 1 and the access to FirmKeys() by id depend on
    // this, so reordering the buttons in the form changes what they select.
    for (QButtonGroup *group : {typGroup, AusgabeGroup, designGroup}) {
        const QList<QAbstractButton *> buttons = group->buttons();
        for (int i = 0; i < buttons.size(); ++i)
            group->setId(buttons.at(i), i);
    }
    // The firm keys are the query's values; the buttons show them.
    for (int i = 0; i < FirmKeys().size(); ++i)
        designGroup->button(i)->setText(FirmKeys().at(i));

    QMA = new Dataset(m_db, this);
    QMA->setObjectName(QStringLiteral("QMA"));
    QMA->setSql(EmployeeNamesSql(EmployeeScope::Active));

    // Runs before the signals are connected, so filling the controls does not trigger the
    // handlers. FormCreate therefore calls designClick and JahrChange itself.
    FormCreate();
    connect(maBox, &QComboBox::currentIndexChanged, this, [this] { maBoxChange(); });
    connect(designGroup, &QButtonGroup::idClicked, this, [this] { designClick(); });
    connect(Jahr1, &QSpinBox::valueChanged, this, [this] { JahrChange(); });
    SafeConnect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFstddesignfilter::~TFstddesignfilter() = default;

// Fills the employee box and preselects the employee whose initials match the session's; without a
// match the first one stays selected.
void TFstddesignfilter::FormCreate()
{
    QMA->Open();
    QMA->First();
    // Starts with the first employee, matching the row chosen by default, or with 0 when the list
    // is empty.
    EmployeeId = QMA->IsEmpty() ? 0 : QMA->value(QStringLiteral("id")).toInt();
    const QString initials = session().Initials;
    int chosen = 0;
    for (int row = 0; row < QMA->RecordCount(); ++row) {
        // Record numbers count from 1 and box entries from 0. One entry is added for each record,
        // so the row can serve as the box index later on.
        QMA->setRecNo(row + 1);
        maBox->addItem(QMA->value(QStringLiteral("MName")).toString(), QMA->value(QStringLiteral("id")));
        // Empty initials are excluded because they would equal an empty Kuerzel and select someone
        // unrelated. The loop runs on after a hit, as the remaining names still have to be added;
        // with two matches the later one wins.
        if (!initials.isEmpty() &&
            QMA->value(QStringLiteral("Kuerzel")).toString().compare(initials, Qt::CaseInsensitive) == 0) {
            chosen = row;
            EmployeeId = QMA->value(QStringLiteral("id")).toInt();
        }
    }
    maBox->setCurrentIndex(QMA->IsEmpty() ? -1 : chosen);
    designClick();
    Jahr1->setValue(QDate::currentDate().year());
    // Called directly because the change signal is not connected yet, and the date fields would
    // otherwise keep their old values.
    JahrChange();
}

void TFstddesignfilter::maBoxChange()
{
    // The index is -1 when nothing is selected; the last employee id is then kept.
    if (maBox->currentIndex() >= 0)
        EmployeeId = maBox->currentData().toInt();
}

QString TFstddesignfilter::chosenDesign() const
{
    // The id is -1 while no button is checked, which would be outside the list of keys.
    const int i = designGroup->checkedId();
    return i >= 0 ? FirmKeys().at(i) : QString();
}

// Writes the whole title anew for the chosen firm. BuildReport later takes the report title from
// this field, so the field's text at that moment is what gets printed.
void TFstddesignfilter::designClick()
{
    Titel->setText(QStringLiteral("Stunden-Nachweise \"%1\"").arg(chosenDesign()));
}

// Sets both dates to the full year, 2024 giving 1 January to 31 December, and replaces a range
// entered before. A narrower range has to be entered after the year.
void TFstddesignfilter::JahrChange()
{
    const int year = Jahr1->value();
    von->setDate(QDate(year, 1, 1));
    bis->setDate(QDate(year, 12, 31));
}

// Returns a report whose query is already open, ready to print or preview. The caller owns it, and
// the data set is released along with the form.
std::unique_ptr<TbeStdDesign> TFstddesignfilter::BuildReport()
{
    auto report = std::make_unique<TbeStdDesign>(m_db);
    // Button 1 of the group stands for the version with texts; any other state, including none
    // checked, leaves them out.
    report->MitInhalt = typGroup->checkedId() == 1;
    report->bericht->ReportTitle = Titel->text();
    Dataset &q = *report->Query;
    // The optional conditions each end in "and", and the design condition, which is always added,
    // closes the clause. The SQL is therefore complete with any combination of options; with all
    // data and all employees it is just the design condition.
    q.SQL() << QStringLiteral("where");
    if (!alleDaten->isChecked()) {
        // The whole end day: before the start of the day after `bis`.
        const QDate end = bis->date().addDays(1);
        // With 31 December 2024 as the end, the limit is before 01/01/2025, so an entry at 23:30
        // on the last day still counts.
        q.SQL() << QStringLiteral("Std.Datum >= #%1# and Std.Datum < #%2# and")
                       .arg(von->date().toString(QStringLiteral("MM/dd/yyyy")), end.toString(QStringLiteral("MM/dd/yyyy")));
    }
    if (einma->isChecked())
        q.SQL() << QStringLiteral("system_ma.id=%1 and").arg(EmployeeId);
    // Entries with the same start are ordered by id, which keeps their sequence the same from one
    // run to the next.
    q.SQL() << QStringLiteral("Adr.design = :design") << QStringLiteral("order by Std.Datum, Std.id");
    q.setParam(QStringLiteral("design"), chosenDesign());
    q.Open();
    return report;
}

void TFstddesignfilter::Button1Click()
{
    // The typed dates are read as a whole first; a refused one keeps the dialog as it is.
    if (!CommitEntries(this))
        return;
    // Everything is built from the current state of the controls, so the entries had to be
    // committed before this. If an exception leaves this call or the output below, accept() is not
    // reached and the dialog stays open.
    std::unique_ptr<TbeStdDesign> report = BuildReport();
    // Button 1 prints at once; any other state opens the preview.
    if (AusgabeGroup->checkedId() == 1)
        report->bericht->Print();
    else
        report->berichtPreview();
    // Releases the report and its open query before accept() ends the dialog.
    report.reset();
    accept();
}

} // namespace lb
