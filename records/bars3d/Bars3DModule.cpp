// The monthly statistics' 3-D bars on Qt Data Visualization: the module lbbars3d, loaded by the program
// (records/Bars3D.h).
#include "records/Bars3D.h"

#include <Q3DBars>
#include <QBar3DSeries>
#include <QPointer>
#include <QWidget>

namespace {

class Bars final : public lb::Bars3D {
public:
    Bars() : m_series(new QBar3DSeries) { m_series->setMesh(QAbstract3DSeries::MeshBar); }
    ~Bars() override
    {
        // The graph goes with its container; the series with the graph where it took it, else here.
        delete m_view.data();
        delete m_series.data();
    }

    QWidget *createView(QWidget *parent) override
    {
        if (m_view)
            return m_view;
        // A straight front view at 45 degrees from above, without perspective, hides a lower bar of the row
        // behind wholly behind the bar in front; turned by 20 degrees, the back row shows beside the front.
        auto *graph = new Q3DBars;
        graph->setObjectName(QStringLiteral("Chart3D"));
        graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
        graph->setOrthoProjection(true);
        graph->scene()->activeCamera()->setCameraPosition(20, 45, 80); // zoomed out: the walls' labels stay in view
        graph->setBarThickness(1.5);
        graph->setBarSpacing(QSizeF(0.6, 1.0));
        Q3DTheme *theme = graph->activeTheme();
        theme->setBackgroundColor(Qt::white);
        theme->setWindowColor(Qt::white);
        graph->addSeries(m_series);
        m_graph = graph;
        fitAxis();
        m_view = QWidget::createWindowContainer(graph, parent);
        return m_view;
    }
    QWidget *view() const override { return m_view; }

    void setRows(const QList<QList<float>> &rows, const QStringList &rowLabels, const QStringList &columnLabels) override
    {
        auto *array = new QBarDataArray;
        for (const QList<float> &values : rows) {
            auto *row = new QBarDataRow;
            for (float v : values)
                row->append(QBarDataItem(v));
            array->append(row);
        }
        m_series->dataProxy()->resetArray(array, rowLabels, columnLabels);
    }
    void setRowColors(const QList<QColor> &colors) override { m_series->setRowColors(colors); }
    void setValueAxis(float min, float max, int segments) override
    {
        m_min = min;
        m_max = max;
        m_segments = segments;
        fitAxis();
    }
    void setLabelFormats(const QString &valueAxis, const QString &item) override
    {
        m_axisFormat = valueAxis;
        m_series->setItemLabelFormat(item);
        fitAxis();
    }
    QImage render(const QSize &pixels) override { return m_graph ? m_graph->renderToImage(4, pixels) : QImage(); }

    int rowCount() const override { return m_series->dataProxy()->rowCount(); }
    float value(int row, int column) const override
    {
        const QBarDataItem *item = m_series->dataProxy()->itemAt(row, column);
        return item ? item->value() : 0.0f;
    }
    QStringList rowLabels() const override { return m_series->dataProxy()->rowLabels(); }
    QStringList columnLabels() const override { return m_series->dataProxy()->columnLabels(); }
    QList<QColor> rowColors() const override { return m_series->rowColors(); }

private:
    // The axis belongs to the graph: what was set before it existed is put on it when it is made.
    void fitAxis()
    {
        if (!m_graph)
            return;
        QValue3DAxis *axis = m_graph->valueAxis();
        axis->setRange(m_min, m_max);
        axis->setSegmentCount(m_segments);
        if (!m_axisFormat.isEmpty())
            axis->setLabelFormat(m_axisFormat);
    }

    QPointer<QBar3DSeries> m_series;
    QPointer<Q3DBars> m_graph;
    QPointer<QWidget> m_view;
    float m_min = 0, m_max = 5;
    int m_segments = 5;
    QString m_axisFormat;
};

} // namespace

extern "C" Q_DECL_EXPORT lb::Bars3D *lbCreateBars3D(int interface)
{
    return interface == lb::Bars3DInterface ? new Bars : nullptr;
}
