/*
 * Turns prepared pages into output: it replays the recorded drawing operations of a page on a
 * painter and sends a sequence of pages to a PDF file or a printer. Both ways work with 0-based
 * page indexes, set the layout of a page before that page begins, and scale from design pixels at
 * 96 dpi to the device. Failure is reported as false plus a text, which the caller may decline by
 * passing a null pointer.
 */
#include "reports/ReportOutput.h"

#include "reports/PrintSetup.h"
#include "reports/ReportPicture.h"
#include "reports/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

namespace lb {

void PaintPage(QPainter &painter, const ReportPage &page)
{
    painter.save();
    // Point sizes are meant at 96 dpi; the painter's scale already maps design pixels to the device.
    const qreal dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // At 1200 dpi the painter is scaled by 12.5, and the device resolution enlarges point sizes by
    // the same factor. A 10 point font is therefore set as 0.8 point and comes out at 10.
    const qreal fontFactor = 96.0 / (dpi > 0 ? dpi : 96);
    QFont current;
    bool haveFont = false;
    painter.setBrush(Qt::NoBrush);
    for (const PageOp &op : page.ops) {
        switch (op.kind) {
        case PageOp::Text: {
            // Compares with the font as recorded, not with the converted one, so a run of texts in
            // one font converts it once.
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
            // Drawing the document may change font and pen. The save and restore bring back the
            // font that `current` stands for, so the next text may rightly skip setFont.
            painter.save();
            // The clip is given in page coordinates and so must precede the translation. After it
            // the origin is the corner of the rectangle, which is why the clip in `ctx` starts at
            // 0, 0.
            painter.setClipRect(op.rect, Qt::IntersectClip);
            painter.translate(op.rect.topLeft());
            QAbstractTextDocumentLayout::PaintContext ctx;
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

// Takes 1-based inclusive bounds and returns 0-based indexes; a bound of 0 or less is open. With 5
// pages, 4 to 9 gives 3 and 4, while 6 to 9 gives an empty list.
QList<int> SelectPages(int pageCount, int from, int to)
{
    QList<int> pages;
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

void setLayout(QPagedPaintDevice &device, const ReportPage &page)
{
    device.setPageSize(page.pageSize);
    device.setPageOrientation(page.orientation);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
}

bool samePageLayout(const ReportPage &a, const ReportPage &b)
{
    return a.pageSize.isEquivalentTo(b.pageSize) && a.orientation == b.orientation;
}

void paintScaled(QPainter &painter, const ReportPage &page, qreal resolution)
{
    painter.save();
    painter.scale(resolution / 96.0, resolution / 96.0);
    PaintPage(painter, page);
    painter.restore();
}

} // namespace

bool WritePdf(const PreparedReport &report, const QString &file, QString *error, const QList<int> &pages)
{
    // An empty `pages` means the whole report, so the list is empty below only when the report has
    // no pages.
    const QList<int> order = pages.isEmpty() ? SelectPages(int(report.pages.size())) : pages;
    if (order.isEmpty()) {
        if (error)
            *error = tr("Der Bericht hat keine Seiten.");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing PDF as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = tr("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
        return false;
    }
    {
        // The inner block ends the writer's life before the commit, so nothing can still write to
        // `out` by then.
        QPdfWriter writer(&out);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(report.title);
        // Starting the painter opens the first page, so its size and orientation must be set
        // before begin.
        setLayout(writer, report.pages.at(order.first()));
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
                // A new layout applies from the next page on, so it is set before newPage and only
                // when size or orientation differ.
                if (!samePageLayout(page, report.pages.at(order.at(k - 1))))
                    setLayout(writer, page);
                writer.newPage();
            }
            paintScaled(painter, page, writer.resolution());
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

bool PrintPages(const PreparedReport &report, QPrinter &printer, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // These checks look at the printer as the hook and the dialog left it: a native printer needs
    // a name, PDF output needs a file.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty())
        return fail(NoPrinterMessage());
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return fail(tr("Es ist weder ein Drucker noch eine Ausgabedatei gewählt."));
    const int count = int(report.pages.size());
    const QList<int> pages = printer.printRange() == QPrinter::PageRange
                                 ? SelectPages(count, printer.fromPage(), printer.toPage())
                                 : SelectPages(count);
    if (pages.isEmpty())
        return fail(tr("Der gewählte Seitenbereich enthält keine Seite des Berichts (%1 Seiten).").arg(count));

    // A printer that makes its own copies gets each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    QList<int> sequence;
    // Two copies of pages 0 and 1 run 0, 1, 0, 1 when collated and 0, 0, 1, 1 otherwise.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sequence += pages;
    } else {
        for (int p : pages)
            for (int c = 0; c < copies; ++c)
                sequence << p;
    }

    // Puts the origin at the corner of the paper instead of the printable area, as in the PDF
    // output.
    printer.setFullPage(true);
    setLayout(printer, report.pages.at(sequence.first()));
    if (!report.title.isEmpty())
        printer.setDocName(report.title);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(tr("Der Drucker %1 kann nicht angesprochen werden.")
                        .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
    for (int k = 0; k < sequence.size(); ++k) {
        const ReportPage &page = report.pages.at(sequence.at(k));
        if (k > 0) {
            if (!samePageLayout(page, report.pages.at(sequence.at(k - 1))))
                setLayout(printer, page);
            // The painter is ended before returning, as it must not stay active on a printer that
            // the caller owns.
            if (!printer.newPage()) {
                painter.end();
                return fail(tr("Der Druck wurde abgebrochen."));
            }
        }
        paintScaled(painter, page, printer.resolution());
    }
    // Ending the painter closes the print job, so an error can still show up here after every page
    // was drawn.
    if (!painter.end())
        return fail(tr("Der Druck ist fehlgeschlagen."));
    return true;
}

} // namespace lb
