#pragma once
// Checks at connection that a database is the one the program can work with: a usable file, every
// table and column of the compiled-in schema, and on PostgreSQL the rights on them. An older or damaged
// database then ends the start with one message that names what is wrong, before any window reads it.
#include "core/data/Db.h"
#include "core/data/Schema.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lb::SchemaCheck {

struct Table {
    QString name;        // as the schema script spells it
    QStringList columns; // likewise, in script order
};

// The tables and columns the schema script of `kind` defines for the engine of `db`.
QList<Table> expected(Schema::Kind kind, const QSqlDatabase &db);

// The schema's spelling of the columns of `table` (of every table when empty: the first spelling of a
// name), by lower-case name.
QHash<QString, QString> spellings(Schema::Kind kind, const QSqlDatabase &db, const QString &table = {});

// A SQLite database file before it is opened: it exists, is readable and not empty (SQLite would take
// an empty file for a new database and write one into it); with `needWrite` also the file and its
// folder (where SQLite keeps the write-ahead log) are writable. False with a German message.
bool checkFile(const QString &file, bool needWrite, QString *error);

// Compares the open database with expected(kind) in one catalogue read: every table and column must
// exist (more are fine); on PostgreSQL the user needs SELECT, INSERT, UPDATE and DELETE on each table
// and a session that may write. False with one message naming everything missing.
bool verify(const QSqlDatabase &db, Schema::Kind kind, QString *error);

// Opens `dbPath` (Db::openDatabase for the work database, Db::openSqlite for the user database) as
// connection `name` with checkFile before and verify after. On failure the connection is removed and
// `error` says why.
bool open(const QString &name, const QString &dbPath, Schema::Kind kind, QString *error);

} // namespace lb::SchemaCheck
