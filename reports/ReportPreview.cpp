/*
 * Shows one page of a prepared report in a scrollable viewport, at a zoom kept as a whole
 * percentage. Changing the report, the page or the zoom clamps the value, recomputes the scroll
 * ranges and asks for a repaint. Painting takes its picture from pageImage(), which renders again
 * only when the page, zoom, screen ratio or report differs from the cached one, so scrolling just
 * moves a finished image. The page is stored as an index from 0, while callers and signals count
 * from 1, with 0 for no pages.
 */
#include "reports/ReportPreview.h"

#include "reports/engine/ReportOutput.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace lb {

namespace {
constexpr int Margin = 10; // grey border around the page, in screen pixels
}

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPreview::setPages(PreparedPtr pages)
{
    m_pages = std::move(pages);
    // The cache is also matched by the report's address, and a new report may be allocated where
    // the old one stood, so the page key is reset to force a fresh render.
    m_cachePage = -1;
    // Index 7 becomes 4 when the new report has 5 pages. With no pages the inner qMax keeps the
    // upper bound at 0 instead of -1.
    m_page = qBound(0, m_page, qMax(0, PageCount() - 1));
    updateScrollBars();
    viewport()->update();
    emit pageChanged(PageNumber());
}

int ReportPreview::PageCount() const
{
    return m_pages ? int(m_pages->pages.size()) : 0;
}

void ReportPreview::setPageNumber(int page)
{
    if (PageCount() == 0)
        return;
    const int index = qBound(1, page, PageCount()) - 1;
    if (index == m_page)
        return;
    m_page = index;
    updateScrollBars();
    // A turned page starts at its top; Page Up and End move the bar to the foot after this call.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(PageNumber());
}

void ReportPreview::setZoom(int percent)
{
    const int z = qBound(MinZoom, percent, MaxZoom);
    if (z == m_zoom)
        return;
    m_zoom = z;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

QSizeF ReportPreview::pageSize() const
{
    if (PageCount() == 0)
        return ReportPage().sizePx();
    return m_pages->pages.at(m_page).sizePx();
}

void ReportPreview::ZoomToFit()
{
    const QSizeF page = pageSize();
    const qreal zx = (viewport()->width() - 2 * Margin) / page.width();
    const qreal zy = (viewport()->height() - 2 * Margin) / page.height();
    // The tighter axis decides, and int() cuts the fraction: a factor of 0.637 gives 63 %. A
    // viewport smaller than the two margins gives a negative value, which setZoom raises to
    // MinZoom.
    setZoom(int(qMin(zx, zy) * 100));
}

void ReportPreview::ZoomToWidth()
{
    const QSizeF page = pageSize();
    // Leave room for the vertical scroll bar the page will need.
    const int room = viewport()->width() - 2 * Margin -
                     (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
    setZoom(int(room / page.width() * 100));
}

void ReportPreview::updateScrollBars()
{
    const QSizeF s = pageSize() * (m_zoom / 100.0);
    const int w = int(s.width()) + 2 * Margin, h = int(s.height()) + 2 * Margin;
    // The range is what does not fit: content 1210 high in a viewport of 800 gives 0 to 410. It is
    // 0 to 0 when everything fits.
    horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

// Needs at least one page, which paintEvent checks before calling. The reference points at the
// member cache, so a later call may overwrite the image behind it.
const QImage &ReportPreview::pageImage()
{
    const qreal ratio = devicePixelRatioF();
    if (m_cachePage == m_page && m_cacheZoom == m_zoom && m_cacheRatio == ratio && m_cacheOwner == m_pages.get())
        return m_cache;
    const ReportPage &page = m_pages->pages.at(m_page);
    const qreal scale = m_zoom / 100.0;
    // The image is sized in device pixels: 800 design pixels at 150 % on a screen with ratio 2
    // become 2400.
    const QSize px = (page.sizePx() * scale * ratio).toSize();
    m_cache = QImage(px, QImage::Format_ARGB32_Premultiplied);
    m_cache.fill(Qt::white);
    {
        QPainter p(&m_cache);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        p.scale(scale * ratio, scale * ratio);
        PaintPage(p, page);
    }
    // Set only after painting. A painter opened on an image that already has a ratio applies it by
    // itself, and the page would be scaled by it twice.
    m_cache.setDevicePixelRatio(ratio);
    m_cachePage = m_page;
    m_cacheZoom = m_zoom;
    m_cacheRatio = ratio;
    m_cacheOwner = m_pages.get();
    return m_cache;
}

void ReportPreview::paintEvent(QPaintEvent *)
{
    if (PageCount() == 0)
        return;
    QPainter p(viewport());
    const QImage &img = pageImage();
    const QSizeF size = QSizeF(img.size()) / img.devicePixelRatio();
    qreal x = Margin - horizontalScrollBar()->value();
    if (size.width() + 2 * Margin < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    const qreal y = Margin - verticalScrollBar()->value();
    p.fillRect(QRectF(x + 3, y + 3, size.width(), size.height()), QColor(0, 0, 0, 90));
    p.drawImage(QPointF(x, y), img);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

bool ReportPreview::navigateByKey(int key)
{
    QScrollBar *v = verticalScrollBar();
    switch (key) {
    case Qt::Key_PageDown:
        if (v->value() < v->maximum())
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        else if (PageNumber() < PageCount())
            setPageNumber(PageNumber() + 1);
        return true;
    case Qt::Key_PageUp:
        if (v->value() > v->minimum()) {
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
        } else if (PageNumber() > 1) {
            setPageNumber(PageNumber() - 1);
            // setPageNumber has just scrolled to the top with the new page's range, so the foot is
            // set afterwards.
            v->setValue(v->maximum());
        }
        return true;
    case Qt::Key_Home:
        // setPageNumber returns early when the page is already shown, so the scroll position is
        // set separately.
        setPageNumber(1);
        v->setValue(v->minimum());
        return true;
    case Qt::Key_End:
        setPageNumber(PageCount());
        v->setValue(v->maximum());
        return true;
    default:
        return false;
    }
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (!navigateByKey(event->key()))
        QAbstractScrollArea::keyPressEvent(event);
}

} // namespace lb
