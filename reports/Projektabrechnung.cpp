/*
 * Lays out and fills the printed statements of project hours. A shared base builds the bands from
 * a table of positions; the derived constructors add their head lines and finish with the footer
 * and logo, and OpenProject then loads the head into Projekt1 and the rows into Projekt2. During
 * generation the detail handler asks the virtual rowText for the current row's texts and leaves
 * the travel mark and count for the child band and the summary to read. The sums per surcharge
 * factor are a separate report that reads the scratch table in its constructor.
 */
#include "reports/Projektabrechnung.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "reports/engine/ReportHelpers.h"
#include "reports/engine/ReportPicture.h"

#include <QLocale>
#include <cmath>

namespace lb {

namespace {

// A null value converts to 0 and so prints as zero hours, not as an empty field.
QString hoursText(const QVariant &v)
{
    return FormatFloat(v.toDouble(), QStringLiteral("0.00")) + QStringLiteral(" h");
}

// Only the start carries a date. The end is a bare time, also when it falls on a later day.
QString dateSpan(const QVariant &from, const QVariant &to)
{
    return FormatValue(from, QStringLiteral("dd.mm.yyyy hh:mm")) + QStringLiteral(" - ") +
           FormatValue(to, QStringLiteral("hh:mm"));
}

// The period of a project head: "Beginn - Ende" in the plain date form.
QString projectPeriod(Dataset *project)
{
    return FormatValue(project->value(QStringLiteral("Beginn")), QStringLiteral("dd.mm.yyyy")) + QStringLiteral(" - ") +
           FormatValue(project->value(QStringLiteral("Ende")), QStringLiteral("dd.mm.yyyy"));
}

// Accepts a flag as number or as text: 1, -1 and "1" pass through toInt, while "true" converts to
// 0 there and needs the text comparison. Null and an empty text give false.
bool asBool(const QVariant &v)
{
    return v.toInt() != 0 || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A4 portrait, 700 design pixels between the margins.
const ReportPageSetup StatementPage{QPageLayout::Portrait, QMarginsF(12.4, 10, 12.4, 10), 10};

} // namespace

// A factor of 1.25 gives 25 and 1.125 gives 12.5; a factor below 1 gives a negative percentage.
QString SurchargePercent(double factor)
{
    double p = factor * 100 - 100;
    // A factor a hair off 1 leaves a tiny remainder. It is set to 0 so that the text is exactly
    // "0", which SurchargeSumText compares against.
    if (std::abs(p) < 1e-12)
        p = 0;
    return FloatToText(p);
}

// Factor 1.5 reads "50 %" and factor 1 reads "ohne"; the choice is made on the formatted text, not
// on the number.
QString SurchargeSumText(double factor)
{
    const QString p = SurchargePercent(factor);
    return p == QLatin1String("0") ? QStringLiteral("ohne") : p + QStringLiteral(" %");
}

void LoadReportLogo(ReportItem *logo, const QString &file, qreal rightEdge)
{
    QString error;
    auto picture = ReportPicture::load(TxtFolder + file, &error);
    if (!picture) {
        // The loader's own message goes first; the general one only fills in when it gave none.
        prompter().error(error.isEmpty() ? QStringLiteral("Datei %1 nicht gefunden").arg(TxtFolder + file) : error);
        // Disabling the item and returning here leaves the report printable, and skips the
        // placement below, which needs a picture.
        logo->Enabled = false;
        return;
    }
    logo->Picture = picture;
    // The left edge follows from the picture's width: 120 wide at a right edge of 700 starts at
    // 580.
    logo->Left = rightEdge - picture->size().width();
}

// ---------------------------------------------------------------------------------------------
// TProjectStatement

TProjectStatement::TProjectStatement(QSqlDatabase db, const QString &name, const Layout &layout, QObject *parent)
    : TReportForm(name, StatementPage, parent)
{
    // Resolved once and stored back, so that both datasets work on the same connection. The
    // derived classes fetch it from a dataset again.
    db = ReportConnection(db);
    Projekt1 = new Dataset(db, this);
    Projekt1->setObjectName(QStringLiteral("Projekt1"));
    Projekt2 = new Dataset(db, this);
    Projekt2->setObjectName(QStringLiteral("Projekt2"));

    Report &r = *bericht;
    // Projekt2 drives the detail rows; Projekt1 only supplies values for the head lines.
    r.setDataset(Projekt2);
    // The handler is virtual and is called through `this` at generation time, so a derived
    // override runs although the base constructor connects it.
    r.BeforePrint = [this](Report &) { berichtBeforePrint(); };

    // The title at the left, the logo (loaded last) at the right.
    TitleBand1 = r.addBand(BandType::Title, QStringLiteral("TitleBand1"), layout.titleHeight);
    addReportTitle(TitleBand1, QStringLiteral("QRSysData2"), 0, 10, 450, 16, false);
    Logo = TitleBand1->addItem(ItemKind::Picture, QStringLiteral("Logo"), 600, 0);

    // The six numbers are pairs of left edge and width: entries 0, 2 and 4 place the captions here
    // and the fields of the detail band, entries 1, 3 and 5 are the field widths.
    const qreal *cols = layout.columns;
    ColumnHeaderBand1 = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    ColumnHeaderBand1->Font = ReportFont(10, true);
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel4"), 0, 2, QStringLiteral("Datum"));
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel5"), cols[0], 2, QStringLiteral("Mitarbeiter"));
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel6"), cols[2], 2, QStringLiteral("Ansprechpartner"));
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel7"), cols[4], 2, QStringLiteral("Typ"));
    rightLabel(ColumnHeaderBand1, QStringLiteral("QRLabel8"), 690, 2, layout.hoursCaptionWidth,
               QString::fromUtf8(layout.hoursCaption));

    Detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 22);
    Detail->Font = ReportFont(layout.detailPoints);
    Detail->BeforePrint = [this](ReportBand &) { return DetailBeforePrint(); };
    // Created without text; DetailBeforePrint sets this caption and that of lDauerA anew for each
    // row.
    sDatum = Detail->addLabel(QStringLiteral("sDatum"), 0, 3, {});
    Detail->addDataText(QStringLiteral("MitarbeiterName"), cols[0], 3, cols[1], QStringLiteral("Mitarbeitername"));
    Detail->addDataText(QStringLiteral("Ansprechpartner"), cols[2], 3, cols[3], QStringLiteral("Ansprechpartner"));
    Detail->addDataText(QStringLiteral("Bezeichnung"), cols[4], 3, cols[5], QStringLiteral("Bezeichnung"));
    lDauerA = rightLabel(Detail, QStringLiteral("lDauerA"), 690, 3, layout.hoursWidth, {});

