// Reading rows: the values of a row alike on both engines, SQLite rows straight from the statement.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"
#include "core/data/RowStore.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <charconv>
#include <sqlite3.h>

namespace lb {

using namespace dbi;

RowValues::RowValues(const QSqlQuery &q) : m_q(&q)
{
    const QSqlRecord rec = q.record();
    m_read.fill(Read::Driver, rec.count());
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::PostgreSQL || !libPq(q.driver()).ok())
        return;
    // The server sends every value as text. The common types are read from it here, as the driver reads
    // them but without its detour per value; the others (dates, times, big integers, bytes, truth values,
    // numbers kept exact) go through the driver.
    constexpr int Float4 = 700, Float8 = 701, Numeric = 1700;
    const bool asDouble = q.numericalPrecisionPolicy() == QSql::LowPrecisionDouble; // the connection's setting
    m_types.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        const QMetaType type = f.metaType();
        m_types << type;
        switch (type.id()) {
        case QMetaType::QDateTime:
            m_read[i] = Read::DateTimeText;
            break;
        case QMetaType::QString:
            m_read[i] = Read::Text;
            break;
        case QMetaType::Int:
            m_read[i] = Read::Int;
            break;
        case QMetaType::Double:
            if (asDouble && (f.typeID() == Float4 || f.typeID() == Float8 || f.typeID() == Numeric))
                m_read[i] = Read::Double;
            break;
        default:
            break;
        }
    }
}

bool RowValues::readsText(int column) const
{
    if (column < 0 || column >= m_read.size() || m_read[column] == Read::Driver || !m_q->isValid())
        return false;
    if (m_at != m_q->at()) {
        const LibPq &pq = libPq(m_q->driver());
        const QVariant handle = m_q->result()->handle();
        m_result = handle.isValid() ? *static_cast<const void *const *>(handle.constData()) : nullptr;
        m_at = m_q->at();
        // A forward-only query holds one row at a time; otherwise the whole result is there.
        m_row = m_result && pq.ntuples(m_result) == 1 ? 0 : m_at;
    }
    return m_result != nullptr;
}

QVariant RowValues::value(int column) const
{
    if (!readsText(column))
        return m_q->value(column);
    const LibPq &pq = libPq(m_q->driver());
    const Read read = m_read[column];
    if (pq.getisnull(m_result, m_row, column))
        return read == Read::DateTimeText ? QVariant(QMetaType::fromType<QString>()) : QVariant(m_types[column]);
    const char *text = pq.getvalue(m_result, m_row, column);
    const int size = pq.getlength(m_result, m_row, column);
    switch (read) {
    case Read::Text:
        return m_texts.text(column, int(m_read.size()), text, size);
    case Read::Int: {
        int v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size)
            return v;
        break;
    }
    case Read::Double: {
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size)
            return v;
        break; // NaN and the infinities as the server spells them
    }
    case Read::DateTimeText: {
        // The stored form: seconds, no fraction.
        const QString t = QString::fromLatin1(text, size);
        return t.size() > 19 && t.at(19) == QLatin1Char('.') ? t.left(19) : t;
    }
    case Read::Driver:
        break;
    }
    return m_q->value(column);
}

void RowValues::storeValue(int column, RowStore &store, int row) const
{
    if (!readsText(column)) {
        store.set(row, column, value(column));
        return;
    }
    const LibPq &pq = libPq(m_q->driver());
    const Read read = m_read[column];
    if (pq.getisnull(m_result, m_row, column)) {
        store.setNull(row, column, read == Read::DateTimeText ? QMetaType::fromType<QString>() : m_types[column]);
        return;
    }
    const char *text = pq.getvalue(m_result, m_row, column);
    const int size = pq.getlength(m_result, m_row, column);
    switch (read) {
    case Read::Text:
        store.setUtf8(row, column, text, size);
        return;
    case Read::DateTimeText:
        // The stored form: seconds, no fraction (as value()).
        store.setLatin1(row, column, text, size > 19 && text[19] == '.' ? 19 : size);
        return;
    case Read::Int: {
        int v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size) {
            store.setInt(row, column, v);
            return;
        }
        break;
    }
    case Read::Double: {
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + size, v);
        if (ec == std::errc() && end == text + size) {
            store.setDouble(row, column, v);
            return;
        }
        break;
    }
    case Read::Driver:
        break;
    }
    store.set(row, column, value(column));
}

