#pragma once
// The project export file pair: "<name>" with one line for the project and "std-<name>" beside it with one
// line per work record. Windows-1252 text, every field followed by a TAB, lines ending in CR LF, values in
// their German text forms whatever the system's locale (31.12.2015, 31.12.2015 14:30:00, 1,25,
// Wahr/Falsch). Reading both files is kept apart from storing them, so a bad field stores nothing.
//
// What the export writes, the import reads back as it was stored, with these exceptions of the format:
// an integer of no value is written as 0; an empty text is no value; a TAB, CR or LF in a text and a TAB in
// a memo become blanks, and every line break of a memo comes back as CR LF.
// A file whose values hold characters Windows-1252 has no byte for is written as UTF-8 with a byte-order
// mark instead, so they come back unchanged (the export says so: older versions refuse such a file at its
// first field). A file is read as UTF-8 when it starts with that mark, or when it is valid UTF-8 with bytes
// above 127 (a file written by hand with a Linux editor); otherwise as Windows-1252. Written 1252 bytes
// that would pass for UTF-8 are therefore written as UTF-8 with the mark too.
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Progress.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lb {

class Dataset;

namespace ProjectFiles {

enum class Kind { Integer, Text, Memo, DateTime, Boolean, Float };

struct Column {
    const char *name; // column of Projekt or Std
    Kind kind;
};

// The project line's 11 fields and the work-record line's 18, in file order.
const QList<Column> &ProjectColumns();
const QList<Column> &WorkRecordColumns();

// The statement of the work-record file, completed with "where projektid=<id>" and "order by id".
inline constexpr char RecordTemplate[] = "lb-stdex_import.txt";

// "std-" + the file name, in the project file's folder.
QString WorkRecordFileName(const QString &projectFile);
// The export name proposed for a project: its number and ".txt".
QString ProposedFileName(const QVariant &nr);

// One value in its text form, and back. FromText throws nothing: false with `why` (German) when the text is
// no value of that kind or does not fit `target`, the column it goes to (Db::tableInfo: a text's width, an
// integer's range, 32 bits on PostgreSQL and 64 on SQLite), or is a text with a NUL. An empty field is no
// value (an integer of no value is written as 0); a date written as 30.12.1899 by older exports is no
// value too.
// Numbers are written in full, without exponent and with as many digits as it takes to read the same
// double back (0,000001; 1000000000000000; 0,30000000000000004); the exponent forms older exports wrote
// ("1E-6", "1,5E+20") are read as well. Dates as 31.12.2015, or 31.12.2015 14:30:00 with a time of day;
// midnight of 30.12.1899 as "30.12.1899 00:00:00", since the bare date stands for no date.
QString ToText(const QVariant &value, Kind kind);
bool FromText(const QString &text, const Column &column, QVariant *value, QString *why, const Db::Column &target = {});

// Thrown when the user cancels an export or import in its progress: a project and its work records are
// written or stored whole or not at all, so nothing was written or stored then.
struct Cancelled {};

struct ExportResult {
    int workRecords = 0;
    QStringList utf8Files; // written as UTF-8 (values with characters Windows-1252 cannot hold)
    QStringList unreadable; // "file, Zeile n, Feld m (column): why" of texts the import refuses (too long, NUL)
};
// Writes the pair for project `projectId`: the project line from `projectValues` (the 11 values of
// ProjectColumns, as shown, unsaved edits included) and the work records read through RecordTemplate.
// Both files are written beside their targets first and replace the old pair only when both are complete;
// otherwise the old pair stays and DbError tells why. `progress` (may be null) is asked before each work
// record; a cancel throws Cancelled before any file is written.
ExportResult ExportProjectFiles(QSqlDatabase db, const QVariantList &projectValues, qint64 projectId,
                                const QString &projectFile, Progress *progress = nullptr);

// Reads the first line of the project file (later lines are ignored): the 11 values of ProjectColumns.
// Throws DbError naming file, line and field when a field is no value of its kind or does not fit its
// column in `target`, the database the import goes to.
QVariantList ReadProjectFile(const QString &projectFile, QSqlDatabase target);
// Reads every line of the work-record file: 18 values of WorkRecordColumns each. A missing file is named.
// `progress` (may be null) is asked before each line; a cancel throws Cancelled.
QList<QVariantList> ReadWorkRecordFile(const QString &workRecordFile, QSqlDatabase target, Progress *progress = nullptr);

// Adds the project to `projekt` (table Projekt, project rules bound: the insert stamp comes before the
// file's values, the save rule after) and its work records, all in one write transaction. Leaves the new
// project current and returns its id. Throws ProjectRefused when the save rule refuses and DbError when
// anything cannot be stored; nothing is stored then. `progress` (may be null) is asked before each work
// record; a cancel throws Cancelled, and nothing is stored either.
qint64 StoreProjectImport(Dataset &projekt, const QVariantList &projectValues, const QList<QVariantList> &records,
                          Progress *progress = nullptr);

} // namespace ProjectFiles

// Cuts the first field off `Line`: the text before the first TAB goes to `Field` and is removed from
// `Line` with its TAB; without a TAB `Field` takes the whole of `Line`, which becomes empty.
void CutTabField(QString &Line, QString &Field);

} // namespace lb
