#include "core/controls/TabStrip.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace lb {

namespace {
// However narrow the strip is made, its tabs need no more lines than this.
constexpr int MaxLines = 3;

int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}
} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int TabStrip::addTab(const QString &text)
{
    m_texts << text;
    relayout();
    updateGeometry();
    if (m_current < 0) {
        m_current = 0;
        emit currentChanged(0);
    }
    return count() - 1;
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

void TabStrip::setPosition(Position position)
{
    if (position == m_position)
        return;
    m_position = position;
    relayout();
    updateGeometry();
}

QRect TabStrip::tabRect(int index) const
{
    return m_rects.value(index);
}

int TabStrip::tabAt(const QPoint &pos) const
{
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(pos))
            return i;
    return -1;
}

QSize TabStrip::cellSize() const
{
    // The current tab's text is bold: measure in bold so the strip does not move when the choice does.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Measured once for the font, then for each added tab alone: a strip of many tabs is built tab by tab.
    for (; m_measuredTexts < count(); ++m_measuredTexts)
        m_textWidth = qMax(m_textWidth, fm.horizontalAdvance(m_texts[m_measuredTexts]));
    const int textWidth = m_textWidth;
    // The style's sizes are asked again only when the widest text changed (or the font or style did).
    if (m_cellForWidth == textWidth && m_cell.isValid())
        return m_cell;
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    const QSize content(textWidth + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this),
                        fm.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
    QSize cell = style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, content, this);
    // Single letters would give slivers: a tab is at least as wide as it is high.
    cell.setWidth(qMax(cell.width(), cell.height()));
    m_cell = cell;
    m_cellForWidth = textWidth;
    return cell;
}

QSize TabStrip::bandSize(int lines) const
{
    if (m_texts.isEmpty())
        return {0, 0};
    const QSize cell = cellSize();
    const int perLine = ceilDiv(count(), lines);
    return m_position == Top ? QSize(cell.width() * perLine, cell.height() * lines)
                             : QSize(cell.width() * lines, cell.height() * perLine);
}

void TabStrip::relayout()
{
    m_rects.clear();
    m_lines = 0;
    QMargins margins;
    if (!m_texts.isEmpty()) {
        const QSize cell = cellSize();
        const bool top = m_position == Top;
        const int length = top ? width() : height();
        const int thickness = top ? cell.height() : cell.width();
        const int n = count();
        int perLine = qMax(1, length / (top ? cell.width() : cell.height()));
        // Before the first real size the strip may be a few pixels long: never more lines than it shows,
        // or the margins would ask the window for a band of one tab per line.
        m_lines = qMin(ceilDiv(n, perLine), MaxLines);
        // As few tabs per line as the lines allow, so the last line is not left nearly empty.
        perLine = ceilDiv(n, m_lines);
        m_perLine = perLine;
        const int band = m_lines * thickness;
        for (int i = 0; i < n; ++i) {
            const int line = i / perLine, slot = i % perLine;
            // All lines share one grid, stretched to the strip's length.
            const int from = length * slot / perLine, to = length * (slot + 1) / perLine;
            m_rects << (top ? QRect(from, line * thickness, to - from, thickness)
                            : QRect(width() - band + line * thickness, from, thickness, to - from));
        }
        margins = top ? QMargins(0, band, 0, 0) : QMargins(0, 0, band, 0);
    }
    if (contentsMargins() != margins)
        setContentsMargins(margins);
    update();
}

QSize TabStrip::sizeHint() const
{
    // With a layout, the base class gives the content's hint with the tabs' margins added.
    const QSize content = QWidget::sizeHint().expandedTo(QSize(0, 0));
    return content.expandedTo(bandSize(2));
}

QSize TabStrip::minimumSizeHint() const
{
    const QSize content = QWidget::minimumSizeHint().expandedTo(QSize(0, 0));
    return content.expandedTo(bandSize(MaxLines));
}