RowReader::RowReader(QSqlQuery &q) : m_q(&q)
{
    const QSqlDriver *driver = q.driver();
    if (const auto it = t_directReads.constFind(q.result()); it != t_directReads.constEnd()) {
        if (!q.isActive() && resultHandle(q, "sqlite3_stmt*") == it->stmt) {
            m_stmt = it->stmt;
            m_state = it->firstStep == SQLITE_ROW ? DirectFirstRow : Ended;
            m_count = sqliteStep(driver).columnCount(m_stmt);
            m_precision = int(q.numericalPrecisionPolicy());
            return;
        }
        t_directReads.erase(it); // of a query long gone
    }
    // Only the SQLite driver leads to sqlite3; rows it has begun to hand out stay with it.
    if (driver && driver->dbmsType() == QSqlDriver::SQLite && q.isActive() && q.isSelect() &&
        q.at() == QSql::BeforeFirstRow && sqliteStep(driver).readsRows())
        m_stmt = resultHandle(q, "sqlite3_stmt*");
    if (m_stmt) {
        // The statement is running: SQLite compiles it again only when it starts anew, so its columns are
        // the ones it hands out until it ends (whatever another connection did to the schema meanwhile).
        m_count = sqliteStep(driver).columnCount(m_stmt);
        m_precision = int(q.numericalPrecisionPolicy());
    } else {
        m_values.emplace(q);
        m_count = m_values->count();
    }
}

bool RowReader::next()
{
    m_error.clear();
    if (!m_stmt) {
        if (m_q->next())
            return true;
        if (m_q->lastError().isValid())
            m_error = describe(m_q->lastError());
        return false;
    }
    if (m_state == Ended)
        return false; // stepping an ended statement would run it again
    if (m_state == DirectFirstRow) {
        m_state = OnRow; // stepped to when it ran
        return true;
    }
    const SqliteStep &f = sqliteStep(m_q->driver());
    if (m_state == Unread) {
        // The driver has read the first row when it ran the statement: it is taken from there.
        if (m_q->next()) {
            m_state = FirstRow;
            return true;
        }
        m_state = Ended;
        if (m_q->lastError().isValid())
            m_error = describe(m_q->lastError());
        return false;
    }
    const int rc = f.step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_state = OnRow;
        return true;
    }
    m_state = Ended;
    if (rc != SQLITE_DONE)
        m_error = describeSqlite(f.errmsg(f.dbHandle(m_stmt)), rc);
    return false;
}

QVariant RowReader::value(int column) const
{
    if (column < 0 || column >= m_count)
        return {};
    if (!m_stmt)
        return m_values->value(column);
    if (m_state == FirstRow)
        return m_q->value(column);
    if (m_state != OnRow)
        return {};
    // The values and types the driver hands out.
    const SqliteStep &f = sqliteStep(m_q->driver());
    switch (f.columnType(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(f.int64(m_stmt, column)));
    case SQLITE_FLOAT:
        switch (m_precision) {
        case QSql::LowPrecisionInt32:
            return QVariant(f.int32(m_stmt, column));
        case QSql::LowPrecisionInt64:
            return QVariant(qlonglong(f.int64(m_stmt, column)));
        default:
            return QVariant(f.real(m_stmt, column));
        }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void *data = f.blob(m_stmt, column); // before its size, as SQLite asks
        return QByteArray(static_cast<const char *>(data), f.bytes(m_stmt, column));
    }
    default:
        return text(column);
    }
}

