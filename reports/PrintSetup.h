#pragma once
// The platform's printers and print dialog, behind small replaceable functions so windows and tests
// can run without a print system.
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace lb {

// Names of the installed printers, and the default one (empty when none).
QStringList PrinterNames();
QString DefaultPrinterName();
// Replaces the printer list (nullptr restores the system's).
void SetPrinterNamesSource(std::function<QStringList()> source);

// The print dialog: printer, copies, page range (pages 1..pageCount). False when cancelled.
using PrintDialogFunction = std::function<bool(QPrinter &printer, int pageCount, QWidget *parent)>;
bool RunPrintDialog(QPrinter &printer, int pageCount, QWidget *parent);
void SetPrintDialogFunction(PrintDialogFunction f); // nullptr restores Qt's dialog

// Runs on every printer right before the pages go to it, with the name of the printer the program
// asked for (nullptr: none). Tests redirect the output into a file here.
using PrinterHook = std::function<void(QPrinter &printer, const QString &printerName)>;
void SetPrinterHook(PrinterHook hook);
void ApplyPrinterHook(QPrinter &printer, const QString &printerName);

// Prints prepared pages on a configured printer (after the hook); shows an error and returns false
// when printing fails.
struct PreparedReport;
bool PrintOnPrinter(const PreparedReport &pages, QPrinter &printer, const QString &printerName);

// The message when printing finds no printer.
QString NoPrinterMessage();

} // namespace lb
