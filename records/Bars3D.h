#pragma once
// The 3-D bars of the customer monthly statistics. They live in a module of their own beside the program
// (records/bars3d, lbbars3d.so), the only part that links the 3-D library and the Qt Quick and Qml it pulls
// in: the program loads it when the statistics window first opens, so a start pays nothing for it.
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace lb {

// One bar chart: rows of values with their labels and colours, and, where OpenGL works, a view of them.
class Bars3D {
public:
    virtual ~Bars3D() = default;

    // The view in `parent`, made at the first call; the same widget after that.
    virtual QWidget *createView(QWidget *parent) = 0;
    // The view made by createView, null before or once it is gone.
    virtual QWidget *view() const = 0;
    // Every row holds one value per column label.
    virtual void setRows(const QList<QList<float>> &rows, const QStringList &rowLabels, const QStringList &columnLabels) = 0;
    virtual void setRowColors(const QList<QColor> &colors) = 0;
    virtual void setValueAxis(float min, float max, int segments) = 0;
    // printf-style for the value axis; the item label with @rowLabel, @colLabel, @valueLabel.
    virtual void setLabelFormats(const QString &valueAxis, const QString &item) = 0;
    // The view drawn into an image of `pixels`; null without a view.
    virtual QImage render(const QSize &pixels) = 0;

    // What the chart holds, as set.
    virtual int rowCount() const = 0;
    virtual float value(int row, int column) const = 0;
    virtual QStringList rowLabels() const = 0;
    virtual QStringList columnLabels() const = 0;
    virtual QList<QColor> rowColors() const = 0;
};

// Raised whenever Bars3D changes, so a module built against another layout refuses to load.
inline constexpr int Bars3DInterface = 1;
// The module's one export: `Bars3D *lbCreateBars3D(int interface)`, null for an interface it was not built for.
inline constexpr char Bars3DFactoryName[] = "lbCreateBars3D";
using Bars3DFactory = Bars3D *(*)(int);

// A new chart from the module in the program's folder, loaded at the first call and kept; null where the
// module is missing or refuses (said on stderr, apart from its absence).
std::unique_ptr<Bars3D> CreateBars3D();
// Whether CreateBars3D has a module to make charts with (loading it at the first call).
bool Bars3DLoads();
// The folder the module is taken from, the program's own unless set; for tests and tools that run from
// another folder. Another folder than the last one is tried afresh.
void SetBars3DFolder(const QString &folder);

} // namespace lb
