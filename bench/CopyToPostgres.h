#pragma once
// Copies a generated SQLite work database into a new PostgreSQL database, so a benchmark can compare
// both engines on the same rows. The target gets the program's PostgreSQL schema, then every row of
// every table of the SQLite file (the schema's seed rows are replaced), and its counters go on after
// the copied keys.
#include "core/data/Db.h"
#include "core/data/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace lb::bench {

// `serverUri` names a database of the server the caller may connect to and create databases from
// (e.g. postgresql:///postgres?host=/tmp/pg&port=5432); the copy goes into a new database `dbname`
// on that server, which must not exist yet. On success `targetUri` names it.
inline QString serverDatabaseUri(const QString &serverUri, const QString &dbname)
{
    // postgresql://authority[/dbname][?query]
    const int authority = int(serverUri.indexOf(QLatin1String("://"))) + 3;
    int query = int(serverUri.indexOf(QLatin1Char('?'), authority));
    if (query < 0)
        query = int(serverUri.size());
    int path = int(serverUri.indexOf(QLatin1Char('/'), authority));
    if (path < 0 || path > query)
        path = query;
    return serverUri.left(path) + QLatin1Char('/') + dbname + serverUri.mid(query);
}

inline bool onServer(const QString &serverUri, const QString &sql, QString *error)
{
    const QString conn = QStringLiteral("copy-server");
    bool ok = false;
    if (Db::openDatabase(conn, serverUri, error)) {
        ok = Db::exec(QSqlDatabase::database(conn, false), sql, {}, error);
        QSqlDatabase::database(conn, false).close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

inline bool dropServerDatabase(const QString &serverUri, const QString &dbname, QString *error = nullptr)
{
    return onServer(serverUri, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbname), error);
}

// Copies the rows of `from` (an open SQLite work database) into the new database `dbname`, opened as
// connection `connection` afterwards.
inline bool copyToPostgres(QSqlDatabase from, const QString &serverUri, const QString &dbname,
                           const QString &connection, QString *targetUri, QString *error)
{
    if (!onServer(serverUri, QStringLiteral("CREATE DATABASE %1").arg(dbname), error))
        return false;
    *targetUri = serverDatabaseUri(serverUri, dbname);
    if (!Db::openDatabase(connection, *targetUri, error))
        return false;
    QSqlDatabase to = QSqlDatabase::database(connection, false);
    if (!Schema::create(to, Schema::Kind::Work, error))
        return false;

    QSqlQuery tables;
    if (!Db::exec(from, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                       "ORDER BY name"),
                  {}, error, &tables))
        return false;
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();

    WriteTransaction tx(to);
    if (!tx.ok()) {
        *error = tx.error();
        return false;
    }
    for (const QString &table : std::as_const(names)) {
        const Db::TableInfo info = Db::tableInfo(from, table);
        QStringList cols;
        for (const Db::Column &c : info.columns)
            cols << Db::identifier(to, c.name);
        if (!Db::exec(to, QStringLiteral("DELETE FROM %1").arg(Db::identifier(to, table)), {}, error))
            return false;
        QSqlQuery rows;
        if (!Db::exec(from, QStringLiteral("SELECT * FROM \"%1\"").arg(table), {}, error, &rows))
            return false;
        // Many rows per statement: one round trip per row would make the copy take minutes.
        const int perStatement = std::max(1, 2000 / int(cols.size()));
        QVariantList values;
        int pending = 0;
        const QString row = QLatin1Char('(') + QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QLatin1Char(')');
        auto flush = [&] {
            if (pending == 0)
                return true;
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                    .arg(Db::identifier(to, table), cols.join(QLatin1Char(',')),
                                         QStringList(pending, row).join(QLatin1Char(',')));
            const bool ok = Db::exec(to, sql, values, error);
            values.clear();
            pending = 0;
            return ok;
        };
        while (rows.next()) {
            for (int i = 0; i < cols.size(); ++i)
                values << rows.value(i);
            if (++pending == perStatement && !flush())
                return false;
        }
        if (!flush())
            return false;
    }
    // Counters go on after the copied keys.
    QSqlQuery identities;
    if (!Db::exec(to, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND is_identity = 'YES'"),
                  {}, error, &identities))
        return false;
    while (identities.next()) {
        const QString t = identities.value(0).toString(), c = identities.value(1).toString();
        if (!Db::exec(to, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                         "COALESCE((SELECT max(%2) FROM %1), 0) + 1, false)")
                              .arg(t, c),
                      {}, error))
            return false;
    }
    if (!tx.commit()) {
        *error = tx.error();
        return false;
    }
    return Db::exec(to, QStringLiteral("ANALYZE"), {}, error);
}

} // namespace lb::bench
