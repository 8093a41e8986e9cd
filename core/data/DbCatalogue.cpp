// The catalogue: what a table or a result holds, in the program's terms; inserting a row with a counter.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"
#include "core/data/SchemaCheck.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

namespace lb {

using namespace dbi;
using Db::Column;
using Db::TableInfo;

const Db::Column *Db::TableInfo::column(const QString &name) const
{
    for (const Column &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {
// The program's kind of a declared type, in either engine's spelling of the schema's types.
Column::Type typeOfDeclared(const QString &declared, int *width)
{
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression w(QStringLiteral("\\((\\d+)"));
    *width = 0;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CITEXT")) || t == QLatin1String("TEXT")) {
        const auto m = w.match(t);
        if (m.hasMatch())
            *width = m.captured(1).toInt();
        return Column::Type::Text;
    }
    if (t.startsWith(QLatin1String("BOOL")) || t == QLatin1String("SMALLINT"))
        return Column::Type::YesNo;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return Column::Type::DateTime;
    if (t.contains(QLatin1String("INT")) || t == QLatin1String("SERIAL"))
        return Column::Type::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return Column::Type::Float;
    return Column::Type::Other;
}

void readSqliteTable(QSqlDatabase db, const QString &table, TableInfo &info)
{
    QSqlQuery q;
    QString err;
    // The table-valued pragmas take the name as a bound value.
    if (!Db::exec(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table}, &err, &q))
        throw DbError(err);
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString();
        c.type = typeOfDeclared(q.value(1).toString(), &c.width);
        if (q.value(2).toInt() == 1 && info.key.isEmpty())
            info.key = c.name;
        info.columns << c; // every SQLite integer has 64 bits, whatever the declared type
    }
    if (!info.key.isEmpty() || info.columns.isEmpty())
        return;
    // A unique single-column index serves as key (Adr.KDNR).
    QSqlQuery iq;
    if (!Db::exec(db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY seq"), {table},
                  nullptr, &iq))
        return;
    QStringList indexes;
    while (iq.next())
        indexes << iq.value(0).toString();
    for (const QString &index : std::as_const(indexes)) {
        QSqlQuery cq;
        if (!Db::exec(db, QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index}, nullptr, &cq))
            continue;
        QStringList cols;
        while (cq.next())
            cols << cq.value(0).toString();
        if (cols.size() == 1) {
            info.key = cols.first();
            return;
        }
    }
}

void readPostgresTable(QSqlDatabase db, const QString &table, TableInfo &info)
{
    // One statement: the columns, each with its CHECK constraints and whether a single-column primary
    // (2) or unique (1) index covers it. to_regclass resolves the name as statements do, so a session's
    // temporary table is read too.
    const QString rel = table.toLower();
    QString err;
    QSqlQuery q;
    if (!Db::exec(db, QStringLiteral(
                          "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                          "(SELECT string_agg(pg_get_constraintdef(c.oid), E'\\n') FROM pg_constraint c "
                          " WHERE c.conrelid = a.attrelid AND c.contype = 'c' AND a.attnum = ANY(c.conkey)), "
                          "COALESCE((SELECT max(CASE WHEN i.indisprimary THEN 2 ELSE 1 END) FROM pg_index i "
                          " WHERE i.indrelid = a.attrelid AND i.indnatts = 1 AND i.indkey[0] = a.attnum "
                          " AND (i.indisprimary OR i.indisunique)), 0) "
                          "FROM pg_attribute a WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                          "ORDER BY a.attnum"),
                  {rel}, &err, &q))
        throw DbError(err);
    // CITEXT has no width of its own: the schema gives it as CHECK (char_length(col) <= n).
    static const QRegularExpression widthCheck(
        QStringLiteral("char_length\\(\\(*\"?([^\"()]+)\"?\\)*(?:::text)?\\)\\s*<=\\s*(\\d+)"));
    QString unique;
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString();
        const QString type = q.value(1).toString();
        c.type = typeOfDeclared(type, &c.width);
        if (type == QLatin1String("integer")) {
            c.minimum = std::numeric_limits<qint32>::min();
            c.maximum = std::numeric_limits<qint32>::max();
        }
        if (c.type == Column::Type::Text) {
            auto checks = widthCheck.globalMatch(q.value(2).toString());
            while (checks.hasNext()) {
                const auto m = checks.next();
                if (m.captured(1) == c.name)
                    c.width = m.captured(2).toInt();
            }
        }
        const int keyKind = q.value(3).toInt();
        if (keyKind == 2 && info.key.isEmpty())
            info.key = c.name;
        else if (keyKind == 1 && unique.isEmpty())
            unique = c.name;
        info.columns << c;
    }
    if (info.key.isEmpty())
        info.key = unique;
}

// PostgreSQL keeps the names of the schema's columns in lower case; the schema spells them as SQLite keeps
// them and as lists show them ("DauerReal"): that spelling is taken back.
void spellAsSchema(const QSqlDatabase &db, const QString &table, TableInfo &info)
{
    for (const Schema::Kind kind : {Schema::Kind::Work, Schema::Kind::User}) {
        const QHash<QString, QString> spelled = SchemaCheck::spellings(kind, db, table);
        if (spelled.isEmpty())
            continue;
        for (Column &c : info.columns)
            c.name = spelled.value(c.name, c.name);
        info.key = spelled.value(info.key, info.key);
        return;
    }
}

// A computed column: the type of the values the driver hands out.
Column::Type typeOfValues(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return Column::Type::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return Column::Type::Float;
    case QMetaType::Bool:
        return Column::Type::YesNo;
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
        return Column::Type::DateTime;
    case QMetaType::QString:
        return Column::Type::Text;
    default:
        return Column::Type::Other;
    }
}

