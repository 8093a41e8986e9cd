#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/SchemaCheck.h"
#include "core/data/TextWidth.h"

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace lb {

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

// A row that could not be read ends the rows early: not a shorter list.
void throwIfUnread(const RowReader &rows, const QString &context)
{
    if (!rows.error().isEmpty())
        throw DbError(QStringLiteral("%1\n%2").arg(rows.error(), context));
}

constexpr int PageSize = 64;
constexpr int CacheLimit = 4096;
constexpr int LookupStoreLimit = 4096; // rows a look-up source keeps per key field
constexpr int LookupBatch = 200;       // keys asked for in one statement

FieldKind kindOf(const Db::Column &c)
{
    switch (c.type) {
    case Db::Column::Type::Text: return c.width > 0 ? FieldKind::String : FieldKind::Memo;
    case Db::Column::Type::Integer: return FieldKind::Integer;
    case Db::Column::Type::Float: return FieldKind::Float;
    case Db::Column::Type::YesNo: return FieldKind::Bool;
    case Db::Column::Type::DateTime: return FieldKind::DateTime;
    case Db::Column::Type::Other: break;
    }
    return FieldKind::Other;
}

QStringList splitNames(const QString &s)
{
    QStringList out;
    for (const QString &p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << p.trimmed();
    return out;
}

QString lookupKeyText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return v.toString().toLower();
}

// A key as it is bound: whole numbers as integers, whatever type they came in.
QVariant boundKey(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && v.metaType().id() != QMetaType::QString && std::floor(d) == d && std::fabs(d) < 1e15)
        return QVariant(qint64(d));
    return v;
}

QString questionMarks(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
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

// ---------------------------------------------------------------------------------------------
// Look-up fields follow changes of their tables: a write through the program tells every dataset
// whose look-up sources read the table written, once the event loop turns again.

class LookupNotifier {
public:
    static void add(Dataset *ds)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { Db::setChangeListener(&LookupNotifier::changed); });
        QMutexLocker lock(&mutex());
        datasets().insert(ds);
    }
    static void remove(Dataset *ds)
    {
        QMutexLocker lock(&mutex());
        datasets().remove(ds);
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QSet<Dataset *> &datasets()
    {
        static QSet<Dataset *> s;
        return s;
    }
    static bool reads(Dataset *ds, const QSqlDatabase &db, const QString &table)
    {
        for (int i = ds->m_dataFieldCount; i < ds->m_defs.size(); ++i) {
            const FieldDef &d = ds->m_defs[i];
            Dataset *src = d.lookupSource.data();
            if (d.origin != FieldOrigin::Lookup || !src || !src->Active() ||
                src->m_db.databaseName() != db.databaseName() || src->m_db.driverName() != db.driverName())
                continue;
            const QStringList tables = src->sourceTables();
            if (table.isEmpty() || tables.isEmpty() || tables.contains(table))
                return true;
        }
        return false;
    }
    static void changed(const QSqlDatabase &db, const QString &table)
    {
        QMutexLocker lock(&mutex());
        for (Dataset *ds : std::as_const(datasets())) {
            if (ds->thread() != QThread::currentThread() || !ds->Active() || ds->m_lookupNotePending ||
                !reads(ds, db, table))
                continue;
            ds->m_lookupNotePending = true;
            QMetaObject::invokeMethod(
                ds,
                [ds] {
                    ds->m_lookupNotePending = false;
                    if (!ds->Active() || ds->ControlsDisabled())
                        return;
                    for (int i = ds->m_dataFieldCount; i < ds->m_defs.size(); ++i)
                        if (ds->m_defs[i].origin == FieldOrigin::Lookup)
                            emit ds->valueChanged(i);
                },
                Qt::QueuedConnection);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Field

const FieldDef &Field::def() const
{
    return m_ds->m_defs.at(m_index);
}

QVariant Field::Value() const
{
    return m_ds->fieldValue(m_index);
}

bool Field::IsNull() const
{
    return Value().isNull();
}

QString Field::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    if (def().kind == FieldKind::DateTime) {
        const QDateTime dt = DbDate::fromDb(v);
        if (!dt.isValid())
            return v.toString();
        if (dt.date() == QDate(1899, 12, 30))
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (def().kind == FieldKind::Float)
        return QLocale(QLocale::German).toString(v.toDouble(), 'g', 15);
    return v.toString();
}

int Field::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (def().kind == FieldKind::Float)
        return int(std::llround(v.toDouble()));
    return v.toInt();
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0.0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("wahr") || s == QLatin1String("ja");
}

QDateTime Field::AsDateTime() const
{
    return DbDate::fromDb(Value());
}

void Field::SetValue(const QVariant &v)
{
    m_ds->assign(m_index, v);
}

void Field::SetAsDateTime(const QDateTime &v)
{
    m_ds->assign(m_index, v.isValid() ? QVariant(DbDate::toDb(v)) : QVariant());
}

// ---------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(QSqlDatabase db, QObject *parent) : QObject(parent), m_db(std::move(db)) {}

Dataset::Dataset(const QString &connectionName, QObject *parent)
    : QObject(parent), m_db(QSqlDatabase::database(connectionName, false))
{
}

Dataset::~Dataset()
{
    LookupNotifier::remove(this);
    if (m_masterConn)
        disconnect(m_masterConn);
}

void Dataset::setConnection(QSqlDatabase db)
{
    Close();
    m_db = std::move(db);
    m_defsLoaded = false;
}

void Dataset::setTableName(const QString &table)
{
    Close();
    m_table = table;
    m_defsLoaded = false;
}

void Dataset::setKeyField(const QString &name)
{
    m_keyField = name;
    m_defsLoaded = false;
}

void Dataset::setIndexFieldNames(const QString &names)
{
    m_index = names;
    if (Active())
        Refresh();
}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql.split(QLatin1Char('\n'));
    forgetLookups();
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    m_params.insert(n, value);
    forgetLookups();
}

void Dataset::setFilter(const QString &filter)
{
    m_filter = filter;
    if (Active() && m_filtered)
        Refresh();
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (Active())
        Refresh();
}

void Dataset::setMaster(Dataset *master, const QString &masterFields, const QString &detailFields)
{
    if (m_masterConn)
        disconnect(m_masterConn);
    m_master = master;
    m_masterFields = splitNames(masterFields);
    m_detailFields = splitNames(detailFields);
    if (master)
        m_masterConn = connect(master, &Dataset::currentChanged, this, &Dataset::masterChanged);
}

void Dataset::masterChanged()
{
    if (!Active() || !m_master)
        return;
    // A master still in insert has no stored key yet: its details are empty, as they are after it posts.
    if (editing())
        return; // keep pending edits; the detail follows on its next refresh
    Refresh();
}

void Dataset::addLookupField(const QString &name, const QString &keyField, Dataset *source, const QString &lookupKey,
                             const QString &lookupResult, int width)
{
    FieldDef d;
    d.name = name;
    d.origin = FieldOrigin::Lookup;
    d.kind = FieldKind::String;
    d.width = width;
    d.keyField = keyField;
    d.lookupSource = source;
    d.lookupKey = lookupKey;
    d.lookupResult = lookupResult;
    m_extraDefs << d;
    m_defsLoaded = false;
    // Its values are read by key: the source's own rows are only read when something shows them.
    if (source)
        source->setReadOnFirstUse(true);
    LookupNotifier::add(this);
}

void Dataset::addCalcField(const QString &name, FieldKind kind)
{
    FieldDef d;
    d.name = name;
    d.origin = FieldOrigin::Calculated;
    d.kind = kind;
    m_extraDefs << d;
    m_defsLoaded = false;
}

void Dataset::setDisplay(const QString &field, const QString &label, int widthChars, const QString &format)
{
    auto apply = [&](FieldDef &d) {
        d.displayLabel = label;
        d.displayWidth = widthChars;
        d.displayFormat = format;
    };
    // Kept for fields that are only known once the dataset opens.
    FieldDef &pending = m_pendingDisplay[field.toLower()];
    apply(pending);
    for (FieldDef &d : m_extraDefs)
        if (d.name.compare(field, Qt::CaseInsensitive) == 0)
            apply(d);
    const int i = m_byName.value(field.toLower(), -1); // without reading what is not read yet
    if (i >= 0)
        apply(m_defs[i]);
}

void Dataset::setFieldVisible(const QString &field, bool visible)
{
    m_pendingDisplay[field.toLower()].visible = visible;
    for (FieldDef &d : m_extraDefs)
        if (d.name.compare(field, Qt::CaseInsensitive) == 0)
            d.visible = visible;
    const int i = m_byName.value(field.toLower(), -1);
    if (i >= 0)
        m_defs[i].visible = visible;
}

void Dataset::checkActive(const char *what) const
{
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("%1: Die Datenmenge ist geschlossen.").arg(QLatin1String(what)));
}

