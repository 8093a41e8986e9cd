// The customer window's contacts, communication entries and history with its note files.
#include "customers/Adrwindow.h"

#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/controls/Shell.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "customers/AdrkommunikationEdit.h"
#include "customers/CustomerRules.h"
#include "customers/Textshow.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace lb {

namespace {

// An open dataset counts as having a row also when its table is empty but a new row is pending:
// IsEmpty() alone would miss a first entry still being typed. A closed dataset gives false before
// its rows are asked about.
bool hasRow(const Dataset *ds)
{
    return ds->Active() && (!ds->IsEmpty() || ds->state() == Dataset::State::Insert);
}

// With right 12 and Yes to the question: deletes the current row, dropping a pending change of it first.
void deleteAfterQuestion(Dataset *ds, const std::function<QString()> &question)
{
    // The right and the row are checked before the question, so nobody is asked to confirm a
    // deletion that cannot take place.
    if (!session().checkRight(Right::DeleteCustomerData) || !hasRow(ds))
        return;
    // The text comes as a function because it quotes fields of the current row; it is built only
    // now, when hasRow has confirmed that there is one.
    if (prompter().askYesNo(question()) != Answer::Yes)
        return;
    if (ds->state() == Dataset::State::Edit)
        ds->Cancel();
    ds->Delete();
}

// Closing and opening runs the dataset's statement again, which brings in rows changed elsewhere.
// Statement and filter stay as they are.
void reopen(Dataset *ds)
{
    ds->Close();
    ds->Open();
}

// Runs `fn` for a click on the widget's own area, not on one of its buttons.
class FreeAreaClick : public QObject {
public:
    // The watched widget is the parent and deletes the filter with itself, so the caller can
    // create one with new and keep no pointer.
    FreeAreaClick(QWidget *watched, std::function<void()> fn) : QObject(watched), m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt delivers a click to the child under the mouse first, and a button that accepts it
        // does not pass it on. What arrives here therefore hit the bare area.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            RunGuarded(m_fn);
        // The event is passed on after fn has run, so the widget still handles the click in its
        // usual way.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};

// A context menu for a grid, opened where it was asked for; `beforePopup` adjusts its items.
void attachMenu(DBGrid *grid, QMenu *menu, std::function<void()> beforePopup = {})
{
    // With this policy Qt emits customContextMenuRequested instead of calling the grid's own
    // context menu handler.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda outlives this call, so it holds copies of its captures. With the menu as context
    // object the connection ends when the menu is destroyed.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu, [grid, menu, beforePopup](const QPoint &pos) {
        // When the adjustment does not succeed the menu stays closed, rather than opening with
        // items left over from another row.
        if (beforePopup && !RunGuarded(beforePopup))
            return;
        menu->popup(grid->viewport()->mapToGlobal(pos));
    });
}

} // namespace

