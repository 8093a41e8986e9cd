/*
 * Builds the query for one customer's contacts, shows it in a one-column grid inside the shared
 * picker frame and hands the chosen name back as text. Pick drives it: a dialog on the stack loads
 * its list through LoadForCustomer, runs, and is asked for its current row before it goes out of
 * scope. customers::PickContact only forwards to Pick.
 */
#include "customers/Stdpartner.h"
#include "customers/CustomerEntryPoints.h"

#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"

namespace lb {

TFStdpartner::TFStdpartner(QWidget *parent)
    : PickerDialog(QStringLiteral("FStdpartner"), QStringLiteral("Ansprechpartner wählen"), parent)
{
    setupBody<Ui::TFStdpartner>(*this);
    PartnerSQL = makeQuery("PartnerSQL");
    bindGrid(Tabelle, PartnerSQL, {{QStringLiteral("Partner"), QStringLiteral("Partner"), 40, {}, 0}});
    SafeConnect(Tabelle, &DBGrid::rowActivated, this, [this] { TabelleDblClick(); });
}

// A contact with no VORNAME and the NAME Muster first gives a blank followed by Muster; trim takes
// the blank off, so Partner reads Muster.
void TFStdpartner::LoadForCustomer(int kdNr)
{
    PartnerSQL->Close();
    // A contact without a first name (or name) still shows the part that is there.
    PartnerSQL->SQL() = QStringList{
        QStringLiteral("select trim(coalesce(VORNAME, '') || ' ' || coalesce(NAME, '')) as Partner"),
        QStringLiteral("from U_Adr_Personen"), QStringLiteral("where ADR_KDNr = %1").arg(kdNr),
        QStringLiteral("order by %1, %2")
            .arg(Db::germanOrder(PartnerSQL->connection(), QStringLiteral("NAME")),
                 Db::germanOrder(PartnerSQL->connection(), QStringLiteral("VORNAME")))};
    PartnerSQL->Open();
}

QString TFStdpartner::PartnerSQLPartner() const
{
    return PartnerSQL->Active() && !PartnerSQL->IsEmpty() ? PartnerSQL->value(QStringLiteral("Partner")).toString()
                                                          : QString();
}

void TFStdpartner::TabelleDblClick()
{
    accept();
}

bool TFStdpartner::Pick(int kdNr, QString *partner, QWidget *parent)
{
    TFStdpartner dlg(parent);
    if (!dlg.loadAndRun([&] { dlg.LoadForCustomer(kdNr); }))
        return false;
    // A caller may pass null to learn only whether a choice was made; after a false return
    // *partner is untouched.
    if (partner)
        *partner = dlg.PartnerSQLPartner();
    return true;
}

bool customers::PickContact(int kdNr, QString *partner, QWidget *parent)
{
    return TFStdpartner::Pick(kdNr, partner, parent);
}

} // namespace lb