QString Dataset::prepared(const QString &sql) const
{
    // A dataset mostly runs one text again and again (its values are bound): the last one is kept, for
    // the connection and engine it was made for (a connection's name may be opened on the other engine).
    if (sql != m_preparedFrom || m_preparedFor != m_db.connectionName() || m_preparedDriver != m_db.driverName()) {
        m_prepared = Db::resolveGermanOrder(m_db, Db::translate(sql));
        m_preparedFrom = sql;
        m_preparedFor = m_db.connectionName();
        m_preparedDriver = m_db.driverName();
    }
    return m_prepared;
}

QHash<QString, FieldDef> Dataset::dropFieldDefs()
{
    QHash<QString, FieldDef> byName;
    for (const FieldDef &d : std::as_const(m_defs))
        byName.insert(d.name.toLower(), d);
    m_defs.clear();
    m_columnList.clear();
    m_byName.clear();
    m_byAsked.clear();
    return byName;
}

void Dataset::loadFieldDefs()
{
    if (m_defsLoaded)
        return;
    // Keep display settings made before opening.
    const QHash<QString, FieldDef> display = dropFieldDefs();
    m_keyIndex = -1;
    if (tableMode()) {
        const Db::TableInfo info = Db::tableInfo(m_db, m_table);
        for (const Db::Column &c : info.columns) {
            FieldDef d;
            d.name = c.name;
            d.kind = kindOf(c);
            d.width = c.width;
            d.minimum = c.minimum;
            d.maximum = c.maximum;
            m_defs << d;
        }
        if (m_keyField.isEmpty())
            m_keyField = info.key;
        if (m_keyField.isEmpty())
            throw DbError(QStringLiteral("Die Tabelle \"%1\" hat keinen Schlüssel.").arg(m_table));
    }
    // Statement mode defs are set by readStatement().
    m_dataFieldCount = int(m_defs.size());
    for (int i = 0; i < m_defs.size(); ++i)
        m_byName.insert(m_defs[i].name.toLower(), i);
    for (const FieldDef &d : std::as_const(m_extraDefs)) {
        m_byName.insert(d.name.toLower(), int(m_defs.size()));
        m_defs << d;
    }
    for (FieldDef &d : m_defs) {
        auto it = display.constFind(d.name.toLower());
        if (it != display.constEnd() && d.origin == it->origin) {
            d.displayLabel = it->displayLabel;
            d.displayWidth = it->displayWidth;
            d.displayFormat = it->displayFormat;
            d.visible = it->visible;
        }
        applyPendingDisplay(d);
    }
    if (tableMode()) {
        m_keyIndex = m_byName.value(m_keyField.toLower(), -1);
        if (m_keyIndex < 0)
            throw DbError(QStringLiteral("Das Schlüsselfeld \"%1\" fehlt in \"%2\".").arg(m_keyField, m_table));
        m_keyField = m_defs[m_keyIndex].name;
    }
    m_defsLoaded = true;
    updateLookupKeys();
}

