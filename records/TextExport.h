#pragma once
// Text files the statistics windows export: the file asked for through the prompter, the text written
// in Windows-1252.
#include <QString>

namespace lb {

// Asks for the file to write (`filter` as "Text|*.txt|Alle|*.*"); empty when cancelled. A name without
// an extension gets `defaultSuffix` (without the dot).
QString ChooseExportFile(const QString &caption, const QString &filter, const QString &defaultSuffix);

// Writes `text` to `path` as Windows-1252, replacing an existing file. Throws DbError with the reason when
// the file cannot be written; the file is then left as it was.
void WriteExportFile(const QString &path, const QString &text);

} // namespace lb
