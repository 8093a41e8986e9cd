#include "reports/Projektabrechnung.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "reports/PrevForm.h"
#include "reports/engine/ReportHelpers.h"
#include "reports/engine/ReportPicture.h"

#include <QLocale>
#include <cmath>

namespace lb {

namespace {

// Common page set-up of the statements: A4 portrait, 700 design pixels between the margins.
std::unique_ptr<Report> statementReport()
{
    auto r = std::make_unique<Report>();
    r->objectName = QStringLiteral("bericht");
    r->PageSize = QPageSize(QPageSize::A4);
    r->Orientation = QPageLayout::Portrait;
    r->MarginsMm = QMarginsF(12.4, 10, 12.4, 10);
    r->Font = ReportFont(10);
    r->FirstPageHeader = true;
    r->LastPageFooter = true;
    r->PrintIfEmpty = true;
    return r;
}

QString hoursText(const QVariant &v)
{
    return FormatFloat(v.toDouble(), QStringLiteral("0.00")) + QStringLiteral(" h");
}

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

bool asBool(const QVariant &v)
{
    return v.toInt() != 0 || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The description under a row with the travel label at the right.
ReportBand *addDescriptionBand(Report &r, ReportBand *detail, qreal left, ReportItem *&einhalt, ReportItem *&anfahrt)
{
    ReportBand *band = r.addChildBand(detail, QStringLiteral("StdChildInhalt"), 23);
    band->Font = ReportFont(8);
    einhalt = band->addDataText(QStringLiteral("einhalt"), left, 2, 651 - left, QStringLiteral("Inhalt")); // ends at 651
    einhalt->Height = 18;
    einhalt->WordWrap = true;
    einhalt->AutoStretch = true;
    anfahrt = band->addLabel(QStringLiteral("Anfahrt"), 655, 2, QStringLiteral("Anfahrt"));
    return band;
}

// The summary: travel count text at `travelLeft`, a short line and the sum of `field`.
ReportBand *addStatementSummary(Report &r, qreal travelLeft, const QString &field, ReportItem *&sAnfahrt)
{
    ReportBand *band = r.addBand(BandType::Summary, QStringLiteral("SummaryBand1"), 25);
    band->Font = ReportFont(10);
    band->addLine(QStringLiteral("QRShape1"), 590, 2, 690, 2);
    sAnfahrt = band->addLabel(QStringLiteral("sAnfahrt"), travelLeft, 6, {});
    band->addSum(QStringLiteral("QRExpr3"), 540, 6, 150, field, QStringLiteral("#,##0.00 h"));
    return band;
}

void setTravelCount(ReportItem *sAnfahrt, int count)
{
    sAnfahrt->Enabled = count != 0;
    sAnfahrt->Caption = QStringLiteral("(%1 x Anfahrt)").arg(count);
}

// The page footer with the print date; then the logo, last as its failure shows a message.
void addPrintDateAndLogo(Report &r, ReportBand *&footer, ReportItem *logo)
{
    footer = r.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"), 40);
    footer->Font = ReportFont(8);
    ReportItem *date = footer->addItem(ItemKind::PrintDate, QStringLiteral("QRSysData1"), 500, 10, 200, 15);
    date->Alignment = Qt::AlignRight;
    date->Mask = QStringLiteral("dd.mm.yyyy");
    LoadReportLogo(logo, Data ? Data->ReportLogo : QStringLiteral("berichtlogo.bmp"), 700);
}

// The title band: report title at the left, the logo (loaded later) at the right.
ReportBand *addStatementTitle(Report &r, qreal height, ReportItem *&logo)
{
    ReportBand *band = r.addBand(BandType::Title, QStringLiteral("TitleBand1"), height);
    ReportItem *title = band->addDataText(QStringLiteral("QRSysData2"), 0, 10, 450, {});
    title->Font = ReportFont(16);
    title->Expression = [&r] { return QVariant(r.ReportTitle); };
    logo = band->addItem(ItemKind::Picture, QStringLiteral("Logo"), 600, 0);
    return band;
}

// The row band: date span, then employee, contact and type columns at the given edges and widths.
ReportBand *addStatementDetail(Report &r, qreal points, const qreal (&cols)[6], ReportItem *&sDatum)
{
    ReportBand *band = r.addBand(BandType::Detail, QStringLiteral("Detail"), 22);
    band->Font = ReportFont(points);
    sDatum = band->addLabel(QStringLiteral("sDatum"), 0, 3, {});
    band->addDataText(QStringLiteral("MitarbeiterName"), cols[0], 3, cols[1], QStringLiteral("Mitarbeitername"));
    band->addDataText(QStringLiteral("Ansprechpartner"), cols[2], 3, cols[3], QStringLiteral("Ansprechpartner"));
    band->addDataText(QStringLiteral("Bezeichnung"), cols[4], 3, cols[5], QStringLiteral("Bezeichnung"));
    return band;
}

} // namespace

QString SurchargePercent(double factor)
{
    double p = factor * 100 - 100;
    if (std::abs(p) < 1e-12)
        p = 0;
    return FloatToText(p);
}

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
        prompter().error(error.isEmpty() ? QStringLiteral("Datei %1 nicht gefunden").arg(TxtFolder + file) : error);
        logo->Enabled = false;
        return;
    }
    logo->Picture = picture;
    logo->Left = rightEdge - picture->size().width();
}

