/*
 * Links widgets to one field of a dataset's current row. Setting the data source connects the
 * dataset's signals, which lead to refresh(); input goes back through write(), which puts the
 * dataset into edit mode and sets the value, while m_writing keeps the resulting signals from
 * refreshing the control in the middle of its own change. Field values become display or edit text
 * here, and typed text becomes values again. A registry of controls with pending input lets
 * CommitControls store it for a dataset and FocusNewRow find where typing should start.
 */
#include "core/controls/DbControls.h"

#include "core/controls/DbControls_p.h"
#include "core/controls/DbGrid.h"

#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"

#include <QFocusEvent>

namespace lb {

using namespace controls_detail;

namespace {

// Holds plain pointers without owning them: the PendingInput constructor adds each object and the
// destructor takes it out.
QList<PendingInput *> &registry()
{
    static QList<PendingInput *> list;
    return list;
}

bool isNumberKind(FieldKind k)
{
    return k == FieldKind::Integer || k == FieldKind::Float;
}

} // namespace

// Tells a control's own enabling apart from the window's: a window that disables a control keeps it disabled.
class EnableWatch : public QObject {
public:
    explicit EnableWatch(QWidget *w) : QObject(w), m_widget(w) { w->installEventFilter(this); }

    void setUsable(bool usable)
    {
        if (!usable) {
            // A control that is already explicitly disabled is left alone and not marked. If the
            // window did it, m_disabledByLink stays false and a later setUsable(true) does not
            // enable it; if the link did it earlier, the mark is still set.
            if (!m_widget->testAttribute(Qt::WA_ForceDisabled)) {
                set(false);
                m_disabledByLink = true;
            }
        } else if (m_disabledByLink) {
            set(true);
            m_disabledByLink = false;
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // An enabled change from outside set() makes the state the window's own, so the link gives
        // up its claim to undo it.
        if (e->type() == QEvent::EnabledChange && !m_setting)
            m_disabledByLink = false;
        return false;
    }

private:
    void set(bool on)
    {
        // setEnabled() delivers EnabledChange before it returns; the flag tells the filter that
        // this change is the link's.
        m_setting = true;
        m_widget->setEnabled(on);
        m_setting = false;
    }

    QWidget *m_widget;
    bool m_disabledByLink = false;
    bool m_setting = false;
};

// ---------------------------------------------------------------------------------------------
// Texts of field values

QString FieldDisplayText(const FieldDef &def, const QVariant &value, const QString &mask)
{
    if (value.isNull() || !value.isValid())
        return {};
    const QString m = mask.isEmpty() ? def.displayFormat : mask;
    if (def.kind == FieldKind::DateTime) {
        // A value that cannot be read as a date is shown as it is stored, so the user still sees
        // it.
        const QDateTime dt = DbDate::fromDb(value);
        return dt.isValid() ? FormatValue(dt, m) : value.toString();
    }
    if (isNumberKind(def.kind) && value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok)
            return FormatValue(d, m);
    }
    return FormatValue(value, m);
}

QString FieldEditText(const FieldDef &def, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (def.kind) {
    case FieldKind::Float:
    case FieldKind::Integer: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        // Whole numbers skip the double, which is exact only up to 2^53: 9007199254740993 would
        // come back as 9007199254740992.
        if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int)
            return QString::number(value.toLongLong());
        return FloatToText(d);
    }
    case FieldKind::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::DateTime: {
        const QDateTime dt = DbDate::fromDb(value);
        if (!dt.isValid())
            return value.toString();
        // A value on the base date stands for a time of day, so its date is left out of the edit
        // text.
        return dt.date() == TimeBaseDate() ? timeText(dt.time()) : dateText(dt);
    }
    default:
        return value.toString();
    }
}

QString FieldLabel(const FieldDef &def)
{
    return def.displayLabel.isEmpty() ? def.name : def.displayLabel;
}

// Adds the field's label to the reason, as in "Label: reason", for messages shown away from the
// control. `error` may be null.
bool ParseFieldText(const FieldDef &def, const QString &text, QVariant *value, QString *error, const QVariant &current)
{
    QString reason;
    if (ReadFieldText(def, text, value, &reason, current))
        return true;
    if (error)
        *error = FieldLabel(def) + QStringLiteral(": ") + reason;
    return false;
}

