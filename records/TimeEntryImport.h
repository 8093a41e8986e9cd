#pragma once
// Time entries from a text file, one a line ("03.02.2009;08:15;1,5;Meier;Wartung"), stored as new work
// records of one employee in a project. The file is read and checked as a whole before anything is
// stored, and all its records are stored in one write transaction, so a bad file imports nothing; only
// a cancel by the user keeps what was stored before it.
#include "core/data/FileInput.h"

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

// Time-entry files are read up to this size: a year of one employee's entries with long descriptions
// is a few hundred KB.
constexpr qint64 TimeEntryFileLimit = 4 * 1024 * 1024;
// One entry is one stretch of work of one person: more than a day is a slip ("830" for "8,30"), and the
// surcharge windows cut a record by the time of day.
constexpr double MaxEntryHours = 24;

// Reads every line of `file` (Windows-1252 text; a UTF-8 byte-order mark is skipped; lines end with
// CR LF, LF or CR): empty lines are skipped, any other line must be an entry. The start time is hours ':'
// minutes of one or two digits each; the duration a decimal number (comma or point) from 0 to
// MaxEntryHours. False with `error` ("Zeile 3, Feld "Beginn": ...") when a line cannot be read or a value
// holds a NUL, or the file is UTF-16. `progress` (may be empty) is told each entry as it is read.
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
// `goOn` (may be empty) is asked before the entry at index `at`; false stops there: the entries before
// it are stored, the rest is not. `stored` (may be null) tells how many were stored.
qint64 StoreTimeEntries(QSqlDatabase db, const QList<TimeEntry> &entries, const TimeEntryTarget &target,
                        const std::function<bool(qsizetype at)> &goOn = {}, qsizetype *stored = nullptr);

// The time-entry file at `path`, read as the import reads it: a regular file of at most
// TimeEntryFileLimit bytes (FileRead, with `error` naming the file).
FileRead ReadTimeEntryFile(const QString &path, QByteArray *bytes, QString *error);

struct TimeEntryFileImport {
    bool missing = false;      // no such file: nothing done, nothing said
    QString message;           // why nothing was stored (German, names file, line and field); empty when stored
    QList<TimeEntry> entries;  // the stored entries
    qint64 first = 0;          // the number of the first; the others follow one by one
    qsizetype total = 0;       // the entries of the file
    bool cancelled = false;    // the user stopped the import after `entries`
};

// The import command: reads the file at `path`, and stores every entry as a work record of `target`, or
// none when the file or a line is refused or the records cannot be stored. Shows its progress over the
// entries (startProgress); a cancel keeps the entries stored before it. `storing` (may be empty) is told
// each entry before it is stored.
TimeEntryFileImport ImportTimeEntryFile(QSqlDatabase db, const QString &path, const TimeEntryTarget &target,
                                        const std::function<void(const TimeEntry &)> &storing = {});

// What the import did, for its closing message: "3 von 10 Einträgen importiert; abgebrochen."
QString TimeEntryImportSummary(const TimeEntryFileImport &import);

// What the dialog's log shows, bounded so that a large file cannot flood it: the lines of a chosen
// file, and after an import each entry's log line, number and line as read. At most LogLines lines of
// at most LogLineChars characters; a last line says how many more there are.
constexpr int LogLines = 3000, LogLineChars = 500;
QString TimeEntryFileView(const QByteArray &file);
QString TimeEntryImportLog(const TimeEntryFileImport &import);

} // namespace lb
