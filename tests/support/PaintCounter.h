#pragma once
// Counts the paint events of the widgets it is installed on as an event filter.
#include <QEvent>
#include <QObject>

#include <functional>

namespace lbtest {

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Installed on the application: which receivers count (all when empty).
    std::function<bool(QObject *)> counts;

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint && (!counts || counts(watched));
        return false;
    }
};

} // namespace lbtest
