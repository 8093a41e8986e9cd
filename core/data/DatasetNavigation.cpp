// Moving through a dataset's rows: position, locating, filters, bound controls held.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"

namespace lb {

using namespace dsi;

// Moves a cursor over the rows held: m_pos is an index into them, and m_bof and m_eof record that
// a move reached or passed an end. A move first calls readNow() and ensureNoPending(), then widens
// or replaces the window of keys where needed, sets the flags and ends here, where the position is
// clamped and the scroll announced. For plain table columns Locate() lets the database search, as
// FindFirst() does with a filter, and both hand the key statement to moveToFirstListed().
// DisableControls() holds back the signals to bound controls, not the AfterScroll handler.
void Dataset::setPosition(int pos, bool fireScroll)
{
    const int n = held();
    // Without rows both ends are reached at once, whatever flags the caller has set.
    if (n == 0) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else {
        m_pos = std::clamp(pos, 0, n - 1);
    }
    if (fireScroll)
        afterScroll();
}

// While controls are disabled the move is only noted; EnableControls() sends the signal later.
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
    // The window may lie in the middle of the table. It has to be moved to the start before held()
    // and position 0 mean the first record.
    keysAtEnd(false);
    m_bof = true;
    m_eof = held() == 0;
    setPosition(0);
}

void Dataset::Last()
{
    checkActive("Last");
    readNow();
    ensureNoPending();
    keysAtEnd(true);
    m_eof = true;
    m_bof = held() == 0;
    setPosition(held() - 1);
}

void Dataset::Next()
{
    checkActive("Next");
    readNow();
    ensureNoPending();
    // The last key held need not be the table's last, so more keys are asked for first. If there
    // are none, m_eof is set and the position stays on the last row without a scroll.
    if (m_pos + 1 >= held() && !extendKeys(true)) {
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
    if (m_pos <= 0 && !extendKeys(false)) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    // Keys added in front shift m_pos: at position 0 with 50 keys added it becomes 50, and the row
    // before is 49.
    setPosition(m_pos - 1);
}

void Dataset::MoveBy(int n)
{
    checkActive("MoveBy");
    readNow();
    ensureNoPending();
    // At position 10 of 64 rows, a move by 100 needs index 110 and so asks for at least 47 more
    // keys. It loops because keys already placed in the window are skipped and fewer may be added
    // than asked for.
    while (m_pos + n >= held() && extendKeys(true, m_pos + n - held() + 1)) {
    }
    while (m_pos + n < 0 && extendKeys(false, -(m_pos + n))) {
    }
    // Computed only now, since extending backwards has changed m_pos. A target beyond either end
    // sets its flag and is clamped to the outermost row.
    const int target = m_pos + n;
    m_bof = target < 0 || held() == 0;
    m_eof = target >= held();
    setPosition(target);
}

void Dataset::setRecNo(int recNo)
{
    checkActive("RecNo");
    readNow();
    // Record numbers count from 1 at the start of the table, so a window of keys is not enough.
    readWholeKeys();
    if (recNo - 1 == m_pos && m_state == State::Browse)
        return;
    ensureNoPending();
    m_bof = m_eof = false;
    setPosition(recNo - 1);
}

// Moves to the first row, in the dataset's order, whose fields match all the values, and returns
// false if there is none. LoGermanPrefix takes precedence over the other two options for text.
bool Dataset::Locate(const QString &fields, const QVariantList &values, int options)
{
    checkActive("Locate");
    needDefs();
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
            // The tolerance absorbs rounding of floating-point values; a wanted value that is no
            // number matches nothing.
            return ok && std::fabs(have.toDouble() - w) < 1e-9;
        }
        // The field's index is derived from the address of d, so d must be an element of m_defs
        // itself, not a copy.
        const QString h = have.toString(), w = convert(int(&d - m_defs.constData()), want).toString();
        if (german)
            return Db::germanFolded(h).startsWith(Db::germanFolded(w));
        const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return partial ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    };
    // Look-up and calculated fields are not columns of the table and can only be compared row by
    // row.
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
                    // The callback adds each value as its mark is written, which keeps params in
                    // step with the marks.
                    conds << Db::germanPrefix(m_db, col, w, [&params](const QVariant &v) {
                        params << v;
                        return QStringLiteral("?");
                    });
                } else if (partial) {
                    // The backslash comes first, or those added for % and _ would be doubled:
                    // 50%_a becomes 50\%\_a.
                    w.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                        .replace(QLatin1Char('%'), QLatin1String("\\%"))
                        .replace(QLatin1Char('_'), QLatin1String("\\_"));
                    // With case respected, the start of the column is compared instead of using
                    // LIKE, whose treatment of case differs between databases: "Mey" is compared
                    // with substr(col, 1, 3).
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
        return moveToFirstListed(keySelect(where), params, {});
    }
    // The scan needs each key, as the match may lie outside the window.
    readNow();
    readWholeKeys();
    const int n = held();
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
    needDefs();
    ensureNoPending();
    if (m_filter.trimmed().isEmpty()) {
        First();
        return held() > 0;
    }
    if (!tableMode())
        throw DbError(QStringLiteral("FindFirst ist nur für Tabellen möglich."));
    QVariantList params;
    QString where = baseWhere(params);
    // With m_filtered set, baseWhere() has already added the filter. The brackets keep an OR
    // inside it from escaping the link's conditions.
    if (!m_filtered)
        where += (where.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + m_filter + QLatin1Char(')');
    return moveToFirstListed(keySelect(where), params, m_filter);
}

void Dataset::DisableControls()
{
    ++m_disableCount;
}

void Dataset::EnableControls()
{
    // Calls nest, and only the one that brings the count back to zero signals. A surplus call is
    // ignored, so the count cannot go below zero.
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit rowsChanged();
        emit currentChanged();
        m_scrollPending = false;
    }
}

} // namespace lb
