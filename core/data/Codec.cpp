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
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    const auto &high = highBytes();
    const auto it = high.constFind(u);
    if (it == high.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString FromWin1252(const QByteArray &bytes)
{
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

} // namespace lb
