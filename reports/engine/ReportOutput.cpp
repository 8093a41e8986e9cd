/*
 * Replays the recorded operations of prepared pages on a painter and writes whole reports as PDF.
 * WritePdf settles the page order, gives the writer the first page's layout before painting
 * begins, and then for each page adjusts the layout, starts a new page where needed and calls
 * PaintPageScaled. That function maps 96 dpi design pixels to the device and leaves the drawing to
 * PaintPage. No state is shared beyond the painter and device passed along.
 */
#include "reports/engine/ReportOutput.h"

#include "reports/engine/ReportPicture.h"
#include "reports/engine/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace lb {

void PaintPage(QPainter &painter, const ReportPage &page)
{
    painter.save();
    // Point sizes are meant at 96 dpi; the painter's scale already maps design pixels to the device.
    const qreal dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // The painter converts points with the device dpi, and its scale would then enlarge them
    // again. At 1200 dpi the factor is 0.08: 10 pt becomes 0.8 pt, or 13.3 units, which the scale
    // of 12.5 brings to the right 166.7.
    const qreal fontFactor = 96.0 / (dpi > 0 ? dpi : 96);
    QFont current;
    bool haveFont = false;
    painter.setBrush(Qt::NoBrush);
    for (const PageOp &op : page.ops) {
        switch (op.kind) {
        case PageOp::Text: {
            // The flag is needed because the first operation's font may equal a default QFont,
            // which was never set on the painter.
            if (!haveFont || !(op.font == current)) {
                current = op.font;
                haveFont = true;
                QFont f = LayoutFont(op.font);
                f.setPointSizeF(op.font.pointSizeF() * fontFactor);
                painter.setFont(f);
            }
            painter.setPen(op.color);
            painter.drawText(op.p1, op.text);
            break;
        }
        case PageOp::Line:
            painter.setPen(QPen(op.color, op.penWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(op.p1, op.p2);
            break;
        case PageOp::Rect:
            painter.setPen(QPen(op.color, op.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(op.rect);
            break;
        case PageOp::Picture:
            if (op.picture)
                op.picture->draw(painter, op.rect);
            break;
        case PageOp::Document: {
            if (!op.document)
                break;
            painter.save();
            painter.setClipRect(op.rect, Qt::IntersectClip);
            painter.translate(op.rect.topLeft());
            QAbstractTextDocumentLayout::PaintContext ctx;
            // The clip is in document coordinates, so it starts at the origin after the translate.
            ctx.clip = QRectF(QPointF(0, 0), op.rect.size());
            ctx.palette.setColor(QPalette::Text, Qt::black);
            op.document->documentLayout()->draw(&painter, ctx);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QList<int> SelectPages(int pageCount, int from, int to)
{
    QList<int> pages;
    // With 3 pages, 2 to 9 gives indexes 1 and 2; a start beyond the last page gives an empty
    // list.
    const int first = from <= 0 ? 1 : from;
    const int last = to <= 0 ? pageCount : qMin(to, pageCount);
    for (int p = first; p <= last; ++p)
        pages << p - 1;
    return pages;
}

namespace {

QString tr(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

void SetPageLayout(QPagedPaintDevice &device, const ReportPage &page)
{
    device.setPageSize(page.pageSize);
    device.setPageOrientation(page.orientation);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
}

bool SamePageLayout(const ReportPage &a, const ReportPage &b)
{
    return a.pageSize.isEquivalentTo(b.pageSize) && a.orientation == b.orientation;
}

void PaintPageScaled(QPainter &painter, const ReportPage &page, qreal resolution)
{
    painter.save();
    painter.scale(resolution / 96.0, resolution / 96.0);
    PaintPage(painter, page);
    painter.restore();
}

bool WritePdf(const PreparedReport &report, const QString &file, QString *error, const QList<int> &pages)
{
    // Listed indexes are 0-based and must exist in the report, as at() does not tolerate others.
    const QList<int> order = pages.isEmpty() ? SelectPages(int(report.pages.size())) : pages;
    if (order.isEmpty()) {
        if (error)
            *error = tr("Der Bericht hat keine Seiten.");
        return false;
    }
    // Data goes to a temporary file, so an existing target stays untouched until commit().
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = tr("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
        return false;
    }
    {
        // The inner block destroys the writer before commit() is called on the file it writes to.
        QPdfWriter writer(&out);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(report.title);
        SetPageLayout(writer, report.pages.at(order.first()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = tr("Die Datei %1 kann nicht geschrieben werden.").arg(file);
            out.cancelWriting();
            return false;
        }
        for (int k = 0; k < order.size(); ++k) {
            const ReportPage &page = report.pages.at(order.at(k));
            if (k > 0) {
                // A layout takes effect with the next new page, so it must be set before
                // newPage().
                if (!SamePageLayout(page, report.pages.at(order.at(k - 1))))
                    SetPageLayout(writer, page);
                writer.newPage();
            }
            PaintPageScaled(painter, page, writer.resolution());
        }
        painter.end();
    }
    if (!out.commit()) {
        if (error)
            *error = tr("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

} // namespace lb
