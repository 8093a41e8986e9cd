#pragma once
// A tab strip that shows every tab at once, wrapping them into further rows (tabs on top) or columns (tabs
// on the right) instead of scrolling. The tabs only select; the strip holds one content area (children laid
// out by a layout on the strip), which keeps clear of the tabs through the strip's contents margins.
#include <QPixmap>
#include <QStringList>
#include <QStyleOptionTab>
#include <QVector>
#include <QWidget>

namespace lb {

class TabStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(Position position READ position WRITE setPosition)
public:
    enum Position { Top, Right };
    Q_ENUM(Position)

    explicit TabStrip(QWidget *parent = nullptr);

    // Appends a tab; the first one becomes current. Returns its index.
    int addTab(const QString &text);
    int count() const { return int(m_texts.size()); }
    QString tabText(int index) const { return m_texts.value(index); }

    // -1 while there is no tab. An index outside the tabs is ignored.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    Position position() const { return m_position; }
    void setPosition(Position position);

    // Where the tab is drawn (empty for an index outside the tabs), and the tab at a point (-1: none).
    QRect tabRect(int index) const;
    int tabAt(const QPoint &pos) const;
    // Rows (tabs on top) or columns (tabs on the right) the tabs take at the current size.
    int lineCount() const { return m_lines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Size of one tab before it is stretched to fill its line: the widest text decides, so all match.
    QSize cellSize() const;
    // The size of the tab area alone, for `lines` lines.
    QSize bandSize(int lines) const;
    void relayout();
    // The style's shape of a tab (its text aside), drawn at the origin, from a cache of looks.
    QPixmap tabShape(QStyleOptionTab opt) const;

    QStringList m_texts;
    QVector<QRect> m_rects;
    int m_current = -1;
    int m_lines = 0;
    int m_perLine = 1;
    Position m_position = Top;
    // The widest tab text in bold, over the first m_measuredTexts tabs (see cellSize).
    mutable int m_textWidth = 0;
    mutable int m_measuredTexts = 0;
    // cellSize() as last computed, for the widest text m_cellForWidth.
    mutable QSize m_cell;
    mutable int m_cellForWidth = -1;
};

} // namespace lb
