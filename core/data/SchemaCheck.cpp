/*
 * Opens a database and accepts it only if it has the tables and columns that the program's own
 * creation script defines. open() first tests the file, then connects, then lets verify() compare
 * the catalogue with expected(), which parses the script from Schema::script(). Names are compared
 * in lower case. Failures come back as false with a German message for the user in `error`. The
 * parsed scripts and the column spellings are cached for the run, each cache behind its own mutex.
 */
#include "core/data/SchemaCheck.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <unistd.h>

namespace lb::SchemaCheck {

namespace {

// Problems listed in the message; a foreign database may have hundreds.
constexpr int kShownProblems = 12;

// Removes "--" comments, so that a comma, bracket or quote in one cannot mislead the parser.
// Quotes are tracked because "--" inside a string or a quoted name is text. A doubled quote as in
// 'it''s' switches the state twice and leaves it right.
QString withoutComments(const QString &script)
{
    QString out;
    out.reserve(script.size());
    bool inString = false, inName = false;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!inString && !inName && c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == c) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            // The loop stopped at the line break and the for statement steps over it, so it is put
            // back here to keep the words on both sides apart.
            out += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') && !inName)
            inString = !inString;
        else if (c == QLatin1Char('"') && !inString)
            inName = !inName;
        out += c;
    }
    return out;
}

// The elements of the parenthesised list that opens at `open`, at its top level: "(a INT CHECK (a IN
// (0, 1)), b TEXT)" gives two. Empty when the list is not closed.
QStringList topLevelItems(const QString &text, int open)
{
    // `open` has to be the index of the opening bracket. In the example above, the comma between 0
    // and 1 is met at depth 3 and stays in the text, while the one before b is met at depth 1 and
    // ends the first item.
    QStringList items;
    int depth = 0;
    bool inString = false, inName = false;
    QString current;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') && !inName)
            inString = !inString;
        else if (c == QLatin1Char('"') && !inString)
            inName = !inName;
        else if (!inString && !inName) {
            // The outermost bracket is left out of the item; inner ones are kept.
            if (c == QLatin1Char('(') && depth++ == 0)
                continue;
            if (c == QLatin1Char(')') && --depth == 0) {
                if (!current.trimmed().isEmpty())
                    items << current.trimmed();
                return items;
            }
            if (c == QLatin1Char(',') && depth == 1) {
                items << current.trimmed();
                current.clear();
                continue;
            }
        }
        current += c;
    }
    return {};
}

// Finds the CREATE TABLE statements and takes the first word of each list item as a column name,
// without its quotes. Items that start with a constraint keyword are passed over.
QList<Table> parse(const QString &script)
{
    static const QRegularExpression create(
        QStringLiteral("\\bCREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)\"?\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression firstWord(QStringLiteral("^\"?(\\w+)\"?"));
    static const QStringList constraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"),     QStringLiteral("CHECK"),
                                         QStringLiteral("FOREIGN"),    QStringLiteral("EXCLUDE")};
    const QString text = withoutComments(script);
    QList<Table> tables;
    auto it = create.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        Table t{m.captured(1), {}};
        // The match ends with the opening bracket, so its last character is where the list starts.
        for (const QString &item : topLevelItems(text, int(m.capturedEnd(0)) - 1)) {
            const QString word = firstWord.match(item).captured(1);
            // PRIMARY KEY (a, b) is no column, but a quoted "Check" TEXT is one, hence the test
            // for the leading quote.
            if (!word.isEmpty() && !(constraints.contains(word.toUpper()) && !item.startsWith(QLatin1Char('"'))))
                t.columns << word;
        }
        tables << t;
    }
    return tables;
}

struct Found {
    QSet<QString> columns; // lower case
    QStringList missingRights;
};

// Lets a check store its message and return false in one statement; `error` may be null.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}


} // namespace

QList<Table> expected(Schema::Kind kind, const QSqlDatabase &db)
{
    // Read and parsed once per script: the scripts are compiled in.
    static QMutex mutex;
    // The key is kind and dialect, as these two select the script. An empty result is cached as
    // well, so a script that could not be read stays empty for the run.
    static QHash<QPair<int, int>, QList<Table>> cache;
    const QPair<int, int> key{int(kind), int(Db::dialect(db))};
    // Held while parsing, so a second thread waits for the result instead of parsing the same
    // script again.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, parse(Schema::script(kind, db)));
    return *it;
}

