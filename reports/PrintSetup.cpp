/*
 * Holds three replaceable functions, each in a function-local static that starts empty, and falls
 * back to Qt's printer list and print dialog while none is set. The state is shared by the whole
 * process, so a replacement stays in force until its setter is called again.
 */
#include "reports/PrintSetup.h"

#include <QAbstractButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace lb {

namespace {

std::function<QStringList()> &namesSource()
{
    static std::function<QStringList()> f;
    return f;
}

PrintDialogFunction &dialogFunction()
{
    static PrintDialogFunction f;
    return f;
}

PrinterHook &printerHook()
{
    static PrinterHook f;
    return f;
}

bool qtPrintDialog(QPrinter &printer, int pageCount, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // With 7 pages the range is 1 to 7; a report without pages gives 1 to 1, so the maximum never
    // falls below the minimum.
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setFromTo(1, qMax(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QStringList PrinterNames()
{
    if (namesSource())
        return namesSource()();
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinterName()
{
    const QStringList names = PrinterNames();
    if (names.isEmpty())
        return {};
    // A replaced list says nothing about a default, so its first name is taken. The system's
    // default counts only when the list contains it.
    if (!namesSource()) {
        const QString def = QPrinterInfo::defaultPrinterName();
        if (names.contains(def))
            return def;
    }
    return names.first();
}

void SetPrinterNamesSource(std::function<QStringList()> source)
{
    namesSource() = std::move(source);
}

bool RunPrintDialog(QPrinter &printer, int pageCount, QWidget *parent)
{
    if (dialogFunction())
        return dialogFunction()(printer, pageCount, parent);
    return qtPrintDialog(printer, pageCount, parent);
}

void SetPrintDialogFunction(PrintDialogFunction f)
{
    dialogFunction() = std::move(f);
}

void SetPrinterHook(PrinterHook hook)
{
    printerHook() = std::move(hook);
}

void ApplyPrinterHook(QPrinter &printer, const QString &printerName)
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (printerHook())
        printerHook()(printer, printerName);
}

QString NoPrinterMessage()
{
    return QStringLiteral("Es ist kein Drucker installiert. Bitte richten Sie zuerst einen Drucker ein.");
}

} // namespace lb
