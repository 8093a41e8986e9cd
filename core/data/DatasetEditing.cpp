// Editing a dataset: insert, edit, post, cancel, delete; numbered rows.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"

namespace lb {

using namespace dsi;

// Copies the current row into m_buffer and leaves the held row as it was, because postEdit
// compares the two to find the changed columns. Nothing is written to the database until Post.
void Dataset::Edit()
{
    checkActive("Edit");
    readNow();
    // Calling this again during an edit keeps the values typed so far and fires no events.
    if (editing())
        return;
    if (!tableMode())
        throw DbError(QStringLiteral("Diese Abfrage kann nicht bearbeitet werden."));
    if (held() == 0)
        throw DbError(QStringLiteral("Es ist kein Datensatz zum Bearbeiten vorhanden."));
    // Runs before the buffer or state is touched, so an exception from the handler leaves no
    // half-started edit.
    if (BeforeEdit)
        BeforeEdit(*this);
    const Row *r = rowAt(m_pos);
    // Without a row the buffer still gets one slot per field, since fields are addressed by index.
    m_buffer = r ? *r : Row(m_defs.size());
    m_state = State::Edit;
    m_modified = false;
    emit stateChanged();
    if (AfterEdit)
        AfterEdit(*this);
}

// Shared by Insert and Append: prepares a buffer for a row that exists only in memory until Post.
// Events run in a fixed order, with the defaults and master keys already in place when OnNewRecord
// is called.
void Dataset::doInsert(bool append)
{
    checkActive("Insert");
    readNow();
    ensureNoPending();
    if (!tableMode())
        throw DbError(QStringLiteral("In diese Abfrage kann nicht eingefügt werden."));
    // A detail row takes its linking values from the master's current row, so that row must exist
    // first.
    if (m_master && (!m_master->Active() || m_master->IsEmpty()))
        throw DbError(QStringLiteral("Es ist kein übergeordneter Datensatz vorhanden."));
    // Taken before keysAtEnd can move the held window; Cancel uses the key to return to this row.
    m_savedKey = currentKey();
    if (append)
        keysAtEnd(true); // a new row goes after the last one
    if (BeforeInsert)
        BeforeInsert(*this);
    // Fallback for Cancel when the saved key can't be found. It is read after the window has
    // moved, so it fits the keys now held.
    m_savedPos = m_pos;
    m_buffer = Row(m_defs.size());
    // Yes/no columns start as "no", as the database's default does.
    for (int i = 0; i < m_dataFieldCount; ++i)
        if (m_defs[i].kind == FieldKind::Bool)
            m_buffer[i] = 0;
    if (m_master)
        for (int i = 0; i < m_detailFields.size() && i < m_masterFields.size(); ++i) {
            // Detail and master fields pair up by position; surplus names in the longer list are
            // ignored, as are detail names the dataset doesn't have.
            const int di = FieldIndex(m_detailFields[i]);
            if (di >= 0)
                m_buffer[di] = m_master->value(m_masterFields[i]);
        }
    m_state = State::Insert;
    m_modified = false;
    // An append stands one past the last held row: with 5 rows, position 5. An insert keeps the
    // current position, so the new row lands before the current one, and -1 becomes 0.
    if (append)
        m_pos = held();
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

// Stores the buffer as a new row, then places its key among the held keys at the position the
// insert was started on.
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
    // A key present in the buffer wins; otherwise the one reported by insertRow is used.
    const qint64 key = m_buffer[m_keyIndex].isNull() ? counted.toLongLong() : m_buffer[m_keyIndex].toLongLong();
    // Re-read what the database stored (defaults, conversions).
    Row stored = fetchRowByKey(key);
    if (stored.isEmpty())
        throw DbError(QStringLiteral("Der gespeicherte Datensatz wurde nicht wiedergefunden."));
    // Position 5 with 5 keys is valid and puts the new key at the end.
    const int pos = std::clamp(m_pos, 0, int(m_keys.size()));
    m_keys.insert(pos, key);
    if (!keysWhole())
        m_placed.insert(key); // the next window read must not bring it a second time
    m_cache.insert(key, stored);
    m_valueIndex.clear();
    m_pos = pos;
}

// Writes only the columns that differ from the held row. With no difference no UPDATE runs, but
// the row is still read again.
void Dataset::postEdit()
{
    const Row *orig = rowAt(m_pos);
    if (!orig)
        throw DbError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
    // The key before the edit, needed in the WHERE clause because the key column itself may have
    // been changed.
    const qint64 key = m_keys[m_pos];
    QStringList sets;
    QVariantList vals;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        const QVariant &a = orig->value(i), &b = m_buffer[i];
        // Two nulls are equal, and so are values with the same text, such as the number 5 and "5".
        // Null against an empty text counts as a change.
        if (a.isNull() == b.isNull() && (a.isNull() || a == b || a.toString() == b.toString()))
            continue;
        sets << Db::identifier(m_db, m_defs[i].name) + QStringLiteral(" = ?");
        vals << b;
    }
    if (!sets.isEmpty()) {
        QSqlQuery q(m_db);
        QString err;
        // Bound last, matching the placeholder after WHERE.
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

// Does nothing outside Edit and Insert. If BeforePost or the storing throws, state and buffer stay
// as they are, so the input can be corrected and posted again.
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
    if (wasInsert) {
        // Back on the row it stood on, also where an append moved the window to the end.
        int pos = m_savedKey.isValid() ? positionOfKey(m_savedKey.toLongLong()) : -1;
        // The saved row may lie outside a partly held key list, so the keys are read again around
        // it. A DbError here is swallowed, since cancelling must still finish; the saved position
        // then decides.
        if (pos < 0 && m_savedKey.isValid() && !keysWhole()) {
            try {
                pos = readKeys(m_savedKey);
            } catch (const DbError &) {
            }
        }
        // Saved position 7 with 5 rows held becomes 4; with no rows it becomes -1.
        m_pos = pos >= 0 ? pos : held() == 0 ? -1 : std::clamp(m_savedPos, 0, held() - 1);
    }
    emit stateChanged();
    emitCurrent();
    if (AfterCancel)
        AfterCancel(*this);
}

void Dataset::Delete()
{
    checkActive("Delete");
    readNow();
    // The new row was never stored, so deleting it only means dropping the buffer.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (held() == 0)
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
    // An open edit is discarded only after the DELETE succeeded; a failure leaves it open.
    if (m_state == State::Edit) {
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        emit stateChanged();
    }
    keyGone(m_pos);
    m_eof = m_keys.empty();
    m_bof = m_keys.empty();
    emit rowsChanged();
    if (AfterDelete)
        AfterDelete(*this);
    afterScroll();
}

// Runs fill and Post inside one write transaction, so what fill draws and the stored row are
// committed together. Both message texts need a %1 for the database error.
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
            // Copied before Refresh so that the message reports the failed commit.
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
