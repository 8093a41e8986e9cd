#pragma once
// Time entries from a text file, one a line ("03.02.2009;08:15;1,5;Meier;Wartung"), stored as new work
// records of one employee in a project. The file is read and checked as a whole before anything is
// stored, and all its records are stored in one write transaction, so a bad file imports nothing.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>

namespace lb {

// A line holds at most nine fields; only the first five are read.
constexpr int ImportFieldCount = 9;
using ImportFields = std::array<QByteArray, ImportFieldCount>;

// Splits `line` at `separator` into `fields`, from the first: each field is the text up to the next
// separator; fields after the ninth are dropped, and fields the line does not reach are empty.
// Returns how many fields the line has (0 for an empty line), at most nine.
int SplitImportLine(const QByteArray &line, char separator, ImportFields &fields);

struct TimeEntry {
    int line = 0;            // 1-based line number in the file
    QDateTime start, end;    // wall clock; the end is the start plus the hours to the second
    double hours = 0;
    QString contact;         // field 4 as it stands
    QString description;     // field 5, UTF-8 umlauts repaired and double quotes dropped
    QString dateText;        // field 1 as it stands (the status bar shows it)
    QString timeText;        // field 2 cleaned (the log shows it)
    QByteArray raw;          // the line as read
};

// Reads every line of `file` (Windows-1252 text): empty lines are skipped, any other line must be an
// entry. False with `error` naming the line and its field when one cannot be read. `progress` (may be
// empty) is told each entry as it is read.
bool ParseTimeEntries(const QByteArray &file, QList<TimeEntry> *entries, QString *error,
                      const std::function<void(const TimeEntry &)> &progress = {});

// The log line of an entry: "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30".
QString TimeEntryLogLine(const TimeEntry &entry);

struct TimeEntryTarget {
    int employeeId = 0; // System_MA.id; the numbers come from this employee's range
    int kdNr = 0;
    int projectId = 0;
    int type = 0;       // the standard hour type
};

// Stores `entries` as work records of `target` in one write transaction: numbered one after the other
// from the employee's range (above its highest number), billable, worked and billed hours as read, no
// stamps. Returns the first number. Throws DbError (nothing stored) when the employee has no range,
// the range has too few numbers left, or a record cannot be stored.
qint64 StoreTimeEntries(QSqlDatabase db, const QList<TimeEntry> &entries, const TimeEntryTarget &target);

} // namespace lb
