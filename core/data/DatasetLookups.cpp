// Look-up fields and datasets as look-up sources: values read by key, kept until their tables change.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"

#include <cmath>

namespace lb {

using namespace dsi;

namespace {
// Look-up fields take their values from another dataset by key; these are kept in one store per
// key field and dropped when the tables behind them change. lookup() runs on the dataset that
// shows the field and asks the source's lookupValue(), which answers from rows in memory while
// rowsFresh() holds and otherwise from a store filled by fetchLookupRows(). Stores and the index
// of indexOfValue() file rows under the text made here, so a key asked for and a key stored must
// both pass through it. Calculated fields are filled separately, by running OnCalcFields in
// computeExtras().
QString lookupKeyText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    // 12, 12.0 and the text "12" all become "12", so a key matches whatever type either side
    // delivers. Below 1e15 a double holds whole numbers exactly, so the cast loses no digit.
    if (ok && std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return v.toString().toLower();
}

// A key as it is bound: whole numbers as integers, whatever type they came in.
QVariant boundKey(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A text key stays text even when it looks like a number: "007" is bound as it stands, while a
    // double 7.0 is bound as the integer 7.
    if (ok && v.metaType().id() != QMetaType::QString && std::floor(d) == d && std::fabs(d) < 1e15)
        return QVariant(qint64(d));
    return v;
}

// Three keys give "?,?,?". Zero would give an empty list, which is why fetchLookupRows() returns
// early without keys.
QString questionMarks(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}
} // namespace

// A rowIndex of 0 or more means the caller is showing a list, and neighbouring rows are then
// fetched along. A missing or closed source, a field without key column and a null key all give an
// empty value.
QVariant Dataset::lookup(int field, const QVariant &key, int rowIndex)
{
    const FieldDef &d = m_defs[field];
    Dataset *src = d.lookupSource.data();
    if (!src || lookupKeyColumn(field) < 0 || !src->Active())
        return {};
    if (key.isNull())
        return {};
    // Stale entries must go before the store is searched; otherwise an outdated hit would suppress
    // the prefetch, and lookupValue() would then clear the store and read that key alone.
    if (rowIndex >= 0 && !src->rowsFresh()) {
        // A row of a list asks for its neighbours' values too: one statement for the page.
        src->validateLookups();
        const LookupStore *store = src->m_lookupStores.contains(d.lookupKey.toLower())
                                       ? &src->m_lookupStores[d.lookupKey.toLower()]
                                       : nullptr;
        if (!store || !store->rows.contains(lookupKeyText(key)))
            prefetchLookups(field, rowIndex);
    }
    QVariant v = src->lookupValue(d.lookupKey, key, d.lookupResult);
    // Text is cut to the width declared for the look-up field, which may be shorter than the
    // source's column.
    if (d.width > 0 && v.metaType().id() == QMetaType::QString)
        v = v.toString().left(d.width);
    return v;
}

// Collects the distinct keys of the rows around rowIndex: row 100 gives rows 84 to 147, a quarter
// page before it and the rest from it on.
void Dataset::prefetchLookups(int field, int rowIndex)
{
    const FieldDef &d = m_defs[field];
    const int ki = m_lookupKeyIndex[field];
    QVariantList keys;
    QSet<QString> seen;
    const int from = std::max(0, rowIndex - PageSize / 4), to = std::min(held(), from + PageSize);
    for (int r = from; r < to; ++r) {
        QVariant key;
        if (!tableMode()) {
            key = m_rows.value(r, ki);
        } else {
            auto it = m_cache.constFind(m_keys[r]);
            if (it != m_cache.constEnd())
                key = it->value(ki); // only rows read already: no page is read for a look-up
        }
        if (!key.isNull() && !seen.contains(lookupKeyText(key))) {
            seen.insert(lookupKeyText(key));
            keys << key;
        }
    }
    // A single key is left to lookupValue(), which fetches it with the same statement anyway.
    if (keys.size() > 1)
        d.lookupSource->prefetchLookup(d.lookupKey, keys);
}

void Dataset::forgetLookups()
{
    m_lookupStores.clear();
}

// Two steps keep this cheap enough to run at every look-up: an unchanged epoch ends it at once,
// and after a change the count for the source's own tables decides whether the stores go. The
// epoch is noted even if the count is the same, so a write to some other table costs one
// comparison of counts.
void Dataset::validateLookups()
{
    const quint64 epoch = Db::changeEpoch();
    if (epoch == m_lookupEpoch)
        return;
    m_lookupEpoch = epoch;
    const quint64 count = Db::changeCount(m_db, sourceTables());
    if (count != m_lookupCount) {
        m_lookupCount = count;
        forgetLookups();
    }
}

// For example, FROM main."Orders" o JOIN items gives orders and items: the qualifier is skipped,
// the quotes are stripped and the names are lowered.
QStringList Dataset::sourceTables() const
{
    if (tableMode())
        return {m_table.toLower()};
    // The tables a statement names after FROM and JOIN; none (every write counts) when a list of
    // tables after FROM hides some.
    const QString sql = m_sql.join(QLatin1Char('\n'));
    // Datasets of one statement come and go with their windows and reports: each text is read once.
    thread_local QHash<QString, QStringList> known;
    if (const auto it = known.constFind(sql); it != known.constEnd())
        return *it;
    // The texts are dropped all at once at 256; a text still in use is simply parsed again.
    if (known.size() >= 256)
        known.clear();
    static const QRegularExpression named(
        QStringLiteral("\\b(?:FROM|JOIN)\\s+(?:(?:\"[^\"]+\"|\\w+)\\s*\\.\\s*)?(\"[^\"]+\"|[A-Za-z_]\\w*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commaList(
        QStringLiteral("\\bFROM\\s+[\\w.\"]+(?:\\s+(?:AS\\s+)?(?!WHERE\\b|ORDER\\b|GROUP\\b)\\w+)?\\s*,"),
        QRegularExpression::CaseInsensitiveOption);
    if (commaList.match(sql).hasMatch()) {
        known.insert(sql, {});
        return {};
    }
    QStringList tables;
    auto it = named.globalMatch(sql);
    while (it.hasNext()) {
        QString t = it.next().captured(1);
        if (t.startsWith(QLatin1Char('"')))
            t = t.mid(1, t.size() - 2);
        t = t.toLower();
        if (!tables.contains(t))
            tables << t;
    }
    known.insert(sql, tables);
    return tables;
}

// The reference points into m_lookupStores, so it must not be used after forgetLookups().
// Validation comes first for that reason.
Dataset::LookupStore &Dataset::lookupStore(const QString &keyField)
{
    validateLookups();
    return m_lookupStores[keyField.toLower()];
}

// True only for a statement's rows, fully read and not being edited. readStatement() notes epoch
// and count before it runs, so a write during the read makes the rows count as stale.
bool Dataset::rowsFresh()
{
    if (tableMode() || !rowsRead() || m_state != State::Browse)
        return false;
    const quint64 epoch = Db::changeEpoch();
    if (epoch == m_rowsEpoch)
        return true;
    if (Db::changeCount(m_db, sourceTables()) != m_rowsCount)
        return false;
    // Other tables changed, not these: taking over the epoch lets the next call end at the first
    // comparison.
    m_rowsEpoch = epoch;
    return true;
}

QVariant Dataset::lookupValue(const QString &keyField, const QVariant &key, const QString &resultField)
{
    if (!Active() || key.isNull())
        return {};
    if (rowsFresh()) {
        // A list read whole and still as stored answers from memory.
        const int kf = FieldIndex(keyField), rf = FieldIndex(resultField);
        const int i = kf < 0 || rf < 0 ? -1 : indexOfValue(kf, key);
        return i < 0 ? QVariant() : valueAt(i, rf);
    }
    LookupStore &store = lookupStore(keyField);
    const QString text = lookupKeyText(key);
    // An entry can be an empty row, meaning the key was asked for and not found. It counts as a
    // hit here, so a missing key does not cause a statement each time.
    auto it = store.rows.constFind(text);
    if (it == store.rows.constEnd()) {
        fetchLookupRows(store, keyField, {key});
        // The fetch may have cleared or grown the hash, so the old iterator cannot be used any
        // more.
        it = store.rows.constFind(text);
    }
    const int column = store.columns.value(resultField.toLower(), -1);
    if (it == store.rows.constEnd() || it->isEmpty() || column < 0)
        return {};
    return it->value(column);
}

void Dataset::prefetchLookup(const QString &keyField, const QVariantList &keys)
{
    if (!Active() || rowsFresh())
        return;
    LookupStore &store = lookupStore(keyField);
    QVariantList missing;
    for (const QVariant &k : keys)
        if (!k.isNull() && !store.rows.contains(lookupKeyText(k)))
            missing << k;
    // 450 missing keys run as three statements of 200, 200 and 50.
    for (qsizetype i = 0; i < missing.size(); i += LookupBatch)
        fetchLookupRows(store, keyField, missing.mid(i, LookupBatch));
}

void Dataset::fetchLookupRows(LookupStore &store, const QString &keyField, const QVariantList &keys)
{
    if (keys.isEmpty())
        return;
    // The store is emptied rather than trimmed: 4000 rows held and 200 keys asked for exceed 4096.
    // The column positions stay, as they do not depend on the rows.
    if (store.rows.size() + keys.size() > LookupStoreLimit)
        store.rows.clear();
    QVariantList params;
    // The values of link and filter go into params first and the keys after them, in the order in
    // which their marks stand in the statement.
    QString where = baseWhere(params);
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    where += QStringLiteral("%1 IN (%2)").arg(Db::identifier(m_db, keyField), questionMarks(keys.size()));
    for (const QVariant &k : keys)
        params << boundKey(k);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QString err;
    bool ok = false;
    if (tableMode()) {
        // selectColumns() and orderBy() build their text from m_defs, so the definitions are
        // needed first.
        needDefs();
        ok = Db::runRows(m_db, q,
                         prepared(QStringLiteral("SELECT %1 FROM %2%3%4")
                                      .arg(selectColumns(), Db::identifier(m_db, m_table), where, orderBy())),
                         params, &err);
    } else {
        QString sql = m_sql.join(QLatin1Char('\n')).trimmed();
        // The statement becomes a subquery, where a closing semicolon would be a syntax error.
        while (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        sql = QStringLiteral("SELECT * FROM (%1) ds_sub%2").arg(sql, where);
        bindNames(sql, params);
        ok = Db::runRows(m_db, q, prepared(sql), params, &err);
    }
    if (!ok)
        throw DbError(err);
    RowReader values(q);
    const int n = values.count();
    // Columns are found by lower-case name, and the positions are worked out again if the number
    // of columns differs from last time.
    if (store.columns.isEmpty() || store.columns.size() != n) {
        store.columns.clear();
        for (int i = 0; i < n; ++i)
            store.columns.insert(values.name(i).toLower(), i);
        store.keyColumn = store.columns.value(keyField.toLower(), -1);
    }
    while (values.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i)
            r[i] = values.value(i);
        const QString text = lookupKeyText(r.value(store.keyColumn));
        auto found = store.rows.find(text);
        // An empty entry is only the note of a key not found earlier, so a real row replaces it.
        if (found == store.rows.end())
            store.rows.insert(text, r);
        else if (found->isEmpty())
            *found = r;
        // else: a later row with the same key; the first in order wins
    }
    // This has to precede the loop below: after a read that broke off, keys not yet delivered
    // would be remembered as absent.
    throwIfUnread(values, keyField);
    Db::recycle(m_db, std::move(q));
    for (const QVariant &k : keys) {
        const QString text = lookupKeyText(k);
        if (!store.rows.contains(text))
            store.rows.insert(text, Row()); // not there: remembered as empty
    }
}

// Gives the number of the first row whose field holds v, or -1. The hash for a field is built at
// the first call and serves until m_valueIndex is cleared.
int Dataset::indexOfValue(int field, const QVariant &v)
{
    if (!Active() || field < 0)
        return -1;
    readNow();
    readWholeKeys(); // the index gives rows by number
    // Checked after readNow(), because a statement's first read is what fills m_defs.
    if (field >= m_defs.size())
        return -1;
    auto it = m_valueIndex.find(field);
    if (it == m_valueIndex.end()) {
        QHash<QString, int> index;
        const int n = RecordCount();
        index.reserve(n);
        if (tableMode() && field < m_dataFieldCount && m_state != State::Insert && m_state != State::Edit) {
            // Read only the key and the one column: fetching whole rows of a table costs far more.
            QHash<qint64, int> position;
            position.reserve(n);
            for (int r = 0; r < n; ++r)
                position.insert(m_keys[r], r);
            QVariantList params;
            const QString sql = QStringLiteral("SELECT %1, %2 FROM %3%4")
                                    .arg(Db::identifier(m_db, m_keyField), Db::identifier(m_db, m_defs[field].name), Db::identifier(m_db, m_table),
                                         baseWhere(params));
            QSqlQuery q = select(sql, params);
            while (q.next()) {
                const int r = position.value(q.value(0).toLongLong(), -1);
                // The table is read afresh, so it can return a key that is not among those held;
                // such a row has no number.
                if (r < 0)
                    continue;
                const QString text = lookupKeyText(q.value(1));
                auto found = index.find(text);
                if (found == index.end())
                    index.insert(text, r);
                else if (r < *found) // first row wins
                    *found = r;
            }
            Db::recycle(m_db, std::move(q));
        } else {
            // Running backwards lets lower rows overwrite higher ones.
            for (int r = n - 1; r >= 0; --r) // first row wins
                index.insert(lookupKeyText(valueAt(r, field)), r);
        }
        it = m_valueIndex.insert(field, index);
    }
    return it->value(lookupKeyText(v), -1);
}

// Stores calculated values for the rows of a statement; table rows get theirs in readRow().
// Look-up columns are left empty in m_rows.
void Dataset::computeStoredExtras()
{
    bool hasCalc = false;
    for (int i = m_dataFieldCount; i < m_defs.size() && !hasCalc; ++i)
        hasCalc = m_defs[i].origin == FieldOrigin::Calculated;
    if (!hasCalc || !OnCalcFields)
        return;
    for (int r = 0; r < m_rows.size(); ++r) {
        Row row(m_defs.size());
        for (int i = 0; i < m_dataFieldCount; ++i)
            row[i] = m_rows.value(r, i);
        computeExtras(row);
        for (int i = m_dataFieldCount; i < m_defs.size(); ++i)
            if (m_defs[i].origin == FieldOrigin::Calculated)
                m_rows.set(r, i, row[i]);
    }
}

void Dataset::computeExtras(Row &row)
{
    if (row.size() < m_defs.size())
        row.resize(m_defs.size());
    // Look-up values are not kept in the rows: they are read when asked for (see lookup()).
    bool hasCalc = false;
    for (int i = m_dataFieldCount; i < m_defs.size() && !hasCalc; ++i)
        hasCalc = m_defs[i].origin == FieldOrigin::Calculated;
    // m_inCalc stops the handler from starting itself again when it reads rows, since readRow()
    // comes back here. The edit buffer needs no swapping because the handler already works on it.
    if (hasCalc && OnCalcFields && !m_inCalc && &row == &m_buffer) {
        // Recalculating the edit buffer itself.
        m_inCalc = true;
        try {
            OnCalcFields(*this);
        } catch (...) {
            m_inCalc = false;
            throw;
        }
        m_inCalc = false;
    } else if (hasCalc && OnCalcFields && !m_inCalc) {
        // The handler works on the current-row API: run it on a temporary buffer state.
        m_inCalc = true;
        Row savedBuffer = m_buffer;
        State savedState = m_state;
        m_buffer = row;
        m_state = State::Insert; // lets the handler assign calculated fields
        try {
            OnCalcFields(*this);
        } catch (...) {
            // Buffer and state are put back before the exception goes on; otherwise the dataset
            // would stay in Insert with a foreign row in its buffer.
            m_buffer.swap(savedBuffer);
            m_state = savedState;
            m_inCalc = false;
            throw;
        }
        // The result is copied out before the swap brings the former buffer back.
        row = m_buffer;
        m_buffer.swap(savedBuffer);
        m_state = savedState;
        m_inCalc = false;
    }
}

} // namespace lb
