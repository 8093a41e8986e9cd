#pragma once
// Checks of what a window shows at the size it opens with: whether fields and grid columns hold their
// content whole.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QString>
#include <QTableView>

namespace lbtest {

// Shows `w` as the main window shows a new child window: in its visible work area (on a 1,600 × 1,000
// screen), at the size the window asks for.
inline void showAsChild(QMdiArea &area, QWidget *w)
{
    area.resize(1000, 600);
    area.show();
    area.addSubWindow(w);
    w->show();
    QCoreApplication::processEvents();
}

// True when a line edit shows its whole text: moving the cursor to its end scrolls nothing.
inline bool showsWholeText(QLineEdit *edit)
{
    edit->setCursorPosition(0);
    const QImage start = edit->grab().toImage();
    edit->end(false);
    return edit->grab().toImage() == start;
}

// What column `c` of a grid cuts, empty when nothing: the cells of the rows in view and the title show
// whole, and the column lies inside the view.
inline QString columnCut(const QTableView *grid, int c)
{
    const QAbstractItemView *view = grid; // the cells' needs, from their delegate
    const int width = grid->columnWidth(c);
    const int cells = view->sizeHintForColumn(c);
    const int title = grid->horizontalHeader()->sectionSizeHint(c);
    if (width < cells)
        return QStringLiteral("column %1: cells need %2 pixels, have %3").arg(c).arg(cells).arg(width);
    if (width < title)
        return QStringLiteral("column %1: title needs %2 pixels, has %3").arg(c).arg(title).arg(width);
    const int right = grid->columnViewportPosition(c) + width;
    if (right > grid->viewport()->width())
        return QStringLiteral("column %1 ends at %2, the view at %3").arg(c).arg(right).arg(grid->viewport()->width());
    return {};
}

} // namespace lbtest
