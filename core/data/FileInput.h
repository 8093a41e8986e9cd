#pragma once
// Files that come from outside the program (item lists, notes, time entries, import files): read only
// when they are regular files and never beyond a size limit, split into lines whatever their line ends,
// and values that no database stores alike (NUL) refused before anything is written.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace lb {

enum class FileRead {
    Read,    // `data` holds the whole file
    Missing, // no such file (also a link that leads nowhere)
    Refused, // not a regular file, larger than the limit, or unreadable: `error` says which (German)
};

// Reads the file at `path` (a link is followed to its target) when it is a regular file of at most
// `limit` bytes. Devices, pipes and folders are refused without reading from them, and never more
// than limit + 1 bytes are read, so a file that grows meanwhile is refused too.
FileRead ReadLimitedFile(const QString &path, qint64 limit, QByteArray *data, QString *error);

// "1 MB", "4 MB", "512 KB": a limit as a message names it (units of 1024).
QString SizeText(qint64 bytes);

// The lines of a text; a line ends with CR LF, LF or CR. What follows the last line end is the last
// line, so a text that ends with a line end gives an empty last line, and an empty text one empty line.
// ForEachLine hands each line to `each` (a view into `text`) until `each` returns false; false then.
bool ForEachLine(QByteArrayView text, const std::function<bool(QByteArrayView line)> &each);
QStringList SplitLines(const QString &text);

// The refusal of a value with a NUL character, for the message that names file, line and field:
// SQLite would store it, PostgreSQL refuses the whole statement. Empty when the value has none.
QString NulRefusal(QStringView value);
QString NulRefusal(QByteArrayView value);

} // namespace lb
