#pragma once
// Text measurement for report layout: one fixed device at 96 dpi, unhinted design metrics, so a layout
// holds on every device it is replayed on.
#include <QFont>
#include <QString>
#include <QVector>

class QPaintDevice;

namespace lb {

struct TextLine {
    qreal x = 0;      // offset within the item (alignment)
    qreal y = 0;      // top of the line within the block
    qreal ascent = 0;
    qreal height = 0;
    QString text;
};

struct TextBlock {
    QVector<TextLine> lines;
    qreal width = 0;  // widest line
    qreal height = 0; // all lines
};

// The device every report is measured against (96 dpi).
QPaintDevice *MeasureDevice();

// The font as the layout uses it: unhinted, so widths do not depend on a device's pixel grid.
QFont LayoutFont(const QFont &font);

// Lays out text in lines: paragraphs at line breaks, wrapped at `width` when `wrap` (words, or anywhere
// when a word is longer than the line), aligned within `width`. Without wrap a line wider than a given
// width is cut to the characters that fit.
TextBlock LayoutText(const QString &text, const QFont &font, qreal width, Qt::Alignment alignment, bool wrap);

// A character of a font with symbol character set (Symbol, Wingdings) as Unicode, so it can be drawn in any
// font; a null QChar when the mapping knows no Unicode counterpart for the code.
QChar SymbolFontChar(uchar code, bool wingdings);

} // namespace lb