// Builds the two grid menus and ties each command's tool button and menu item to the same handler,
// so both ways in run the same checks. The menus must exist before the connections below, which
// use their actions.
void TFAdr::connectContactHandlers()
{
    // The inner lambda takes no parameters, so signal arguments such as the checked flag of
    // clicked are dropped and plain member functions fit.
    auto on = [this](auto *sender, auto signal, void (TFAdr::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };

    NamenKontext = new QMenu(this);
    NamenKontext->setObjectName(QStringLiteral("NamenKontext"));
    Ansprechpartneranlegen1 = NamenKontext->addAction(QStringLiteral("Ansprechpartner &anlegen"));
    Ansprechpartneranlegen1->setObjectName(QStringLiteral("Ansprechpartneranlegen1"));
    Ansprechpartnerlschen1 = NamenKontext->addAction(QStringLiteral("Ansprechpartner &löschen"));
    Ansprechpartnerlschen1->setObjectName(QStringLiteral("Ansprechpartnerlschen1"));
    attachMenu(TabPartner, NamenKontext);

    KommunikationKontext = new QMenu(this);
    KommunikationKontext->setObjectName(QStringLiteral("KommunikationKontext"));
    Kommunikationanlegen1 = KommunikationKontext->addAction(QStringLiteral("Kommunikation &anlegen"));
    Kommunikationanlegen1->setObjectName(QStringLiteral("Kommunikationanlegen1"));
    Kommunikationlschen1 = KommunikationKontext->addAction(QStringLiteral("Kommunikation &löschen"));
    Kommunikationlschen1->setObjectName(QStringLiteral("Kommunikationlschen1"));
    KommunikationKontext->addSeparator();
    Emailschreiben1 = KommunikationKontext->addAction(QStringLiteral("&Email schreiben"));
    Emailschreiben1->setObjectName(QStringLiteral("Emailschreiben1"));
    attachMenu(TabKomm, KommunikationKontext, [this] { KommunikationKontextPopup(); });

    on(ToolButton4, &QToolButton::clicked, &TFAdr::Ansprechpartneranlegen1Click);
    on(Ansprechpartneranlegen1, &QAction::triggered, &TFAdr::Ansprechpartneranlegen1Click);
    on(ToolButton7, &QToolButton::clicked, &TFAdr::Ansprechpartnerlschen1Click);
    on(Ansprechpartnerlschen1, &QAction::triggered, &TFAdr::Ansprechpartnerlschen1Click);
    on(ToolButton15, &QToolButton::clicked, &TFAdr::ToolButton15Click);
    new FreeAreaClick(APtoolbar, [this] { ToolButton15Click(); });
    on(ToolButton1, &QToolButton::clicked, &TFAdr::Kommunikationanlegen1Click);
    on(Kommunikationanlegen1, &QAction::triggered, &TFAdr::Kommunikationanlegen1Click);
    on(ToolButton2, &QToolButton::clicked, &TFAdr::Kommunikationlschen1Click);
    on(Kommunikationlschen1, &QAction::triggered, &TFAdr::Kommunikationlschen1Click);
    on(ToolButton19, &QToolButton::clicked, &TFAdr::ToolButton19Click);
    on(Emailschreiben1, &QAction::triggered, &TFAdr::Emailschreiben1Click);
    on(SpeedButton4, &QToolButton::clicked, &TFAdr::SpeedButton4Click);
    on(SpeedButton6, &QToolButton::clicked, &TFAdr::SpeedButton6Click);
    on(Button1, &QPushButton::clicked, &TFAdr::Button1Click);
    on(adrins, &QToolButton::clicked, &TFAdr::adrinsClick);
    on(NeueAdresse1, &QAction::triggered, &TFAdr::adrinsClick);
    on(edit3, &QAction::triggered, &TFAdr::edit3Click);
    // Enabled only after their handlers are connected. The menu actions created above are missing
    // here because a new QAction starts enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{ToolButton4, ToolButton7, ToolButton15, ToolButton1, ToolButton2,
                                                       ToolButton19, SpeedButton4, SpeedButton6, Button1, adrins})
        w->setEnabled(true);
    NeueAdresse1->setEnabled(true);
    edit3->setEnabled(true);

    // The history's input follows the edit mode like the window's other input groups.
    Eingabe1->setEnabled(false);
}

// --- contacts -----------------------------------------------------------------------------------------

void TFAdr::Ansprechpartneranlegen1Click()
{
    // A contact belongs to a customer, so none is created without a customer or while the customer
    // itself is still a pending insert.
    if (CurrentKdNr() < 0 || Data->Adr->state() == Dataset::State::Insert)
        return;
    // The insert rule stores the new contact at once and puts it back into edit.
    Data->AdrPersonen->Insert();
    FocusNewRow(Data->AdrPersonen, this);
}

void TFAdr::Ansprechpartnerlschen1Click()
{
    // The contact's communication entries stay in their table.
    Dataset *contacts = Data->AdrPersonen;
    deleteAfterQuestion(contacts, [contacts] {
        return QStringLiteral("Wollen Sie den Ansprechpartner %1 wirklich löschen?").arg(contacts->value(QStringLiteral("NAME")).toString());
    });
}

void TFAdr::ToolButton15Click()
{
    reopen(Data->AdrPersonen);
}

// --- communication entries -------------------------------------------------------------------------------

