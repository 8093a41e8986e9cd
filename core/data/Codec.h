#pragma once
// Windows-1252, the single-byte code page of every text the program stores or exchanges.
#include <QByteArray>
#include <QString>

namespace lb {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same number, so bytes survive a round trip.
QString FromWin1252(const QByteArray &bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray ToWin1252(const QString &text);
// Every character of `text` has a Windows-1252 byte: ToWin1252 writes it without a '?'. Paths and
// names that go into ini files are checked with it before they are written.
bool FitsWin1252(const QString &text);

// How a text file the program reads is encoded, so that a changed file is written back the same way.
enum class TextEncoding {
    Win1252,     // the program's own files, and files from Windows programs
    Utf8,        // valid UTF-8 with at least one multi-byte sequence (files from Linux editors)
    Utf8WithBom, // begins with the UTF-8 byte-order mark
};

// Windows-1252 unless the bytes begin with the UTF-8 byte-order mark, or are valid UTF-8 that holds a
// sequence of two or more bytes (such a sequence is practically never meant as Windows-1252 text).
// Pure ASCII is Win1252: new text then goes into the file as Windows-1252.
TextEncoding DetectTextEncoding(const QByteArray &bytes);

// The text of a text file's bytes in the encoding DetectTextEncoding finds; a byte-order mark is dropped.
// Every text-file reader of the program decodes through this.
QString DecodeText(const QByteArray &bytes, TextEncoding *encoding = nullptr);

// `text` as bytes in `encoding`, without a byte-order mark; characters without a Windows-1252 byte
// become '?' there.
QByteArray EncodeText(const QString &text, TextEncoding encoding);

// Bytes that are text and no binary data: no NUL and no control byte other than tab, line feed,
// form feed, carriage return and a DOS end-of-file mark (0x1A) at the end. A ZIP archive, a DOCX or a
// picture under a text file's name fails this in its first bytes.
bool IsTextData(const QByteArray &bytes);

} // namespace lb
