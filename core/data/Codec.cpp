/*
 * Converts between QString and Windows-1252 or UTF-8 bytes and tells which encoding a text uses.
 * Decoding indexes kHigh for the bytes 0x80 to 0x9F, and encoding looks up the same table in
 * reverse. DecodeText reports the encoding it found, which a caller can hand to EncodeText to
 * write the text back the same way.
 */
#include "core/data/Codec.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace lb {

namespace {

// 0x80..0x9F; everything from 0xA0 on equals Latin-1. Not Latin-1 here: 0x80 is the euro sign.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// Reverse of kHigh for the characters outside 0x00..0x7F and 0xA0..0xFF.
const QHash<char16_t, char> &highBytes()
{
    // Built from kHigh on the first call and kept, so both directions always agree.
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 32; ++i)
            m.insert(kHigh[i], char(0x80 + i));
        return m;
    }();
    return map;
}

std::optional<char> win1252Byte(char16_t u)
{
    // Here the character code is the byte itself. Others go through the table: the euro sign
    // 0x20AC comes back as 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    const auto &high = highBytes();
    const auto it = high.constFind(u);
    if (it == high.constEnd())
        return std::nullopt;
    return *it;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; true when it holds a
// multi-byte sequence.
bool isMultibyteUtf8(const QByteArray &bytes)
{
    bool multibyte = false;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        char32_t cp = 0;
        // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF; both
        // end in the last branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused: a lead at index 8 of 10 bytes with two to
        // follow would need index 10.
        if (i + follow >= size)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: C3 A4 gives 3, then 3 * 64 + 0x24 = 0xE4, the
            // letter ä.
            cp = (cp << 6) | (c & 0x3F);
        }
        // The value must need its length: E0 80 AF decodes to 0x2F, below 0x800, and is refused as
        // overlong.
        if ((follow == 2 && cp < 0x800) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multibyte = true;
        i += follow + 1;
    }
    return multibyte;
}

} // namespace

QString FromWin1252(const QByteArray &bytes)
{
    // One byte gives exactly one character, so the loop fills each position left uninitialized
    // here.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray ToWin1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const auto b = win1252Byte(text.at(i).unicode())) {
            bytes.append(*b);
            continue;
        }
        // One '?' per character, not per UTF-16 unit.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

bool FitsWin1252(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return win1252Byte(c.unicode()).has_value(); });
}

TextEncoding DetectTextEncoding(const QByteArray &bytes)
{
    // Tested first: the mark is itself a valid three-byte sequence and would otherwise count as
    // plain Utf8.
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8WithBom;
    return isMultibyteUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Win1252;
}

QString DecodeText(const QByteArray &bytes, TextEncoding *encoding)
{
    const TextEncoding found = DetectTextEncoding(bytes);
    if (encoding)
        *encoding = found;
    switch (found) {
    case TextEncoding::Utf8WithBom:
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Win1252:
        break;
    }
    return FromWin1252(bytes);
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    return encoding == TextEncoding::Win1252 ? ToWin1252(text) : text.toUtf8();
}

bool IsTextData(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes from 0x80 up pass as well, so umlauts in either encoding count as text.
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\f' || b == '\r')
            continue;
        if (b == 0x1A && i == bytes.size() - 1)
            continue;
        return false;
    }
    return true;
}

} // namespace lb
