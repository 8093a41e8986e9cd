// The customer window's commands that decide customer numbers: a new customer and the number change.
#include "customers/Adrwindow.h"

#include "core/controls/Modal.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "customers/Adrins.h"
#include "customers/CustomerRules.h"

#include <QToolButton>

namespace lb {

void TFAdr::adrinsClick()
{
    if (!session().checkRight(Right::NewCustomer))
        return;
    if (Data->Adr->Filtered())
        Data->Adr->setFiltered(false);
    {
        Tfadrins dlg(this);
        ExecModal(dlg);
    }
    if (!edit1->isChecked()) {
        edit1->setChecked(true);
        edit1Click();
    }
}

void TFAdr::edit3Click()
{
    if (!session().checkRight(Right::ChangeCustomerNumber))
        return;
    const int oldNr = CurrentKdNr();
    if (oldNr < 0 || Data->Adr->state() == Dataset::State::Insert)
        return;
    prompter().information(QStringLiteral("Diese Funktion darf nur ausgeführt werden, wenn kein weiterer Benutzer in der "
                                          "Datenbank angemeldet ist."));
    QString typed;
    if (!prompter().askText(QStringLiteral("Neue KD-Nr eingeben"), QStringLiteral("KdNr:"), typed))
        return;
    bool ok = false;
    const qint64 newNr = typed.trimmed().toLongLong(&ok);
    // 0 and below are no customer's number: 0 would make the customer's hour types everyone's.
    if (!ok || !IsCustomerNumber(newNr)) {
        prompter().error(NotACustomerNumberText(typed.trimmed()));
        return;
    }
    if (prompter().askYesNo(QStringLiteral("Wollen Sie wirklich die KD-Nr %1 in %2 umwandeln?").arg(oldNr).arg(newNr))
        != Answer::Yes)
        return;
    ChangeCustomerNumber(oldNr, int(newNr));
}

void TFAdr::ChangeCustomerNumber(int oldNr, int newNr)
{
    if (!session().checkRight(Right::ChangeCustomerNumber))
        return;
    // Pending changes are stored under the old number first, so they move with the rest.
    Dataset *const details[] = {Data->AdrPersonen, Data->AdrKommunikation, Data->Verlauf, Data->AdrStunden,
                                Data->adrstdaufschlag, Data->Adrstdrabatt, Data->AdrProjektstunden};
    if (!postPending(Data->Adr))
        return;
    for (Dataset *ds : details)
        if (!postPending(ds))
            return;
    Dataset *adr = Data->Adr;
    CustomerNumberUse use;
    if (!MoveCustomerNumber(adr->connection(), oldNr, newNr, WallClock(Data->Today()), &use)) {
        if (use.customer) // Cancel is the only answer: nothing changes
            prompter().errorCancelOnly(QStringLiteral("Die neue KD-Nr ist schon vergeben worden: %1. Trotzdem ändern?").arg(use.holder));
        else
            prompter().error(QStringLiteral("%1\nDie KD-Nr %2 bleibt.").arg(NumberLeftByDeletedCustomerText(newNr, use.leftRows)).arg(oldNr));
        return;
    }
    adr->Refresh();
    // The customer was found under its old number just now; another user may have deleted it since.
    if (!adr->Locate(QStringLiteral("KDNR"), newNr))
        prompter().warning(QStringLiteral("Die Adresse wurde inzwischen von einem anderen Benutzer gelöscht."));
    // The details follow the customer; the lists are read again with the number they now hold.
    for (Dataset *ds : {Data->AdrStunden, Data->AdrProjektSQL, Data->AdrKommunikation, Data->AdrPersonen, Data->Verlauf,
                        Data->adrstdaufschlag, Data->Adrstdrabatt, Data->AdrProjektstunden, Data->ADRStundenSQL})
        if (ds->Active())
            ds->Refresh();
}

} // namespace lb
