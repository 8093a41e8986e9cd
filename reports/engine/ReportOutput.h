#pragma once
// Replaying prepared pages: on any painter and into a PDF file (printers: reports/ReportPrint.h).
#include "reports/engine/ReportEngine.h"

#include <QList>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace lb {

// Draws a page; the painter's coordinates must be design pixels (scale it by device dpi / 96 first).
void PaintPage(QPainter &painter, const ReportPage &page);

// 0-based indexes of the pages a printer range selects: pages `from` to `to`, 1-based and inclusive;
// 0 for `from` means from the first, 0 for `to` up to the last. Out-of-range parts are dropped.
QList<int> SelectPages(int pageCount, int from = 0, int to = 0);

// Writes the pages (all, or those listed) as a PDF file, replacing it only when complete.
bool WritePdf(const PreparedReport &report, const QString &file, QString *error = nullptr,
              const QList<int> &pages = {});

// The device's page size and orientation from `page`; whether two pages share them; a page painted at
// a device resolution (dpi).
void SetPageLayout(QPagedPaintDevice &device, const ReportPage &page);
bool SamePageLayout(const ReportPage &a, const ReportPage &b);
void PaintPageScaled(QPainter &painter, const ReportPage &page, qreal resolution);

} // namespace lb