void Dataset::updateLookupKeys()
{
    m_lookupKeyIndex.fill(-1, m_defs.size());
    for (int i = m_dataFieldCount; i < m_defs.size(); ++i)
        if (m_defs[i].origin == FieldOrigin::Lookup)
            m_lookupKeyIndex[i] = m_byName.value(m_defs[i].keyField.toLower(), -1);
}

void Dataset::applyPendingDisplay(FieldDef &d) const
{
    auto it = m_pendingDisplay.constFind(d.name.toLower());
    if (it == m_pendingDisplay.constEnd())
        return;
    d.displayLabel = it->displayLabel;
    d.displayWidth = it->displayWidth;
    d.displayFormat = it->displayFormat;
    d.visible = it->visible;
}

bool Dataset::defsQuietly() const
{
    if (!m_unread)
        return true;
    if (!tableMode())
        return readQuietly(); // a statement's fields come with its rows
    try {
        needDefs();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

int Dataset::FieldIndex(const QString &name) const
{
    if (!defsQuietly())
        return -1;
    // Names come as the program spells them: each spelling is folded once.
    const auto asked = m_byAsked.constFind(name);
    if (asked != m_byAsked.constEnd())
        return *asked;
    const int index = m_byName.value(name.toLower(), -1);
    m_byAsked.insert(name, index);
    return index;
}

int Dataset::FieldCount() const
{
    defsQuietly();
    return int(m_defs.size());
}

Field Dataset::FieldByName(const QString &name)
{
    if (m_unread)
        tableMode() ? needDefs() : readNow(); // the reason, rather than "not found"
    const int i = FieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Feld \"%1\" nicht gefunden.").arg(name));
    return Field(this, i);
}

Field Dataset::FindField(const QString &name)
{
    return FieldByName(name);
}

int Dataset::fieldWidth(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? 0 : m_defs[i].width;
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

void Dataset::readKeys()
{
    QVariantList params;
    const QString where = baseWhere(params);
    if (!where.isEmpty() && readFewRows(where, params))
        return;
    KeyList keys;
    QString err;
    // PostgreSQL sends a key set as one text, and its client library keeps a buffer as large as the
    // largest text it ever received: a table in key order is read in ranges of the key instead.
    const bool inRanges = Db::dialect(m_db) == Dialect::PostgreSQL && splitNames(m_index).isEmpty();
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
    m_cache.clear();
    m_valueIndex.clear();
    forgetLookups();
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
    const bool ok = m_defsLoaded ? Db::runRows(m_db, q, ready, params, &err) : Db::run(m_db, q, ready, params, &err);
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
    QVector<Row> rows;
    RowReader values(q);
    const int columnCount = std::min(m_dataFieldCount, values.count());
    while (values.next()) {
        Row r(m_defs.size());
        for (int i = 0; i < columnCount; ++i)
            r[i] = values.value(i);
        rows << r;
    }
    throwIfUnread(values, sql.left(500));
    Db::recycle(m_db, std::move(q));
    m_rows.swap(rows);
    m_valueIndex.clear();
    forgetLookups();
    for (Row &r : m_rows)
        computeExtras(r);
}

void Dataset::readNow() const
{
    if (!m_unread)
        return;
    auto *self = const_cast<Dataset *>(this);
    if (tableMode()) {
        self->loadFieldDefs();
        self->readKeys();
    } else {
        self->m_defsLoaded = false;
        self->readStatement();
    }
    self->m_unread = false;
    self->m_pos = RecordCount() > 0 ? 0 : -1;
    self->m_bof = true;
    self->m_eof = RecordCount() == 0;
}

bool Dataset::readQuietly() const
{
    try {
        readNow();
        return true;
    } catch (const std::exception &) {
        return false; // shown by the next call that may throw
    }
}

void Dataset::needDefs() const
{
    if (!m_defsLoaded && tableMode())
        const_cast<Dataset *>(this)->loadFieldDefs();
}

int Dataset::RecordCount() const
{
    if (m_state == State::Inactive || (m_unread && !readQuietly()))
        return 0;
    return tableMode() ? int(m_keys.size()) : int(m_rows.size());
}

bool Dataset::Eof() const
{
    if (m_unread)
        readQuietly();
    return m_eof;
}

bool Dataset::Bof() const
{
    if (m_unread)
        readQuietly();
    return m_bof;
}

int Dataset::RecNo() const
{
    if (m_unread)
        readQuietly();
    return m_pos + 1;
}

void Dataset::Open()
{
    if (Active())
        return;
    if (!m_db.isValid() || !Db::ensureOpen(m_db))
        throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (BeforeOpen)
        BeforeOpen(*this);
    forgetLookups();
    if (!tableMode() && m_sql.join(QString()).trimmed().isEmpty())
        throw DbError(QStringLiteral("Die Abfrage hat keinen Text."));
    if (m_readOnFirstUse) {
        if (!tableMode())
            m_defsLoaded = false;
        m_keys.clear();
        m_rows.clear();
        m_cache.clear();
        m_valueIndex.clear();
        m_unread = true;
    } else if (tableMode()) {
        loadFieldDefs();
        readKeys();
    } else {
        m_defsLoaded = false;
        readStatement();
    }
    m_state = State::Browse;
    m_modified = false;
    m_pos = m_unread || RecordCount() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_unread || RecordCount() == 0;
    emit opened();
    emit stateChanged();
    emit rowsChanged();
    if (AfterOpen)
        AfterOpen(*this);
    afterScroll();
}

void Dataset::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    m_state = State::Inactive;
    m_unread = false;
    m_keys.clear();
    forgetLookups();
    m_valueIndex.clear();
    m_rows.clear();
    m_cache.clear();
    m_buffer.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    m_modified = false;
    emit closed();
    emit stateChanged();
    emit rowsChanged();
}