void TFAdr::Kommunikationanlegen1Click()
{
    // A contact still being inserted passes this test; the next step stores it.
    if (!hasRow(Data->AdrPersonen)) {
        prompter().information(QStringLiteral("Bitte legen Sie zuerst einen Ansprechpartner an."));
        return;
    }
    // The contact is stored before its entry is created. If storing is refused, no entry row is
    // begun.
    if (!postPending(Data->AdrPersonen))
        return;
    Dataset *entries = Data->AdrKommunikation;
    // Inserted before the dialog is constructed, so the dialog starts on a dataset that already
    // has the new row.
    entries->Insert();
    TFadrkommunikationEdit dlg(this);
    bool stored = false;
    try {
        // The entry is posted only after the dialog was accepted; on rejection postPending is not
        // called and stored stays false.
        stored = ExecModal(dlg) == QDialog::Accepted && postPending(entries);
    } catch (...) {
        // A row that could not be stored is not left behind half-made.
        if (entries->state() == Dataset::State::Insert)
            entries->Cancel();
        throw;
    }
    // Covers both a rejected dialog and a refused post. The state is checked so that only a row
    // still being inserted is dropped.
    if (!stored && entries->state() == Dataset::State::Insert)
        entries->Cancel();
}

void TFAdr::Kommunikationlschen1Click()
{
    Dataset *entries = Data->AdrKommunikation;
    // Both values go into one arg call, which replaces the placeholders in a single pass: a type
    // text containing "%2" would appear as typed, whereas chained calls would fill it with the
    // entry's text.
    deleteAfterQuestion(entries, [entries] {
        return QStringLiteral("Wollen Sie den Datensatz %1 (%2) wirklich löschen?")
            .arg(entries->value(QStringLiteral("TypText")).toString(), entries->value(QStringLiteral("Text")).toString());
    });
}

void TFAdr::ToolButton19Click()
{
    reopen(Data->AdrKommunikation);
}

void TFAdr::KommunikationKontextPopup()
{
    Dataset *entries = Data->AdrKommunikation;
    // Type 4 entries hold e-mail addresses.
    const bool mail = hasRow(entries) && entries->value(QStringLiteral("Typ")).toInt() == 4;
    // The menu is reused for every row, so visibility is set each time, in both directions. The
    // caption may stay old while the item is hidden.
    Emailschreiben1->setVisible(mail);
    if (mail)
        Emailschreiben1->setText(QStringLiteral("e-mail an: ") + entries->value(QStringLiteral("Text")).toString());
}

void TFAdr::Emailschreiben1Click()
{
    // The type is not tested again: the item is visible only if KommunikationKontextPopup found a
    // type 4 entry as the current row.
    OpenMailTo(Data->AdrKommunikation->value(QStringLiteral("Text")).toString());
}

// --- history ---------------------------------------------------------------------------------------------

void TFAdr::SpeedButton4Click()
{
    Dataset *history = Data->Verlauf;
    if (!hasRow(history))
        return;
    // Only a row at rest is put into edit. One already being edited or inserted takes the date
    // along with its other pending values.
    if (history->state() == Dataset::State::Browse)
        history->Edit();
    // The date is only set in the pending row; storing it is left to a later post.
    history->FieldByName(QStringLiteral("Datum")).SetAsDateTime(WallClock(Data->Today()));
}

void TFAdr::SpeedButton6Click()
{
    TFTextshow dlg(this);
    dlg.setWindowTitle(QStringLiteral("Notiztypen bearbeiten"));
    // If the file cannot be loaded, the dialog is never shown.
    if (!dlg.LoadFile(TxtFolder + QStringLiteral("notiztyp.txt")))
        return;
    ExecModal(dlg);
}

void TFAdr::Button1Click()
{
    Dataset *history = Data->Verlauf;
    // A pending history row is stored first, because the note file is found by the row's id.
    // Without a row there is no id to build a path from.
    if (!postPending(history) || !hasRow(history))
        return;
    TFTextshow dlg(this);
    dlg.setWindowTitle(QStringLiteral("Notiz vom: %1, %2")
                           .arg(history->FieldByName(QStringLiteral("Datum")).AsString(),
                                Data->Adr->value(QStringLiteral("NAME1")).toString()));
    // The id alone decides the file, so changing the date or the customer's name alters the window
    // title but not the note that opens.
    if (!dlg.LoadFile(NoteFilePath(history->value(QStringLiteral("id")).toLongLong())))
        return;
    ExecModal(dlg);
}

} // namespace lb
