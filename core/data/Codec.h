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

} // namespace lb
