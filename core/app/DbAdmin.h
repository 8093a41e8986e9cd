#pragma once
// Database administration: compaction of the work-record database and the change of database file.
#include "core/data/DbCompact.h"

#include <QString>

namespace lb::DbAdmin {

// The compaction command after its question: disconnects the main data module, compacts and
// reconnects it behind a splash. When the compaction is refused or fails, the error is shown and the
// module reconnects to the unchanged database. True when the file was compacted.
bool CompactConnected();

// Records `chosenFile` as the database of the following start in ProgramIni ([db] "main1" = the
// current path, "main" = the chosen file). Nothing is written when the file does not exist (false,
// empty error), when its path has a character Windows-1252 cannot write (false, error set) or the ini
// cannot be saved (false, error set).
bool WriteDatabaseChange(const QString &currentPath, const QString &chosenFile, QString *error);

} // namespace lb::DbAdmin