// ---------------------------------------------------------------------------------------------
// TBeProjektabrechnung

TBeProjektabrechnung::TBeProjektabrechnung(QSqlDatabase db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BeProjektabrechnung"));
    db = ReportConnection(db);
    uadr = new Dataset(db, this);
    uadr->setObjectName(QStringLiteral("uadr"));
    uadr->setSql(QStringLiteral("select design,name1,vorname,kdnr,stdzyklus,stdnetto from adr"));
    System_MA = EmployeeNames(db, this);
    Projekt1 = new Dataset(db, this);
    Projekt1->setObjectName(QStringLiteral("Projekt1"));
    Projekt1->setTableName(QStringLiteral("Projekt"));
    Projekt1->addLookupField(QStringLiteral("Mitarbeitername"), QStringLiteral("Mitarbeiter"), System_MA,
                             QStringLiteral("id"), QStringLiteral("MName"));
    Projekt1->addLookupField(QStringLiteral("KundeName"), QStringLiteral("adrKdnr"), uadr, QStringLiteral("kdnr"),
                             QStringLiteral("name1"));
    Projekt2 = new Dataset(db, this);
    Projekt2->setObjectName(QStringLiteral("Projekt2"));

    bericht = statementReport();
    Report &r = *bericht;
    r.setDataset(Projekt2);
    r.BeforePrint = [this](Report &) { berichtBeforePrint(); };

    TitleBand1 = addStatementTitle(r, 81, Logo);

    ChildBand1 = r.addChildBand(TitleBand1, QStringLiteral("ChildBand1"), 65);
    ChildBand1->Font = ReportFont(9);
    ChildBand1->addLabel(QStringLiteral("QRLabel1"), 0, 2, QStringLiteral("Projekt"));
    ChildBand1->addLabel(QStringLiteral("QRLabel2"), 0, 22, QStringLiteral("Kunde"));
    ChildBand1->addLabel(QStringLiteral("QRLabel3"), 0, 42, QStringLiteral("Zeitraum"));
    ChildBand1->Font = ReportFont(10);
    ReportItem *projekt = ChildBand1->addDataText(QStringLiteral("QRExpr1"), 100, 2, 590, {});
    projekt->Expression = [this] {
        return QVariant(Projekt1->value(QStringLiteral("Nr")).toString() + QLatin1Char(' ') +
                        Projekt1->value(QStringLiteral("Titel")).toString());
    };
    ReportItem *kunde = ChildBand1->addDataText(QStringLiteral("QRDBText1"), 100, 22, 590, {});
    kunde->Expression = [this] { return QVariant(KundeName()); };
    ReportItem *zeitraum = ChildBand1->addDataText(QStringLiteral("QRExpr2"), 100, 42, 590, {});
    zeitraum->Expression = [this] { return QVariant(projectPeriod(Projekt1)); };

    ColumnHeaderBand1 = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    ColumnHeaderBand1->Font = ReportFont(10, true);
    AddHeaderLabels(ColumnHeaderBand1, {{"QRLabel4", 0, "Datum"},
                                        {"QRLabel5", 155, "Mitarbeiter"},
                                        {"QRLabel6", 300, "Ansprechpartner"},
                                        {"QRLabel7", 465, "Typ"}});
    rightLabel(ColumnHeaderBand1, QStringLiteral("QRLabel8"), 690, 2, 100, QStringLiteral("Abrechnung"));

    Detail = addStatementDetail(r, 10, {155, 140, 300, 160, 465, 130}, sDatum);
    Detail->BeforePrint = [this](ReportBand &) { return DetailBeforePrint(); };
    lDauerA = rightLabel(Detail, QStringLiteral("lDauerA"), 690, 3, 90, {});

    StdChildInhalt = addDescriptionBand(r, Detail, 30, einhalt, Anfahrt);
    StdChildInhalt->BeforePrint = [this](ReportBand &) { return StdChildInhaltBeforePrint(); };
    SummaryBand1 = addStatementSummary(r, 385, QStringLiteral("DauerAbrechnung"), sAnfahrt);
    SummaryBand1->BeforePrint = [this](ReportBand &) { return SummaryBand1BeforePrint(); };

    addPrintDateAndLogo(r, PageFooterBand1, Logo);
}

