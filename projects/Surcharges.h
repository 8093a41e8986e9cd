#pragma once
// The surcharge calculation: the work records of one project cut at the customer's surcharge windows
// into pieces with their factor, worked hours and billed quarter hours, written to tmp_stunden. No
// widgets: the project window, the hours archive, the statements, tests and background runs all call it
// on a connection. Also the exact net amount of a number of hours at a rate and factor.
//
// tmp_stunden is the connection's own table (Db::ensureSessionScratch): a calculation replaces only the
// pieces of its own connection, and every reader on that connection sees the last calculation run there.
#include "customers/CustomerRules.h" // SurchargeWindow

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

namespace lb {

// Query templates in SqlFolder.
namespace SurchargeTemplate {
// The project's work records: columns ProjektID, id, Nr, Datum, DatumEnde, DauerReal, DauerAbrechnung,
// Abrechnen, mitarbeiter, inhalt; ends before its WHERE ("where projektid=... and std.typ<>..." and
// "order by datum" follow).
inline constexpr char WorkRecords[] = "lb-WV_stundenorg.txt";
// The pieces with their work records and employees: MAname, projektid, mitarbeiter, Beschreibung, Nr,
// orgstdid, Beginn, Ende, Abrechnung, Rabatt, Aufschlag; ends before its ORDER BY.
inline constexpr char Details[] = "lb-WV_stundenliste.txt";
// Billed hours per factor: Aufschlag, Stunden, Stdnetto; complete. The net amount (gesamtnetto) is
// computed by the program from them (SurchargeNetCents), exactly.
inline constexpr char Sums[] = "lb-wv_summe.txt";
} // namespace SurchargeTemplate

// The billing step of the pieces in minutes.
inline constexpr int SurchargeRoundingStep = 15;

// Day number of the surcharge windows: 1 = Sunday, 2 = Monday ... 7 = Saturday.
int SurchargeDayNumber(const QDate &date);

// One piece of a work record, as a row of tmp_stunden.
struct SurchargePiece {
    int orgStdId = 0;       // Std.id
    QDateTime start, stop;  // NeuStart, NeuStop
    double real = 0;        // neuReal: the piece's hours, rounded half up to two decimals
    double billed = 0;      // neuAbrechnung: whole rounding steps, in hours
    double discount = 1.0;  // Rabatt
    double factor = 1.0;    // Aufschlag
    bool operator==(const SurchargePiece &) const = default;
};

// Cuts one work record (`id`, `start` to `end`, its billed hours `billed`) into at most three pieces.
// `windows` in list order (the first that holds a time wins, both bounds inclusive, times of day as whole
// seconds); `day` is the day number of the record's start (1 for a holiday), used for every lookup, also
// past midnight. Each piece's billed time is rounded up to `roundingStep` minutes; pieces of no or
// negative length are left out, except for a record without billed hours (`billed` 0), whose pieces all
// come at factor 1.0 with 0 billed hours. The cuts always lie between the record's start and end, in
// order: a window listed before an overlapping one, a record running past midnight or a start in no
// window give pieces that together cover exactly the record.
QList<SurchargePiece> CutAtSurchargeWindows(const QList<SurchargeWindow> &windows, int day, int id,
                                            const QDateTime &start, const QDateTime &end, double billed,
                                            int roundingStep = SurchargeRoundingStep);

// The surcharge windows of customer `kdnr` in list order (by id), all of them. Throws DbError.
QList<SurchargeWindow> ReadSurchargeWindows(QSqlDatabase db, int kdnr);

struct SurchargeRun {
    int records = 0; // work records priced (travel records are not)
    int pieces = 0;  // rows written to tmp_stunden
};

// The calculation for project `projectId` of customer `customerKdNr`: reads the customer's windows and
// the holidays once, the project's work records other than hour type `travelTypeId` through the template
// SurchargeTemplate::WorkRecords in order of their start, cuts each (CutAtSurchargeWindows; a date that
// stands exactly once in Feiertage counts as Sunday; a record without start or end gives no piece), then
// replaces the connection's tmp_stunden by the pieces in one transaction. Throws DbError (a missing
// template, a statement the database refuses); the pieces of the previous calculation then stay as
// they were.
SurchargeRun ComputeSurcharges(QSqlDatabase db, int projectId, int customerKdNr, int travelTypeId,
                               int roundingStep = SurchargeRoundingStep);
// The same inside the caller's write transaction on `db` (DbError when none is open), for a caller that
// reads the pieces in that transaction: a session the server ends meanwhile takes its pieces along, and
// the caller's transaction, run again on the new session, computes them again.
SurchargeRun ComputeSurchargesInTransaction(QSqlDatabase db, int projectId, int customerKdNr, int travelTypeId,
                                            int roundingStep = SurchargeRoundingStep);

class Dataset;
// Adds the calculated field "gesamtnetto" (display "#,#0.00 €") to a dataset over the sums template
// (columns Stdnetto, Stunden, Aufschlag): SurchargeNetAmount of the row. Call before opening.
void AddSurchargeNetField(Dataset &sums);

// Net amount in cents of `hours` at `rate` per hour and `factor`: the exact decimal product of the three
// values (each taken as its shortest decimal form, at most six places behind the point), rounded half
// away from zero to cents. 85.50 x 1.00 x 1.15 gives 9833.
qint64 SurchargeNetCents(double rate, double hours, double factor);
// The same in euros (cents / 100), for display.
double SurchargeNetAmount(double rate, double hours, double factor);

} // namespace lb
