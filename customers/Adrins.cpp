#include "customers/Adrins.h"

#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/EntryParser.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "customers/CustomerRules.h"

#include <QPlainTextEdit>
#include <QStatusBar>

namespace lb {

Tfadrins::Tfadrins(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    StatusBar1->showMessage(QStringLiteral("Bei Firmenkunden Vorname freilassen"));

    // The edits take no more than the customer's columns hold.
    const std::pair<QLineEdit *, const char *> widths[] = {{v, "VORNAME"}, {n, "NAME1"},   {s, "STRASSE"},
                                                           {p, "PLZ"},     {o, "ORT"},     {t, "TELEFON1"},
                                                           {te, "TELEFAX"}};
    for (const auto &[edit, field] : widths)
        if (const int w = Data->Adr->fieldWidth(QLatin1String(field)); w > 0)
            edit->setMaxLength(w);

    // The dialog closes with OK whatever "&Anlegen" did.
    connect(Button1, &QPushButton::clicked, this, [this] {
        bool close = true;
        RunGuarded([&] { close = Button1Click(); });
        if (close)
            accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfadrins::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centred on the main window (the window that opened the dialog).
    if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
        move(over->mapToGlobal(over->rect().center()) - rect().center());
    n->setFocus();
}

bool Tfadrins::Button1Click()
{
    // A name of blanks is no name either: the customer could not be found in any list.
    if (n->text().trimmed().isEmpty()) {
        prompter().warning(QStringLiteral("Sie haben keinen Namen eingegeben. Speichern nicht möglich!"));
        return true;
    }
    // Money is read whole, with the decimal comma, as the customer's settings read it; an empty rate is 0.
    double rate = 0;
    QString reason;
    if (!netto->text().trimmed().isEmpty() && !ParseNumberEntry(netto->text(), &rate, &reason)) {
        prompter().warning(QStringLiteral("Std-Satz: %1").arg(reason));
        netto->setFocus();
        return false;
    }
    Dataset *adr = Data->Adr;
    // The insert rule draws the automatic number and stores the row at once, then puts it back into edit.
    adr->Insert();
    const std::pair<const char *, QString> texts[] = {
        {"NAME1", n->text()},     {"VORNAME", v->text()},  {"NAMEN", nn->toPlainText()}, {"PLZ", p->text()},
        {"ORT", o->text()},       {"STRASSE", s->text()},  {"TELEFON1", t->text()},      {"TELEFAX", te->text()},
        {"MA", session().Initials}, {"design", Data->DefaultDesign},
    };
    adr->FieldByName(QStringLiteral("TYP")).SetAsInteger(2);
    for (const auto &[field, text] : texts)
        adr->FieldByName(QLatin1String(field)).SetAsString(text);
    adr->FieldByName(QStringLiteral("Stdnetto")).SetAsFloat(rate);
    adr->FieldByName(QStringLiteral("Stdzyklus")).SetValue(LeadingNumber(zyklus->text()));
    adr->Post();
    adr->Edit();

    const QString typed = kdnr->text().trimmed();
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('*')))
        return true;
    const qint64 automatic = adr->value(QStringLiteral("KDNR")).toLongLong();
    const qint64 wanted = LeadingNumber(typed);
    const QString keeps = QStringLiteral("Der Kunde behält die Nummer %1.").arg(automatic);
    if (!IsCustomerNumber(wanted)) {
        prompter().warning(QStringLiteral("%1\n%2").arg(NotACustomerNumberText(typed), keeps));
        return true;
    }
    // The check and the change run in one write transaction: of two programs typing the same free number,
    // the second finds it taken.
    CustomerNumberUse use;
    adr->Cancel(); // nothing pending: the row was just stored
    const bool moved = MoveCustomerNumber(adr->connection(), automatic, wanted, WallClock(Data->Today()), &use);
    adr->Refresh();
    // Another user may have deleted the new customer meanwhile: no other customer is put into edit.
    if (!adr->Locate(QStringLiteral("KDNR"), moved ? wanted : automatic)) {
        prompter().warning(QStringLiteral("Die Adresse wurde inzwischen von einem anderen Benutzer gelöscht."));
        return true;
    }
    adr->Edit();
    if (use.customer)
        prompter().errorCancelOnly(QStringLiteral("Die neue KD-Nr ist schon vergeben worden: %1").arg(use.holder));
    else if (!moved)
        prompter().error(QStringLiteral("%1\n%2").arg(NumberLeftByDeletedCustomerText(wanted, use.leftRows), keeps));
    return true;
}

} // namespace lb
