/*
 * Sends a prepared report to a printer as one job and reports a failure by returning false, with a
 * German message if the caller passed a string for it. It first checks that there is a printer or
 * an output file, then picks the page indices and expands them into the full print sequence,
 * copies included. That sequence is painted in order, and the page layout is changed only where
 * two neighbouring pages differ.
 */
#include "reports/ReportPrint.h"

#include "reports/PrintSetup.h"
#include "reports/engine/ReportOutput.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace lb {

namespace {
QString tr(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

bool PrintPages(const PreparedReport &report, QPrinter &printer, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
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
    // Holds indices into report.pages in printing order. Pages 0 and 1 in two copies become 0 1 0
    // 1 when collated and 0 0 1 1 otherwise.
    QList<int> sequence;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sequence += pages;
    } else {
        for (int p : pages)
            for (int c = 0; c < copies; ++c)
                sequence << p;
    }

    printer.setFullPage(true);
    // The first sheet is opened by begin(), so its layout has to be set before that.
    SetPageLayout(printer, report.pages.at(sequence.first()));
    if (!report.title.isEmpty())
        printer.setDocName(report.title);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(tr("Der Drucker %1 kann nicht angesprochen werden.")
                        .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
    for (int k = 0; k < sequence.size(); ++k) {
        const ReportPage &page = report.pages.at(sequence.at(k));
        // The first page uses the sheet from begin(); each later one needs newPage(). A changed
        // layout is set before newPage() so that it applies to the sheet about to start.
        if (k > 0) {
            if (!SamePageLayout(page, report.pages.at(sequence.at(k - 1))))
                SetPageLayout(printer, page);
            if (!printer.newPage()) {
                painter.end();
                return fail(tr("Der Druck wurde abgebrochen."));
            }
        }
        PaintPageScaled(painter, page, printer.resolution());
    }
    if (!painter.end())
        return fail(tr("Der Druck ist fehlgeschlagen."));
    return true;
}

} // namespace lb