// Maps lower-case column names to the script's spelling, for one table or, with an empty name, for
// the whole script. An unknown table gives an empty map.
QHash<QString, QString> spellings(Schema::Kind kind, const QSqlDatabase &db, const QString &table)
{
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(int(kind)).arg(int(Db::dialect(db))).arg(table.toLower());
    {
        QMutexLocker lock(&mutex);
        if (const auto it = cache.constFind(key); it != cache.cend())
            return *it;
    }
    // Built without the lock. Two threads may do the same work at once; the later insert then
    // replaces the entry with an equal one.
    QHash<QString, QString> spelled;
    for (const Table &t : expected(kind, db)) {
        if (!table.isEmpty() && t.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &c : t.columns)
            if (!spelled.contains(c.toLower())) // the first table's spelling
                spelled.insert(c.toLower(), c);
    }
    QMutexLocker lock(&mutex);
    return *cache.insert(key, spelled);
}

// Tests the file before SQLite gets it, going from the plainest cause to the more special ones so
// that the message names the first that applies. SQLite by itself could create a missing file or
// take an empty one as a new database.
bool checkFile(const QString &file, bool needWrite, QString *error)
{
    const QFileInfo fi(file);
    const QByteArray path = QFile::encodeName(fi.absoluteFilePath());
    if (!fi.exists())
        return fail(error, QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(file));
    if (!fi.isFile())
        return fail(error, QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(file));
    if (::access(path.constData(), R_OK) != 0)
        return fail(error, QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: Ihr Benutzerkonto hat keine "
                                          "Leseberechtigung für die Datei.")
                               .arg(file));
    // A file of 0 bytes is a valid empty database to SQLite, so opening it would not fail.
    if (fi.size() == 0)
        return fail(error,
                    QStringLiteral("Die Datenbankdatei \"%1\" ist leer (0 Byte) und enthält keine Daten. Sie ist "
                                   "vermutlich beim Kopieren oder Speichern beschädigt worden; bitte spielen Sie eine "
                                   "Sicherung der Datenbank ein.")
                        .arg(file));
    // Without needWrite a readable file that is not empty is enough, and the folder is not looked
    // at.
    if (!needWrite)
        return true;
    if (::access(path.constData(), W_OK) != 0)
        return fail(error,
                    QStringLiteral("Die Datenbank \"%1\" ist schreibgeschützt. Das Programm speichert darin "
                                   "Leistungsbögen, Kunden und Projekte und braucht deshalb Schreibzugriff; bitte "
                                   "lassen Sie die Datei für Ihr Benutzerkonto zum Schreiben freigeben.")
                        .arg(file));
    const QString folder = fi.absolutePath();
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return fail(error,
                    QStringLiteral("Der Ordner \"%1\" der Datenbank ist schreibgeschützt. Die Datenbank legt beim "
                                   "Arbeiten Hilfsdateien neben sich an (\"%2-wal\", \"%2-shm\"); bitte lassen Sie den "
                                   "Ordner für Ihr Benutzerkonto zum Schreiben freigeben.")
                        .arg(folder, fi.fileName()));
    return true;
}

