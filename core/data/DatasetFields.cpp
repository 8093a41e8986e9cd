// A dataset's fields: their descriptions, extra fields, display settings, reading and assigning values.
#include "core/data/Dataset.h"

#include "core/data/Db.h"
#include "core/data/DatasetInternal.h"
#include "core/data/TextWidth.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace lb {

using namespace dsi;

// ---------------------------------------------------------------------------------------------
// Field

const FieldDef &Field::def() const
{
    // A Field holds just the dataset and an index, so definition and value are looked up anew on
    // each call.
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

// Gives German display text chosen by the field's kind; displayFormat is not applied here. Null
// gives an empty string, so callers that must tell null from empty text need IsNull.
QString Field::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    if (def().kind == FieldKind::DateTime) {
        // A value that can't be read as a date is shown as its raw text rather than hidden.
        const QDateTime dt = DbDate::fromDb(v);
        if (!dt.isValid())
            return v.toString();
        // 30.12.1899 marks a time of day without a date, as convert also stores it: 30.12.1899
        // 08:15 shows as "08:15:00".
        if (dt.date() == QDate(1899, 12, 30))
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
        // Midnight is taken as "no time given", so 05.03.2024 00:00 shows as "05.03.2024".
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 shows as "0,3".
    if (def().kind == FieldKind::Float)
        return QLocale(QLocale::German).toString(v.toDouble(), 'g', 15);
    return v.toString();
}

// Null reads as 0. Floats are rounded, not truncated, with halves going away from zero: 2.5 gives
// 3 and -2.5 gives -3.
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

// Tries a real bool first, then a number, then a word. Any nonzero number is true, including -1
// and the text "1"; null and unknown words are false.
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

// An invalid date clears the field to null.
void Field::SetAsDateTime(const QDateTime &v)
{
    m_ds->assign(m_index, v.isValid() ? QVariant(DbDate::toDb(v)) : QVariant());
}

// Only records the description. Resetting m_defsLoaded makes the next loadFieldDefs append the
// field behind the data columns.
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

// Registers a field without a database column. Its values pass through assign without conversion,
// so kind doesn't restrict what can be stored in it.
void Dataset::addCalcField(const QString &name, FieldKind kind)
{
    FieldDef d;
    d.name = name;
    d.origin = FieldOrigin::Calculated;
    d.kind = kind;
    m_extraDefs << d;
    m_defsLoaded = false;
}

// Writes the settings to the pending entry, the extra fields and any definitions already loaded,
// so it can be called before or after opening. Names match regardless of case.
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

// Shares the pending entry with setDisplay, so visibility and label settings for one field are
// kept together.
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

// Empties the definitions and the indexes built on them, and returns copies by lower-case name so
// that display settings can be carried over. m_byAsked has to go too, since it caches positions in
// the old list.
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

// Builds m_defs with data columns first and extra fields after them: 4 columns and 2 extras give
// indexes 0 to 3 and 4 to 5. Posting and look-ups rely on m_dataFieldCount as that border.
// m_defsLoaded is set only near the end, so after an exception the next call starts over.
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
        // A key field that is already set takes precedence over the table's own. Without either
        // the table is refused, because rows are read, updated and deleted by key.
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
        // Inserted after the data columns, so an extra field with a column's name takes over that
        // name; the column remains reachable by index.
        m_byName.insert(d.name.toLower(), int(m_defs.size()));
        m_defs << d;
    }
    for (FieldDef &d : m_defs) {
        auto it = display.constFind(d.name.toLower());
        // The origin must match as well, so a former look-up field doesn't pass its settings to a
        // column of the same name.
        if (it != display.constEnd() && d.origin == it->origin) {
            d.displayLabel = it->displayLabel;
            d.displayWidth = it->displayWidth;
            d.displayFormat = it->displayFormat;
            d.visible = it->visible;
        }
        // Applied after the carried-over settings, so the values recorded by setDisplay and
        // setFieldVisible win.
        applyPendingDisplay(d);
    }
    if (tableMode()) {
        m_keyIndex = m_byName.value(m_keyField.toLower(), -1);
        if (m_keyIndex < 0)
            throw DbError(QStringLiteral("Das Schlüsselfeld \"%1\" fehlt in \"%2\".").arg(m_keyField, m_table));
        // Takes on the table's own spelling of the name.
        m_keyField = m_defs[m_keyIndex].name;
    }
    m_defsLoaded = true;
    updateLookupKeys();
}

// Resolves each look-up field's key name to a column index. Entries stay -1 for other fields and
// for key names that aren't found. It needs m_byName complete, hence its place at the end of
// loadFieldDefs.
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

