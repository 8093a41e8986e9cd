#pragma once
// Compaction of the work-record database: SQLite's VACUUM on a file nobody else uses, PostgreSQL's on the
// server. The administration command of the main window calls it around its reconnection.
#include <QString>

namespace lb::DbAdmin {

// Compacts the database named by a configured path in place. A SQLite file needs to be used by
// nobody else: while another connection (of any program) has it open, the compaction is refused and
// the file stays untouched. A PostgreSQL database is vacuumed on the server.
// False with a German message in `error` when refused or failed.
bool Compact(const QString &dbPath, QString *error);

} // namespace lb::DbAdmin
