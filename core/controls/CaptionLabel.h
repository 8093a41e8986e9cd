#pragma once
// Label sizes measured once a process: laying text out costs more than building most controls, and every new
// window would measure its captions again.
#include <QLabel>

namespace lb {

struct LabelHints {
    QSize hint, minimum;
};

// The size hint and minimum size hint `label` has (as a QLabel) when it shows `text`, measured once a process
// for each text, font, style, alignment, margin and frame. `label` keeps the text it has.
LabelHints MeasuredLabelHints(QLabel *label, const QString &text);

// A QLabel that takes its size hints from MeasuredLabelHints: a changed text or font is measured anew, the
// same caption in the next window is not.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace lb
