#pragma once
// Reads the RTF that word processors write into a QTextDocument: character formatting (font, size,
// bold, italic, underline, strike-out, colours, super- and subscript, hidden text), paragraphs with
// alignment, indents, spacing and tab stops, line breaks, the document's code page and per-font
// character sets (\'xx), Unicode escapes (\uN with \ucN), the usual typographic symbols, field results,
// and embedded PNG, JPEG and EMF pictures. Everything else (style sheets, document info, headers,
// footnotes, objects, ...) is skipped.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace lb {

// Replaces the document's content. False (and `error`) when the data is not RTF.
bool ReadRtf(const QByteArray &rtf, QTextDocument *doc, QString *error = nullptr);

// A header text file: RTF, or plain Windows-1252 text when it is no RTF. False when it cannot be read.
bool LoadRichTextFile(const QString &path, QTextDocument *doc, QString *error = nullptr);

} // namespace lb