void Dataset::ensureNoPending()
{
    // Leaving a new row nobody filled drops it; any other pending change is stored.
    if (m_state == State::Insert && !m_modified)
        Cancel();
    else if (editing())
        Post();
}

void Dataset::Refresh()
{
    checkActive("Refresh");
    if (m_unread) {
        // Nothing was read: it is read as it is then, when first needed.
        forgetLookups();
        emit rowsChanged();
        afterScroll();
        return;
    }
    ensureNoPending();
    const QVariant key = currentKey();
    const int oldPos = m_pos;
    if (tableMode())
        readKeys();
    else
        readStatement();
    int pos = -1;
    if (tableMode() && key.isValid())
        pos = positionOfKey(key.toLongLong());
    if (pos < 0)
        pos = RecordCount() == 0 ? -1 : std::clamp(oldPos, 0, RecordCount() - 1);
    m_pos = pos;
    m_eof = RecordCount() == 0;
    m_bof = RecordCount() == 0;
    emit rowsChanged();
    afterScroll();
}

void Dataset::RefreshRecord()
{
    checkActive("RefreshRecord");
    readNow();
    if (!tableMode() || m_pos < 0)
        return;
    const qint64 key = m_keys[m_pos];
    Row r = fetchRowByKey(key); // a failed read keeps the row read before
    if (r.isEmpty()) {
        // Deleted by another user meanwhile.
        m_cache.remove(key);
        m_keys.erase(m_pos);
        if (m_pos >= int(m_keys.size()))
            m_pos = int(m_keys.size()) - 1;
        emit rowsChanged();
        emitCurrent();
        throw DbError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
    }
    m_cache.insert(key, r);
    m_valueIndex.clear();
    emitCurrent();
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

bool Dataset::moveToFirstListed(QSqlQuery &q)
{
    // Keys come in the dataset's order: the first one the dataset holds wins.
    while (q.next()) {
        const int pos = positionOfKey(q.value(0).toLongLong());
        if (pos >= 0) {
            m_bof = m_eof = false;
            setPosition(pos);
            return true;
        }
    }
    return false;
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
    if (index < 0 || index >= RecordCount())
        return nullptr;
    if (!tableMode())
        return &m_rows[index];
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

QVariant Dataset::lookup(int field, const Row &row, int rowIndex)
{
    const FieldDef &d = m_defs[field];
    Dataset *src = d.lookupSource.data();
    const int ki = field < m_lookupKeyIndex.size() ? m_lookupKeyIndex[field] : -1;
    if (!src || ki < 0 || !src->Active())
        return {};
    const QVariant key = row.value(ki);
    if (key.isNull())
        return {};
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
    if (d.width > 0 && v.metaType().id() == QMetaType::QString)
        v = v.toString().left(d.width);
    return v;
}

void Dataset::prefetchLookups(int field, int rowIndex)
{
    const FieldDef &d = m_defs[field];
    const int ki = m_lookupKeyIndex[field];
    QVariantList keys;
    QSet<QString> seen;
    const int from = std::max(0, rowIndex - PageSize / 4), to = std::min(RecordCount(), from + PageSize);
    for (int r = from; r < to; ++r) {
        const Row *row = nullptr;
        if (!tableMode()) {
            row = &m_rows[r];
        } else {
            auto it = m_cache.constFind(m_keys[r]);
            if (it != m_cache.constEnd())
                row = &*it; // only rows read already: no page is read for a look-up
        }
        const QVariant key = row ? row->value(ki) : QVariant();
        if (!key.isNull() && !seen.contains(lookupKeyText(key))) {
            seen.insert(lookupKeyText(key));
            keys << key;
        }
    }
    if (keys.size() > 1)
        d.lookupSource->prefetchLookup(d.lookupKey, keys);
}

void Dataset::forgetLookups()
{
    m_lookupStores.clear();
}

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

Dataset::LookupStore &Dataset::lookupStore(const QString &keyField)
{
    validateLookups();
    return m_lookupStores[keyField.toLower()];
}

bool Dataset::rowsFresh()
{
    if (tableMode() || !rowsRead() || m_state != State::Browse)
        return false;
    const quint64 epoch = Db::changeEpoch();
    if (epoch == m_rowsEpoch)
        return true;
    if (Db::changeCount(m_db, sourceTables()) != m_rowsCount)
        return false;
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
    auto it = store.rows.constFind(text);
    if (it == store.rows.constEnd()) {
        fetchLookupRows(store, keyField, {key});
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
    for (qsizetype i = 0; i < missing.size(); i += LookupBatch)
        fetchLookupRows(store, keyField, missing.mid(i, LookupBatch));
}

void Dataset::fetchLookupRows(LookupStore &store, const QString &keyField, const QVariantList &keys)
{
    if (keys.isEmpty())
        return;
    if (store.rows.size() + keys.size() > LookupStoreLimit)
        store.rows.clear();
    QVariantList params;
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
        needDefs();
        ok = Db::runRows(m_db, q,
                         prepared(QStringLiteral("SELECT %1 FROM %2%3%4")
                                      .arg(selectColumns(), Db::identifier(m_db, m_table), where, orderBy())),
                         params, &err);
    } else {
        QString sql = m_sql.join(QLatin1Char('\n')).trimmed();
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
        if (found == store.rows.end())
            store.rows.insert(text, r);
        else if (found->isEmpty())
            *found = r;
        // else: a later row with the same key; the first in order wins
    }
    throwIfUnread(values, keyField);
    Db::recycle(m_db, std::move(q));
    for (const QVariant &k : keys) {
        const QString text = lookupKeyText(k);
        if (!store.rows.contains(text))
            store.rows.insert(text, Row()); // not there: remembered as empty
    }
}

int Dataset::indexOfValue(int field, const QVariant &v)
{
    if (!Active() || field < 0)
        return -1;
    readNow();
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
            for (int r = n - 1; r >= 0; --r) // first row wins
                index.insert(lookupKeyText(valueAt(r, field)), r);
        }
        it = m_valueIndex.insert(field, index);
    }
    return it->value(lookupKeyText(v), -1);
}

