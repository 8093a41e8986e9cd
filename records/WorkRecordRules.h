#pragma once
// Time and billing rules of a work record: quarter-hour times, worked hours with two decimals, billed
// hours from the customer's minimum and cycle, the stamps and the hour-type flags. They work on the
// current row of any dataset over table Std, so the work-record window, record creation and tests share
// them; the window's handlers of the same names only call these.
//
// The dataset carries, besides the columns of Std, the looked-up fields `Mindauer` (customer minimum,
// from the shared customer table under its filter), `abrZyklus` (the customer's billing cycle in
// minutes), `exakt` (the hour type is minute-exact) and the calculated `DauerAbrechnungMin`;
// AddWorkRecordRuleFields adds them. A field that is missing or empty counts as 0 or false.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>


namespace lb {

class Dataset;

namespace WorkHours {

constexpr int QuarterHour = 15;          // minutes
constexpr double LeastBilledHours = 0.25;

// Hours times 60 may land a hair off a whole minute in binary floating point (2.05 h * 60 is
// 122.99999...); values this close to a whole minute count as that minute.
constexpr double MinuteTolerance = 1e-6;

// Whole minutes of `hours`, the fraction cut off (towards zero).
int WholeMinutes(double hours);
// Minutes with a fraction rounded up to the next whole minute when positive; negative values keep
// their fraction. Values within the tolerance of a whole minute become that minute.
double MinutesUp(double minutes);
// Hours rounded to two decimals, halves away from zero.
double RoundHours(double hours);

// Seconds and milliseconds dropped, the minute down to a multiple of 15.
QDateTime QuarterFloor(const QDateTime &dt);
QTime QuarterFloor(const QTime &t);
// Seconds and milliseconds dropped, the minute up to a multiple of 15 (24:00 becomes 0:00 of the next day).
QDateTime QuarterCeil(const QDateTime &dt);

// Billed hours of `worked` hours: 0 when not billable; otherwise at least the customer minimum (unless
// the type is minute-exact) and at least a quarter hour, then whole minutes rounded up to the cycle
// (0 = no cycle, the hours stay as they are).
double BilledHours(double worked, bool billable, double minimum, bool exact, int cycleMinutes);

} // namespace WorkHours

// Statements of the window's customer list (`uadr`: kdnr, Name, mindauer, stdzyklus, km, ort) and its
// hour types for one customer (`uStdTypen`: the types of every customer and the customer's own).
QString WorkRecordCustomerSql();
void SetWorkRecordHourTypes(Dataset &types, int kdnr);

// The delete rule of a work record created by `createdBy`: right 17, or right 78 for one's own records;
// the refusal, and the question with the record's number and customer name.
bool MayDeleteWorkRecord(const QString &createdBy);
inline const QString NoDeleteRightMessage = QStringLiteral("Sie haben keine Lösch-Berechtigung.");
QString DeleteWorkRecordQuestion(int nr, const QString &customerName);
// What deleting a work record asks about: its number, creator, closed flag and customer's name.
struct WorkRecordHead {
    int nr = 0;
    QString createdBy;
    bool closed = false;
    QString customerName; // first name and name
};
// Work record `id` as stored now; none when it does not exist. DbError when it cannot be read.
std::optional<WorkRecordHead> ReadWorkRecordHead(QSqlDatabase db, int id);
// Deletes work record `id`; with `openOnly` only while it is not closed, as read inside the delete.
// Returns whether it was deleted (false: gone meanwhile, or closed). DbError when it cannot be deleted.
bool DeleteWorkRecord(QSqlDatabase db, int id, bool openOnly);

// Adds the looked-up and calculated fields the rules read to `std` (before it opens): `Mindauer` from
// `customers` (the shared customer table, KDNR/MinDauer; its filter applies), `abrZyklus` from `uadr`
// (kdnr/stdzyklus), `exakt` from `hourTypes` (id/exakt), and `DauerAbrechnungMin`; sets the display
// masks "0.00 Std", "#0 Min" and "(## Min)". Null sources leave that look-up empty.
void AddWorkRecordRuleFields(Dataset &std, Dataset *customers, Dataset *uadr, Dataset *hourTypes);
// Binds the insert stamp, the save rule and the calculated field to the events of `std`. A window that
// needs more in those events wraps them.
void BindWorkRecordRules(Dataset &std);

// Start rounded down and end up to the quarter hour, an end before the start repaired, worked hours
// from the span, then billed hours. Does nothing unless `std` is in edit or insert state.
void NormalizeTimes(Dataset &std);
// Billed hours from worked hours, billable flag, customer minimum and cycle, minute-exact type.
void ComputeBilledDuration(Dataset &std);
// Worked hours typed by the user move the end, or (negative) the start; then both rules above.
void editdauerExit(Dataset &std);
// Insert stamp: creation date (today, no time) and the user's initials.
void StdAfterInsert(Dataset &std);
// Save rule: change stamp, then the billed hours again.
void StdBeforePost(Dataset &std);
// The hour type's billable and travel flags onto the record (both false for an unknown type).
void EditTypCloseUp(Dataset &std);
// DauerAbrechnungMin: whole minutes of the billed hours.
void stdCalcFields(Dataset &std);

} // namespace lb
