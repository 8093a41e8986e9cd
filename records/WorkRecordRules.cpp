/*
 * Keeps the times, worked hours and billed hours of a work record consistent, and reads, deletes
 * and stamps such records. The arithmetic in WorkHours knows no dataset; the functions below it
 * take values from the current row, call it and write the results back. A typed duration goes
 * through editdauerExit to NormalizeTimes and on to ComputeBilledDuration, and the save rule runs
 * that last step again. The rule fields have to be added before the dataset opens, since a missing
 * one silently counts as 0 or false.
 */
#include "records/WorkRecordRules.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"


#include <QSqlQuery>

#include <cmath>

namespace lb {

namespace WorkHours {

// Works on the absolute value so that negative hours are also cut towards zero: -0.51 hours are
// -30.6 minutes and give -30, where a plain floor would give -31.
int WholeMinutes(double hours)
{
    const double m = std::floor(std::fabs(hours) * 60.0 + MinuteTolerance);
    return int(hours < 0 ? -m : m);
}

double MinutesUp(double minutes)
{
    const double whole = std::round(minutes);
    if (std::fabs(minutes - whole) < MinuteTolerance)
        return whole;
    return minutes > 0 ? std::ceil(minutes) : minutes;
}

// 1.005 * 100 lands just below 100.5 in binary; the added 1e-7 lifts it over the half, so the
// result is 1.01 and not 1.00.
double RoundHours(double hours)
{
    // Halves away from zero, with room for the binary error of values like 1.005.
    const double h = std::floor(std::fabs(hours) * 100.0 + 0.5 + 1e-7) / 100.0;
    return hours < 0 ? -h : h;
}

QTime QuarterFloor(const QTime &t)
{
    if (!t.isValid())
        return QTime(0, 0);
    return QTime(t.hour(), t.minute() - t.minute() % QuarterHour);
}

QDateTime QuarterFloor(const QDateTime &dt)
{
    return WallClock(dt.date(), QuarterFloor(dt.time()));
}

// Seconds are ignored, so 08:15:40 stays at 08:15. For 23:50 the minute goes from 45 to 60, which
// carries into hour 24; QTime cannot hold that hour, hence the step to the next day.
QDateTime QuarterCeil(const QDateTime &dt)
{
    const QTime t = dt.time();
    int minute = t.minute() - t.minute() % QuarterHour;
    if (minute < t.minute())
        minute += QuarterHour;
    int hour = t.hour();
    if (minute == 60) {
        minute = 0;
        ++hour;
    }
    if (hour == 24)
        return WallClock(dt.date().addDays(1), QTime(0, minute));
    return WallClock(dt.date(), QTime(hour, minute));
}

// The order matters: the minimum and the quarter hour are applied first, and the cycle then rounds
// that result. 1.25 hours with a cycle of 60 are 75 minutes, 15 over, so 75 + 60 - 15 = 120
// minutes or 2 hours. A minute-exact type skips the customer minimum but not the quarter hour.
double BilledHours(double worked, bool billable, double minimum, bool exact, int cycleMinutes)
{
    if (!billable)
        return 0;
    double d = worked;
    if (d < minimum && !exact)
        d = minimum;
    if (d < LeastBilledHours)
        d = LeastBilledHours;
    const int m = WholeMinutes(d);
    if (cycleMinutes != 0 && m % cycleMinutes != 0)
        return double(m + cycleMinutes - m % cycleMinutes) / 60.0;
    return d;
}

} // namespace WorkHours

namespace {

const QString kDatum = QStringLiteral("Datum");
const QString kDatumEnde = QStringLiteral("DatumEnde");
const QString kDauerReal = QStringLiteral("DauerReal");
const QString kDauerAbrechnung = QStringLiteral("DauerAbrechnung");
const QString kAbrechnen = QStringLiteral("Abrechnen");

bool editing(const Dataset &ds)
{
    return ds.editing();
}

// A field the dataset may lack (look-ups of a bare table): missing and empty are 0.
double optionalFloat(Dataset &ds, const QString &name)
{
    return ds.FieldIndex(name) < 0 ? 0.0 : ds[name].AsFloat();
}

int optionalInt(Dataset &ds, const QString &name)
{
    return ds.FieldIndex(name) < 0 ? 0 : ds[name].AsInteger();
}

bool optionalBool(Dataset &ds, const QString &name)
{
    return ds.FieldIndex(name) < 0 ? false : ds[name].AsBoolean();
}

// An empty date-time is the zero date, as the rules have always counted it.
QDateTime dateTimeOf(Dataset &ds, const QString &name)
{
    const QDateTime dt = ds[name].AsDateTime();
    return dt.isValid() ? dt : WallClock(TimeBaseDate());
}

// Rounded rather than cut: an end one millisecond short of 10:16 would count as minute 15, and
// QuarterCeil would leave it at 10:15 instead of 10:30.
QDateTime plusHours(const QDateTime &dt, double hours)
{
    return dt.addMSecs(std::llround(hours * 3600000.0));
}

QDateTime plusMinutes(const QDateTime &dt, double minutes)
{
    return dt.addMSecs(std::llround(minutes * 60000.0));
}

QDate today()
{
    return Data ? Data->Today() : QDate::currentDate();
}

QString initials()
{
    return session().Initials;
}

} // namespace

// COALESCE is needed because joining NULL to a text gives NULL in SQL; trim removes the space left
// when one name part is missing.
QString WorkRecordCustomerSql()
{
    return QStringLiteral("SELECT kdnr, trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name1, '')) AS Name, mindauer, "
                          "stdzyklus, km, ort FROM adr");
}

bool MayDeleteWorkRecord(const QString &createdBy)
{
    const Session &s = session();
    return s.hasRight(Right::DeleteAnyWorkRecord) || (s.hasRight(Right::DeleteOwnWorkRecords) && createdBy == s.Initials);
}

QString DeleteWorkRecordQuestion(int nr, const QString &customerName)
{
    // The name is filled in last, so a percent sign with a digit in it is not taken for a
    // placeholder.
    return QStringLiteral("Wollen Sie den Leistungsbogen %1 (%2) wirklich löschen?").arg(nr).arg(customerName);
}

// The left join still finds a record whose customer does not exist; its customer name is then
// empty.
std::optional<WorkRecordHead> ReadWorkRecordHead(QSqlDatabase db, int id)
{
    QSqlQuery q(db);
    QString err;
    if (!Db::run(db, q,
                 QStringLiteral("SELECT Std.Nr, Std.erstelltvon, Std.Abgerechnet, "
                                "trim(COALESCE(Adr.Vorname, '') || ' ' || COALESCE(Adr.Name1, '')) "
                                "FROM Std LEFT JOIN Adr ON Adr.KDNR = Std.adrkdnr WHERE Std.id = ?"),
                 QVariantList{id}, &err))
        throw DbError(QStringLiteral("Der Leistungsbogen konnte nicht gelesen werden: %1").arg(err));
    if (!q.next())
        return std::nullopt;
    return WorkRecordHead{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toString()};
}

bool DeleteWorkRecord(QSqlDatabase db, int id, bool openOnly)
{
    QSqlQuery q;
    QString err;
    // One statement: a record closed by another user a moment ago is not deleted.
    if (!Db::exec(db,
                  openOnly ? QStringLiteral("DELETE FROM Std WHERE id = ? AND Abgerechnet = 0")
                           : QStringLiteral("DELETE FROM Std WHERE id = ?"),
                  {id}, &err, &q))
        throw DbError(QStringLiteral("Der Leistungsbogen konnte nicht gelöscht werden: %1").arg(err));
    return q.numRowsAffected() > 0;
}

void SetWorkRecordHourTypes(Dataset &types, int kdnr)
{
    // The customer is bound: one statement for every customer, compiled once a connection.
    types.setSql(QStringLiteral("SELECT * FROM U_Std_Typen\nWHERE adrkdnr = 0 OR adrkdnr = :kdnr\nORDER BY Bezeichnung COLLATE deutsch"));
    types.setParam(QStringLiteral("kdnr"), kdnr);
}

// The look-ups follow adrkdnr and Typ, so a change of customer or hour type changes the minimum,
// cycle and exactness that ComputeBilledDuration reads.
void AddWorkRecordRuleFields(Dataset &std, Dataset *customers, Dataset *uadr, Dataset *hourTypes)
{
    std.addLookupField(QStringLiteral("Mindauer"), QStringLiteral("adrkdnr"), customers, QStringLiteral("KDNR"),
                       QStringLiteral("MinDauer"));
    std.addLookupField(QStringLiteral("abrZyklus"), QStringLiteral("adrkdnr"), uadr, QStringLiteral("kdnr"),
                       QStringLiteral("stdzyklus"));
    std.addLookupField(QStringLiteral("exakt"), QStringLiteral("Typ"), hourTypes, QStringLiteral("id"),
                       QStringLiteral("exakt"));
    std.addCalcField(QStringLiteral("DauerAbrechnungMin"), FieldKind::Integer);
    std.setDisplay(kDauerAbrechnung, {}, 0, QStringLiteral("0.00 Std"));
    std.setDisplay(QStringLiteral("abrZyklus"), {}, 0, QStringLiteral("#0 Min"));
    std.setDisplay(QStringLiteral("DauerAbrechnungMin"), {}, 0, QStringLiteral("(## Min)"));
}

// Assigning replaces a handler set earlier, so a window that wraps these events has to do so after
// this call.
void BindWorkRecordRules(Dataset &std)
{
    std.AfterInsert = [](Dataset &ds) { StdAfterInsert(ds); };
    std.BeforePost = [](Dataset &ds) { StdBeforePost(ds); };
    std.OnCalcFields = [](Dataset &ds) { stdCalcFields(ds); };
}

void NormalizeTimes(Dataset &std)
{
    // Without this check the Edit below would open an edit on a row that is merely being viewed.
    if (!editing(std))
        return;
    QDateTime s = dateTimeOf(std, kDatum);
    QDateTime e = dateTimeOf(std, kDatumEnde);
    // Start 08:10, end 07:00 and 1.5 worked hours give an end of 09:40, then 08:00 to 09:45 and
    // 1.75 hours.
    if (e < s) {
        // The typed end is dropped: the previous worked hours count from the start.
        std[kDatumEnde].SetAsDateTime(plusHours(s, std[kDauerReal].AsFloat()));
        e = dateTimeOf(std, kDatumEnde);
    }
    s = WorkHours::QuarterFloor(s);
    e = WorkHours::QuarterCeil(e);
    std.Edit();
    std[kDatum].SetAsDateTime(s);
    std[kDatumEnde].SetAsDateTime(e);
    std[kDauerReal].SetAsFloat(WorkHours::RoundHours(double(s.secsTo(e)) / 3600.0));
    ComputeBilledDuration(std);
}

void ComputeBilledDuration(Dataset &std)
{
    if (!std.Active())
        return;
    std.Edit();
    const bool billable = std[kAbrechnen].AsBoolean();
    std[kDauerAbrechnung].SetAsFloat(WorkHours::BilledHours(std[kDauerReal].AsFloat(), billable,
                                                            optionalFloat(std, QStringLiteral("Mindauer")),
                                                            optionalBool(std, QStringLiteral("exakt")),
                                                            optionalInt(std, QStringLiteral("abrZyklus"))));
}

// A positive duration keeps the start, a negative one the end: -1.5 with an end at 12:00 puts the
// start at 10:30 and stores 1.5. The quarter-hour rule may then lengthen it: 1.6 hours from 08:00
// end at 09:36, move to 09:45 and count as 1.75.
void editdauerExit(Dataset &std)
{
    std.Edit();
    double m = WorkHours::MinutesUp(std[kDauerReal].AsFloat() * 60.0);
    if (m < 0) {
        // Counted back from the end.
        m = -m;
        std[kDatum].SetAsDateTime(plusMinutes(dateTimeOf(std, kDatumEnde), -m));
    } else {
        std[kDatumEnde].SetAsDateTime(plusMinutes(dateTimeOf(std, kDatum), m));
    }
    std[kDauerReal].SetAsFloat(WorkHours::RoundHours(m / 60.0));
    NormalizeTimes(std);
    ComputeBilledDuration(std);
}

void StdAfterInsert(Dataset &std)
{
    std[QStringLiteral("erstellt")].SetAsDateTime(WallClock(today()));
    std[QStringLiteral("erstelltvon")].SetAsString(initials());
}

// Computing again here catches changes that did not do so themselves, such as the billable flag
// set by EditTypCloseUp.
void StdBeforePost(Dataset &std)
{
    std[QStringLiteral("geaendert")].SetAsDateTime(WallClock(today()));
    std[QStringLiteral("geaendertvon")].SetAsString(initials());
    ComputeBilledDuration(std);
}

// The type is read before Edit, so a failed query leaves the record untouched.
void EditTypCloseUp(Dataset &std)
{
    QSqlQuery q(std.connection());
    QString err;
    if (!Db::run(std.connection(), q, QStringLiteral("SELECT abrechnen, anfahrt FROM u_std_typen WHERE id = ?"),
                 QVariantList{std[QStringLiteral("Typ")].AsInteger()}, &err))
        throw DbError(QStringLiteral("Der Stundentyp konnte nicht gelesen werden: %1").arg(err));
    const bool found = q.next();
    const bool billable = found && q.value(0).toInt() != 0;
    const bool travel = found && q.value(1).toInt() != 0;
    std.Edit();
    std[kAbrechnen].SetAsBoolean(billable);
    std[QStringLiteral("Anfahrt")].SetAsBoolean(travel);
}

void stdCalcFields(Dataset &std)
{
    if (std.FieldIndex(QStringLiteral("DauerAbrechnungMin")) >= 0)
        std[QStringLiteral("DauerAbrechnungMin")].SetAsInteger(WorkHours::WholeMinutes(std[kDauerAbrechnung].AsFloat()));
}

} // namespace lb