// Turns typed text into the value to store. Empty input gives null for each kind; text kinds keep
// their blanks, the others are trimmed first. `value` and `reason` must not be null. `current`
// matters to date fields alone. On false, `reason` says why and `value` is untouched.
bool ReadFieldText(const FieldDef &def, const QString &text, QVariant *value, QString *reason, const QVariant &current)
{
    if (isTextKind(def.kind)) {
        *value = text.isEmpty() ? QVariant() : QVariant(text);
        return true;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    switch (def.kind) {
    case FieldKind::Integer: {
        // Entries are limited to 32 bits but handed on as 64-bit values, the type FieldEditText
        // prints without a detour through double.
        qint32 n = 0;
        if (!ParseIntegerEntry(t, &n, reason))
            return false;
        *value = qlonglong(n);
        return true;
    }
    case FieldKind::Float: {
        double d = 0;
        if (!ParseNumberEntry(t, &d, reason))
            return false;
        *value = d;
        return true;
    }
    case FieldKind::Bool: {
        double d = 0;
        const QString l = t.toLower();
        // Numbers are tried first and anything but zero counts as yes: "2" gives 1, "0" gives 0.
        // The words are compared in lower case, so "Ja" is accepted.
        if (ParseNumberEntry(t, &d, nullptr))
            *value = d != 0.0 ? 1 : 0;
        else if (l == QLatin1String("ja") || l == QLatin1String("wahr") || l == QLatin1String("true"))
            *value = 1;
        else if (l == QLatin1String("nein") || l == QLatin1String("falsch") || l == QLatin1String("false"))
            *value = 0;
        else {
            *reason = QStringLiteral("'%1' ist kein Wahrheitswert – bitte ja oder nein eingeben.").arg(t);
            return false;
        }
        return true;
    }
    case FieldKind::DateTime: {
        DateTimeEntry e;
        if (!ParseDateTimeEntry(t, &e, reason))
            return false;
        if (!e.date.isValid()) {
            // A time alone belongs to the day the field holds; with none, it is not a date.
            const QDateTime held = DbDate::fromDb(current);
            if (!held.isValid())
                return ParseDateEntry(t, nullptr, reason);
            // Only the day is taken over: a field holding Monday 08:00 becomes Monday 14:30 after
            // the entry 14:30.
            e.date = held.date();
        }
        // The stored form suits date fields and text columns holding dates.
        *value = DbDate::toDb(QDateTime(e.date, e.time.isValid() ? e.time : QTime(0, 0)));
        return true;
    }
    default:
        *value = text;
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Pending input

PendingInput::PendingInput()
{
    registry().append(this);
}

PendingInput::~PendingInput()
{
    registry().removeOne(this);
}

void DisconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const auto &c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}

// Makes each control bound to `ds` hand over its pending input. It stops at the first one that
// refuses and returns false; what earlier controls committed stays. No dataset means nothing to
// do, hence true.
bool CommitControls(Dataset *ds)
{
    if (!ds)
        return true;
    // Committing can create or destroy controls, so the loop runs over a copy and asks the live
    // registry whether a pointer still exists before using it.
    const QList<PendingInput *> all = registry();
    for (PendingInput *p : all)
        if (registry().contains(p) && p->boundDataset() == ds && !p->commit())
            return false;
    return true;
}

namespace {
// The form `w` belongs to: its child-window frame in the main window, else its own window.
QWidget *formOf(const QWidget *w)
{
    // For a child window this is the main window, which would take in the fields of its other
    // child windows too; the nearest frame above `w` therefore goes first.
    QWidget *form = w->window();
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p->inherits("QMdiSubWindow"))
            return p;
    return form;
}

// Whether a user could tab into `w` and type: a read-only line or text edit may take the focus but
// is no place to start a row.
bool takesInput(const QWidget *w)
{
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return !m->isReadOnly();
    return true;
}
} // namespace

// Moves the focus to where the new row is filled in, within the form that holds `from`. The first
// visible, enabled and writable grid on `ds` wins at once; next comes the first input field in tab
// order; last a grid that can merely show the row.
void FocusNewRow(Dataset *ds, const QWidget *from)
{
    if (!ds || !from)
        return;
    QWidget *form = formOf(from);
    DBGrid *shownGrid = nullptr;
    QList<QWidget *> fields;
    for (PendingInput *p : registry()) {
        // A cross-cast: PendingInput itself is no widget, the control that inherits it is.
        auto *w = dynamic_cast<QWidget *>(p);
        if (!w || p->boundDataset() != ds || !form->isAncestorOf(w) || !w->isVisible())
            continue;
        if (auto *grid = qobject_cast<DBGrid *>(w)) {
            if (grid->isEnabled() && !grid->isReadOnly()) {
                grid->focusCurrentRow();
                return;
            }
            if (!shownGrid)
                shownGrid = grid;
        } else if (takesInput(w)) {
            fields << w;
        }
    }
    if (!fields.isEmpty()) {
        // The first of them in the tab order.
        QWidget *w = form;
        // The focus chain is a ring, so the walk ends when it is back at the form. A field it did
        // not meet is still served by the fallback below.
        do {
            w = w->nextInFocusChain();
            if (fields.contains(w)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        } while (w != form);
        fields.first()->setFocus(Qt::TabFocusReason);
    } else if (shownGrid) {
        shownGrid->focusCurrentRow();
    }
}

// ---------------------------------------------------------------------------------------------
// DbControl

DbControl::DbControl(QWidget *self) : m_self(self), m_enable(new EnableWatch(self)) {}

DbControl::~DbControl()
{
    // The connections hang on the widget, not on this object. Left in place, a late signal could
    // run a lambda on a DbControl that is already gone.
    DisconnectAll(m_conns);
}

void DbControl::setDataSource(Dataset *ds, const QString &field)
{
    DisconnectAll(m_conns);
    m_ds = ds;
    m_field = field;
    connectDataset();
    refreshUnlessHeld();
}

// Does nothing while the dataset holds its controls still. Without a dataset it does refresh, so
// that a control whose link was removed turns empty.
void DbControl::refreshUnlessHeld()
{
    if (!m_ds || !m_ds->ControlsDisabled())
        refresh();
}

void DbControl::connectDataset()
{
    if (!m_ds)
        return;
    auto follow = [this] {
        // During the control's own write the signals are skipped; a refresh then could replace the
        // user's input with the old value.
        if (!m_writing && m_ds && !m_ds->ControlsDisabled())
            refresh();
    };
    m_conns << QObject::connect(m_ds, &Dataset::opened, m_self, follow)
            << QObject::connect(m_ds, &Dataset::closed, m_self, follow)
            << QObject::connect(m_ds, &Dataset::currentChanged, m_self, follow)
            << QObject::connect(m_ds, &Dataset::stateChanged, m_self, follow)
            << QObject::connect(m_ds, &Dataset::valueChanged, m_self, [this](int f) { onValueChanged(f); })
            << QObject::connect(m_ds, &QObject::destroyed, m_self, [this] {
                   // Cleared before the refresh, which then finds no field and does not touch the
                   // dying dataset.
                   m_ds = nullptr;
                   refresh();
               });
}

void DbControl::onValueChanged(int field)
{
    if (m_writing || !m_ds || m_ds->ControlsDisabled())
        return;
    const FieldDef *d = fieldDef();
    // Look-up and calculated fields follow other fields.
    if (d && (field == fieldIndex() || d->origin != FieldOrigin::Data))
        fieldChanged();
}

QString DbControl::writeField() const
{
    return m_field;
}

// Gives -1 for no dataset, a closed one or an unknown field; linked(), hasRow() and canModify()
// all rest on this.
int DbControl::fieldIndex() const
{
    return m_ds && m_ds->Active() ? m_ds->FieldIndex(m_field) : -1;
}

const FieldDef *DbControl::fieldDef() const
{
    const int i = fieldIndex();
    return i < 0 ? nullptr : &m_ds->fieldDef(i);
}

bool DbControl::linked() const
{
    return fieldIndex() >= 0;
}

// An insert into an empty dataset counts as a row, or the first record could not be typed in.
bool DbControl::hasRow() const
{
    return linked() && (!m_ds->IsEmpty() || m_ds->state() == Dataset::State::Insert);
}

QVariant DbControl::fieldValue() const
{
    if (!hasRow())
        return {};
    try {
        return m_ds->value(m_field);
    } catch (const std::exception &) {
        return {}; // a row that cannot be read shows empty; the dataset reports it where it is used
    }
}

// Needs a row, a control that is not read-only, a dataset with a table name and a plain data field
// to write to. It tests writeField(), which can differ from the field shown.
bool DbControl::canModify() const
{
    if (!hasRow() || m_readOnly || m_ds->tableName().isEmpty())
        return false;
    const int w = m_ds->FieldIndex(writeField());
    return w >= 0 && m_ds->fieldDef(w).origin == FieldOrigin::Data;
}

void DbControl::setLinkReadOnly(bool on)
{
    m_readOnly = on;
    refreshUnlessHeld();
}

// Common end of a failed edit or write. m_writing is cleared first so that signals are followed
// again, and the refresh puts the dataset's value back in place of the refused one.
void DbControl::fail(const std::exception &e)
{
    m_writing = false;
    ShowError(e);
    refresh();
}

// Call before changing the row. From Browse it enters edit mode; in any other state it leaves the
// dataset as it is. False means that nothing may be written, and an error has then already been
// shown.
bool DbControl::beginEdit()
{
    if (!canModify())
        return false;
    m_writing = true;
    try {
        if (m_ds->state() == Dataset::State::Browse)
            m_ds->Edit();
    } catch (const std::exception &e) {
        fail(e);
        return false;
    }
    m_writing = false;
    return true;
}

// Stores `v` in writeField(). On success the control is not refreshed, so the caller must already
// show the new value; on failure fail() has restored the old one.
bool DbControl::write(const QVariant &v)
{
    if (!beginEdit())
        return false;
    m_writing = true;
    try {
        m_ds->setValue(writeField(), v);
    } catch (const std::exception &e) {
        fail(e);
        return false;
    }
    m_writing = false;
    return true;
}

void DbControl::updateEnabled()
{
    // Depends on the row alone: a read-only control stays enabled, and blocking changes is left to
    // canModify().
    m_enable->setUsable(hasRow());
}

} // namespace lb
