// Commands of the project window that change single fields of the project or of its work records, or
// refresh parts of the window: the following monthly period, today's end, the invoice number, the AB
// text, the list's order, the consumables, the customer, and every project's net rate.
#include "projects/Projekt.h"

#include "core/app/Pickers.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Progress.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "projects/ProjectChanges.h"
#include "projects/ProjectRules.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace lb {

namespace {

// The last day of the month that follows `ref`'s month.
QDate followingMonthEnd(const QDate &ref)
{
    const QDate next = QDate(ref.year(), ref.month(), 1).addMonths(1);
    return QDate(next.year(), next.month(), next.daysInMonth());
}

QString monthName(int month)
{
    return QLocale(QLocale::German, QLocale::Germany).standaloneMonthName(month, QLocale::LongFormat);
}

} // namespace

void TFprojekt::connectFieldCommands()
{
    auto on = [this](auto *sender, auto signal, void (TFprojekt::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(NchsterMonat1, &QAction::triggered, &TFprojekt::NchsterMonat1Click);
    on(BitBtn1, &QPushButton::clicked, &TFprojekt::BitBtn1Click);
    on(Recnr1, &QAction::triggered, &TFprojekt::Recnr1Click);
    on(ABeintragen1, &QAction::triggered, &TFprojekt::RecNreintragen1Click);
    on(ABLoeschen1, &QAction::triggered, &TFprojekt::ABLschen1Click);
    on(hwrefresh, &QPushButton::clicked, &TFprojekt::hwrefreshClick);
    on(Kundewechseln1, &QAction::triggered, &TFprojekt::Kundewechseln1Click);
    on(Projektnettoeintragen1, &QAction::triggered, &TFprojekt::Projektnettoeintragen1Click);
    SafeConnect(DBGrid2, &DBGrid::titleClicked, this, [this](const QString &field) { DBGrid2TitleClick(field); });
    SafeConnect(Stundencontrol, &QTabWidget::currentChanged, this, [this](int index) { StundencontrolChange(index); });
}

void TFprojekt::setWithRecords(SharedProjectField field, const QVariant &value)
{
    try {
        SetProjectFieldWithRecords(*Projekt, field, value);
    } catch (const ProjectRefused &e) {
        // A rule refused: nothing is written, and the user hears why.
        showRefusal(e);
    }
}

// --- the project's own fields ----------------------------------------------------------------------

void TFprojekt::NchsterMonat1Click()
{
    if (Projekt->IsEmpty() && !editing())
        return;
    // No end date entered (empty, or the zero date of year 1899): the following month of the begin. Any
    // other end, an early one too, is the end the user entered.
    const QDateTime end = Projekt->FieldByName(QStringLiteral("Ende")).AsDateTime();
    const QDate begin = Projekt->FieldByName(QStringLiteral("Beginn")).AsDateTime().date();
    const bool noEnd = !end.isValid() || end.date().year() == 1899;
    const QDate ref = noEnd ? begin : end.date();
    if (!ref.isValid()) {
        prompter().information(QStringLiteral("Das Projekt hat weder Beginn noch Ende: tragen Sie zuerst ein Datum ein."));
        return;
    }
    const QDate newEnd = followingMonthEnd(ref);
    if (!editing())
        Projekt->Edit();
    Projekt->FieldByName(QStringLiteral("Ende")).SetAsDateTime(WallClock(newEnd));
    // Without a begin the title names the new month alone, as a new monthly project's title does.
    const QString period = begin.isValid() ? QStringLiteral("%1 - %2").arg(monthName(begin.month()), monthName(newEnd.month()))
                                           : monthName(newEnd.month());
    Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QStringLiteral("Abrechnung %1 %2").arg(period).arg(newEnd.year()));
    // Saved by the window's rules, like any edit.
}

void TFprojekt::BitBtn1Click()
{
    if (Projekt->IsEmpty() && !editing())
        return;
    if (!editing())
        Projekt->Edit();
    Projekt->FieldByName(QStringLiteral("Ende")).SetAsDateTime(WallClock(Data->Today()));
    PostProject();
}

void TFprojekt::Recnr1Click()
{
    if (Projekt->IsEmpty() || Projekt->state() == Dataset::State::Insert)
        return;
    QString text;
    if (!prompter().askText(QStringLiteral("Rec-Nr eingeben"), QStringLiteral("RecNr"), text))
        return;
    setWithRecords(SharedProjectField::RecNr, text);
}

void TFprojekt::Kundewechseln1Click()
{
    if (Projekt->IsEmpty() || Projekt->state() == Dataset::State::Insert)
        return;
    ProjectPickRequest request;
    request.customerKdNr = Projekt->FieldByName(QStringLiteral("adrKdnr")).AsInteger();
    request.allowCustomerChange = true;
    ProjectChoice choice;
    // The customer the picker shows at OK; the project chosen there plays no part.
    if (!PickProject(request, &choice, this))
        return;
    setWithRecords(SharedProjectField::Customer, choice.customerKdNr);
}

// --- the work-record list and the consumables -------------------------------------------------------

void TFprojekt::setWorkRecordAb(const QVariant &text)
{
    if (!PrStundenSQL->Active() || PrStundenSQL->IsEmpty())
        return;
    SetWorkRecordAbText(Projekt->connection(), PrStundenSQL->value(QStringLiteral("id")).toInt(), text);
    FormActivate(); // the list again, as on returning to the window
}

void TFprojekt::RecNreintragen1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    QString text = LastAbText;
    if (!prompter().askText(QStringLiteral("AB eintragen"), QStringLiteral("AB"), text))
        return;
    LastAbText = text;
    setWorkRecordAb(text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text));
}

