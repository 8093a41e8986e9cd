// Datasets: setting one up, opening, reading on first use, refreshing.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"

#include <QRegularExpression>

namespace lb {

using namespace dsi;

namespace dsi {
// A row that could not be read ends the rows early: not a shorter list.
void throwIfUnread(const RowReader &rows, const QString &context)
{
    if (!rows.error().isEmpty())
        throw DbError(QStringLiteral("%1\n%2").arg(rows.error(), context));
}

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
} // namespace dsi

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
    self->m_pos = held() > 0 ? 0 : -1;
    self->m_bof = true;
    self->m_eof = held() == 0;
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
    wholeQuietly();
    return held();
}

bool Dataset::IsEmpty() const
{
    // A window of keys holds at least the current row while the table has any.
    if (m_state == State::Inactive || (m_unread && !readQuietly()))
        return true;
    return held() == 0;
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
    wholeQuietly();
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
        m_headKnown = m_tailKnown = true;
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
    m_pos = m_unread || held() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_unread || held() == 0;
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
    m_headKnown = m_tailKnown = true;
    m_placed.clear();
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
    int oldPos = m_pos, following = -1;
    int pos = -1;
    if (tableMode())
        pos = readKeys(key, &following);
    else
        readStatement();
    // A row gone meanwhile: the one that followed it (in a window the row's place is new).
    if (following >= 0)
        oldPos = following;
    if (pos < 0)
        pos = held() == 0 ? -1 : std::clamp(oldPos, 0, held() - 1);
    m_pos = pos;
    m_eof = held() == 0;
    m_bof = held() == 0;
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
        keyGone(m_pos);
        emit rowsChanged();
        emitCurrent();
        throw DbError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
    }
    m_cache.insert(key, r);
    m_valueIndex.clear();
    emitCurrent();
}

} // namespace lb
