// Reading a dataset's rows: the key set of a table, pages of rows, a statement's rows.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"
#include "core/data/DbInternal.h"
#include "core/data/SchemaCheck.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace lb {

using namespace dsi;

namespace {
// PostgreSQL folds the names of a statement's columns to lower case, while the statement spells them as the
// program shows them and SQLite keeps them: an alias ("AS DauerReal") first, then a qualified column
// ("Std.Datum"), then the name as it stands in the statement ("select id, Nr"); what `SELECT *` brings,
// as the schema spells it. Each text is looked at once a thread.
QString spelledAsWritten(const QSqlDatabase &db, const QString &sql, const QString &name)
{
    if (name != name.toLower())
        return name; // quoted in the statement: the server kept it
    thread_local QHash<QString, QHash<QString, QString>> spellings;
    auto it = spellings.constFind(sql);
    if (it == spellings.constEnd()) {
        static const QRegularExpression written(QStringLiteral("(\\bAS\\s+|\\.|\\b)\"?([A-Za-z_][A-Za-z0-9_]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
        const QString text = QString(sql).remove(comment); // a comment's words name no column
        QHash<QString, QString> ranked[3]; // aliases, qualified columns, other words
        for (auto m = written.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QStringView lead = match.capturedView(1);
            QHash<QString, QString> &into =
                lead.isEmpty() ? ranked[2] : lead.startsWith(QLatin1Char('.')) ? ranked[1] : ranked[0];
            const QString key = match.captured(2).toLower();
            if (!into.contains(key)) // the first spelling stays
                into.insert(key, match.captured(2));
        }
        QHash<QString, QString> spelled = ranked[0];
        for (int rank = 1; rank < 3; ++rank)
            for (auto w = ranked[rank].cbegin(); w != ranked[rank].cend(); ++w)
                if (!spelled.contains(w.key()))
                    spelled.insert(w.key(), w.value());
        const QHash<QString, QString> schema = SchemaCheck::spellings(Schema::Kind::Work, db);
        for (auto c = schema.cbegin(); c != schema.cend(); ++c)
            if (!spelled.contains(c.key()))
                spelled.insert(c.key(), c.value());
        if (spellings.size() >= 256)
            spellings.clear();
        it = spellings.insert(sql, spelled);
    }
    return it->value(name, name);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// KeyList

void KeyList::set(qsizetype i, qint64 key)
{
    if (!m_isWide && (key < std::numeric_limits<qint32>::min() || key > std::numeric_limits<qint32>::max()))
        widen();
    if (m_isWide)
        m_wide[size_t(i >> Shift)][i & Mask] = key;
    else
        m_narrow[size_t(i >> Shift)][i & Mask] = qint32(key);
}

void KeyList::widen()
{
    std::vector<std::unique_ptr<qint64[]>> wide;
    for (size_t b = 0; b < m_narrow.size(); ++b) {
        wide.emplace_back(new qint64[size_t(BlockSize)]);
        std::copy(m_narrow[b].get(), m_narrow[b].get() + BlockSize, wide.back().get());
        m_narrow[b].reset(); // one block at a time: the key set never needs twice its room
    }
    m_narrow.clear();
    m_wide.swap(wide);
    m_isWide = true;
}

void KeyList::push_back(qint64 key)
{
    if ((m_size & Mask) == 0) {
        const size_t blocks = m_isWide ? m_wide.size() : m_narrow.size();
        if (size_t(m_size >> Shift) == blocks) {
            if (m_isWide)
                m_wide.emplace_back(new qint64[size_t(BlockSize)]);
            else
                m_narrow.emplace_back(new qint32[size_t(BlockSize)]);
        }
    }
    set(m_size++, key);
}

void KeyList::insert(qsizetype pos, qint64 key)
{
    push_back(key);
    for (qsizetype i = m_size - 1; i > pos; --i)
        set(i, (*this)[i - 1]);
    set(pos, key);
}

void KeyList::erase(qsizetype pos)
{
    for (qsizetype i = pos; i + 1 < m_size; ++i)
        set(i, (*this)[i + 1]);
    --m_size;
    if ((m_size & Mask) == 0) {
        if (m_isWide && size_t(m_size >> Shift) < m_wide.size())
            m_wide.pop_back();
        else if (!m_isWide && size_t(m_size >> Shift) < m_narrow.size())
            m_narrow.pop_back();
    }
}

namespace {
template <class T> qsizetype findIn(const std::vector<std::unique_ptr<T[]>> &blocks, qsizetype size, qint64 key, int shift)
{
    const qsizetype blockSize = qsizetype(1) << shift;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const T *p = blocks[b].get();
        const qsizetype n = std::min(blockSize, size - qsizetype(b) * blockSize);
        const T *hit = std::find(p, p + n, T(key));
        if (hit != p + n)
            return qsizetype(b) * blockSize + (hit - p);
    }
    return -1;
}
} // namespace

qsizetype KeyList::indexOf(qint64 key) const
{
    if (m_isWide)
        return findIn(m_wide, m_size, key, Shift);
    if (key < std::numeric_limits<qint32>::min() || key > std::numeric_limits<qint32>::max())
        return -1;
    return findIn(m_narrow, m_size, key, Shift);
}

void KeyList::clear()
{
    m_narrow.clear();
    m_narrow.shrink_to_fit();
    m_wide.clear();
    m_wide.shrink_to_fit();
    m_isWide = false;
    m_size = 0;
}

void KeyList::swap(KeyList &other) noexcept
{
    m_narrow.swap(other.m_narrow);
    m_wide.swap(other.m_wide);
    std::swap(m_isWide, other.m_isWide);
    std::swap(m_size, other.m_size);
}

size_t KeyList::bytes() const
{
    return m_isWide ? m_wide.size() * BlockSize * sizeof(qint64) : m_narrow.size() * BlockSize * sizeof(qint32);
}

namespace {
// A filter that only compares columns with whole numbers ("id = 42", "projektid = 7 and typ = 3") runs
// with the numbers bound: its statement then stays the same from record to record and is compiled once
// a connection. Anything else runs as written.
QString boundFilter(const QString &filter, QVariantList &params)
{
    static const QRegularExpression conjunction(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(-?[0-9]{1,18})\\s*$"));
    QStringList conds;
    QVariantList values;
    for (const QString &part : filter.split(conjunction)) {
        const QRegularExpressionMatch m = term.match(part);
        if (!m.hasMatch())
            return filter;
        conds << m.captured(1) + QStringLiteral(" = ?");
        values << m.captured(2).toLongLong();
    }
    params << values;
    return conds.join(QStringLiteral(" AND "));
}
} // namespace

void Dataset::bindNames(QString &sql, QVariantList &params) const
{
    if (m_params.isEmpty())
        return;
    // Qt binds either names or positions in one query, and the link and filter add positions: the
    // statement's names become positions too. Values go in the order their marks stand; texts and
    // quoted names are skipped.
    QString out;
    out.reserve(sql.size());
    QVariantList values;
    qsizetype next = 0;
    const auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype end = sql.indexOf(c, i + 1);
            end = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('?') && next < params.size()) {
            values << params[next++];
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
                   && (i == 0 || (sql[i - 1] != QLatin1Char(':') && !identChar(sql[i - 1])))) {
            qsizetype end = i + 1;
            while (end < sql.size() && identChar(sql[end]))
                ++end;
            const auto it = m_params.constFind(sql.mid(i + 1, end - i - 1).toLower());
            if (it != m_params.constEnd()) {
                out += QLatin1Char('?');
                values << it.value();
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    sql.swap(out);
    params.swap(values);
}

QString Dataset::baseWhere(QVariantList &params) const
{
    QStringList conds;
    if (m_master) {
        if (!m_master->Active() || m_master->IsEmpty() || m_master->state() == State::Insert) {
            conds << QStringLiteral("1 = 0");
        } else {
            for (int i = 0; i < m_detailFields.size() && i < m_masterFields.size(); ++i) {
                const QVariant v = m_master->value(m_masterFields[i]);
                if (v.isNull()) {
                    conds << QStringLiteral("1 = 0");
                } else {
                    conds << Db::identifier(m_db, m_detailFields[i]) + QStringLiteral(" = ?");
                    params << v;
                }
            }
        }
    }
    if (m_filtered && !m_filter.trimmed().isEmpty())
        conds << QLatin1Char('(') + boundFilter(m_filter, params) + QLatin1Char(')');
    return conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

QString Dataset::orderBy() const
{
    QStringList parts;
    for (const QString &f : splitNames(m_index)) {
        // Text (names) in German order.
        const int i = FieldIndex(f);
        const bool text = i >= 0 && (m_defs[i].kind == FieldKind::String || m_defs[i].kind == FieldKind::Memo);
        const QString col = Db::identifier(m_db, f);
        parts << Db::ascending(m_db, text ? Db::germanOrder(m_db, col) : col);
    }
    parts << Db::identifier(m_db, m_keyField);
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString Dataset::selectColumns() const
{
    if (m_columnList.isEmpty()) {
        QStringList cols;
        for (int i = 0; i < m_dataFieldCount; ++i)
            cols << Db::identifier(m_db, m_defs[i].name);
        m_columnList = cols.join(QStringLiteral(", "));
    }
    return m_columnList;
}

bool Dataset::keyWindows() const
{
    return tableMode() && splitNames(m_index).isEmpty();
}

int Dataset::held() const
{
    return tableMode() ? int(m_keys.size()) : int(m_rows.size());
}

int Dataset::readKeys(const QVariant &around, int *following)
{
    if (following)
        *following = -1;
    QVariantList params;
    const QString where = baseWhere(params);
    m_placed.clear();
    if (!where.isEmpty() && !m_manyRows && readFewRows(where, params)) {
        m_headKnown = m_tailKnown = true;
    } else if (!keyWindows()) {
        readAllKeys(where, params);
        m_cache.clear();
    } else {
        // Half a window before the row wanted, the rest from it on; from the start without one.
        const int half = around.isValid() ? m_keyWindow / 2 : 0;
        const std::vector<qint64> before = around.isValid() ? keysBeyond(around, true, false, half) : std::vector<qint64>();
        const std::vector<qint64> after = keysBeyond(around, false, true, m_keyWindow - half);
        std::vector<qint64> keys(before.rbegin(), before.rend());
        keys.insert(keys.end(), after.begin(), after.end());
        takeWindow(keys, !around.isValid() || int(before.size()) < half, int(after.size()) < m_keyWindow - half);
        m_cache.clear();
        if (following && around.isValid())
            *following = int(before.size());
    }
    m_valueIndex.clear();
    forgetLookups();
    return around.isValid() ? positionOfKey(around.toLongLong()) : -1;
}

void Dataset::readAllKeys(const QString &where, const QVariantList &params)
{
    KeyList keys;
    QString err;
    // PostgreSQL sends a key set as one text, and its client library keeps a buffer as large as the
    // largest text it ever received: a table in key order is read in ranges of the key instead.
    const bool inRanges = Db::dialect(m_db) == Dialect::PostgreSQL && keyWindows();
    constexpr qsizetype Range = 250000;
    for (qint64 last = 0;;) {
        QString sql = keySelect(where);
        QVariantList values = params;
        if (inRanges && !keys.empty()) {
            sql = keySelect(where + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                            Db::identifier(m_db, m_keyField) + QStringLiteral(" > ?"));
            values << last;
        }
        if (inRanges)
            sql += QStringLiteral(" LIMIT %1").arg(Range);
        const qsizetype before = keys.size();
        if (!Db::selectIntegers(m_db, prepared(sql), values, [&](qint64 k) { keys.push_back(k); last = k; }, &err))
            throw DbError(QStringLiteral("%1\n%2").arg(err, m_filtered ? m_filter : sql));
        if (!inRanges || keys.size() - before < Range)
            break;
    }
    m_keys.swap(keys);
    m_headKnown = m_tailKnown = true;
    m_placed.clear();
}

std::vector<qint64> Dataset::keysBeyond(const QVariant &bound, bool backwards, bool inclusive, int limit) const
{
    QVariantList params;
    QString where = baseWhere(params);
    const QString key = Db::identifier(m_db, m_keyField);
    if (bound.isValid()) {
        const QString cmp = backwards ? (inclusive ? QStringLiteral("<=") : QStringLiteral("<"))
                                      : (inclusive ? QStringLiteral(">=") : QStringLiteral(">"));
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + key + QLatin1Char(' ') + cmp +
                 QStringLiteral(" ?");
        params << bound;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1%4 LIMIT %5")
                            .arg(key, Db::identifier(m_db, m_table), where,
                                 backwards ? QStringLiteral(" DESC") : QString())
                            .arg(limit);
    std::vector<qint64> keys;
    QString err;
    if (!Db::selectIntegers(m_db, prepared(sql), params, [&](qint64 k) { keys.push_back(k); }, &err))
        throw DbError(QStringLiteral("%1\n%2").arg(err, m_filtered ? m_filter : sql));
    return keys;
}

bool Dataset::extendKeys(bool forward, int atLeast)
{
    for (;;) {
        if (forward ? m_tailKnown : m_headKnown)
            return false;
        const int limit = std::max(m_keyWindow, atLeast);
        const std::vector<qint64> more = keysBeyond(forward ? m_highKey : m_lowKey, !forward, false, limit);
        if (int(more.size()) < limit)
            (forward ? m_tailKnown : m_headKnown) = true;
        if (more.empty())
            return false;
        (forward ? m_highKey : m_lowKey) = more.back();
        int added = 0;
        if (forward) {
            for (const qint64 k : more)
                if (!m_placed.contains(k)) { // added by the program into the window already
                    m_keys.push_back(k);
                    ++added;
                }
        } else {
            KeyList keys;
            for (auto k = more.rbegin(); k != more.rend(); ++k)
                if (!m_placed.contains(*k)) {
                    keys.push_back(*k);
                    ++added;
                }
            for (qsizetype i = 0; i < m_keys.size(); ++i)
                keys.push_back(m_keys[i]);
            m_keys.swap(keys);
            m_pos += added;
            if (m_savedPos >= 0)
                m_savedPos += added;
        }
        if (added > 0)
            return true;
    }
}

void Dataset::keysAtEnd(bool last)
{
    if (last ? m_tailKnown : m_headKnown)
        return;
    std::vector<qint64> keys = keysBeyond({}, last, false, m_keyWindow);
    if (last)
        std::reverse(keys.begin(), keys.end());
    takeWindow(keys, !last || int(keys.size()) < m_keyWindow, last || int(keys.size()) < m_keyWindow);
    m_pos = m_keys.empty() ? -1 : 0;
}

void Dataset::takeWindow(const std::vector<qint64> &ascending, bool headKnown, bool tailKnown)
{
    KeyList keys;
    for (const qint64 k : ascending)
        keys.push_back(k);
    m_keys.swap(keys);
    m_placed.clear();
    m_headKnown = headKnown;
    m_tailKnown = tailKnown;
    m_lowKey = m_keys.empty() ? 0 : m_keys[0];
    m_highKey = m_keys.empty() ? 0 : m_keys[m_keys.size() - 1];
}

void Dataset::readWholeKeys()
{
    if (!tableMode() || keysWhole())
        return;
    // The position (and that of a row being inserted) stays on its row; past the end stays past it.
    const auto keyAt = [this](int pos) { return pos >= 0 && pos < m_keys.size() ? QVariant(m_keys[pos]) : QVariant(); };
    const QVariant current = keyAt(m_pos), saved = keyAt(m_savedPos);
    const bool pastEnd = m_pos >= held();
    QVariantList params;
    const QString where = baseWhere(params);
    readAllKeys(where, params);
    const auto positionOf = [this](const QVariant &key, int fallback) {
        const int pos = key.isValid() ? positionOfKey(key.toLongLong()) : -1;
        return pos >= 0 ? pos : std::clamp(fallback, held() == 0 ? -1 : 0, held() - 1);
    };
    m_pos = pastEnd ? held() : positionOf(current, m_pos);
    m_savedPos = positionOf(saved, m_savedPos);
    m_valueIndex.clear();
}

bool Dataset::wholeQuietly() const
{
    if (!tableMode() || keysWhole())
        return true;
    try {
        const_cast<Dataset *>(this)->readWholeKeys();
        return true;
    } catch (const std::exception &) {
        return false; // shown by the next call that may throw
    }
}

void Dataset::keyGone(int pos)
{
    const qint64 key = m_keys[pos];
    m_cache.remove(key);
    m_placed.remove(key);
    m_keys.erase(pos);
    // The row that followed takes its place, also from beyond the window.
    if (m_pos >= held())
        extendKeys(true);
    if (held() == 0)
        extendKeys(false);
    if (m_pos >= held())
        m_pos = held() - 1;
    m_valueIndex.clear();
}

bool Dataset::readFewRows(const QString &where, const QVariantList &params)
{
    // A filtered or linked table mostly holds a few rows (a record, a project's records, a customer's
    // contacts): one statement reads them whole; only when they are many, the keys alone follow.
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT %5")
                            .arg(selectColumns(), Db::identifier(m_db, m_table), where, orderBy())
                            .arg(PageSize + 1);
    QSqlQuery q = select(sql, params, m_filtered ? m_filter : sql, true);
    QVector<Row> rows;
    RowReader values(q);
    while (rows.size() <= PageSize && values.next())
        rows << readRow(values);
    throwIfUnread(values, sql);
    Db::recycle(m_db, std::move(q));
    if (rows.size() > PageSize)
        return false;
    KeyList keys;
    m_cache.clear();
    for (const Row &r : std::as_const(rows)) {
        const qint64 key = r[m_keyIndex].toLongLong();
        keys.push_back(key);
        m_cache.insert(key, r);
    }
    m_keys.swap(keys);
    m_valueIndex.clear();
    forgetLookups();
    return true;
}

void Dataset::readStatement()
{
    m_rowsEpoch = Db::changeEpoch();
    m_rowsCount = Db::changeCount(m_db, sourceTables());
    // The statement's values, then those of the link and filter. A statement without any runs
    // unprepared (on PostgreSQL one round trip instead of two).
    QString sql = m_sql.join(QLatin1Char('\n'));
    QVariantList params;
    const QString where = baseWhere(params);
    if (!where.isEmpty())
        sql = QStringLiteral("SELECT * FROM (%1) ds_sub%2").arg(sql, where);
    bindNames(sql, params);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QString err;
    // The columns are described once; later reads take the rows alone.
    const QString ready = prepared(sql);
    // Nothing runs on the connection until every row is read: calculated fields are computed after.
    dbi::StreamedRead stream(m_db);
    const bool ok = stream.run(q, ready, params, !m_defsLoaded, &err);
    if (!ok)
        throw DbError(QStringLiteral("%1\n%2").arg(err, sql.left(500)));
    if (!m_defsLoaded) {
        const QList<Db::Column> columns = Db::resultColumns(q);
        const QHash<QString, FieldDef> display = dropFieldDefs();
        const bool folded = Db::dialect(m_db) == Dialect::PostgreSQL;
        for (const Db::Column &c : columns) {
            FieldDef d;
            d.name = folded ? spelledAsWritten(m_db, sql, c.name) : c.name;
            // Texts of a statement have no width here: never a memo.
            d.kind = c.type == Db::Column::Type::Text ? FieldKind::String : kindOf(c);
            auto it = display.constFind(d.name.toLower());
            if (it != display.constEnd()) {
                d.displayLabel = it->displayLabel;
                d.displayWidth = it->displayWidth;
                d.displayFormat = it->displayFormat;
                d.visible = it->visible;
                if (it->kind != FieldKind::Other)
                    d.kind = it->kind;
            }
            applyPendingDisplay(d);
            m_byName.insert(d.name.toLower(), int(m_defs.size()));
            m_defs << d;
        }
        m_dataFieldCount = int(m_defs.size());
        for (const FieldDef &d : std::as_const(m_extraDefs)) {
            m_byName.insert(d.name.toLower(), int(m_defs.size()));
            m_defs << d;
        }
        m_defsLoaded = true;
        updateLookupKeys();
    }
    RowStore rows;
    rows.reset(int(m_defs.size()));
    RowReader values(q);
    const int columnCount = std::min(m_dataFieldCount, values.count());
    while (values.next()) {
        const int r = rows.addRow();
        for (int i = 0; i < columnCount; ++i)
            values.storeValue(i, rows, r);
    }
    stream.end(values);
    rows.finish();
    throwIfUnread(values, sql.left(500));
    Db::recycle(m_db, std::move(q));
    m_rows.swap(rows);
    rows.clear(); // the rows read before go now, not after the calculated fields
    m_valueIndex.clear();
    forgetLookups();
    computeStoredExtras();
}

QSqlQuery Dataset::select(const QString &sql, const QVariantList &params, const QString &context, bool rowsOnly) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QString err;
    const QString ready = prepared(sql);
    if (!(rowsOnly ? Db::runRows(m_db, q, ready, params, &err) : Db::run(m_db, q, ready, params, &err)))
        throw DbError(context.isEmpty() ? err : QStringLiteral("%1\n%2").arg(err, context));
    return q;
}

QString Dataset::keySelect(const QString &where) const
{
    return QStringLiteral("SELECT %1 FROM %2%3%4").arg(Db::identifier(m_db, m_keyField), Db::identifier(m_db, m_table), where, orderBy());
}

bool Dataset::moveToFirstListed(const QString &sql, const QVariantList &params, const QString &context)
{
    // Keys come in the dataset's order: the first one the dataset holds wins. A statement that asks for
    // the dataset's own rows finds one it holds first; a window of keys is read around it.
    QSqlQuery q = select(sql, params, context);
    int pos = -1;
    QVariant beyond;
    while (pos < 0 && q.next()) {
        const qint64 key = q.value(0).toLongLong();
        pos = m_unread ? -1 : positionOfKey(key);
        if (pos < 0 && (m_unread || !keysWhole())) {
            beyond = key;
            break;
        }
    }
    Db::recycle(m_db, std::move(q));
    if (beyond.isValid()) {
        pos = readKeys(beyond);
        m_unread = false;
        if (pos < 0) // gone meanwhile
            m_pos = held() > 0 ? 0 : -1;
    }
    if (pos < 0) {
        readNow(); // as every other move leaves it
        return false;
    }
    m_bof = m_eof = false;
    setPosition(pos);
    return true;
}

int Dataset::positionOfKey(qint64 key) const
{
    return int(m_keys.indexOf(key));
}

QVariant Dataset::currentKey() const
{
    if (m_unread)
        readQuietly();
    if (!tableMode() || m_pos < 0 || m_pos >= int(m_keys.size()))
        return {};
    return QVariant(m_keys[m_pos]);
}

Dataset::Row Dataset::fetchRowByKey(qint64 key)
{
    QSqlQuery q = select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(selectColumns(), Db::identifier(m_db, m_table), Db::identifier(m_db, m_keyField)),
                         {key}, {}, true);
    Row r;
    RowReader values(q);
    if (values.next())
        r = readRow(values);
    throwIfUnread(values, m_table);
    Db::recycle(m_db, std::move(q));
    return r;
}

Dataset::Row Dataset::readRow(const RowReader &values)
{
    Row r(m_defs.size());
    for (int i = 0; i < m_dataFieldCount; ++i)
        r[i] = values.value(i);
    computeExtras(r);
    return r;
}

void Dataset::fetchPage(int index)
{
    if (m_cache.size() > CacheLimit)
        m_cache.clear();
    const int from = std::max(0, index - PageSize / 4);
    const int to = std::min(int(m_keys.size()), from + PageSize);
    QStringList marks;
    QVariantList keys;
    for (int i = from; i < to; ++i) {
        if (m_cache.contains(m_keys[i]))
            continue;
        marks << QStringLiteral("?");
        keys << m_keys[i];
    }
    if (keys.isEmpty())
        return;
    QSqlQuery q = select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                             .arg(selectColumns(), Db::identifier(m_db, m_table), Db::identifier(m_db, m_keyField), marks.join(QLatin1Char(','))),
                         keys, {}, true);
    RowReader values(q);
    while (values.next()) {
        Row r = readRow(values);
        m_cache.insert(r[m_keyIndex].toLongLong(), r);
    }
    throwIfUnread(values, m_table);
    Db::recycle(m_db, std::move(q));
}

const Dataset::Row *Dataset::rowAt(int index)
{
    if (index < 0 || index >= held())
        return nullptr;
    if (!tableMode())
        return nullptr; // a statement's rows are read through storedValue()
    const qint64 key = m_keys[index];
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) {
        fetchPage(index);
        it = m_cache.constFind(key);
        if (it == m_cache.constEnd()) {
            // Gone meanwhile: show it empty rather than fail a paint.
            Row r(m_defs.size());
            r[m_keyIndex] = key;
            it = m_cache.insert(key, r);
        }
    }
    return &*it;
}

} // namespace lb
