#include "core/controls/PageTabWidget.h"

#include <QEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace lb {

bool PageTabWidget::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest && placed()) {
        // Only the size hint may have changed: the layout around the tab widget asks for it again.
        updateGeometry();
        return QWidget::event(e);
    }
    return QTabWidget::event(e);
}

bool PageTabWidget::placed() const
{
    // Hidden, the base class only notes that it must lay out when shown; corner widgets and the document mode
    // place things this check does not look at.
    if (!isVisible() || documentMode() || cornerWidget(Qt::TopLeftCorner) || cornerWidget(Qt::TopRightCorner))
        return false;
    const auto *pages = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!pages)
        return false;
    QStyleOptionTabWidgetFrame opt;
    initStyleOption(&opt);
    return tabBar()->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabBar, &opt, this)
           && pages->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabContents, &opt, this);
}

} // namespace lb