// Reads the whole catalogue once and compares it in memory. Extra tables and columns are no
// problem; missing ones are, and on PostgreSQL also missing rights and a read-only session.
bool verify(const QSqlDatabase &db, Schema::Kind kind, QString *error)
{
    const QList<Table> tables = expected(kind, db);
    // With nothing to compare against, the checks below would find no problem and accept the
    // database.
    if (tables.isEmpty())
        return fail(error, QStringLiteral("Die Tabellendefinition für diese Datenbank fehlt."));
    const bool pg = Db::dialect(db) == Dialect::PostgreSQL;
    // Every table with its columns in one read. PostgreSQL: pg_catalog, not information_schema, which
    // hides the columns of tables the user has no rights on; only tables the search path reaches,
    // as the program's unqualified names do.
    const QString sql =
        pg ? QStringLiteral(
                 "SELECT c.relname, a.attname, has_table_privilege(c.oid, 'SELECT'), has_table_privilege(c.oid, "
                 "'INSERT'), has_table_privilege(c.oid, 'UPDATE'), has_table_privilege(c.oid, 'DELETE'), "
                 "current_setting('transaction_read_only') "
                 "FROM pg_catalog.pg_class c "
                 "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                 "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                 "AND c.relnamespace IN (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = ANY "
                 "(current_schemas(false))) AND pg_catalog.pg_table_is_visible(c.oid)")
           : QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                            "WHERE m.type = 'table'");
    // Both queries give table and column first. The PostgreSQL one adds the four rights in columns
    // 2 to 5 and the read-only setting in 6.
    QSqlQuery q(db);
    QString err;
    const QString where = db.databaseName();
    if (!Db::run(db, q, sql, QVariantList{}, &err))
        return fail(error, QStringLiteral("Die Tabellen der Datenbank \"%1\" können nicht gelesen werden; sie ist "
                                          "vermutlich beschädigt: %2")
                               .arg(where, err));
    QHash<QString, Found> found; // by lower-case table name
    bool readOnly = false;
    while (q.next()) {
        const QString table = q.value(0).toString().toLower();
        // Has to be asked before found[table], which creates the entry.
        const bool first = !found.contains(table);
        Found &f = found[table];
        f.columns.insert(q.value(1).toString().toLower());
        // Rights belong to the table and repeat on each of its column rows, so the first row is
        // enough.
        if (pg && first) {
            const char *rights[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
            for (int i = 0; i < 4; ++i)
                if (!q.value(2 + i).toBool())
                    f.missingRights << QLatin1String(rights[i]);
            readOnly = q.value(6).toString() == QLatin1String("on");
        }
    }

    QStringList problems;
    int missingTables = 0;
    for (const Table &t : tables) {
        const auto f = found.constFind(t.name.toLower());
        if (f == found.cend()) {
            // Counted apart from the list, to recognise a database that has none of the expected
            // tables. The missing table's columns are not listed as well.
            ++missingTables;
            problems << QStringLiteral("Tabelle %1 fehlt").arg(t.name);
            continue;
        }
        for (const QString &c : t.columns)
            if (!f->columns.contains(c.toLower()))
                problems << QStringLiteral("Tabelle %1: Spalte %2 fehlt").arg(t.name, c);
        if (!f->missingRights.isEmpty())
            problems << QStringLiteral("Tabelle %1: dem Datenbankbenutzer fehlt das Recht %2")
                            .arg(t.name, f->missingRights.join(QStringLiteral(", ")));
    }
    if (problems.isEmpty() && !readOnly)
        return true;

    const QString name =
        kind == Schema::Kind::Work ? QStringLiteral("Leistungsdatenbank") : QStringLiteral("Benutzerdatenbank");
    QString text;
    // Tested first: a list of missing tables would say less than that this is another kind of
    // database.
    if (missingTables == tables.size()) {
        text = QStringLiteral("Die Datenbank \"%1\" ist keine %2 dieses Programms: ihr fehlen alle Tabellen.")
                   .arg(where, name);
    } else if (problems.isEmpty()) {
        // With no problem listed, getting here means that readOnly is set.
        text = QStringLiteral("Die Datenbank \"%1\" nimmt nur Lesezugriffe an (die Sitzung ist schreibgeschützt). Das "
                              "Programm speichert darin Leistungsbögen, Kunden und Projekte und braucht deshalb "
                              "Schreibzugriff.")
                   .arg(where);
    } else {
        text = QStringLiteral("Die Datenbank \"%1\" passt nicht zu dieser Programmversion oder ist beschädigt:")
                   .arg(where);
        // 15 problems give 12 lines and "… und 3 weitere."
        for (const QString &p : problems.mid(0, kShownProblems))
            text += QLatin1Char('\n') + p;
        if (problems.size() > kShownProblems)
            text += QStringLiteral("\n… und %1 weitere.").arg(problems.size() - kShownProblems);
    }
    return fail(error, text);
}

// On success the connection stays registered under `name`, open and verified.
bool open(const QString &name, const QString &dbPath, Schema::Kind kind, QString *error)
{
    // The user database is opened as SQLite whatever its path looks like.
    const bool pg = kind == Schema::Kind::Work && Db::isPostgresPath(dbPath);
    // An empty path skips the file test and is left to the opening function. Write access is asked
    // for the work database alone.
    if (!pg && !dbPath.trimmed().isEmpty() && !checkFile(dbPath, kind == Schema::Kind::Work, error))
        return false;
    const bool opened =
        kind == Schema::Kind::Work ? Db::openDatabase(name, dbPath, error) : Db::openSqlite(name, dbPath, error);
    if (!opened)
        return false;
    // The temporary handle ends with this condition, so none is left here when the connection is
    // dropped below.
    if (verify(QSqlDatabase::database(name, false), kind, error))
        return true;
    // Leaves no usable connection to a rejected database under this name.
    Db::dropConnection(name);
    return false;
}

} // namespace lb::SchemaCheck
