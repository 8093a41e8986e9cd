/*
 * Lets the user pick a work record's day, start and end in a modal dialog and writes the choice
 * back to the row. Pending input is posted before the dialog opens, so a cancel drops the dialog's
 * values but not those earlier edits. After OK the row must be in edit before NormalizeTimes,
 * which otherwise does nothing, and Post comes last.
 */
#include "records/TimeSpan.h"

#include "core/app/Gettime.h"
#include "core/controls/DbControls.h"
#include "core/controls/Modal.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "records/WorkRecordRules.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>

namespace lb {

namespace {
const QString kDatum = QStringLiteral("Datum");
const QString kDatumEnde = QStringLiteral("DatumEnde");
} // namespace

bool bttimeClick(Dataset &std)
{
    // Text typed into the record's fields is read (or refused) before the dialog saves the row.
    if (!CommitControls(&std))
        return false;
    if (!Fgettime)
        Fgettime = new TFgettime(nullptr);
    if (std.editing())
        std.Post();
    const QDateTime start = std[kDatum].AsDateTime();
    const QDateTime end = std[kDatumEnde].AsDateTime();
    Fgettime->zeitvon->setTime(start.isValid() ? start.time() : QTime(0, 0));
    Fgettime->zeitbis->setTime(end.isValid() ? end.time() : QTime(0, 0));
    if (start.isValid())
        Fgettime->kalender->setSelectedDate(start.date());
    Fgettime->hinweis->hide();
    if (ExecModal(*Fgettime) != QDialog::Accepted)
        return false;
    std.Edit();
    const QDate day = Fgettime->kalender->selectedDate();
    const QDateTime s = WallClock(day, Fgettime->zeitvon->time());
    QDateTime e = WallClock(day, Fgettime->zeitbis->time());
    // With 22:00 and 01:30 the span is 3.5 hours; equal times are not moved and give a span of
    // zero.
    if (e < s)
        e = e.addDays(1); // the end lies on the following day
    std[kDatum].SetAsDateTime(s);
    std[kDatumEnde].SetAsDateTime(e);
    NormalizeTimes(std);
    std.Post();
    return true;
}

} // namespace lb
