#include "customers/Adrins.h"
#include "ui_Adrins.h"

#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "customers/CustomerRules.h"

#include <QPlainTextEdit>
#include <QStatusBar>

namespace lb {

Tfadrins::Tfadrins(QWidget *parent) : QDialog(parent)
{
    Ui::Tfadrins ui;
    ui.setupUi(this);
    kdnr = ui.kdnr;
    v = ui.v;
    n = ui.n;
    nn = ui.nn;
    s = ui.s;
    p = ui.p;
    o = ui.o;
    t = ui.t;
    te = ui.te;
    netto = ui.netto;
    zyklus = ui.zyklus;
    Button1 = ui.Button1;
    Button2 = ui.Button2;
    StatusBar1 = ui.StatusBar1;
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
        RunGuarded([this] { Button1Click(); });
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

void Tfadrins::Button1Click()
{
    // A name of blanks is no name either: the customer could not be found in any list.
    if (n->text().trimmed().isEmpty()) {
        prompter().warning(QStringLiteral("Sie haben keinen Namen eingegeben. Speichern nicht möglich!"));
        return;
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
    adr->FieldByName(QStringLiteral("Stdnetto")).SetValue(LeadingNumber(netto->text()));
    adr->FieldByName(QStringLiteral("Stdzyklus")).SetValue(LeadingNumber(zyklus->text()));
    adr->Post();
    adr->Edit();

    const QString typed = kdnr->text().trimmed();
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('*')))
        return;
    const qint64 automatic = adr->value(QStringLiteral("KDNR")).toLongLong();
    const qint64 wanted = LeadingNumber(typed);
    if (!IsCustomerNumber(wanted)) {
        prompter().warning(QStringLiteral("%1\nDer Kunde behält die Nummer %2.").arg(NotACustomerNumberText(typed)).arg(automatic));
        return;
    }
    // The check and the change run in one write transaction: of two programs typing the same free number,
    // the second finds it taken.
    QString holder;
    adr->Cancel(); // nothing pending: the row was just stored
    const bool moved = MoveCustomerNumber(adr->connection(), automatic, wanted, WallClock(Data->Today()), &holder);
    adr->Refresh();
    adr->Locate(QStringLiteral("KDNR"), moved ? wanted : automatic);
    adr->Edit();
    if (!moved)
        prompter().error(QStringLiteral("Die neue KD-Nr ist schon vergeben worden: %1").arg(holder));
}

} // namespace lb