void Dataset::computeExtras(Row &row)
{
    if (row.size() < m_defs.size())
        row.resize(m_defs.size());
    // Look-up values are not kept in the rows: they are read when asked for (see lookup()).
    bool hasCalc = false;
    for (int i = m_dataFieldCount; i < m_defs.size() && !hasCalc; ++i)
        hasCalc = m_defs[i].origin == FieldOrigin::Calculated;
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
            m_buffer.swap(savedBuffer);
            m_state = savedState;
            m_inCalc = false;
            throw;
        }
        row = m_buffer;
        m_buffer.swap(savedBuffer);
        m_state = savedState;
        m_inCalc = false;
    }
}

QVariant Dataset::fieldValue(int index) const
{
    readNow();
    if (index < 0 || index >= m_defs.size())
        return {};
    auto *self = const_cast<Dataset *>(this);
    const bool lookupField = m_defs[index].origin == FieldOrigin::Lookup;
    if (editing() || m_inCalc)
        return lookupField ? self->lookup(index, m_buffer, -1) : m_buffer.value(index);
    const Row *r = self->rowAt(m_pos);
    if (!r)
        return {};
    return lookupField ? self->lookup(index, *r, m_pos) : r->value(index);
}

QVariant Dataset::value(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Feld \"%1\" nicht gefunden.").arg(name));
    return fieldValue(i);
}

void Dataset::setValue(const QString &name, const QVariant &v)
{
    FieldByName(name).SetValue(v);
}

QVariant Dataset::valueAt(int row, int field)
{
    readNow();
    const bool lookupField = field >= 0 && field < m_defs.size() && m_defs[field].origin == FieldOrigin::Lookup;
    // The insert buffer is not one of the stored rows: value() reads it.
    if (m_state == State::Edit && row == m_pos)
        return lookupField ? lookup(field, m_buffer, -1) : m_buffer.value(field);
    const Row *r = rowAt(row);
    if (!r)
        return {};
    return lookupField ? lookup(field, *r, row) : r->value(field);
}

QVariant Dataset::convert(int index, const QVariant &v) const
{
    const FieldDef &d = m_defs[index];
    if (v.isNull() || !v.isValid())
        return QVariant();
    const bool isText = v.metaType().id() == QMetaType::QString;
    const QString s = isText ? v.toString().trimmed() : QString();
    if (isText && s.isEmpty() && d.kind != FieldKind::String && d.kind != FieldKind::Memo)
        return QVariant();
    switch (d.kind) {
    case FieldKind::Integer: {
        bool ok = false;
        qint64 n = 0;
        if (isText) {
            n = s.toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble();
            ok = std::isfinite(x) && std::fabs(x) < 9.2e18; // within 64 bits
            n = std::llround(x);
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            throw DbError(QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld \"%2\".").arg(v.toString(), d.name));
        if (n > d.maximum || n < d.minimum)
            throw DbError(QStringLiteral("%1 liegt außerhalb dessen, was das Feld \"%2\" aufnehmen kann (%3 bis %4).")
                              .arg(n)
                              .arg(d.name)
                              .arg(d.minimum)
                              .arg(d.maximum));
        return QVariant(n);
    }
    case FieldKind::Float: {
        bool ok = false;
        double x = 0;
        if (isText) {
            QString t = s;
            if (t.contains(QLatin1Char(','))) {
                t.remove(QLatin1Char('.'));
                t.replace(QLatin1Char(','), QLatin1Char('.'));
            }
            x = t.toDouble(&ok);
        } else {
            x = v.toDouble(&ok);
        }
        if (!ok || !std::isfinite(x))
            throw DbError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert für das Feld \"%2\".").arg(v.toString(), d.name));
        return QVariant(x);
    }
    case FieldKind::Bool: {
        if (v.metaType().id() == QMetaType::Bool)
            return QVariant(v.toBool() ? 1 : 0);
        bool ok = false;
        const double x = isText ? s.toDouble(&ok) : v.toDouble(&ok);
        if (ok)
            return QVariant(x != 0.0 ? 1 : 0);
        const QString l = s.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("wahr"))
            return QVariant(1);
        if (l == QLatin1String("false") || l == QLatin1String("falsch"))
            return QVariant(0);
        throw DbError(QStringLiteral("'%1' ist kein gültiger Wahrheitswert für das Feld \"%2\".").arg(v.toString(), d.name));
    }
    case FieldKind::DateTime: {
        QDateTime dt;
        if (isText) {
            dt = DbDate::fromDb(s);
            if (!dt.isValid()) {
                // German input: date, date and time, or a time of day alone.
                static const QRegularExpression re(QStringLiteral(
                    "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}))?\\s*(?:(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
                const auto m = re.match(s);
                if (m.hasMatch() && (!m.captured(1).isEmpty() || !m.captured(4).isEmpty())) {
                    const QDate dd = m.captured(1).isEmpty()
                                         ? QDate(1899, 12, 30)
                                         : QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
                    const QTime tt = m.captured(4).isEmpty()
                                         ? QTime(0, 0)
                                         : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
                    dt = WallClock(dd, tt);
                }
            }
        } else {
            dt = DbDate::fromDb(v);
        }
        if (!dt.isValid())
            throw DbError(QStringLiteral("'%1' ist kein gültiges Datum für das Feld \"%2\".").arg(v.toString(), d.name));
        return QVariant(DbDate::toDb(dt));
    }
    case FieldKind::String:
    case FieldKind::Memo: {
        QString t = v.toString();
        // text(n) holds at most n characters: a longer text is refused, never cut.
        if (const QString error = TextWidthError(t, d.width, d.displayLabel.isEmpty() ? d.name : d.displayLabel);
            !error.isEmpty())
            throw DbError(error);
        return QVariant(t);
    }
    case FieldKind::Other:
        break;
    }
    return v;
}