void RowReader::storeValue(int column, RowStore &store, int row) const
{
    if (column < 0 || column >= m_count)
        return; // stays invalid, as value() gives it
    if (!m_stmt) {
        m_values->storeValue(column, store, row);
        return;
    }
    if (m_state != OnRow) {
        store.set(row, column, value(column));
        return;
    }
    if (!m_storeReady) {
        m_storeReady = true;
        findDateColumns();
        for (int i = 0; i < m_count; ++i)
            if (m_texts.isUnshared(i))
                store.unshared(i);
    }
    // As value(), without the QVariant.
    const SqliteStep &f = sqliteStep(m_q->driver());
    switch (f.columnType(m_stmt, column)) {
    case SQLITE_INTEGER:
        store.setInt64(row, column, f.int64(m_stmt, column));
        return;
    case SQLITE_FLOAT:
        switch (m_precision) {
        case QSql::LowPrecisionInt32:
            store.setInt(row, column, f.int32(m_stmt, column));
            return;
        case QSql::LowPrecisionInt64:
            store.setInt64(row, column, f.int64(m_stmt, column));
            return;
        default:
            store.setDouble(row, column, f.real(m_stmt, column));
            return;
        }
    case SQLITE_NULL:
        store.setNull(row, column, QMetaType::fromType<QString>());
        return;
    case SQLITE_BLOB:
        store.set(row, column, value(column));
        return;
    default: {
        const char *data = reinterpret_cast<const char *>(f.text(m_stmt, column)); // before its size, as SQLite asks
        store.setUtf8(row, column, data, f.bytes(m_stmt, column));
        return;
    }
    }
}

QString RowReader::name(int column) const
{
    if (column < 0 || column >= m_count)
        return {};
    if (!m_stmt)
        return m_values ? m_q->record().fieldName(column) : QString();
    // As the driver names a column: without double quotes.
    const auto *utf16 = static_cast<const char16_t *>(sqliteStep(m_q->driver()).columnName16(m_stmt, column));
    return utf16 ? QString::fromUtf16(utf16).remove(QLatin1Char('"')) : QString();
}

QVariant RowReader::text(int column) const
{
    const SqliteStep &f = sqliteStep(m_q->driver());
    findDateColumns();
    const char *data = reinterpret_cast<const char *>(f.text(m_stmt, column)); // before its size, as SQLite asks
    return m_texts.text(column, m_count, data, f.bytes(m_stmt, column));
}

void RowReader::findDateColumns() const
{
    if (m_textsReady)
        return;
    // A column of date-times hardly repeats a value: not worth looking up.
    m_textsReady = true;
    const SqliteStep &f = sqliteStep(m_q->driver());
    for (int i = 0; f.columnDecltype && i < m_count; ++i) {
        const QByteArray type = QByteArray(f.columnDecltype(m_stmt, i)).toUpper();
        if (type.contains("DATE") || type.contains("TIME"))
            m_texts.unshared(i, m_count);
    }
}

bool SharedTexts::isUnshared(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() && m_columns[size_t(column)].off;
}

SharedTexts::Column &SharedTexts::at(int column, int columns)
{
    if (m_columns.empty())
        m_columns.resize(size_t(columns));
    return m_columns[size_t(column)];
}

void SharedTexts::unshared(int column, int columns)
{
    at(column, columns).off = true;
}

QVariant SharedTexts::text(int column, int columns, const char *data, int size)
{
    Column &c = at(column, columns);
    // A short read gains too little from sharing to pay for the look-ups: a column shares its texts from
    // its 257th row on.
    constexpr int Unshared = 256;
    if (c.off)
        return QString::fromUtf8(data, size);
    if (c.unshared < Unshared) {
        ++c.unshared;
        return QString::fromUtf8(data, size);
    }
    // The table stays bounded however many distinct texts come; once full, a column that mostly gave
    // new values (a date-time) is not worth the look-up.
    constexpr int MaxTexts = 1 << 14;
    if (c.seen.size() >= MaxTexts && c.hits * 2 < c.lookups) {
        c.off = true;
        c.seen = {};
        return QString::fromUtf8(data, size);
    }
    ++c.lookups;
    auto it = c.seen.constFind(QByteArray::fromRawData(data, size));
    if (it != c.seen.constEnd()) {
        ++c.hits;
        return *it;
    }
    QVariant v(QString::fromUtf8(data, size));
    if (c.seen.size() < MaxTexts)
        c.seen.insert(QByteArray(data, size), v);
    return v;
}

} // namespace lb
