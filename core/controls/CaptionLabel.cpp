/*
 * Measures a label's size hints once for each combination of properties that affects them, and
 * serves repeats from a hash that lives as long as the process. CaptionLabel sends both of its
 * hint methods through MeasuredLabelHints, so one measurement answers both and is shared by all
 * labels with an equal key.
 */
#include "core/controls/CaptionLabel.h"

#include <QHash>
#include <QStyle>

namespace lb {

namespace {

// Everything QLabel measures with: text, font, style, alignment, wrap, direction, margins, frame, indent.
struct Measure {
    QString text;
    QFont font;
    QString style;
    // A further property that changes a label's size must join these, the hash below and the key,
    // or labels that differ in it share one size.
    int flags, format, margin, indent, frame, left, top, right, bottom, minWidth, minHeight;
    bool operator==(const Measure &) const = default;
};

size_t qHash(const Measure &m, size_t seed = 0)
{
    return qHashMulti(seed, m.text, m.font, m.style, m.flags, m.format, m.margin, m.indent, m.frame, m.left, m.top,
                      m.right, m.bottom, m.minWidth, m.minHeight);
}

} // namespace

LabelHints MeasuredLabelHints(QLabel *label, const QString &text)
{
    // A picture or movie is not part of the key, and setText() below would drop it, so such a
    // label is measured directly.
    if (!label->pixmap().isNull() || label->movie())
        return {label->QLabel::sizeHint(), label->QLabel::minimumSizeHint()};
    label->ensurePolished(); // a style sheet may set the font
    const QMargins m = label->contentsMargins();
    // Wrap and direction sit above the alignment bits: left and vertically centred is 0x81, with
    // word wrap 0x10081.
    const Measure key{text,
                      label->font(),
                      label->style()->name(),
                      int(label->alignment()) | (label->wordWrap() ? 0x10000 : 0)
                          | (label->layoutDirection() == Qt::RightToLeft ? 0x20000 : 0),
                      int(label->textFormat()),
                      label->margin(),
                      label->indent(),
                      label->frameWidth(),
                      m.left(),
                      m.top(),
                      m.right(),
                      m.bottom(),
                      label->minimumWidth(),
                      label->minimumHeight()};
    static QHash<Measure, LabelHints> measured;
    auto it = measured.constFind(key);
    if (it == measured.constEnd()) {
        const QString shown = label->text();
        label->setText(text);
        // The QLabel:: prefix bypasses CaptionLabel's overrides, which would call back into this
        // function without end.
        it = measured.insert(key, {label->QLabel::sizeHint(), label->QLabel::minimumSizeHint()});
        label->setText(shown);
    }
    return *it;
}

QSize CaptionLabel::sizeHint() const
{
    return MeasuredLabelHints(const_cast<CaptionLabel *>(this), text()).hint;
}

QSize CaptionLabel::minimumSizeHint() const
{
    return MeasuredLabelHints(const_cast<CaptionLabel *>(this), text()).minimum;
}

} // namespace lb
