/*
 * Breaks text into positioned lines for report layout and maps symbol font codes to Unicode.
 * LayoutText measures with the unhinted font from LayoutFont on the shared 96 dpi image from
 * MeasureDevice, so positions do not depend on the screen or printer in use. SymbolFontChar stands
 * apart from the layout and is a pure table lookup.
 */
#include "reports/engine/TextMeasure.h"

#include <QImage>
#include <QStringList>
#include <QTextLayout>

namespace lb {

// The image is built on the first call and lives until the program ends; callers must not delete
// the pointer. Its pixels do not matter, only its resolution: 96 / 0.0254 rounds to 3780 dots per
// metre.
QPaintDevice *MeasureDevice()
{
    static QImage device = [] {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(96 / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return &device;
}

QFont LayoutFont(const QFont &font)
{
    QFont f = font;
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Lays out each paragraph separately and stacks the lines by a running y. A width of 0 or less
// switches off alignment, and without wrap also cutting.
TextBlock LayoutText(const QString &text, const QFont &font, qreal width, Qt::Alignment alignment, bool wrap)
{
    TextBlock block;
    QString normalized = text;
    // CR LF must be replaced before a lone CR, or each Windows line break would count twice.
    // "a\r\nb\rc" gives three paragraphs.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    const QFont f = LayoutFont(font);

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    qreal y = 0;
    // An empty paragraph still yields one line, so blank lines keep their height.
    for (const QString &par : paragraphs) {
        QTextLayout layout(par, f, MeasureDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Without wrap the line is made practically endless, so that its natural width can be
            // compared with the real one below.
            line.setLineWidth(wrap ? width : 1e6);
            TextLine tl;
            int length = line.textLength();
            qreal w = line.naturalTextWidth();
            if (!wrap && width > 0 && w > width) {
                // Cut to the characters that fit entirely.
                const int fit = line.xToCursor(width, QTextLine::CursorOnCharacter);
                length = qMax(0, fit - line.textStart());
                w = line.cursorToX(line.textStart() + length);
            }
            tl.text = par.mid(line.textStart(), length);
            // Trailing white space is removed from the text only; the measured width w is left
            // alone.
            while (!tl.text.isEmpty() && tl.text.back().isSpace())
                tl.text.chop(1);
            tl.y = y;
            tl.ascent = line.ascent();
            tl.height = line.height();
            if (width > 0 && w < width) {
                if (alignment & Qt::AlignRight)
                    tl.x = width - w;
                else if (alignment & Qt::AlignHCenter)
                    tl.x = (width - w) / 2;
            }
            block.width = qMax(block.width, w);
            // y runs on across paragraphs, so each line's position is relative to the whole block
            // and the final y is the block's height.
            y += tl.height;
            block.lines << tl;
        }
        layout.endLayout();
    }
    block.height = y;
    return block;
}

// Codes without a counterpart give a null QChar, which callers must test for. The Wingdings switch
// returns in every case, so those codes do not reach the Symbol tables.
QChar SymbolFontChar(uchar code, bool wingdings)
{
    if (wingdings) {
        // The Wingdings characters that list bullets and check boxes use.
        switch (code) {
        case 0x4A: return QChar(0x263A); // smiling face
        case 0x6C: return QChar(0x25CF); // black circle
        case 0x6E: return QChar(0x25A0); // black square
        case 0x6F: return QChar(0x25A1); // white square
        case 0x71: return QChar(0x2751); // shadowed white square
        case 0x75: return QChar(0x25C6); // black diamond
        case 0x76: return QChar(0x2756); // diamond minus white X
        case 0xA7: return QChar(0x25AA); // small black square
        case 0xD8: return QChar(0x27A2); // arrowhead
        case 0xFB: return QChar(0x2717); // ballot X
        case 0xFC: return QChar(0x2713); // check mark
        case 0xFD: return QChar(0x2612); // ballot box with X
        case 0xFE: return QChar(0x2611); // ballot box with check
        default: return {};
        }
    }
    // The Symbol font's code page: Latin punctuation and digits where ASCII has them, Greek letters,
    // mathematical signs and the pieces of large brackets.
    static const ushort low[0x5F] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, // 20
        0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 2C
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, // 38
        0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, // 44
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, // 50
        0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, // 5C
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, // 68
        0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};       // 74
    // A 0 entry marks a code without a counterpart, as at 0xF0.
    static const ushort high[0x5F] = {
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, // A0
        0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, // AC
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, // B8
        0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, // C4
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, // D0
        0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, // DC
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x27E9, 0x222B, 0x2320, // E8
        0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};       // F4
    // Both tables are indexed from their first code: 0x61 reads low[0x41], which is U+03B1. Codes
    // outside the two ranges, such as 0x7F to 0x9F, end in the null QChar below.
    if (code >= 0x20 && code <= 0x7E)
        return QChar(low[code - 0x20]);
    if (code >= 0xA0 && code <= 0xFE && high[code - 0xA0] != 0)
        return QChar(high[code - 0xA0]);
    return {};
}

} // namespace lb
