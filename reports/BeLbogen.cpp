/*
 * Builds a one-record work sheet: a joined query supplies one row, and a tree of bands and items
 * reads its columns while the report is generated. The constructor creates the query before the
 * layout, because the report is bound to that query; OpenRecord must then select the record before
 * generation. The report and band hooks run during generation and read the open row: one fills
 * letterhead, logo and footers from a firm design, the others decide what shows by duration and
 * signature flag. The band and item pointers are set once in buildReport and changed later by the
 * hooks and by callers.
 */
#include "reports/BeLbogen.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "reports/engine/ReportHelpers.h"

#include <QTextDocument>

namespace lb {

// 681 design pixels between the margins, as the bands are drawn; little room above and below so the
// blank form with its large writing area still fits one page.
TBeLbogen::TBeLbogen(QSqlDatabase db, QObject *parent)
    : TReportForm(QStringLiteral("BeLbogen"), {QPageLayout::Portrait, QMarginsF(15, 6, 14.8, 6), 12}, parent)
{
    // Parented to the form, so it lives as long as the handlers and lambdas that read it.
    Query = new Dataset(ReportConnection(db), this);
    Query->setObjectName(QStringLiteral("Query"));
    buildQuery();
    buildReport();
}

TBeLbogen::~TBeLbogen() = default;

void TBeLbogen::buildQuery()
{
    // Each inner join drops the record when its partner row is absent, so the result is empty
    // rather than a sheet with gaps. COALESCE is needed because || with a NULL makes the whole
    // name NULL: VORNAME NULL and NAME1 'Muster' give ' Muster', which TRIM turns into 'Muster'.
    // The aliases are the names that the items and handlers look up.
    Query->SQL() << QStringLiteral("SELECT adr.design AS design, std.id AS id, std.Nr AS Nr, std.Datum AS Datum,")
                 << QStringLiteral("  std.DatumEnde AS Datumende, std.Inhalt AS Inhalt,")
                 << QStringLiteral("  U_Std_Typen.Bezeichnung AS Bezeichnung, U_Std_Typen.Unterschrift AS Unterschrift,")
                 << QStringLiteral("  std.Typ AS Typ, std.DauerReal AS DauerReal, std.DauerAbrechnung AS dauerabrechnung,")
                 << QStringLiteral("  std.Ansprechpartner AS Ansprechpartner,")
                 << QStringLiteral("  TRIM(COALESCE(adr.VORNAME, '') || ' ' || COALESCE(adr.NAME1, '')) AS Kunde,")
                 << QStringLiteral("  TRIM(COALESCE(system_ma.Vorname, '') || ' ' || COALESCE(system_ma.Name, '')) "
                                   "AS Mitarbeitername")
                 << QStringLiteral("FROM std")
                 << QStringLiteral("  INNER JOIN U_Std_Typen ON U_Std_Typen.id = std.Typ")
                 << QStringLiteral("  INNER JOIN system_ma ON system_ma.id = std.Mitarbeiter")
                 << QStringLiteral("  INNER JOIN adr ON adr.kdnr = std.adrkdnr");
    // Ddauerabrechnung gets the same mask in buildReport; change both together.
    Query->setDisplay(QStringLiteral("dauerabrechnung"), {}, 0, QStringLiteral("#,#0.00 h"));
}

// Lays out two chains: BKopf with BKopf1, and BDetail with Brealtime and then BDetail2. A child
// band takes its parent as argument, so the parent has to be created first.
void TBeLbogen::buildReport()
{
    Report &r = *bericht;
    r.setDataset(Query);
    // This hook and the band hooks capture the form itself, so the form must outlive the
    // generation of the report.
    r.BeforePrint = [this](Report &) { berichtBeforePrint(); };

    BKopf = r.addBand(BandType::PageHeader, QStringLiteral("BKopf"), 198);
    Kopf = BKopf->addItem(ItemKind::RichText, QStringLiteral("Kopf"), 0, 0, 461, 171);
    // The left position is only a starting value; berichtBeforePrint replaces it with the one from
    // the design.
    Logo = BKopf->addItem(ItemKind::Picture, QStringLiteral("Logo"), 480, 10);
    Logo->AutoSize = true;
    Logo->Center = true;

    BKopf1 = r.addChildBand(BKopf, QStringLiteral("BKopf1"), 85);
    BKopf1->Font = ReportFont(12);
    LKunde = BKopf1->addLabel(QStringLiteral("LKunde"), 5, 5, QStringLiteral("Kunde:"));
    DKunde = BKopf1->addDataText(QStringLiteral("DKunde"), 130, 5, 260, QStringLiteral("Kunde"));
    DBezeichnung = BKopf1->addDataText(QStringLiteral("DBezeichnung"), 395, 5, 165, {});
    // The item has no field name because its text is computed here: "Beratung" prints as
    // "(Beratung)".
    DBezeichnung->Expression = [this] {
        return QVariant(QStringLiteral("(") + Query->value(QStringLiteral("Bezeichnung")).toString() +
                        QStringLiteral(")"));
    };
    DDatum = BKopf1->addDataText(QStringLiteral("DDatum"), 560, 5, 120, QStringLiteral("Datum"),
                                 QStringLiteral("dd/mm/yyyy"));
    DDatum->Alignment = Qt::AlignRight;
    LMitarbeiter = BKopf1->addLabel(QStringLiteral("LMitarbeiter"), 5, 30, QStringLiteral("Mitarbeiter:"));
    DMitarbeitername = BKopf1->addDataText(QStringLiteral("DMitarbeitername"), 130, 30, 400,
                                           QStringLiteral("Mitarbeitername"));
    DNr = BKopf1->addDataText(QStringLiteral("DNr"), 530, 30, 150, QStringLiteral("Nr"), QStringLiteral("Nr: #"));
    DNr->Alignment = Qt::AlignRight;
    LAnsprechpartner =
        BKopf1->addLabel(QStringLiteral("LAnsprechpartner"), 5, 55, QStringLiteral("Ansprechpartner:"));
    DAnsprechpartner = BKopf1->addDataText(QStringLiteral("DAnsprechpartner"), 130, 55, 545,
                                           QStringLiteral("Ansprechpartner"));

    // The height is a starting value too: Inhalt begins at 5 and is 55 high, which leaves 5 free
    // below it. A caller may raise it before generation, as is done for the blank form.
    BDetail = r.addBand(BandType::Detail, QStringLiteral("BDetail"), DetailHeight);
    BDetail->Frame = FrameAll;
    BDetail->Font = ReportFont(12);
    BDetail->BeforePrint = [this](ReportBand &) { return BDetailBeforePrint(); };
    // Datum holds both the day and the start time: DDatum prints its date part, zeit1 its time
    // part.
    zeit1 = BDetail->addDataText(QStringLiteral("zeit1"), 10, 5, 90, QStringLiteral("Datum"), QStringLiteral("hh:mm"));
    zeit2 = BDetail->addDataText(QStringLiteral("zeit2"), 10, 30, 90, QStringLiteral("Datumende"),
                                 QStringLiteral("hh:mm"));
    Inhalt = addStretchingText(BDetail, QStringLiteral("Inhalt"), 110, 5, 564, 55, QStringLiteral("Inhalt"));

    Brealtime = r.addChildBand(BDetail, QStringLiteral("Brealtime"), 25);
    Brealtime->Font = ReportFont(9);
    Brealtime->BeforePrint = [this](ReportBand &) { return BrealtimeBeforePrint(); };
    LAbzurechnendeZeit = Brealtime->addLabel(QStringLiteral("LAbzurechnendeZeit"), 380, 6,
                                             QStringLiteral("Abzurechnende Zeit: "));
    LAbzurechnendeZeit->Width = 200;
    LAbzurechnendeZeit->Alignment = Qt::AlignRight;
    Ddauerabrechnung = Brealtime->addDataText(QStringLiteral("Ddauerabrechnung"), 580, 6, 95,
                                              QStringLiteral("dauerabrechnung"), QStringLiteral("#,#0.00 h"));
    Ddauerabrechnung->Alignment = Qt::AlignRight;

    BDetail2 = r.addChildBand(Brealtime, QStringLiteral("BDetail2"), 135);
    BDetail2->Font = ReportFont(8);
    BDetail2->BeforePrint = [this](ReportBand &) { return BDetail2BeforePrint(); };
    Kundenunterschrift = BDetail2->addLabel(QStringLiteral("Kundenunterschrift"), 388, 105,
                                            QStringLiteral("Kundenunterschrift"));
    Kundenunterschrift->Width = 281;
    Kundenunterschrift->Frame = FrameTop;

    BFuss = r.addBand(BandType::PageFooter, QStringLiteral("BFuss"), 68);
    BFuss->Font = ReportFont(7);
    // The three arrays run in parallel, one entry per footer block. The first block spans 0 to 150
    // and the second starts at 170. The memos array holds the addresses of the members, so the
    // loop can fill MemoF1 to MemoF4 itself.
    const qreal lefts[] = {0, 170, 340, 500};
    const qreal widths[] = {150, 150, 150, 145};
    ReportItem **memos[] = {&MemoF1, &MemoF2, &MemoF3, &MemoF4};
    for (int n = 0; n < 4; ++n) {
        ReportItem *m = BFuss->addItem(ItemKind::Memo, QStringLiteral("MemoF%1").arg(n + 1), lefts[n], 3, widths[n], 63);
        m->WordWrap = true;
        *memos[n] = m;
    }
}

bool TBeLbogen::OpenRecord(int id)
{
    // Closing first lets the same form be pointed at another record. The filter names the alias
    // id, which is std.id, so 42 gives "id = 42". The query stays open afterwards because the
    // hooks read its current row.
    Query->Close();
    Query->setFilter(QStringLiteral("id = %1").arg(id));
    Query->setFiltered(true);
    Query->Open();
    return !Query->IsEmpty();
}

void TBeLbogen::berichtBeforePrint()
{
    // A closed or empty query leaves the key empty instead of reading a row that is not there; the
    // default design then applies.
    QString key = Query->Active() && !Query->IsEmpty() ? Query->value(QStringLiteral("design")).toString().trimmed()
                                                       : QString();
    // A customer without a design prints with the program's default design.
    if (key.isEmpty() && Data)
        key = Data->DefaultDesign;
    m_design = LoadFirmDesign(key, TxtFolder);

    MemoF1->Lines = QStringList{m_design.footers.at(0)};
    MemoF2->Lines = QStringList{m_design.footers.at(1)};
    MemoF3->Lines = QStringList{m_design.footers.at(2)};
    MemoF4->Lines = QStringList{m_design.footers.at(3)};
    Kopf->Document = m_design.header;
    Logo->Picture = m_design.logo;
    // logoX is measured leftwards from 680, so a larger value moves the logo to the left: 200 puts
    // it at 480.
    Logo->Left = 680 - m_design.logoX;

    // Asked only after the items are filled, so a warning does not keep the sheet from being
    // generated.
    const QString message = m_design.message();
    if (!message.isEmpty())
        prompter().warning(message);
}

bool TBeLbogen::BDetailBeforePrint()
{
    // Both flags are set on each call, so nothing carries over from an earlier generation. The
    // band itself prints either way, since the description is needed even without times.
    const bool times = Query->value(QStringLiteral("DauerReal")).toDouble() > 0;
    zeit1->Enabled = times;
    zeit2->Enabled = times;
    return true;
}

bool TBeLbogen::BrealtimeBeforePrint()
{
    // The result tells the engine whether to print the billed-time band; a record with zero
    // DauerReal goes without it.
    return Query->value(QStringLiteral("DauerReal")).toDouble() != 0;
}

bool TBeLbogen::BDetail2BeforePrint()
{
    // The flag comes from the hour type, not from the record, so all records of one type agree on
    // the signature line.
    return Query->FieldByName(QStringLiteral("Unterschrift")).AsBoolean();
}

} // namespace lb