using DeclType = const char *(*)(void *, int);

DeclType sqliteDeclType(const QSqlDriver *driver)
{
    static const auto f = reinterpret_cast<DeclType>(driverSymbol(driver, "sqlite3_column_decltype"));
    return f;
}

// The tables read on one connection. It belongs to the connection's driver, so it ends with the
// connection, and a connection is only ever used by one thread.
class Catalogue : public QObject {
public:
    static Catalogue *of(const QSqlDatabase &db)
    {
        QSqlDriver *driver = db.driver();
        if (!driver)
            return nullptr;
        static const QString name = QStringLiteral("lb_catalogue");
        for (QObject *child : driver->children())
            if (child->objectName() == name)
                return static_cast<Catalogue *>(child);
        auto *c = new Catalogue;
        c->setObjectName(name);
        c->setParent(driver);
        return c;
    }
    QHash<QString, TableInfo> tables;
};
} // namespace

TableInfo Db::tableInfo(QSqlDatabase db, const QString &table)
{
    Catalogue *catalogue = Catalogue::of(db);
    const QString cacheKey = table.toLower();
    if (catalogue) {
        auto it = catalogue->tables.constFind(cacheKey);
        if (it != catalogue->tables.constEnd())
            return *it;
    }
    TableInfo info;
    if (dialect(db) == Dialect::PostgreSQL) {
        readPostgresTable(db, table, info);
        spellAsSchema(db, table, info);
    } else {
        readSqliteTable(db, table, info);
    }
    if (info.columns.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(table));
    if (catalogue)
        catalogue->tables.insert(cacheKey, info);
    return info;
}

QList<Column> Db::resultColumns(const QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    QList<Column> out;
    out.reserve(rec.count());
    const QSqlDriver *driver = q.driver();
    const bool pg = driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
    // SQLite: the declared type of a column read from a table; the driver only guesses from the first row.
    // Only the SQLite driver leads to sqlite3 (the look-up is kept for the process: an ODBC driver must not set it).
    const DeclType declType = driver && driver->dbmsType() == QSqlDriver::SQLite ? sqliteDeclType(driver) : nullptr;
    void *stmt = nullptr;
    if (!pg && declType && q.result()) {
        const QVariant handle = q.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<void *const *>(handle.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Column c;
        c.name = f.name();
        c.type = typeOfValues(f.metaType());
        if (pg) {
            constexpr int int2 = 21, timestamp = 1114, timestamptz = 1184, date = 1082;
            const int oid = f.typeID();
            if (oid == int2)
                c.type = Column::Type::YesNo;
            else if (oid == timestamp || oid == timestamptz || oid == date)
                c.type = Column::Type::DateTime;
        } else if (const char *declared = stmt ? declType(stmt, i) : nullptr) {
            int width = 0;
            c.type = typeOfDeclared(QString::fromUtf8(declared), &width);
        }
        out << c;
    }
    return out;
}

bool Db::insertRow(QSqlDatabase db, const QString &table, const QStringList &columns, const QVariantList &values,
                   const QString &counter, QVariant *counterValue, QString *error)
{
    QStringList cols, marks;
    for (const QString &c : columns) {
        cols << identifier(db, c);
        marks << QStringLiteral("?");
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(identifier(db, table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(identifier(db, table), cols.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
    const bool pg = dialect(db) == Dialect::PostgreSQL;
    if (pg)
        sql += QStringLiteral(" RETURNING ") + identifier(db, counter);
    QSqlQuery q(db);
    if (!run(db, q, sql, values, error))
        return false;
    if (!pg) {
        *counterValue = q.lastInsertId();
        return true;
    }
    if (!q.next()) {
        if (error)
            *error = QStringLiteral("Der neue Schlüssel wurde nicht zurückgegeben.");
        return false;
    }
    *counterValue = q.value(0);
    return true;
}

} // namespace lb