TBeProjektabrechnung::~TBeProjektabrechnung() = default;

bool TBeProjektabrechnung::OpenProject(int projektId, int travelTypeId)
{
    uadr->Open();
    System_MA->Open();
    Projekt1->setFilter(QStringLiteral("id = %1").arg(projektId));
    Projekt1->setFiltered(true);
    Projekt1->Open();
    LoadTemplate(*Projekt2, QStringLiteral("lb-prabrechnung.txt"),
                 {QStringLiteral("where"), QStringLiteral("projektid = %1").arg(projektId),
                  QStringLiteral("and typ<>%1").arg(travelTypeId), QStringLiteral("order by datum, nr")});
    return !Projekt2->IsEmpty();
}

QString TBeProjektabrechnung::KundeName() const
{
    return Projekt1->value(QStringLiteral("KundeName")).toString();
}

void TBeProjektabrechnung::berichtBeforePrint()
{
    AnfahrtAnzahl = 0;
}

bool TBeProjektabrechnung::DetailBeforePrint()
{
    lDauerA->Caption = hoursText(Projekt2->value(QStringLiteral("DauerAbrechnung")));
    sDatum->Caption = dateSpan(Projekt2->value(QStringLiteral("Datum")), Projekt2->value(QStringLiteral("Datumende")));
    if (asBool(Projekt2->value(QStringLiteral("Anfahrt"))))
        ++AnfahrtAnzahl;
    return true;
}

bool TBeProjektabrechnung::StdChildInhaltBeforePrint()
{
    Anfahrt->Enabled = asBool(Projekt2->value(QStringLiteral("Anfahrt")));
    return true;
}

bool TBeProjektabrechnung::SummaryBand1BeforePrint()
{
    setTravelCount(sAnfahrt, AnfahrtAnzahl);
    return true;
}

void TBeProjektabrechnung::berichtPreview()
{
    TPrevForm::Execute(*bericht);
}

// ---------------------------------------------------------------------------------------------
// TBeProjektabrechnung2

TBeProjektabrechnung2::TBeProjektabrechnung2(QSqlDatabase db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BeProjektabrechnung2"));
    db = ReportConnection(db);
    Projekt1 = new Dataset(db, this);
    Projekt1->setObjectName(QStringLiteral("Projekt1"));
    Projekt2 = new Dataset(db, this);
    Projekt2->setObjectName(QStringLiteral("Projekt2"));

    bericht = statementReport();
    Report &r = *bericht;
    r.setDataset(Projekt2);
    r.BeforePrint = [this](Report &) { berichtBeforePrint(); };

    TitleBand1 = addStatementTitle(r, 96, Logo);
    TitleBand1->Font = ReportFont(9);
    TitleBand1->addLabel(QStringLiteral("QRLabel1"), 0, 52, QStringLiteral("Kunde"));
    TitleBand1->addLabel(QStringLiteral("QRLabel2"), 0, 72, QStringLiteral("Zeitraum"));
    TitleBand1->Font = ReportFont(10);
    ReportItem *kunde = TitleBand1->addDataText(QStringLiteral("QRDBText1"), 100, 52, 450, {});
    kunde->Expression = [this] { return Projekt1->value(QStringLiteral("Name1")); };
    ReportItem *zeitraum = TitleBand1->addDataText(QStringLiteral("QRExpr2"), 100, 72, 450, {});
    zeitraum->Expression = [this] { return QVariant(projectPeriod(Projekt1)); };

    ColumnHeaderBand1 = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
    ColumnHeaderBand1->Font = ReportFont(10, true);
    AddHeaderLabels(ColumnHeaderBand1, {{"QRLabel4", 0, "Datum"},
                                        {"QRLabel5", 205, "Mitarbeiter"},
                                        {"QRLabel6", 320, "Ansprechpartner"},
                                        {"QRLabel7", 450, "Typ"},
                                        {"QRLabel9", 560, "Aufschlag"}});
    rightLabel(ColumnHeaderBand1, QStringLiteral("QRLabel8"), 690, 2, 50, QStringLiteral("Zeit"));

    Detail = addStatementDetail(r, 9, {205, 110, 320, 125, 450, 105}, sDatum);
    Detail->BeforePrint = [this](ReportBand &) { return DetailBeforePrint(); };
    lAufschlag = rightLabel(Detail, QStringLiteral("lAufschlag"), 631, 3, 71, {});
    lDauerA = rightLabel(Detail, QStringLiteral("lDauerA"), 690, 3, 55, {});

    StdChildInhalt = addDescriptionBand(r, Detail, 20, einhalt, Anfahrt);
    StdChildInhalt->BeforePrint = [this](ReportBand &) { return StdChildInhaltBeforePrint(); };
    SummaryBand1 = addStatementSummary(r, 0, QStringLiteral("neuAbrechnung"), sAnfahrt);
    SummaryBand1->BeforePrint = [this](ReportBand &) { return SummaryBand1BeforePrint(); };

    addPrintDateAndLogo(r, PageFooterBand1, Logo);
}

