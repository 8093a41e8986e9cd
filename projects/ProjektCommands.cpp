// Commands of the project window that change single fields of the project or of its work records, or
// refresh parts of the window: the following monthly period, today's end, the invoice number, the AB
// text, the list's order, the consumables, the customer, and every project's net rate.
#include "projects/Projekt.h"

#include "core/app/Pickers.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Codec.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Progress.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "core/data/TextWidth.h"
#include "projects/ProjectRules.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlQuery>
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

void TFprojekt::setWithRecords(const QString &field, const QVariant &value, const QString &recordColumn)
{
    const QVariant id = Projekt->currentKey();
    // A refusal or a failure leaves the buffer as it was: the new value is not kept for a later save
    // that would store it for the project alone.
    PendingEdits before(*Projekt);
    // The project and every one of its work records, closed ones too, or none of them.
    WriteTransaction tx(Projekt->connection(), QStringLiteral("Projekt"));
    if (!tx.ok())
        throw DbError(QStringLiteral("Die Änderung kann nicht gespeichert werden: %1").arg(tx.error()));
    try {
        if (!editing())
            Projekt->Edit();
        Projekt->FieldByName(field).SetValue(value);
        if (!PostProject()) {
            // A rule refused and said so; nothing is written.
            tx.rollback();
            before.restore();
            return;
        }
        QString err;
        if (!Db::exec(Projekt->connection(), QStringLiteral("UPDATE Std SET %1 = ? WHERE ProjektID = ?").arg(recordColumn),
                      {value, id}, &err))
            throw DbError(QStringLiteral("Die Leistungsbogen des Projekts können nicht geändert werden: %1").arg(err));
        if (!tx.commit())
            throw DbError(QStringLiteral("Die Änderung kann nicht gespeichert werden: %1").arg(tx.error()));
    } catch (...) {
        tx.rollback();
        before.restore();
        throw;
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
    // The records take fewer characters than the project: a longer number is refused, never cut.
    CheckTextWidth(Projekt->connection(), QStringLiteral("Std"), QStringLiteral("Recnr"), text, QStringLiteral("RecNr"));
    setWithRecords(QStringLiteral("Recnr"), text, QStringLiteral("Recnr"));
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
    setWithRecords(QStringLiteral("adrKdnr"), choice.customerKdNr, QStringLiteral("adrkdnr"));
}

// --- the work-record list and the consumables -------------------------------------------------------

void TFprojekt::setWorkRecordAb(const QVariant &text)
{
    if (!PrStundenSQL->Active() || PrStundenSQL->IsEmpty())
        return;
    const QVariant id = PrStundenSQL->value(QStringLiteral("id"));
    QString err;
    if (!Db::exec(Projekt->connection(), QStringLiteral("UPDATE Std SET AB = ? WHERE id = ?"), {text, id}, &err))
        throw DbError(QStringLiteral("Der AB-Text kann nicht gespeichert werden: %1").arg(err));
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
    CheckTextWidth(Projekt->connection(), QStringLiteral("Std"), QStringLiteral("AB"), text, QStringLiteral("AB"));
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
    QSqlDatabase db = Projekt->connection();
    QSaveFile file(ProgramFolder + QLatin1String(NetRateReportFile));
    if (!file.open(QIODevice::WriteOnly)) {
        prompter().error(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    WriteTransaction tx(db, QStringLiteral("Projekt"));
    if (!tx.ok())
        throw DbError(QStringLiteral("Die Stundensätze können nicht eingetragen werden: %1").arg(tx.error()));

    struct Row {
        QVariant id;
        QString name;
        double rate;
    };
    QList<Row> rows;
    {
        QSqlQuery q(db);
        QString err;
        if (!Db::run(db, q,
                     QStringLiteral("SELECT Projekt.id, Adr.Name1, Adr.Stdnetto FROM Projekt "
                                    "INNER JOIN Adr ON Projekt.adrKdnr = Adr.Kdnr ORDER BY Projekt.id"),
                     QVariantList{}, &err))
            throw DbError(QStringLiteral("Die Projekte können nicht gelesen werden: %1").arg(err));
        while (q.next())
            rows.append({q.value(0), q.value(1).toString(), q.value(2).isNull() ? 0.0 : q.value(2).toDouble()});
    }

    auto *namePanel = Status->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
    auto *ratePanel = Status->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    QByteArray report;
    // A cancel keeps the rates entered so far, and the file lists their projects.
    const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projektnetto eintragen"));
    const int total = int(rows.size());
    int done = 0;
    for (const Row &r : std::as_const(rows)) {
        if (!progress->step(done, total, QStringLiteral("Projekt %1 von %2: %3").arg(done + 1).arg(total).arg(r.name)))
            break;
        if (r.rate == 0)
            report += ToWin1252(QStringLiteral("Kein Netto-Stundensatz bei ") + r.name) + "\r\n";
        QString err;
        if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET Stdnetto = ? WHERE id = ?"), {r.rate, r.id}, &err))
            throw DbError(QStringLiteral("Der Stundensatz des Projekts bei %1 kann nicht eingetragen werden: %2").arg(r.name, err));
        namePanel->setText(r.name);
        ratePanel->setText(FormatFloat(r.rate, QStringLiteral("#,##0.00 €")));
        // Progress a user can follow, without a redraw for every one of thousands of projects.
        if (sinceRedraw.elapsed() >= 50 || &r == &rows.constLast()) {
            Status->repaint();
            sinceRedraw.restart();
        }
        ++done;
    }
    // The file first: a list that cannot be written leaves every project as it was.
    if (file.write(report) != report.size() || !file.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file.fileName(), file.errorString()));
    if (!tx.commit())
        throw DbError(QStringLiteral("Die Stundensätze können nicht eingetragen werden: %1").arg(tx.error()));
    if (!Projekt->IsEmpty() && Projekt->state() == Dataset::State::Browse)
        Projekt->RefreshRecord();
    const QString summary = progressSummary(done, total, QStringLiteral("Projekten eingetragen"), done < total);
    prompter().plain(done < total ? summary : QStringLiteral("Fertig\n") + summary);
}

} // namespace lb
