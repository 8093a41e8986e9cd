#pragma once
// File names of the PDF output. The procedures themselves are declared in core/Globals.h.
#include <QString>

class QWidget;

namespace lb {

// "%s-%s.pdf" of `customer` and `title`, each of the ten characters " # * / : < > ? \ | (and control
// characters) replaced by "_", and a leading dot too, so the name never leaves its folder or hides.
QString PdfFileName(const QString &customer, const QString &title);

// The PDF folder, with a trailing '/'; asks for one (and keeps it) when none is set. Empty when the
// user cancels.
QString EnsurePdfFolder();

// The full path of the PDF "<customer>-<title>.pdf" in the PDF folder (EnsurePdfFolder), or empty when
// there is no folder or the name would leave it (the user was told).
QString PdfPath(const QString &customer, const QString &title);

class PrintableReport;

// Writes `report` as the PDF "<customer>-<title>.pdf" (PdfPath), while a PdfBatch (core/app/Globals.h)
// runs under a name that batch has not written yet. The path written; empty when nothing was written (the user was told why).
QString WriteReportPdf(PrintableReport &report, const QString &customer, const QString &title);

// The main window's hours report: the new-record dialog as "Stunden-Bericht drucken", then the project
// statement of the chosen project or the customer's hours without project.
void Stundenbericht(QWidget *owner = nullptr);


} // namespace lb
