// Printing for the work-record statistics windows (declared in core/app/Globals.h): the employee-hours
// report and a chart printed alone.
#include "core/app/Globals.h"
#include "reports/ReportEntryPoints.h"
#include "core/data/Prompter.h"
#include "reports/PrintSetup.h"
#include "reports/Stundenberichte.h"

#include <QPainter>
#include <QPrinter>

namespace lb {

// The form lives on the stack, so it and its report are gone once Preview() returns. The data set
// stays with the caller.
void reports::MitarbeiterStundenVorschau(Dataset *MATimeB, const QString &Titel)
{
    TBeMitarbeiterStunden form(MATimeB);
    form.bericht->ReportTitle = Titel;
    form.bericht->Preview();
}

bool reports::PrintPicture(const std::function<void(QPainter &, const QRect &)> &paint, bool landscape, QWidget *owner)
{
    // One printer for these pictures, as the user last chose it.
    static QPrinter printer(QPrinter::HighResolution);
    // The remembered printer may have been removed since the last call; the default printer then
    // takes its place.
    if (printer.printerName().isEmpty() || !PrinterNames().contains(printer.printerName())) {
        const QString name = DefaultPrinterName();
        if (name.isEmpty()) {
            prompter().warning(NoPrinterMessage());
            return false;
        }
        printer.setPrinterName(name);
    }
    if (!RunPrintDialog(printer, 1, owner))
        return false;
    const QPageLayout::Orientation before = printer.pageLayout().orientation();
    if (landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    // The printer is static, so a forced landscape would carry over into the next call. The
    // destructor turns it back on each way out. It is declared before the painter and therefore
    // destroyed after it, when painting has ended.
    struct OrientationBack {
        QPrinter &printer;
        QPageLayout::Orientation orientation;
        bool active;
        ~OrientationBack()
        {
            if (active)
                printer.setPageOrientation(orientation);
        }
    } back{printer, before, landscape};
    ApplyPrinterHook(printer, printer.printerName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        prompter().error(QStringLiteral("Der Drucker %1 kann nicht angesprochen werden.")
                             .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
        return false;
    }
    // The callback gets the printable area in device pixels, moved to 0,0 because the painter's
    // origin already lies at that area's corner.
    paint(painter, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    return painter.end();
}

} // namespace lb