bool TabStrip::event(QEvent *e)
{
    // The hint is the tabs': over the content it would only be in the way.
    if (e->type() == QEvent::ToolTip && tabAt(static_cast<QHelpEvent *>(e)->pos()) < 0) {
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

QPixmap TabStrip::tabShape(QStyleOptionTab opt) const
{
    // Most tabs of a strip look alike: each look is drawn once and copied (the customer window has 27 tabs).
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("lb-tabstrip-%1-%2x%3-%4-%5-%6-%7-%8-%9")
                            .arg(style()->name())
                            .arg(opt.rect.width())
                            .arg(opt.rect.height())
                            .arg(int(opt.shape))
                            .arg(int(opt.position))
                            .arg(int(opt.selectedPosition))
                            .arg(uint(opt.state))
                            .arg(opt.palette.cacheKey())
                            .arg(ratio);
    QPixmap shape;
    if (QPixmapCache::find(key, &shape))
        return shape;
    shape = QPixmap(opt.rect.size() * ratio);
    shape.setDevicePixelRatio(ratio);
    shape.fill(Qt::transparent);
    {
        // Styles turn the shape of side tabs about the origin: draw each tab at the origin. A current tab
        // reaches out towards the content, which here may be the next line of tabs: keep it in its place.
        QPainter p(&shape);
        p.setClipRect(QRect(QPoint(0, 0), opt.rect.size()));
        opt.rect.moveTo(0, 0);
        style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
    }
    QPixmapCache::insert(key, shape);
    return shape;
}

void TabStrip::paintEvent(QPaintEvent *e)
{
    QStylePainter p(this);
    const bool top = m_position == Top;
    QFont normal = font(), bold = font();
    bold.setBold(true);
    for (int i = 0; i < m_rects.size(); ++i) {
        // The strip holds the pages: a field changed on a page repaints only that part of it.
        if (!e->region().intersects(m_rects[i]))
            continue;
        const int slot = i % m_perLine;
        const bool lastInLine = slot == m_perLine - 1 || i == count() - 1;
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.rect = m_rects[i];
        opt.shape = top ? QTabBar::RoundedNorth : QTabBar::RoundedEast;
        opt.position = slot == 0 ? (lastInLine ? QStyleOptionTab::OnlyOneTab : QStyleOptionTab::Beginning)
                                 : (lastInLine ? QStyleOptionTab::End : QStyleOptionTab::Middle);
        opt.selectedPosition = i - 1 == m_current && slot > 0 ? QStyleOptionTab::PreviousIsSelected
                               : i + 1 == m_current && !lastInLine ? QStyleOptionTab::NextIsSelected
                                                                    : QStyleOptionTab::NotAdjacent;
        opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        const bool current = i == m_current;
        if (current)
            opt.state |= QStyle::State_Selected;
        p.drawPixmap(opt.rect.topLeft(), tabShape(opt));
        opt.rect = m_rects[i];
        if (current) {
            // The style's selected look is faint once the tab is not next to the content: a bar in the
            // highlight colour along its outer edge marks it.
            const QRect r = opt.rect;
            const int bar = qMax(3, r.height() / 8);
            p.fillRect(top ? QRect(r.left() + 2, r.top(), r.width() - 4, bar)
                           : QRect(r.right() - bar + 1, r.top() + 2, bar, r.height() - 4),
                       palette().color(QPalette::Highlight));
        }
        p.setFont(current ? bold : normal);
        p.drawItemText(opt.rect, Qt::AlignCenter, palette(), isEnabled(), m_texts[i], QPalette::WindowText);
        if (current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = p.fontMetrics().boundingRect(opt.rect, Qt::AlignCenter, m_texts[i]).adjusted(-3, -1, 3, 1);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}

void TabStrip::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void TabStrip::mousePressEvent(QMouseEvent *e)
{
    const int index = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(e);
        return;
    }
    setCurrentIndex(index);
}

void TabStrip::keyPressEvent(QKeyEvent *e)
{
    // Along a line the arrows move by one tab, across the lines by a whole line.
    const bool top = m_position == Top;
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Left: step = top ? -1 : -m_perLine; break;
    case Qt::Key_Right: step = top ? 1 : m_perLine; break;
    case Qt::Key_Up: step = top ? -m_perLine : -1; break;
    case Qt::Key_Down: step = top ? m_perLine : 1; break;
    default: QWidget::keyPressEvent(e); return;
    }
    if (m_current < 0)
        return;
    int target = m_current + step;
    // Moving into the last, shorter line from beyond its end lands on its last tab.
    if (target >= count() && qAbs(step) > 1 && m_current / m_perLine < m_lines - 1)
        target = count() - 1;
    setCurrentIndex(target);
}

void TabStrip::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        m_measuredTexts = 0;
        m_textWidth = 0;
        m_cell = QSize();
        relayout();
        updateGeometry();
    }
}

} // namespace lb