TBeProjektabrechnung2::~TBeProjektabrechnung2() = default;

void TBeProjektabrechnung2::OpenProject(int projektId)
{
    QString error;
    if (!Db::ensureSessionScratch(Projekt2->connection(), &error))
        throw DbError(error);
    LoadTemplate(*Projekt1, QStringLiteral("lb-projektabrechnung2titel.txt"),
                 {QStringLiteral("where projekt.id = %1").arg(projektId)});
    LoadTemplate(*Projekt2, QStringLiteral("lb-projektstd-Aufschlag.txt"));
}

void TBeProjektabrechnung2::berichtBeforePrint()
{
    AnfahrtAnzahl = 0;
    LetzteNr = -1;
    AnfahrtMarke = false;
}

bool TBeProjektabrechnung2::DetailBeforePrint()
{
    lDauerA->Caption = hoursText(Projekt2->value(QStringLiteral("neuAbrechnung")));
    const QDateTime start = DbDate::fromDb(Projekt2->value(QStringLiteral("NeuStart")));
    QString day = QLocale(QLocale::German, QLocale::Germany).dayName(start.date().dayOfWeek(), QLocale::ShortFormat);
    if (day.endsWith(QLatin1Char('.')))
        day.chop(1);
    sDatum->Caption = day + QStringLiteral(", ") +
                      dateSpan(Projekt2->value(QStringLiteral("NeuStart")), Projekt2->value(QStringLiteral("NeuStop")));
    const int nr = Projekt2->value(QStringLiteral("Nr")).toInt();
    AnfahrtMarke = false;
    if (asBool(Projekt2->value(QStringLiteral("anfahrt"))) && nr != LetzteNr) {
        ++AnfahrtAnzahl;
        AnfahrtMarke = true;
    }
    lAufschlag->Caption = SurchargePercent(Projekt2->value(QStringLiteral("Aufschlag")).toDouble()) + QStringLiteral(" %");
    LetzteNr = nr;
    return true;
}

bool TBeProjektabrechnung2::StdChildInhaltBeforePrint()
{
    Anfahrt->Enabled = AnfahrtMarke;
    return true;
}

bool TBeProjektabrechnung2::SummaryBand1BeforePrint()
{
    setTravelCount(sAnfahrt, AnfahrtAnzahl);
    return true;
}

void TBeProjektabrechnung2::berichtPreview()
{
    TPrevForm::Execute(*bericht);
}

// ---------------------------------------------------------------------------------------------
// TbWartungssumme

TbWartungssumme::TbWartungssumme(QSqlDatabase db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("bWartungssumme"));
    db = ReportConnection(db);
    summen = new Dataset(db, this);
    summen->setObjectName(QStringLiteral("summen"));
    summen->SQL() << QStringLiteral("SELECT tmp_stunden.Aufschlag, Sum(tmp_stunden.neuAbrechnung) AS Summe")
                  << QStringLiteral("FROM tmp_stunden") << QStringLiteral("GROUP BY tmp_stunden.Aufschlag")
                  << QStringLiteral("ORDER BY tmp_stunden.Aufschlag");

    bericht = statementReport();
    Report &r = *bericht;
    r.setDataset(summen);
    ColumnHeaderBand1 = r.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 22);
    ColumnHeaderBand1->Font = ReportFont(10, true);
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel1"), 0, 3, QStringLiteral("Aufschlag"));
    ColumnHeaderBand1->addLabel(QStringLiteral("QRLabel2"), 85, 3, QStringLiteral("Stunden"));
    DetailBand1 = r.addBand(BandType::Detail, QStringLiteral("DetailBand1"), 20);
    DetailBand1->BeforePrint = [this](ReportBand &) { return DetailBand1BeforePrint(); };
    lAufschlag = DetailBand1->addLabel(QStringLiteral("lAufschlag"), 0, 2, {});
    Summe = DetailBand1->addDataText(QStringLiteral("Summe"), 85, 2, 80, QStringLiteral("Summe"), QStringLiteral("0.00 h"));
    Summe->Alignment = Qt::AlignRight;

    QString error;
    if (!Db::ensureSessionScratch(db, &error))
        throw DbError(error);
    summen->Open();
}

TbWartungssumme::~TbWartungssumme() = default;

bool TbWartungssumme::DetailBand1BeforePrint()
{
    lAufschlag->Caption = SurchargeSumText(summen->value(QStringLiteral("Aufschlag")).toDouble());
    return true;
}

void TbWartungssumme::berichtPreview()
{
    TPrevForm::Execute(*bericht);
}

} // namespace lb
