#pragma once
// A chart view printed alone on one page of the printer the user chooses (core/app/Globals.h).
#include "core/app/Globals.h"

#include <QChartView>
#include <QPainter>

namespace lb {

inline bool PrintChartView(QChartView *view, bool landscape, QWidget *owner)
{
    return PrintPicture(
        [view](QPainter &painter, const QRect &page) { view->render(&painter, QRectF(page), view->viewport()->rect()); },
        landscape, owner);
}

} // namespace lb
