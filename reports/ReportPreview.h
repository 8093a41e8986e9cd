#pragma once
// The preview control: shows one prepared page at a zoom in percent (100 % = design pixels one to one).
// Turning pages and zooming only replay the page's display list.
#include "reports/engine/ReportEngine.h"

#include <QAbstractScrollArea>
#include <QImage>

namespace lb {

class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int MinZoom = 5;
    static constexpr int MaxZoom = 300;

    explicit ReportPreview(QWidget *parent = nullptr);

    void setPages(PreparedPtr pages); // keeps the page number where the new pages have it
    PreparedPtr pages() const { return m_pages; }
    int PageCount() const;
    int PageNumber() const { return PageCount() > 0 ? m_page + 1 : 0; } // 1-based
    void setPageNumber(int page);                                       // clamped to the pages

    int Zoom() const { return m_zoom; }
    void setZoom(int percent); // clamped to MinZoom..MaxZoom
    void ZoomToFit();          // the whole page in the window
    void ZoomToWidth();        // the page's width fills the window

    // Moves through the pages as document viewers do: Page Down/Up scroll by a screen and turn the page
    // at its foot or top (the page before is shown from its foot); Home shows the start of the first page,
    // End the end of the last. Returns false for any other key.
    bool navigateByKey(int key);

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSizeF pageSize() const; // design pixels of the current page
    void updateScrollBars();
    const QImage &pageImage();

    PreparedPtr m_pages;
    int m_page = 0;
    int m_zoom = 150;
    QImage m_cache;
    int m_cachePage = -1, m_cacheZoom = -1;
    qreal m_cacheRatio = 0;
    const void *m_cacheOwner = nullptr;
};

} // namespace lb
