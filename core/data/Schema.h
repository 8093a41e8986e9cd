#pragma once
// Creates the work-record database and the user database from the table definitions in schema/.
#include <QSqlDatabase>
#include <QString>

namespace lb::Schema {
enum class Kind { Work, User };
// The definition script for a database kind on the connection's engine (embedded resource).
QString script(Kind kind, const QSqlDatabase &db);
// Creates every table, index and seed row; all or nothing.
bool create(QSqlDatabase db, Kind kind, QString *error);
} // namespace lb::Schema