void TFprojekt::ABLschen1Click()
{
    if (!session().checkRight(Right::Billing))
        return;
    setWorkRecordAb(QVariant(QMetaType::fromType<QString>()));
}

void TFprojekt::DBGrid2TitleClick(const QString &field)
{
    const QString sort =
        field.compare(QLatin1String("Mitarbeitername"), Qt::CaseInsensitive) == 0 ? QStringLiteral("System_MA.Name") : field;
    // Only the list's own columns sort it; anything else would leave the list without an order it can take.
    if (!ProjectWorkRecordSorts().contains(sort, Qt::CaseInsensitive))
        return;
    WorkRecordSort = sort;
    LoadProjectWorkRecords();
}

void TFprojekt::hwrefreshClick()
{
    // Consumables booked meanwhile from a work-record window; without a stored project there are none.
    if (hardware->SQL().isEmpty())
        return;
    hardware->Close();
    hardware->Open();
}

void TFprojekt::StundencontrolChange(int index)
{
    if (index == 1)
        hwrefreshClick();
}

// --- every project's net rate -----------------------------------------------------------------------

void TFprojekt::Projektnettoeintragen1Click()
{
    auto *namePanel = Status->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
    auto *ratePanel = Status->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projektnetto eintragen"));
    const NetRateRun run = EnterProjectNetRates(
        Projekt->connection(), ProgramFolder + QLatin1String(NetRateReportFile), *progress,
        [&](const QString &customer, double rate) {
            namePanel->setText(customer);
            ratePanel->setText(FormatFloat(rate, QStringLiteral("#,##0.00 €")));
            // Progress a user can follow, without a redraw for every one of thousands of projects.
            if (sinceRedraw.elapsed() >= 50) {
                Status->repaint();
                sinceRedraw.restart();
            }
        });
    Status->repaint();
    if (!Projekt->IsEmpty() && Projekt->state() == Dataset::State::Browse)
        Projekt->RefreshRecord();
    const QString summary = progressSummary(run.done, run.total, QStringLiteral("Projekten eingetragen"), run.cancelled());
    prompter().plain(run.cancelled() ? summary : QStringLiteral("Fertig\n") + summary);
}

} // namespace lb