void Dataset::assign(int index, const QVariant &v)
{
    if (index < 0 || index >= m_defs.size())
        throw DbError(QStringLiteral("Unbekanntes Feld."));
    if (m_state != State::Edit && m_state != State::Insert && !m_inCalc)
        throw DbError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus (Feld \"%1\").")
                          .arg(m_defs[index].name));
    const FieldDef &d = m_defs[index];
    if (d.origin == FieldOrigin::Lookup && !m_inCalc)
        throw DbError(QStringLiteral("Das Nachschlagefeld \"%1\" kann nicht geändert werden.").arg(d.name));
    const QVariant c = d.origin == FieldOrigin::Calculated ? v : convert(index, v);
    if (m_inCalc) {
        m_buffer[index] = c;
        return;
    }
    m_buffer[index] = c;
    m_modified = true;
    // Look-ups and calculated fields follow the edit.
    if (m_dataFieldCount < m_defs.size())
        computeExtras(m_buffer);
    if (!ControlsDisabled())
        emit valueChanged(index);
}

void Dataset::setPosition(int pos, bool fireScroll)
{
    const int n = RecordCount();
    if (n == 0) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else {
        m_pos = std::clamp(pos, 0, n - 1);
    }
    if (fireScroll)
        afterScroll();
}

void Dataset::emitCurrent()
{
    if (!ControlsDisabled())
        emit currentChanged();
    else
        m_scrollPending = true;
}

void Dataset::afterScroll()
{
    emitCurrent();
    if (AfterScroll)
        AfterScroll(*this);
}

void Dataset::First()
{
    checkActive("First");
    readNow();
    ensureNoPending();
    m_bof = true;
    m_eof = RecordCount() == 0;
    setPosition(0);
}

void Dataset::Last()
{
    checkActive("Last");
    readNow();
    ensureNoPending();
    m_eof = true;
    m_bof = RecordCount() == 0;
    setPosition(RecordCount() - 1);
}

void Dataset::Next()
{
    checkActive("Next");
    readNow();
    ensureNoPending();
    if (m_pos + 1 >= RecordCount()) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setPosition(m_pos + 1);
}