// Makes the fields known without throwing, for callers that can live with "unknown". A table needs
// only its definitions for this, not its rows.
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

// Returns -1 both for an unknown name and when the definitions couldn't be read; FieldByName is
// the way to get the actual error.
int Dataset::FieldIndex(const QString &name) const
{
    if (!defsQuietly())
        return -1;
    // Names come as the program spells them: each spelling is folded once.
    const auto asked = m_byAsked.constFind(name);
    if (asked != m_byAsked.constEnd())
        return *asked;
    // Misses are cached as -1 too. That holds only because dropFieldDefs empties m_byAsked
    // whenever the definitions are rebuilt.
    const int index = m_byName.value(name.toLower(), -1);
    m_byAsked.insert(name, index);
    return index;
}

int Dataset::FieldCount() const
{
    defsQuietly();
    return int(m_defs.size());
}

// Throws for an unknown name, so the returned Field has an index that was valid at the time of the
// call.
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

// An unknown field gives 0 instead of an exception.
int Dataset::fieldWidth(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? 0 : m_defs[i].width;
}

// Reads from m_buffer during an edit, an insert or a calculation, so unposted input is visible,
// and otherwise from the row at m_pos.
QVariant Dataset::fieldValue(int index) const
{
    // A calculated field is computed on the row being read: reading now would read everything twice.
    if (!m_inCalc)
        readNow();
    // Checked after readNow, since a first read may be what brings in the definitions.
    if (index < 0 || index >= m_defs.size())
        return {};
    auto *self = const_cast<Dataset *>(this);
    const bool lookupField = m_defs[index].origin == FieldOrigin::Lookup;
    if (editing() || m_inCalc)
        return lookupField ? self->bufferValue(index) : m_buffer.value(index);
    return self->rowValue(m_pos, index);
}

// Resolves look-up fields through the key in the buffer, so a newly chosen key shows its result
// before the row is posted. It passes -1 where rowValue passes a row index.
QVariant Dataset::bufferValue(int field)
{
    if (field < 0 || field >= m_defs.size() || m_defs[field].origin != FieldOrigin::Lookup)
        return m_buffer.value(field);
    const int ki = lookupKeyColumn(field);
    return lookup(field, ki >= 0 ? m_buffer.value(ki) : QVariant(), -1);
}

QVariant Dataset::rowValue(int index, int field)
{
    // Covers the empty dataset, whose position -1 reads as null.
    if (index < 0 || index >= held())
        return {};
    if (field < 0 || field >= m_defs.size() || m_defs[field].origin != FieldOrigin::Lookup)
        return storedValue(index, field);
    const int ki = lookupKeyColumn(field);
    return lookup(field, ki >= 0 ? storedValue(index, ki) : QVariant(), index);
}

// Statement rows are kept in m_rows; table rows come from rowAt, and one it can't supply reads as
// null.
QVariant Dataset::storedValue(int index, int field)
{
    if (!tableMode())
        return m_rows.value(index, field);
    const Row *r = rowAt(index);
    return r ? r->value(field) : QVariant();
}

// Unlike fieldValue, which returns null for a bad index, an unknown name throws here, so a
// misspelt field doesn't pass as empty.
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

// Reads a row by its number without moving the current position. The row being edited comes from
// the buffer, so a list shows the input before it is posted.
QVariant Dataset::valueAt(int row, int field)
{
    readNow();
    readWholeKeys(); // a row's number counts from the first row
    const bool lookupField = field >= 0 && field < m_defs.size() && m_defs[field].origin == FieldOrigin::Lookup;
    // The insert buffer is not one of the stored rows: value() reads it.
    if (m_state == State::Edit && row == m_pos)
        return lookupField ? bufferValue(field) : m_buffer.value(field);
    return rowValue(row, field);
}