    // The description ends at 651, the travel label stands beside it.
    StdChildInhalt = r.addChildBand(Detail, QStringLiteral("StdChildInhalt"), 23);
    StdChildInhalt->Font = ReportFont(8);
    StdChildInhalt->BeforePrint = [this](ReportBand &) { return StdChildInhaltBeforePrint(); };
    // The width follows from the fixed right end: a left edge of 30 gives 621, one of 20 gives
    // 631. The travel label starts at 655, so a description widened past 651 would run into it.
    einhalt = addStretchingText(StdChildInhalt, QStringLiteral("einhalt"), layout.descriptionLeft, 2,
                                651 - layout.descriptionLeft, 18, QStringLiteral("Inhalt"));
    Anfahrt = StdChildInhalt->addLabel(QStringLiteral("Anfahrt"), 655, 2, QStringLiteral("Anfahrt"));

    SummaryBand1 = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    SummaryBand1->Font = ReportFont(10);
    SummaryBand1->BeforePrint = [this](ReportBand &) { return SummaryBand1BeforePrint(); };
    SummaryBand1->addLine(QStringLiteral("QRShape1"), 590, 2, 690, 2);
    sAnfahrt = SummaryBand1->addLabel(QStringLiteral("sAnfahrt"), layout.travelLeft, 6, {});
    // Left edge 540 plus width 150 ends at 690, the right edge of the hours column, so the sum
    // stands under the hours and under the line that also ends there.
    SummaryBand1->addSum(QStringLiteral("QRExpr3"), 540, 6, 150, QString::fromLatin1(layout.sumField),
                         QStringLiteral("#,##0.00 h"));
}

TProjectStatement::~TProjectStatement() = default;

// Takes the value as a function because the constructors call this before OpenProject has loaded
// any data. The function is kept in the item and reads the dataset when the report is generated;
// whatever it captures must live as long as the report.
void TProjectStatement::addHeadLine(ReportBand *band, const char *labelName, const char *valueName, qreal top,
                                    const QString &caption, qreal width, std::function<QVariant()> value)
{
    band->addLabel(QString::fromLatin1(labelName), 0, top, caption)->Font = ReportFont(9);
    ReportItem *item = band->addDataText(QString::fromLatin1(valueName), 100, top, width, {});
    item->Font = ReportFont(10);
    item->Expression = std::move(value);
}

// Called at the end of each derived constructor. It needs the Logo item that the base constructor
// has put on the title band.
void TProjectStatement::addFooterAndLogo()
{
    PageFooterBand1 = bericht->addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"), 40);
    PageFooterBand1->Font = ReportFont(8);
    addPrintDate(PageFooterBand1, QStringLiteral("QRSysData1"), 700, 10);
    // Without the Data object the default file name is used, so a statement can also be built on
    // its own. The edge 700 is the full design width.
    LoadReportLogo(Logo, Data ? Data->ReportLogo : QStringLiteral("berichtlogo.bmp"), 700);
}

// One form can be generated more than once, for example for a preview and then for the printer.
// Without the reset, three trips would read as six the second time.
void TProjectStatement::berichtBeforePrint()
{
    AnfahrtAnzahl = 0;
    AnfahrtMarke = false;
}

// Calls rowText exactly once per row. That matters because an override may keep state from row to
// row: a second call for the same row would take it for a repeated piece and drop its travel.
bool TProjectStatement::DetailBeforePrint()
{
    const RowText row = rowText();
    sDatum->Caption = row.date;
    lDauerA->Caption = row.hours;
    // Kept in a member because the child band with the label is handled after this row and has no
    // access to the RowText.
    AnfahrtMarke = row.travel;
    if (row.travel)
        ++AnfahrtAnzahl;
    return true;
}

// Only the label is switched; the band itself prints either way, so the description does not
// depend on travel.
bool TProjectStatement::StdChildInhaltBeforePrint()
{
    Anfahrt->Enabled = AnfahrtMarke;
    return true;
}

// Relies on the summary coming after the last row, when the count is complete. With a count of 0
// the caption is still set, but the item is disabled.
bool TProjectStatement::SummaryBand1BeforePrint()
{
    sAnfahrt->Enabled = AnfahrtAnzahl != 0;
    sAnfahrt->Caption = QStringLiteral("(%1 x Anfahrt)").arg(AnfahrtAnzahl);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TBeProjektabrechnung

TBeProjektabrechnung::TBeProjektabrechnung(QSqlDatabase db, QObject *parent)
    : TProjectStatement(db, QStringLiteral("BeProjektabrechnung"),
                        {81, 10, {155, 140, 300, 160, 465, 130}, "Abrechnung", 100, 90, 30, 385, "DauerAbrechnung"},
                        parent)
{
    // The base resolved its own copy of the parameter, so `db` here may still be the default one.
    // Taking it from Projekt1 puts the lookup datasets on the same connection.
    db = Projekt1->connection();
    uadr = new Dataset(db, this);
    uadr->setObjectName(QStringLiteral("uadr"));
    uadr->setSql(QStringLiteral("select design,name1,vorname,kdnr,stdzyklus,stdnetto from adr"));
    System_MA = EmployeeNames(db, this);
    Projekt1->setTableName(QStringLiteral("Projekt"));
    // Both lookups go from a key in Projekt1 to a name: Mitarbeiter is matched with id in
    // System_MA, adrKdnr with kdnr in uadr. OpenProject opens the two lookup sources before
    // Projekt1.
    Projekt1->addLookupField(QStringLiteral("Mitarbeitername"), QStringLiteral("Mitarbeiter"), System_MA,
                             QStringLiteral("id"), QStringLiteral("MName"));
    Projekt1->addLookupField(QStringLiteral("KundeName"), QStringLiteral("adrKdnr"), uadr, QStringLiteral("kdnr"),
                             QStringLiteral("name1"));

    // The three head lines have a child band of the title to themselves, at 2, 22 and 42 within
    // its height of 65, and can therefore be 590 wide without meeting the logo.
    ChildBand1 = bericht->addChildBand(TitleBand1, QStringLiteral("ChildBand1"), 65);
    addHeadLine(ChildBand1, "QRLabel1", "QRExpr1", 2, QStringLiteral("Projekt"), 590, [this] {
        return QVariant(Projekt1->value(QStringLiteral("Nr")).toString() + QLatin1Char(' ') +
                        Projekt1->value(QStringLiteral("Titel")).toString());
    });
    addHeadLine(ChildBand1, "QRLabel2", "QRDBText1", 22, QStringLiteral("Kunde"), 590,
                [this] { return QVariant(KundeName()); });
    addHeadLine(ChildBand1, "QRLabel3", "QRExpr2", 42, QStringLiteral("Zeitraum"), 590,
                [this] { return QVariant(projectPeriod(Projekt1)); });
    addFooterAndLogo();
}

TBeProjektabrechnung::~TBeProjektabrechnung() = default;

// Opens the lookup sources first, then the head, then the rows. The result tells only about rows:
// a project that exists but has no matching records also gives false.
bool TBeProjektabrechnung::OpenProject(int projektId, int travelTypeId)
{
    uadr->Open();
    System_MA->Open();
    Projekt1->setFilter(QStringLiteral("id = %1").arg(projektId));
    Projekt1->setFiltered(true);
    Projekt1->Open();
    // Bound, the statement is compiled once a connection rather than once a project.
    Projekt2->setParam(QStringLiteral("lb_projekt"), projektId);
    Projekt2->setParam(QStringLiteral("lb_typ"), travelTypeId);
    // The template receives only fixed text. The project and the excluded type travel in the two
    // parameters set above, so the placeholder names here must match those names.
    LoadTemplate(*Projekt2, QStringLiteral("lb-prabrechnung.txt"),
                 {QStringLiteral("where"), QStringLiteral("projektid = :lb_projekt"), QStringLiteral("and typ<>:lb_typ"),
                  QStringLiteral("order by datum, nr")});
    return !Projekt2->IsEmpty();
}

QString TBeProjektabrechnung::KundeName() const
{
    return Projekt1->value(QStringLiteral("KundeName")).toString();
}

// Each flagged row counts for itself: three records with travel give "(3 x Anfahrt)" in the
// summary.
TProjectStatement::RowText TBeProjektabrechnung::rowText()
{
    return {dateSpan(Projekt2->value(QStringLiteral("Datum")), Projekt2->value(QStringLiteral("Datumende"))),
            hoursText(Projekt2->value(QStringLiteral("DauerAbrechnung"))),
            asBool(Projekt2->value(QStringLiteral("Anfahrt")))};
}

// ---------------------------------------------------------------------------------------------
// TBeProjektabrechnung2

TBeProjektabrechnung2::TBeProjektabrechnung2(QSqlDatabase db, QObject *parent)
    : TProjectStatement(db, QStringLiteral("BeProjektabrechnung2"),
                        {96, 9, {205, 110, 320, 125, 450, 105}, "Zeit", 50, 55, 20, 0, "neuAbrechnung"}, parent)
{
    // Here the head lines stand on the title band itself, beside the logo, which is why that band
    // is 96 high and the values are only 450 wide.
    addHeadLine(TitleBand1, "QRLabel1", "QRDBText1", 52, QStringLiteral("Kunde"), 450,
                [this] { return Projekt1->value(QStringLiteral("Name1")); });
    addHeadLine(TitleBand1, "QRLabel2", "QRExpr2", 72, QStringLiteral("Zeitraum"), 450,
                [this] { return QVariant(projectPeriod(Projekt1)); });
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel9"), 560, 2, QStringLiteral("Aufschlag"));
    // A right edge of 631 less the width 71 is 560, where the caption "Aufschlag" starts. The type
    // column ends before it, at 450 + 105 = 555.
    lAufschlag = rightLabel(Detail, QStringLiteral("lAufschlag"), 631, 3, 71, {});
    addFooterAndLogo();
}

TBeProjektabrechnung2::~TBeProjektabrechnung2() = default;

// Throws DbError when the scratch table cannot be provided, before either dataset is loaded, so
// callers must be ready for an exception rather than a false result.
void TBeProjektabrechnung2::OpenProject(int projektId)
{
    QString error;
    if (!Db::ensureSessionScratch(Projekt2->connection(), &error))
        throw DbError(error);
    LoadTemplate(*Projekt1, QStringLiteral("lb-projektabrechnung2titel.txt"),
                 {QStringLiteral("where projekt.id = %1").arg(projektId)});
    // No project id goes in here: `projektId` selects only the head. The scratch table must
    // already hold the pieces of the same project, or head and rows will not belong together.
    LoadTemplate(*Projekt2, QStringLiteral("lb-projektstd-Aufschlag.txt"));
}

void TBeProjektabrechnung2::berichtBeforePrint()
{
    TProjectStatement::berichtBeforePrint();
    // Forgets the last record of the previous run. For a project with a single record, the second
    // generation would otherwise see the same number again and lose its travel.
    LetzteNr = -1;
}

// Has two side effects besides the returned texts: it moves LetzteNr on and sets the surcharge
// caption of the detail band. It must therefore run once per row, in row order.
TProjectStatement::RowText TBeProjektabrechnung2::rowText()
{
    const QDateTime start = DbDate::fromDb(Projekt2->value(QStringLiteral("NeuStart")));
    QString day = QLocale(QLocale::German, QLocale::Germany).dayName(start.date().dayOfWeek(), QLocale::ShortFormat);
    // Short day names can come with a full stop, depending on the locale data; it is cut off so
    // that the comma follows directly, as in "Mo, ".
    if (day.endsWith(QLatin1Char('.')))
        day.chop(1);
    RowText row{day + QStringLiteral(", ") +
                    dateSpan(Projekt2->value(QStringLiteral("NeuStart")), Projekt2->value(QStringLiteral("NeuStop"))),
                hoursText(Projekt2->value(QStringLiteral("neuAbrechnung")))};
    // The pieces of one record follow each other; its travel counts with the first.
    const int nr = Projekt2->value(QStringLiteral("Nr")).toInt();
    // For record 7 with travel, cut into three pieces, this gives true, false, false, so the
    // summary counts one trip.
    row.travel = asBool(Projekt2->value(QStringLiteral("anfahrt"))) && nr != LetzteNr;
    // Stored for rows without travel too, so that the comparison is always with the row directly
    // before.
    LetzteNr = nr;
    // Factor 1 shows as "0 %" in a row; the word "ohne" is used only in the sums report.
    lAufschlag->Caption = SurchargePercent(Projekt2->value(QStringLiteral("Aufschlag")).toDouble()) + QStringLiteral(" %");
    return row;
}

// ---------------------------------------------------------------------------------------------
// TbWartungssumme

TbWartungssumme::TbWartungssumme(QSqlDatabase db, QObject *parent)
    : TReportForm(QStringLiteral("bWartungssumme"), StatementPage, parent)
{
    db = ReportConnection(db);
    summen = new Dataset(db, this);
    summen->setObjectName(QStringLiteral("summen"));
    // Gives one row per factor: pieces of 2 h at 1, and of 1.5 h and 0.5 h at 1.25, become two
    // rows of 2 h each.
    summen->SQL() << QStringLiteral("SELECT tmp_stunden.Aufschlag, Sum(tmp_stunden.neuAbrechnung) AS Summe")
                  << QStringLiteral("FROM tmp_stunden") << QStringLiteral("GROUP BY tmp_stunden.Aufschlag")
                  << QStringLiteral("ORDER BY tmp_stunden.Aufschlag");

    Report &r = *bericht;
    r.setDataset(summen);
    ColumnHeaderBand1 = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 22);
    ColumnHeaderBand1->Font = ReportFont(10, true);
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel1"), 0, 3, QStringLiteral("Aufschlag"));
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel2"), 85, 3, QStringLiteral("Stunden"));
    DetailBand1 = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 20);
    DetailBand1->BeforePrint = [this](ReportBand &) { return DetailBand1BeforePrint(); };
    lAufschlag = DetailBand1->addLabel(QStringLiteral("lAufschlag"), 0, 2, {});
    // The field ends at 165 and is 80 wide, so it begins at 85, right under the caption "Stunden".
    Summe = rightField(DetailBand1, QStringLiteral("Summe"), 165, 2, 80, QStringLiteral("Summe"), QStringLiteral("0.00 h"));

    QString error;
    // The query names tmp_stunden, so the table must be there before Open. On failure the
    // constructor throws and no report object comes into being.
    if (!Db::ensureSessionScratch(db, &error))
        throw DbError(error);
    // The sums are read here, so the surcharge calculation has to be finished on this connection
    // before the object is built.
    summen->Open();
}

TbWartungssumme::~TbWartungssumme() = default;

bool TbWartungssumme::DetailBand1BeforePrint()
{
    lAufschlag->Caption = SurchargeSumText(summen->value(QStringLiteral("Aufschlag")).toDouble());
    return true;
}

} // namespace lb