void Dataset::Prior()
{
    checkActive("Prior");
    readNow();
    ensureNoPending();
    if (m_pos <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setPosition(m_pos - 1);
}

void Dataset::MoveBy(int n)
{
    checkActive("MoveBy");
    readNow();
    ensureNoPending();
    const int target = m_pos + n;
    m_bof = target < 0 || RecordCount() == 0;
    m_eof = target >= RecordCount();
    setPosition(target);
}

void Dataset::setRecNo(int recNo)
{
    checkActive("RecNo");
    readNow();
    if (recNo - 1 == m_pos && m_state == State::Browse)
        return;
    ensureNoPending();
    m_bof = m_eof = false;
    setPosition(recNo - 1);
}

bool Dataset::Locate(const QString &fields, const QVariantList &values, int options)
{
    checkActive("Locate");
    readNow();
    ensureNoPending();
    const QStringList names = splitNames(fields);
    if (names.size() != values.size())
        throw DbError(QStringLiteral("Locate: Anzahl der Felder und Werte verschieden."));
    QVector<int> idx;
    for (const QString &n : names) {
        const int i = FieldIndex(n);
        if (i < 0)
            throw DbError(QStringLiteral("Feld \"%1\" nicht gefunden.").arg(n));
        idx << i;
    }
    const bool ci = options & LoCaseInsensitive, partial = options & LoPartialKey, german = options & LoGermanPrefix;
    auto matches = [&](const QVariant &have, const QVariant &want, const FieldDef &d) {
        if (want.isNull())
            return have.isNull();
        if (have.isNull())
            return false;
        if (d.kind == FieldKind::Integer || d.kind == FieldKind::Float || d.kind == FieldKind::Bool) {
            bool ok = false;
            const double w = want.toDouble(&ok);
            return ok && std::fabs(have.toDouble() - w) < 1e-9;
        }
        const QString h = have.toString(), w = convert(int(&d - m_defs.constData()), want).toString();
        if (german)
            return Db::germanFolded(h).startsWith(Db::germanFolded(w));
        const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return partial ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    };
    bool allData = true;
    for (int i : idx)
        allData = allData && m_defs[i].origin == FieldOrigin::Data;
    if (tableMode() && allData) {
        // Let the database find it: a scan of the key set would fetch every row.
        QVariantList params;
        QString where = baseWhere(params);
        QStringList conds;
        for (int k = 0; k < idx.size(); ++k) {
            const FieldDef &d = m_defs[idx[k]];
            const QVariant want = values[k];
            const QString col = Db::identifier(m_db, d.name);
            if (want.isNull()) {
                conds << col + QStringLiteral(" IS NULL");
            } else if (d.kind == FieldKind::String || d.kind == FieldKind::Memo || d.kind == FieldKind::Other) {
                QString w = want.toString();
                if (german) {
                    conds << Db::germanPrefix(m_db, col, w, [&params](const QVariant &v) {
                        params << v;
                        return QStringLiteral("?");
                    });
                } else if (partial) {
                    w.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                        .replace(QLatin1Char('%'), QLatin1String("\\%"))
                        .replace(QLatin1Char('_'), QLatin1String("\\_"));
                    conds << (ci ? QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(Db::caseFolded(m_db, col), Db::caseFolded(m_db, QStringLiteral("?")))
                                 : Db::exactEquals(m_db, QStringLiteral("substr(%1, 1, %2)").arg(col).arg(want.toString().size())));
                    params << (ci ? QVariant(w + QLatin1Char('%')) : want);
                } else {
                    conds << (ci ? Db::caseFolded(m_db, col) + QStringLiteral(" = ") + Db::caseFolded(m_db, QStringLiteral("?"))
                                 : Db::exactEquals(m_db, col));
                    params << want;
                }
            } else {
                conds << col + QStringLiteral(" = ?");
                params << convert(idx[k], want);
            }
        }
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + conds.join(QStringLiteral(" AND "));
        QSqlQuery q = select(keySelect(where), params);
        const bool found = moveToFirstListed(q);
        Db::recycle(m_db, std::move(q));
        return found;
    }
    const int n = RecordCount();
    for (int r = 0; r < n; ++r) {
        bool ok = true;
        for (int k = 0; k < idx.size() && ok; ++k)
            ok = matches(valueAt(r, idx[k]), values[k], m_defs[idx[k]]);
        if (ok) {
            m_bof = m_eof = false;
            setPosition(r);
            return true;
        }
    }
    return false;
}

bool Dataset::FindFirst()
{
    checkActive("FindFirst");
    readNow();
    ensureNoPending();
    if (m_filter.trimmed().isEmpty()) {
        First();
        return RecordCount() > 0;
    }
    if (!tableMode())
        throw DbError(QStringLiteral("FindFirst ist nur für Tabellen möglich."));
    QVariantList params;
    QString where = baseWhere(params);
    if (!m_filtered)
        where += (where.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + m_filter + QLatin1Char(')');
    QSqlQuery q = select(keySelect(where), params, m_filter);
    const bool found = moveToFirstListed(q);
    Db::recycle(m_db, std::move(q));
    return found;
}

void Dataset::DisableControls()
{
    ++m_disableCount;
}

void Dataset::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit rowsChanged();
        emit currentChanged();
        m_scrollPending = false;
    }
}

void Dataset::Edit()
{
    checkActive("Edit");
    readNow();
    if (editing())
        return;
    if (!tableMode())
        throw DbError(QStringLiteral("Diese Abfrage kann nicht bearbeitet werden."));
    if (RecordCount() == 0)
        throw DbError(QStringLiteral("Es ist kein Datensatz zum Bearbeiten vorhanden."));
    if (BeforeEdit)
        BeforeEdit(*this);
    const Row *r = rowAt(m_pos);
    m_buffer = r ? *r : Row(m_defs.size());
    m_state = State::Edit;
    m_modified = false;
    emit stateChanged();
    if (AfterEdit)
        AfterEdit(*this);
}

void Dataset::doInsert(bool append)
{
    checkActive("Insert");
    readNow();
    ensureNoPending();
    if (!tableMode())
        throw DbError(QStringLiteral("In diese Abfrage kann nicht eingefügt werden."));
    if (m_master && (!m_master->Active() || m_master->IsEmpty()))
        throw DbError(QStringLiteral("Es ist kein übergeordneter Datensatz vorhanden."));
    if (BeforeInsert)
        BeforeInsert(*this);
    m_savedPos = m_pos;
    m_buffer = Row(m_defs.size());
    // Yes/no columns start as "no", as the database's default does.
    for (int i = 0; i < m_dataFieldCount; ++i)
        if (m_defs[i].kind == FieldKind::Bool)
            m_buffer[i] = 0;
    if (m_master)
        for (int i = 0; i < m_detailFields.size() && i < m_masterFields.size(); ++i) {
            const int di = FieldIndex(m_detailFields[i]);
            if (di >= 0)
                m_buffer[di] = m_master->value(m_masterFields[i]);
        }
    m_state = State::Insert;
    m_modified = false;
    if (append)
        m_pos = RecordCount();
    else if (m_pos < 0)
        m_pos = 0;
    computeExtras(m_buffer);
    emit stateChanged();
    emitCurrent();
    if (OnNewRecord)
        OnNewRecord(*this);
    m_modified = false; // defaults are not the user's changes
    if (AfterInsert)
        AfterInsert(*this);
}

