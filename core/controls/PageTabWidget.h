#pragma once
// A tab widget for pages whose fields change with every record shown.
#include <QTabWidget>

namespace lb {

// Qt's tab widget places its tab bar and pages again at every layout request and repaints itself whole; a page
// sends one up whenever a size hint on it changes, as a label showing another customer's name does, so every
// move to another customer repainted the whole page. This one places and repaints only when something moved.
class PageTabWidget : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent *e) override;

private:
    // True when the tab bar and the pages stand where a new layout would put them.
    bool placed() const;
};

} // namespace lb