// Turns input into the form the field stores, or throws a DbError naming the field. Null stays
// null whatever the kind.
QVariant Dataset::convert(int index, const QVariant &v) const
{
    const FieldDef &d = m_defs[index];
    if (v.isNull() || !v.isValid())
        return QVariant();
    const bool isText = v.metaType().id() == QMetaType::QString;
    const QString s = isText ? v.toString().trimmed() : QString();
    // Blank text clears number, yes/no and date fields: "  " in an Integer field becomes null.
    // String and Memo fields keep it as text.
    if (isText && s.isEmpty() && d.kind != FieldKind::String && d.kind != FieldKind::Memo)
        return QVariant();
    switch (d.kind) {
    case FieldKind::Integer: {
        bool ok = false;
        qint64 n = 0;
        if (isText) {
            // Text must be a whole number: "12" is taken, "12,5" is refused rather than rounded.
            n = s.toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble();
            ok = std::isfinite(x) && std::fabs(x) < 9.2e18; // within 64 bits
            // Doubles are rounded with halves away from zero, so 2.5 becomes 3. The result is used
            // only if ok is set.
            n = std::llround(x);
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            throw DbError(QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld \"%2\".").arg(v.toString(), d.name));
        // The limits are the column's own, inclusive at both ends: with 0 to 255, 255 is taken and
        // 256 refused.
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
            // A comma marks German notation, so dots are grouping: "1.234,56" becomes 1234.56.
            // Without a comma the dot is the decimal point, and "1.5" stays 1.5.
            if (t.contains(QLatin1Char(','))) {
                t.remove(QLatin1Char('.'));
                t.replace(QLatin1Char(','), QLatin1Char('.'));
            }
            x = t.toDouble(&ok);
        } else {
            x = v.toDouble(&ok);
        }
        // Also keeps out "inf" and "nan", which parse as doubles but are no usable values.
        if (!ok || !std::isfinite(x))
            throw DbError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert für das Feld \"%2\".").arg(v.toString(), d.name));
        return QVariant(x);
    }
    case FieldKind::Bool: {
        if (v.metaType().id() == QMetaType::Bool)
            return QVariant(v.toBool() ? 1 : 0);
        bool ok = false;
        // Any nonzero number is stored as 1, so -1 and "2" both end up as 1.
        const double x = isText ? s.toDouble(&ok) : v.toDouble(&ok);
        if (ok)
            return QVariant(x != 0.0 ? 1 : 0);
        const QString l = s.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("wahr"))
            return QVariant(1);
        if (l == QLatin1String("false") || l == QLatin1String("falsch"))
            return QVariant(0);
        // Other words are refused, because treating them as "no" would hide a typing error.
        throw DbError(QStringLiteral("'%1' ist kein gültiger Wahrheitswert für das Feld \"%2\".").arg(v.toString(), d.name));
    }
    case FieldKind::DateTime: {
        QDateTime dt;
        if (isText) {
            // The database's own notation is tried first, and German input only if that fails.
            dt = DbDate::fromDb(s);
            if (!dt.isValid()) {
                // German input: date, date and time, or a time of day alone.
                static const QRegularExpression re(QStringLiteral(
                    "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}))?\\s*(?:(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
                const auto m = re.match(s);
                if (m.hasMatch() && (!m.captured(1).isEmpty() || !m.captured(4).isEmpty())) {
                    // A time alone is put on 30.12.1899: "8:15" becomes 08:15 on that day, which
                    // AsString shows without a date.
                    const QDate dd = m.captured(1).isEmpty()
                                         ? QDate(1899, 12, 30)
                                         : QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
                    // A date alone gets midnight. Missing seconds are an empty capture that
                    // converts to 0, so "5.3.2024 14:30" means 14:30:00.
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
        // Uses the untrimmed value, so leading and trailing spaces are kept and count towards the
        // width.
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

// Every SetValue ends here. Writing needs Edit or Insert state, except during a calculation, which
// fills the buffer in any state.
void Dataset::assign(int index, const QVariant &v)
{
    if (index < 0 || index >= m_defs.size())
        throw DbError(QStringLiteral("Unbekanntes Feld."));
    if (m_state != State::Edit && m_state != State::Insert && !m_inCalc)
        throw DbError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus (Feld \"%1\").")
                          .arg(m_defs[index].name));
    const FieldDef &d = m_defs[index];
    // A look-up value follows from its key field, so the key is what must be changed.
    if (d.origin == FieldOrigin::Lookup && !m_inCalc)
        throw DbError(QStringLiteral("Das Nachschlagefeld \"%1\" kann nicht geändert werden.").arg(d.name));
    const QVariant c = d.origin == FieldOrigin::Calculated ? v : convert(index, v);
    // Calculated results aren't user changes, so m_modified stays as it is. Returning here also
    // keeps computeExtras from being started again from within a calculation.
    if (m_inCalc) {
        m_buffer[index] = c;
        return;
    }
    m_buffer[index] = c;
    m_modified = true;
    // Look-ups and calculated fields follow the edit.
    if (m_dataFieldCount < m_defs.size())
        computeExtras(m_buffer);
    // With controls disabled the value is stored all the same; only the signal is left out.
    if (!ControlsDisabled())
        emit valueChanged(index);
}

} // namespace lb
