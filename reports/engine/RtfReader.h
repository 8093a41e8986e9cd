#pragma once
// Reads the RTF that word processors write into a QTextDocument: character formatting (font, size,
// bold, italic, underline, strike-out, colours, super- and subscript, hidden text), paragraphs with
// alignment, indents, spacing and tab stops, line breaks, the document's code page and per-font
// character sets (\'xx), Symbol and Wingdings characters as Unicode, Unicode escapes (\uN with \ucN),
// the usual typographic symbols, field results, embedded PNG, JPEG, BMP, EMF and WMF pictures (metafiles
// stay vectors), the text of text frames and the pictures of picture frames (in paragraphs of their own
// where they are anchored) and the shown result of embedded objects. Style sheets, document info, page
// headers, footnotes and the like are skipped; reading ends with the document's closing brace.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace lb {

// Replaces the document's content. False (and `error`) when the data is not RTF (a UTF-8 byte-order mark
// before "{\rtf" is skipped). `omitted` tells in one German
// line what the document has that the text cannot show (drawings, objects without result, unreadable or
// incomplete pictures); empty when nothing.
bool ReadRtf(const QByteArray &rtf, QTextDocument *doc, QString *error = nullptr, QString *omitted = nullptr);

// A header text file: RTF, or plain text (DecodeText) when it is no RTF. False (and a German `error`) when
// it cannot be read or is neither RTF nor text (binary data such as a renamed DOCX).
bool LoadRichTextFile(const QString &path, QTextDocument *doc, QString *error = nullptr,
                      QString *omitted = nullptr);

} // namespace lb
