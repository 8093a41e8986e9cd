#include "reports/engine/TextMeasure.h"

#include <QImage>
#include <QStringList>
#include <QTextLayout>

namespace lb {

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

TextBlock LayoutText(const QString &text, const QFont &font, qreal width, Qt::Alignment alignment, bool wrap)
{
    TextBlock block;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    const QFont f = LayoutFont(font);

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    qreal y = 0;
    for (const QString &par : paragraphs) {
        QTextLayout layout(par, f, MeasureDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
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
            y += tl.height;
            block.lines << tl;
        }
        layout.endLayout();
    }
    block.height = y;
    return block;
}

} // namespace lb
