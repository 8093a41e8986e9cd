// Output of a report: preview window, printer (with or without dialog), PDF file.
#include "reports/engine/ReportEngine.h"

#include "core/data/DbError.h"
#include "core/data/Prompter.h"
#include "reports/PrevForm.h"
#include "reports/PrintSetup.h"
#include "reports/engine/ReportOutput.h"
#include "reports/ReportPrint.h"

#include <QPrinter>

namespace lb {

namespace {

// Turns an exception during preparation into a message and a null pointer, so callers only test
// the pointer and show nothing more.
PreparedPtr prepareOrShow(PrintableReport &report)
{
    try {
        return report.Prepare();
    } catch (const std::exception &e) {
        ShowError(e);
        return nullptr;
    }
}

} // namespace

bool PrintOnPrinter(const PreparedReport &pages, QPrinter &printer, const QString &printerName)
{
    // The hook must come before PrintPages, which reads output format, file name, page range and
    // copies from the printer; a redirection set in the hook then takes effect.
    ApplyPrinterHook(printer, printerName);
    QString error;
    if (!PrintPages(pages, printer, &error)) {
        prompter().error(error);
        return false;
    }
    return true;
}

void PrintableReport::Preview()
{
    TPrevForm::Execute(*this);
}

namespace {

// Prints on `printerName` (empty: the default printer), through the print dialog when asked.
bool printReport(PrintableReport &report, const QString &printerName, bool dialog)
{
    // The printer is settled before the pages are prepared, so without one the user gets the
    // message at once.
    const QString name = printerName.isEmpty() ? DefaultPrinterName() : printerName;
    if (name.isEmpty()) {
        prompter().warning(NoPrinterMessage());
        return false;
    }
    const PreparedPtr pages = prepareOrShow(report);
    if (!pages)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    // The dialog needs the page count, hence the preparation above. Cancelling returns false
    // without a message.
    if (dialog && !RunPrintDialog(printer, int(pages->pages.size()), nullptr))
        return false;
    // The user may have picked another printer in the dialog, so the name is then read back from
    // `printer`.
    return PrintOnPrinter(*pages, printer, dialog ? printer.printerName() : name);
}

} // namespace

bool PrintableReport::Print()
{
    return printReport(*this, {}, true);
}

bool PrintableReport::PrintDirect(const QString &printerName)
{
    return printReport(*this, printerName, false);
}

bool PrintableReport::ExportPdf(const QString &file)
{
    const PreparedPtr pages = prepareOrShow(*this);
    if (!pages)
        return false;
    QString error;
    if (!WritePdf(*pages, file, &error)) {
        prompter().error(error);
        return false;
    }
    return true;
}

} // namespace lb
