#pragma once
// Customer rules that need no window: the floor of new customer numbers, typed and changed customer numbers,
// deleting a customer with its contacts, the default surcharge windows ("Standard"), the use check of hour
// types, the place of the history's note files. Failures throw DbError.
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

namespace lb {

// --- customer numbers ----------------------------------------------------------------------------

// The highest customer number stored anywhere: in the customer table and in every table that refers to
// customers (contacts, history, surcharge windows, discount tiers, contingents, hour types, work records,
// projects, to-do items); 0 when there is none. Deleting a customer leaves its records under its number,
// so a new number must lie above this one, or the new customer would inherit them.
qint64 HighestUsedCustomerNumber(QSqlDatabase db);

// --- typed and changed customer numbers ------------------------------------------------------------

// The customer number column holds 32 bits.
constexpr qint64 MaxCustomerNumber = 2147483647;
// Numbers below 1 are no customer's: 0 means "every customer" to hour types and "no customer" to to-do
// items, -1 "none chosen" to the pickers.
inline bool IsCustomerNumber(qint64 n)
{
    return n >= 1 && n <= MaxCustomerNumber;
}
// The leading whole number of the trimmed text, as the new-customer dialog reads its number fields: "12a" is
// 12, "65,50" is 65; 0 when it begins with no digit. A number too long for 32 bits comes back as
// MaxCustomerNumber + 1, so it is refused rather than wrapped.
qint64 LeadingNumber(const QString &text);
// Why `typed` is no customer number, for the messages of the number change and the new-customer dialog.
QString NotACustomerNumberText(const QString &typed);

// What stands in the way of a customer number.
struct CustomerNumberUse {
    bool customer = false; // a customer has it: its NAME1 is `holder`
    QString holder;
    QString leftRows;      // else the rows a deleted customer left under it ("2 Projekte, 1 ToDo-Eintrag")
};
// The refusal of number `nr` for the rows a deleted customer left under it.
QString NumberLeftByDeletedCustomerText(qint64 nr, const QString &rows);

// Gives customer `oldNr` the number `newNr`, and with it every row that refers to the customer: projects,
// contacts, work records, history, the customer's own hour types, surcharge windows, discount tiers, hour
// contingents and to-do items. The check that `newNr` is free, the customer row (with GEAENDERT :=
// `changedAt`) and the nine columns run in one write transaction: all move or none. General hour types
// (AdrKdNr 0) are nobody's and never move. Returns false with `use` saying why when `newNr` is not free:
// another customer (also `oldNr` itself) has it, or rows of a deleted customer still refer to it (the moved
// customer would own them); nothing changed then. Throws DbError for a number that is no customer number,
// when customer `oldNr` no longer exists, or when a statement fails (nothing changed then).
bool MoveCustomerNumber(QSqlDatabase db, qint64 oldNr, qint64 newNr, const QDateTime &changedAt, CustomerNumberUse *use);

// --- deleting a customer ---------------------------------------------------------------------------

// Deletes the contacts of customer `kdnr`, then the customer, in one write transaction: both or neither.
// Everything else stays under the number (communication entries, history, billing terms, projects, work
// records, to-do items).
void DeleteCustomerAndContacts(QSqlDatabase db, qint64 kdnr);

// --- default surcharge windows ---------------------------------------------------------------------

// The six values of the dialog "Aufschläge einstellen", as typed: times as the mask shows them ("08:00",
// " 8:00", "1_:00"), factors as German decimals ("1,25").
struct SurchargeInput {
    QString begin, end, eveningEnd; // "Geschäftszeit", "bis", "Abend-Ende"
    QString evening, night, sunday; // "Abend", "Nacht & Samstag", "Sonntag"
};
enum class SurchargeField { Begin, End, EveningEnd, Evening, Night, Sunday };
// The label of a field as the dialog shows it.
QString SurchargeFieldLabel(SurchargeField field);

struct SurchargeTerms {
    QTime begin, end, eveningEnd;
    double evening = 0, night = 0, sunday = 0;
};
// Reads all six values before anything is stored: complete times of day as the mask shows them
// (ParseMaskedTimeEntry) in the order begin <= end <= evening end, factors in the plain number form with a
// decimal comma (ParseNumberEntry; "1.50" is no number here). False at the first bad value, with
// its field and a message naming it.
bool ReadSurchargeTerms(const SurchargeInput &in, SurchargeTerms *out, SurchargeField *badField, QString *message);

struct SurchargeWindow {
    int day = 0; // 1 = Sunday ... 7 = Saturday
    QTime from, to;
    double factor = 1;
    bool operator==(const SurchargeWindow &) const = default;
};
// The 22 windows of "Standard": Monday to Friday four each (night, business hours, evening, night), then
// Saturday and Sunday whole days.
QList<SurchargeWindow> DefaultSurchargeWindows(const SurchargeTerms &terms);
// Adds `windows` to the surcharge windows of `kdnr` in one write transaction: all or none.
void StoreSurchargeWindows(QSqlDatabase db, qint64 kdnr, const QList<SurchargeWindow> &windows);
// Deletes every surcharge window of `kdnr` in one write transaction.
void DeleteSurchargeWindows(QSqlDatabase db, qint64 kdnr);
qint64 CountSurchargeWindows(QSqlDatabase db, qint64 kdnr);

// --- hour types ----------------------------------------------------------------------------------

// Work records and archived hours that carry an hour type: deleting the type would leave them without
// its name and billing flags.
struct HourTypeUse {
    qint64 workRecords = 0;
    qint64 archived = 0;
    bool used() const { return workRecords > 0 || archived > 0; }
};
HourTypeUse CountHourTypeUse(QSqlDatabase db, qint64 typeId);
// The refusal for a type in use: its name and how many records use it.
QString HourTypeInUseMessage(const QString &name, const HourTypeUse &use);
// Deletes hour type `typeId` unless it is in use; the count and the delete run in one write transaction, so
// no work record can take the type in between. Returns the use found: nothing was deleted when used().
HourTypeUse DeleteHourTypeIfUnused(QSqlDatabase db, qint64 typeId);

// --- note files -------------------------------------------------------------------------------------

// The long note of history entry `historyId`: "notiz/n<id>" below the program folder.
QString NoteFilePath(qint64 historyId);

} // namespace lb
