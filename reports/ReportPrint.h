#pragma once
// Replaying prepared pages on a printer.
#include "reports/engine/ReportEngine.h"

#include <QString>

class QPrinter;

namespace lb {

// Prints on a configured printer: its page range (when it asks for one), copies and collation.
bool PrintPages(const PreparedReport &report, QPrinter &printer, QString *error = nullptr);

} // namespace lb
