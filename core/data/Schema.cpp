/*
 * Picks the embedded script for engine and database kind and runs it to create the tables. Engines
 * other than PostgreSQL get the SQLite one, as in ":/schema/sqlite/user.sql".
 */
#include "core/data/Schema.h"

#include "core/data/Db.h"

#include <QFile>

namespace lb::Schema {

QString script(Kind kind, const QSqlDatabase &db)
{
    const QString dialect = Db::dialect(db) == Dialect::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    const QString name = kind == Kind::Work ? QStringLiteral("work.sql") : QStringLiteral("user.sql");
    QFile f(QStringLiteral(":/schema/%1/%2").arg(dialect, name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool create(QSqlDatabase db, Kind kind, QString *error)
{
    const QString text = script(kind, db);
    // script() returns an empty text when the resource cannot be opened, so that is caught before
    // anything runs.
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Tabellendefinition für diese Datenbank fehlt.");
        return false;
    }
    QString err;
    if (!Db::runScript(db, text, &err)) {
        if (error)
            *error = QStringLiteral("Die Tabellen konnten nicht angelegt werden: %1").arg(err);
        return false;
    }
    return true;
}

} // namespace lb::Schema