void Dataset::Insert()
{
    doInsert(false);
}

void Dataset::Append()
{
    doInsert(true);
}

void Dataset::postInsert()
{
    QStringList cols;
    QVariantList vals;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        if (m_buffer[i].isNull())
            continue; // the column's default, or the counter for the key
        cols << m_defs[i].name;
        vals << m_buffer[i];
    }
    QVariant counted;
    QString err;
    if (!Db::insertRow(m_db, m_table, cols, vals, m_keyField, &counted, &err))
        throw DbError(QStringLiteral("Der Datensatz konnte nicht gespeichert werden: %1").arg(err));
    const qint64 key = m_buffer[m_keyIndex].isNull() ? counted.toLongLong() : m_buffer[m_keyIndex].toLongLong();
    // Re-read what the database stored (defaults, conversions).
    Row stored = fetchRowByKey(key);
    if (stored.isEmpty())
        throw DbError(QStringLiteral("Der gespeicherte Datensatz wurde nicht wiedergefunden."));
    const int pos = std::clamp(m_pos, 0, int(m_keys.size()));
    m_keys.insert(pos, key);
    m_cache.insert(key, stored);
    m_valueIndex.clear();
    m_pos = pos;
}

void Dataset::postEdit()
{
    const Row *orig = rowAt(m_pos);
    if (!orig)
        throw DbError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
    const qint64 key = m_keys[m_pos];
    QStringList sets;
    QVariantList vals;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        const QVariant &a = orig->value(i), &b = m_buffer[i];
        if (a.isNull() == b.isNull() && (a.isNull() || a == b || a.toString() == b.toString()))
            continue;
        sets << Db::identifier(m_db, m_defs[i].name) + QStringLiteral(" = ?");
        vals << b;
    }
    if (!sets.isEmpty()) {
        QSqlQuery q(m_db);
        QString err;
        vals << key;
        if (!Db::run(m_db, q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                         .arg(Db::identifier(m_db, m_table), sets.join(QStringLiteral(", ")), Db::identifier(m_db, m_keyField)),
                     vals, &err))
            throw DbError(QStringLiteral("Der Datensatz konnte nicht gespeichert werden: %1").arg(err));
        if (q.numRowsAffected() == 0)
            throw DbError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
    }
    qint64 newKey = m_buffer[m_keyIndex].toLongLong();
    m_cache.remove(key);
    if (newKey != key)
        m_keys.set(m_pos, newKey);
    Row stored = fetchRowByKey(newKey);
    if (!stored.isEmpty())
        m_cache.insert(newKey, stored);
    m_valueIndex.clear();
}

void Dataset::Post()
{
    checkActive("Post");
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    const bool wasInsert = m_state == State::Insert;
    if (wasInsert)
        postInsert();
    else
        postEdit();
    m_state = State::Browse;
    m_modified = false;
    m_buffer.clear();
    m_bof = m_eof = false;
    emit stateChanged();
    if (wasInsert)
        emit rowsChanged();
    emitCurrent();
    if (AfterPost)
        AfterPost(*this);
}

void Dataset::Cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    if (wasInsert)
        m_pos = RecordCount() == 0 ? -1 : std::clamp(m_savedPos, 0, RecordCount() - 1);
    emit stateChanged();
    emitCurrent();
    if (AfterCancel)
        AfterCancel(*this);
}

void Dataset::Delete()
{
    checkActive("Delete");
    readNow();
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        throw DbError(QStringLiteral("Es ist kein Datensatz zum Löschen vorhanden."));
    if (!tableMode())
        throw DbError(QStringLiteral("Aus dieser Abfrage kann nicht gelöscht werden."));
    if (BeforeDelete)
        BeforeDelete(*this);
    const qint64 key = m_keys[m_pos];
    QString err;
    if (!Db::exec(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Db::identifier(m_db, m_table), Db::identifier(m_db, m_keyField)),
                  {key}, &err))
        throw DbError(QStringLiteral("Der Datensatz konnte nicht gelöscht werden: %1").arg(err));
    if (m_state == State::Edit) {
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        emit stateChanged();
    }
    m_keys.erase(m_pos);
    m_cache.remove(key);
    m_valueIndex.clear();
    if (m_pos >= int(m_keys.size()))
        m_pos = int(m_keys.size()) - 1;
    m_eof = m_keys.empty();
    m_bof = m_keys.empty();
    emit rowsChanged();
    if (AfterDelete)
        AfterDelete(*this);
    afterScroll();
}

void PostNumberedRow(Dataset &ds, const QString &lockTable, const std::function<void()> &fill, const QString &notDrawn,
                     const QString &notStored)
{
    try {
        WriteTransaction tx(ds.connection(), lockTable);
        if (!tx.ok())
            throw DbError(notDrawn.arg(tx.error()));
        fill();
        ds.Post();
        if (!tx.commit()) {
            const QString error = tx.error();
            ds.Refresh(); // the row the dataset took for stored was rolled back
            throw DbError(notStored.arg(error));
        }
    } catch (...) {
        // A new row kept for later would be stored without a safely drawn number.
        if (ds.state() == Dataset::State::Insert)
            ds.Cancel();
        throw;
    }
}

} // namespace lb
