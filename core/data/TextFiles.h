#pragma once
// Small text files beside the program: item lists ("design.txt", "notiztyp.txt") and notes. Windows-1252 as
// the program has always written them, or UTF-8 after a byte-order mark; read only as regular files of a
// bounded size.
#include <QString>
#include <QStringList>

namespace lb {

// Item and note files are read only as regular files of at most this size (a longer note is not written).
constexpr qint64 TextFileLimit = 1024 * 1024;

// One item a line: blanks around an item dropped, empty lines skipped. False with `error` (German) when the
// file is missing or cannot be read (not a regular file, over TextFileLimit).
bool ReadItemFile(const QString &path, QStringList *items, QString *error);

// A text file of lines, any line end. The lines come joined by '\n'. A missing file is no error: `exists`
// false and `text` empty. False with `error` (German) when the file cannot be read (not a regular file, over
// TextFileLimit).
bool ReadTextFile(const QString &path, QString *text, bool *exists, QString *error);
// Writes the lines of `text` as Windows-1252, each ended by CR LF, replacing the file atomically (QSaveFile:
// a failed write leaves the old file whole); the folder is created when missing. False with `error` (German)
// when the text holds characters Windows-1252 lacks, would make a file over TextFileLimit, or the folder or
// file cannot be written.
bool WriteTextFile(const QString &path, const QString &text, QString *error);

} // namespace lb
