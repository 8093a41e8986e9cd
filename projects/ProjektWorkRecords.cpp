// The project window's work-record group: add, open, delete, sum, print a sheet, import time entries.
#include "projects/Projekt.h"

#include "core/controls/SafeConnect.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "records/WorkRecordRules.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace lb {

void TFprojekt::connectRecordAndPrintHandlers()
{
    // Wraps each handler in a lambda that drops the signal's arguments, so clicked(bool),
    // triggered(bool) and rowActivated can all lead to handlers without parameters.
    auto on = [this](auto *sender, auto signal, void (TFprojekt::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(Bogenplus, &QToolButton::clicked, &TFprojekt::BogenplusClick);
    on(Neu2, &QAction::triggered, &TFprojekt::BogenplusClick);
    on(Bogenshow, &QToolButton::clicked, &TFprojekt::BogenshowClick);
    on(Oeffnen1, &QAction::triggered, &TFprojekt::BogenshowClick);
    on(Oeffnen2, &QAction::triggered, &TFprojekt::BogenshowClick);
    on(DBGrid2, &DBGrid::rowActivated, &TFprojekt::BogenshowClick);
    on(Bogenminus, &QToolButton::clicked, &TFprojekt::BogenminusClick);
    on(Bogensumme, &QToolButton::clicked, &TFprojekt::BogensummeClick);
    on(Projektstundensummieren1, &QAction::triggered, &TFprojekt::BogensummeClick);
    on(Gesamtzeit1, &QAction::triggered, &TFprojekt::BogensummeClick);
    // The button BogenDruck prints through MenuItem1Click; BogenDruckClick is reached from the
    // menu entry Drucken2 alone.
    on(BogenDruck, &QToolButton::clicked, &TFprojekt::MenuItem1Click);
    on(MenuItem1, &QAction::triggered, &TFprojekt::MenuItem1Click);
    on(MenuItem2, &QAction::triggered, &TFprojekt::MenuItem2Click);
    on(Drucken2, &QAction::triggered, &TFprojekt::BogenDruckClick);
    on(stdImport, &QToolButton::clicked, &TFprojekt::stdImportClick);
    on(Importieren3, &QAction::triggered, &TFprojekt::stdImportClick);
    on(BTBericht, &QToolButton::clicked, &TFprojekt::BTBerichtClick);
    on(Drucken1, &QAction::triggered, &TFprojekt::BTBerichtClick);
}

void TFprojekt::BogenplusClick()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    if (editing() && !PostProject())
        return; // the save rule refused: no record for a project that is not stored
    // Asked only after the save above, because a project still being inserted has no stored id
    // before it.
    const std::optional<int> id = ShownProjectId();
    if (!id)
        return;
    CreateWorkRecordInSharedWindow(*id, Projekt->FieldByName(QStringLiteral("adrKdnr")).AsInteger(), 0);
}

void TFprojekt::BogenshowClick()
{
    if (!session().checkRight(Right::OpenWorkRecord))
        return;
    // The shared window is filtered on the project: without a stored one there is nothing of it to show.
    const std::optional<int> id = ShownProjectId();
    if (!id)
        return;
    // FieldByName below reads the current row, so the list must be open and hold one.
    if (!PrStundenSQL->Active() || PrStundenSQL->IsEmpty()) {
        prompter().information(QStringLiteral("Kein Leistungsbogen vorhanden."));
        return;
    }
    SelectedWorkRecordId = PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger();
    ShowProjectWorkRecord(*id, SelectedWorkRecordId);
}

void TFprojekt::BogenminusClick()
{
    if (!ShownProjectId() || !PrStundenSQL->Active() || PrStundenSQL->IsEmpty())
        return;
    // The right depends on who created the record. It is checked before the question, so a user
    // who may not delete is told so instead of being asked to confirm.
    if (!MayDeleteWorkRecord(PrStundenSQL->FieldByName(QStringLiteral("erstelltvon")).AsString())) {
        prompter().plain(QStringLiteral("Sie haben keine Lösch-Berechtigung für diesen Eintrag."));
        return;
    }
    // The date can be missing; the question then shows an empty text in its place.
    const QDateTime date = PrStundenSQL->FieldByName(QStringLiteral("Datum")).AsDateTime();
    if (prompter().askYesNo(QStringLiteral("Wollen Sie den Leistungsbogen %1 vom %2 wirklich löschen?")
                                .arg(PrStundenSQL->FieldByName(QStringLiteral("Nr")).AsInteger())
                                .arg(date.isValid() ? date.date().toString(QStringLiteral("dd.MM.yyyy")) : QString())) !=
        Answer::Yes)
        return;
    // Closed records too: this window deletes any record of the project.
    DeleteWorkRecord(PrStundenSQL->connection(), PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger(), false);
    // Reads the list again so the deleted row leaves the grid. If the deletion throws, this is
    // skipped and the list stays as it was.
    LoadProjectWorkRecords();
}

namespace {
// Hours as millionths and the rate as ten-thousandths (a currency's places), so the net is the
// decimal product rounded half up to cents: 85,50 € × 1,15 h is 98,33 €, not the 98,32 of doubles.
qint64 micro(double hours)
{
    // Rounding each value to an integer first keeps the sums exact: 1.15 h becomes 1150000, and
    // adding many of these gathers no binary error as doubles would.
    return std::llround(hours * 1e6);
}

// Net amount in euros for hours in millionths and an hourly rate. For 1.15 h at 85.50, h is
// 1150000 and ar is 855000; their product 983250000000 divided by perCent is 9832.5, which the
// added half lifts to 9833 cents, so 98.33.
double netOf(qint64 hoursMicro, double rate)
{
    // cents = hours[1e-6] × rate[1e-4] / 1e8, split so no product leaves 64 bits.
    constexpr qint64 perCent = 100000000;
    const qint64 r = std::llround(rate * 1e4);
    // The sign is taken off first and put back last, because integer division cuts towards zero:
    // rounding the magnitude makes -98.325 into -98.33, the mirror image of the positive case.
    const bool negative = (hoursMicro < 0) != (r < 0);
    const qint64 h = hoursMicro < 0 ? -hoursMicro : hoursMicro, ar = r < 0 ? -r : r;
    // perCent millionths are 100 hours, and each full 100 hours is worth exactly ar cents, so only
    // the remainder needs rounding. For 250 h at 85.50 that is 2 × 855000 plus 427500, together
    // 2137500 cents or 21375.00.
    const qint64 cents = (h / perCent) * ar + ((h % perCent) * ar + perCent / 2) / perCent;
    return double(negative ? -cents : cents) / 100.0;
}
} // namespace

void TFprojekt::BogensummeClick()
{
    // Both sums stay 0 when the list is not open; the box then still appears, with zero hours and
    // a zero net amount.
    qint64 real = 0, billed = 0;
    if (PrStundenSQL->Active()) {
        const ControlsHeld held(*PrStundenSQL);
        for (PrStundenSQL->First(); !PrStundenSQL->Eof(); PrStundenSQL->Next()) {
            real += micro(PrStundenSQL->FieldByName(QStringLiteral("DauerReal")).AsFloat());
            billed += micro(PrStundenSQL->FieldByName(QStringLiteral("dauerabrechnung")).AsFloat());
        }
        // The loop ends behind the last row. Going back to the first gives the handlers that read
        // the current row, such as open, delete and print, a record to work on.
        PrStundenSQL->First();
    }
    sumReal->setText(FormatFloat(double(real) / 1e6, QStringLiteral("#0.00 h")));
    SumAbr->setText(FormatFloat(double(billed) / 1e6, QStringLiteral("#0.00 h")));
    // The net amount is based on the billed hours, not the real ones, and is rounded once on the
    // total. Rounding per record could differ by cents from the sum shown.
    sumnetto->setText(FormatFloat(netOf(billed, Projekt->FieldByName(QStringLiteral("Stdnetto")).AsFloat()),
                                  QStringLiteral("#,##0.00 €")));
    SumBox->setVisible(true);
}

void TFprojekt::MenuItem1Click()
{
    // Releases the button's pressed look before printing starts, also when there is nothing to
    // print and the handler returns early.
    BogenDruck->setDown(false);
    if (!PrStundenSQL->Active() || PrStundenSQL->IsEmpty())
        return;
    ArbeitsnachweisDrucken(PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger(),
                           PrStundenSQL->FieldByName(QStringLiteral("Nr")).AsInteger(), false, false);
}

void TFprojekt::MenuItem2Click()
{
    if (!PrStundenSQL->Active() || PrStundenSQL->IsEmpty())
        return;
    // Differs from MenuItem1Click in the third argument only; changes to the guard or to the
    // fields read belong in both.
    ArbeitsnachweisDrucken(PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger(),
                           PrStundenSQL->FieldByName(QStringLiteral("Nr")).AsInteger(), true, false);
}

void TFprojekt::BogenDruckClick()
{
    prompter().plain(QStringLiteral("Noch nicht realisiert"));
}

void TFprojekt::stdImportClick()
{
    if (!session().checkRight(Right::ImportProject))
        return;
    // A project not yet stored has no id the records could carry.
    if (Projekt->state() == Dataset::State::Insert && !PostProject())
        return;
    // Only a project in Insert state was posted above. One that is already stored has its id, so
    // pending edits to it stay open during the import.
    const std::optional<int> id = ShownProjectId();
    if (!id)
        return;
    ImportTimeEntries(*id, Projekt->FieldByName(QStringLiteral("adrKdnr")).AsInteger(), this);
    // Runs whatever the import reports back, so the list also shows entries from an import that
    // took over only a part.
    LoadProjectWorkRecords();
}

} // namespace lb
