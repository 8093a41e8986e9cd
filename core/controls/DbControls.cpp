#include "core/controls/DbControls.h"

#include "core/controls/DbGrid.h"

#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"
#include "core/data/Prompter.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QWheelEvent>

namespace lb {

namespace {

QList<PendingInput *> &registry()
{
    static QList<PendingInput *> list;
    return list;
}

bool isNumberKind(FieldKind k)
{
    return k == FieldKind::Integer || k == FieldKind::Float;
}

QString timeText(const QTime &t)
{
    return TimeEntryText(t);
}

QString dateText(const QDateTime &dt)
{
    if (dt.time() == QTime(0, 0))
        return DateEntryText(dt.date());
    return DateEntryText(dt.date()) + QLatin1Char(' ') + timeText(dt.time());
}

bool isTextKind(FieldKind k)
{
    return k == FieldKind::String || k == FieldKind::Memo || k == FieldKind::Other;
}

// What empty text in a required field of this kind is told.
QString emptyReason(FieldKind k)
{
    switch (k) {
    case FieldKind::DateTime:
        return QStringLiteral("Bitte ein Datum eingeben.");
    case FieldKind::Integer:
    case FieldKind::Float:
        return QStringLiteral("Bitte eine Zahl eingeben.");
    default:
        return QStringLiteral("Bitte einen Wert eingeben.");
    }
}

} // namespace

// Tells a control's own enabling apart from the window's: a window that disables a control keeps it disabled.
class EnableWatch : public QObject {
public:
    explicit EnableWatch(QWidget *w) : QObject(w), m_widget(w) { w->installEventFilter(this); }

    void setUsable(bool usable)
    {
        if (!usable) {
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
        if (e->type() == QEvent::EnabledChange && !m_setting)
            m_disabledByLink = false;
        return false;
    }

private:
    void set(bool on)
    {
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

bool ParseFieldText(const FieldDef &def, const QString &text, QVariant *value, QString *error, const QVariant &current)
{
    QString reason;
    if (ReadFieldText(def, text, value, &reason, current))
        return true;
    if (error)
        *error = FieldLabel(def) + QStringLiteral(": ") + reason;
    return false;
}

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

bool CommitControls(Dataset *ds)
{
    if (!ds)
        return true;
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
    QWidget *form = w->window();
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p->inherits("QMdiSubWindow"))
            return p;
    return form;
}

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

void FocusNewRow(Dataset *ds, const QWidget *from)
{
    if (!ds || !from)
        return;
    QWidget *form = formOf(from);
    DBGrid *shownGrid = nullptr;
    QList<QWidget *> fields;
    for (PendingInput *p : registry()) {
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
        if (!m_writing && m_ds && !m_ds->ControlsDisabled())
            refresh();
    };
    m_conns << QObject::connect(m_ds, &Dataset::opened, m_self, follow)
            << QObject::connect(m_ds, &Dataset::closed, m_self, follow)
            << QObject::connect(m_ds, &Dataset::currentChanged, m_self, follow)
            << QObject::connect(m_ds, &Dataset::stateChanged, m_self, follow)
            << QObject::connect(m_ds, &Dataset::valueChanged, m_self, [this](int f) { onValueChanged(f); })
            << QObject::connect(m_ds, &QObject::destroyed, m_self, [this] {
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

bool DbControl::hasRow() const
{
    return linked() && (m_ds->RecordCount() > 0 || m_ds->state() == Dataset::State::Insert);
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

void DbControl::fail(const std::exception &e)
{
    m_writing = false;
    ShowError(e);
    refresh();
}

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
    m_enable->setUsable(hasRow());
}

// ---------------------------------------------------------------------------------------------
// DBEdit

DBEdit::DBEdit(QWidget *parent) : EntryEdit(parent), DbControl(this) {}

void DBEdit::setReadOnly(bool on)
{
    setLinkReadOnly(on);
}

void DBEdit::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    refreshUnlessHeld();
}

QString DBEdit::editText(const QVariant &value) const
{
    const FieldDef *d = fieldDef();
    return d ? FieldEditText(*d, value) : value.toString();
}

QString DBEdit::displayText(const QVariant &value) const
{
    const FieldDef *d = fieldDef();
    if (!d || (m_displayFormat.isEmpty() && d->displayFormat.isEmpty()))
        return editText(value); // no mask: nothing changes when editing starts
    return FieldDisplayText(*d, value, m_displayFormat);
}

QString DBEdit::fallbackLabel() const
{
    const FieldDef *d = fieldDef();
    return d ? FieldLabel(*d) : dataField();
}

bool DBEdit::writesAsTyped() const
{
    const FieldDef *d = fieldDef();
    return !d || isTextKind(d->kind);
}

bool DBEdit::refuseEmpty(const QString &text, const QString &reasonIfRequired, QString *reason) const
{
    if (!m_required || !text.trimmed().isEmpty())
        return false;
    *reason = reasonIfRequired;
    return true;
}

bool DBEdit::parseText(const QString &text, QVariant *value, QString *reason) const
{
    const FieldDef *d = fieldDef();
    if (!d) {
        *value = text;
        return true;
    }
    if (!isTextKind(d->kind) && refuseEmpty(text, emptyReason(d->kind), reason))
        return false;
    return ReadFieldText(*d, text, value, reason, fieldValue());
}

bool DBEdit::take(const QString &text, QString *reason)
{
    if (!canModify()) {
        refresh(); // the row went away or became read-only meanwhile
        reason->clear();
        return false;
    }
    QVariant v;
    if (!parseText(text, &v, reason))
        return false;
    if (!write(v)) { // shown, and the field's value is on screen again
        reason->clear();
        return false;
    }
    return true;
}

void DBEdit::typed(const QString &text)
{
    if (!canModify())
        return;
    if (writesAsTyped())
        write(text.isEmpty() ? QVariant() : QVariant(text));
    else
        beginEdit(); // dates, times, numbers: nothing is written until the text is read as a whole
}

void DBEdit::refresh()
{
    discardPending();
    const FieldDef *d = fieldDef();
    const bool isText = d && (d->kind == FieldKind::String || d->kind == FieldKind::Memo);
    // Both lay the text out anew even when unchanged.
    if (const int length = isText && d->width > 0 ? d->width : 32767; length != maxLength())
        setMaxLength(length);
    if (const bool readOnly = !canModify(); readOnly != QLineEdit::isReadOnly())
        QLineEdit::setReadOnly(readOnly);
    updateEnabled();
    QString t;
    m_shown = QVariant();
    if (hasRow()) {
        m_shown = fieldValue();
        t = hasFocus() && canModify() ? editText(m_shown) : displayText(m_shown);
    }
    if (t != text()) {
        setText(t);
        // A value wider than the field shows its beginning, as a list would, unless someone types in it.
        if (!hasFocus())
            setCursorPosition(0);
    }
}

void DBEdit::fieldChanged()
{
    // A rule that writes the value it already had (or writes other fields) leaves typed text alone.
    if (hasPendingInput() && fieldValue() == m_shown)
        return;
    refresh();
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    EntryEdit::focusInEvent(e);
    if (!hasPendingInput() && canModify()) {
        const QString t = editText(fieldValue());
        if (t != text()) {
            setText(t);
            if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
                selectAll();
        }
    }
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    EntryEdit::focusOutEvent(e); // reads typed text
    if (e->reason() != Qt::PopupFocusReason && !hasPendingInput())
        refresh();
}

// ---------------------------------------------------------------------------------------------
// DBDateEdit, DBTimeEdit

DBDateEdit::DBDateEdit(QWidget *parent) : DBEdit(parent)
{
    setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
}

QString DBDateEdit::editText(const QVariant &value) const
{
    const QDateTime dt = DbDate::fromDb(value);
    return dt.isValid() ? dateText(dt) : value.toString();
}

bool DBDateEdit::parseText(const QString &text, QVariant *value, QString *reason) const
{
    if (refuseEmpty(text, QStringLiteral("Bitte ein Datum eingeben."), reason))
        return false;
    if (text.trimmed().isEmpty()) {
        *value = QVariant();
        return true;
    }
    DateTimeEntry e;
    if (!ParseDateTimeEntry(text, &e, reason))
        return false;
    if (!e.date.isValid()) // a time alone is no date
        return ParseDateEntry(text, nullptr, reason);
    QDateTime dt(e.date, e.time.isValid() ? e.time : QTime(0, 0));
    if (m_keepTime && !e.time.isValid()) {
        const QDateTime old = DbDate::fromDb(fieldValue());
        if (old.isValid())
            dt.setTime(old.time());
    }
    *value = DbDate::toDb(dt);
    return true;
}

DBTimeEdit::DBTimeEdit(QWidget *parent) : DBEdit(parent)
{
    setPlaceholderText(QStringLiteral("hh:mm"));
}

QString DBTimeEdit::editText(const QVariant &value) const
{
    const QDateTime dt = DbDate::fromDb(value);
    return dt.isValid() ? timeText(dt.time()) : value.toString();
}

bool DBTimeEdit::parseText(const QString &text, QVariant *value, QString *reason) const
{
    if (refuseEmpty(text, QStringLiteral("Bitte eine Uhrzeit eingeben."), reason))
        return false;
    if (text.trimmed().isEmpty()) {
        *value = QVariant();
        return true;
    }
    QTime t;
    if (!ParseTimeEntry(text, &t, reason))
        return false;
    QDate date = TimeBaseDate();
    if (m_keepDate) {
        const QDateTime old = DbDate::fromDb(fieldValue());
        if (old.isValid())
            date = old.date();
    }
    *value = DbDate::toDb(QDateTime(date, t));
    return true;
}

// ---------------------------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), DbControl(this)
{
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::setReadOnly(bool on)
{
    setLinkReadOnly(on);
}

void DBMemo::refresh()
{
    m_updating = true;
    QPlainTextEdit::setReadOnly(!canModify());
    updateEnabled();
    QString t = hasRow() ? fieldValue().toString() : QString();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t != toPlainText())
        setPlainText(t);
    m_updating = false;
}

void DBMemo::onTextChanged()
{
    if (m_updating || !canModify())
        return;
    QString t = toPlainText();
    const FieldDef *d = fieldDef();
    if (d && d->width > 0 && t.size() > d->width) {
        // The field holds no more: cut here rather than lose the end silently on posting.
        t.truncate(d->width);
        m_updating = true;
        setPlainText(t);
        moveCursor(QTextCursor::End);
        m_updating = false;
    }
    write(t.isEmpty() ? QVariant() : QVariant(t));
}

// ---------------------------------------------------------------------------------------------
// DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), DbControl(this) {}

void DBCheckBox::setReadOnly(bool on)
{
    setLinkReadOnly(on);
}

void DBCheckBox::refresh()
{
    updateEnabled();
    setChecked(hasRow() && fieldValue().toBool()); // yes/no columns hold 0 and 1
}

void DBCheckBox::nextCheckState()
{
    if (!canModify())
        return;
    const bool on = !isChecked();
    if (write(on ? 1 : 0))
        setChecked(on);
}

// ---------------------------------------------------------------------------------------------
// DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), DbControl(this)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
}

void DBComboBox::setItems(const QStringList &items)
{
    m_updating = true;
    clear();
    addItems(items);
    m_updating = false;
    refresh();
}

void DBComboBox::setEditable(bool on)
{
    const bool was = isEditable();
    QComboBox::setEditable(on);
    if (on && !was)
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) {
            if (!m_updating && canModify())
                write(t.isEmpty() ? QVariant() : QVariant(t));
        });
    refresh();
}

void DBComboBox::setReadOnly(bool on)
{
    setLinkReadOnly(on);
}

void DBComboBox::refresh()
{
    m_updating = true;
    updateEnabled();
    const QString t = hasRow() ? fieldValue().toString() : QString();
    setCurrentIndex(findText(t));
    if (isEditable()) {
        const FieldDef *d = fieldDef();
        if (const int length = d && isTextKind(d->kind) && d->width > 0 ? d->width : 32767;
            length != lineEdit()->maxLength())
            lineEdit()->setMaxLength(length);
        lineEdit()->setReadOnly(!canModify());
        if (currentText() != t)
            setEditText(t);
    }
    m_updating = false;
}

void DBComboBox::showPopup()
{
    if (canModify())
        QComboBox::showPopup();
}

void DBComboBox::onActivated(int index)
{
    if (m_updating)
        return;
    if (!canModify()) {
        refresh(); // wheel or keys changed it
        return;
    }
    write(itemText(index));
}

// ---------------------------------------------------------------------------------------------
// DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent), DbControl(this)
{
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::onActivated);
}

void DBLookupComboBox::setListSource(Dataset *list, const QString &keyField, const QString &listField)
{
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    refreshUnlessHeld();
}

void DBLookupComboBox::setReadOnly(bool on)
{
    setLinkReadOnly(on);
}

DBLookupComboBox::Source DBLookupComboBox::source() const
{
    if (m_list)
        return {m_list.data(), m_keyField, m_listField};
    const FieldDef *d = fieldDef();
    if (d && d->origin == FieldOrigin::Lookup)
        return {d->lookupSource.data(), d->lookupKey, d->lookupResult};
    return {};
}

QString DBLookupComboBox::writeField() const
{
    const FieldDef *d = fieldDef();
    return d && d->origin == FieldOrigin::Lookup ? d->keyField : dataField();
}

void DBLookupComboBox::reloadItems()
{
    const Source s = source();
    m_updating = true;
    clear();
    m_loaded = false;
    if (s.list && s.list->Active()) {
        m_loaded = true;
        const int ki = s.list->FieldIndex(s.key), ri = s.list->FieldIndex(s.result);
        if (ki >= 0 && ri >= 0) {
            try {
                const int n = s.list->RecordCount();
                for (int r = 0; r < n; ++r)
                    addItem(FieldDisplayText(s.list->fieldDef(ri), s.list->valueAt(r, ri)), s.list->valueAt(r, ki));
            } catch (const std::exception &e) {
                ShowError(e);
            }
        }
    }
    m_updating = false;
}

void DBLookupComboBox::loadList()
{
    if (m_loaded)
        return;
    reloadItems();
    refresh();
}

void DBLookupComboBox::refresh()
{
    const Source s = source();
    if (s.list != m_connectedList) {
        DisconnectAll(m_listConns);
        m_connectedList = s.list;
        m_loaded = false;
        if (s.list) {
            // A list read again is read whole again only when it shows.
            auto reload = [this] {
                m_loaded = false;
                refresh();
            };
            m_listConns << connect(s.list, &Dataset::opened, this, reload)
                        << connect(s.list, &Dataset::closed, this, reload)
                        << connect(s.list, &Dataset::rowsChanged, this, reload);
        }
    }
    // Rows in memory already cost nothing to list.
    if (!m_loaded && s.list && s.list->rowsRead())
        reloadItems();
    m_updating = true;
    updateEnabled();
    QVariant key;
    if (hasRow() && s.list && s.list->Active()) {
        try {
            key = dataSource()->value(writeField());
        } catch (const std::exception &) {
            key = QVariant(); // unknown key field: nothing to show
        }
    }
    if (m_loaded) {
        int index = -1;
        if (!key.isNull()) {
            try {
                index = s.list->indexOfValue(s.list->FieldIndex(s.key), key);
            } catch (const std::exception &) {
                index = -1;
            }
        }
        setCurrentIndex(index < count() ? index : -1);
    } else {
        // Only the current entry, read by key.
        clear();
        if (!key.isNull()) {
            try {
                const QVariant text = s.list->lookupValue(s.key, key, s.result);
                const int ri = s.list->tableName().isEmpty() ? -1 : s.list->FieldIndex(s.result); // a table's fields cost no rows
                if (!text.isNull()) {
                    addItem(ri >= 0 ? FieldDisplayText(s.list->fieldDef(ri), text) : text.toString(), key);
                    setCurrentIndex(0);
                }
            } catch (const std::exception &) {
                clear(); // a list that cannot be read shows nothing; opening it tells why
            }
        }
    }
    m_updating = false;
}

void DBLookupComboBox::showPopup()
{
    if (!canModify())
        return;
    loadList();
    QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *e)
{
    if (canModify())
        loadList();
    QComboBox::keyPressEvent(e);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *e)
{
    if (canModify())
        loadList();
    QComboBox::wheelEvent(e);
}

QVariant DBLookupComboBox::keyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupComboBox::onActivated(int index)
{
    if (m_updating)
        return;
    if (!canModify()) {
        refresh();
        return;
    }
    write(itemData(index));
}

// ---------------------------------------------------------------------------------------------
// DBText

DBText::DBText(QWidget *parent) : QLabel(parent), DbControl(this) {}

void DBText::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    refreshUnlessHeld();
}

QSize DBText::sizeHint() const
{
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::sizeHint();
}

QSize DBText::minimumSizeHint() const
{
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::minimumSizeHint();
}

void DBText::refresh()
{
    const FieldDef *d = fieldDef();
    setText(hasRow() && d ? FieldDisplayText(*d, fieldValue(), m_displayFormat) : QString());
}

// ---------------------------------------------------------------------------------------------
// DBNavigator

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    struct ButtonDef {
        const char *name, *glyph, *hint;
    };
    static const ButtonDef buttons[] = {
        {"nbFirst", "|◀", "Erster Datensatz"},
        {"nbPrior", "◀", "Vorheriger Datensatz"},
        {"nbNext", "▶", "Nächster Datensatz"},
        {"nbLast", "▶|", "Letzter Datensatz"},
        {"nbInsert", "+", "Datensatz einfügen"},
        {"nbDelete", "−", "Datensatz löschen"},
        {"nbEdit", "▲", "Datensatz bearbeiten"},
        {"nbPost", "✓", "Änderungen speichern"},
        {"nbCancel", "✗", "Änderungen verwerfen"},
        {"nbRefresh", "↻", "Daten aktualisieren"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(buttons[i].name));
        b->setText(QString::fromUtf8(buttons[i].glyph));
        b->setToolTip(QString::fromUtf8(buttons[i].hint));
        b->setFocusPolicy(Qt::NoFocus);
        const Button which = Button(1 << i);
        connect(b, &QToolButton::clicked, this, [this, which] { trigger(which); });
        layout->addWidget(b);
        m_buttons << b;
    }
    layout->addStretch();
    updateButtons();
}

QToolButton *DBNavigator::button(Button b) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (b == Button(1 << i))
            return m_buttons[i];
    return nullptr;
}

void DBNavigator::setDataSource(Dataset *ds)
{
    DisconnectAll(m_conns);
    m_ds = ds;
    if (ds) {
        auto follow = [this] {
            if (m_ds && !m_ds->ControlsDisabled())
                updateButtons();
        };
        m_conns << connect(ds, &Dataset::opened, this, follow) << connect(ds, &Dataset::closed, this, follow)
                << connect(ds, &Dataset::stateChanged, this, follow)
                << connect(ds, &Dataset::currentChanged, this, follow)
                << connect(ds, &Dataset::rowsChanged, this, follow)
                << connect(ds, &QObject::destroyed, this, [this] {
                       m_ds = nullptr;
                       updateButtons();
                   });
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    updateButtons();
}

void DBNavigator::setReadOnly(bool on)
{
    m_readOnly = on;
    updateButtons();
}

void DBNavigator::setFlat(bool on)
{
    for (QToolButton *b : std::as_const(m_buttons))
        b->setAutoRaise(on);
}

void DBNavigator::updateButtons()
{
    const bool active = m_ds && m_ds->Active();
    const bool editing = active && m_ds->editing();
    const bool canModify = active && !m_readOnly && !m_ds->tableName().isEmpty();
    // Only whether there is a row before or after the current one; at both ends at once it is empty.
    // No count of the rows.
    const bool up = active && !m_ds->Bof();
    const bool down = active && !m_ds->Eof();
    const bool hasRows = up || down;
    const bool enabled[] = {up, up, down, down, canModify, canModify && hasRows, canModify && hasRows && !editing,
                            canModify && editing, canModify && editing, active};
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setEnabled(enabled[i]);
        m_buttons[i]->setVisible(m_visible.testFlag(Button(1 << i)));
    }
}

void DBNavigator::trigger(Button b)
{
    if (!m_ds)
        return;
    if (BeforeAction && !BeforeAction(b))
        return;
    Dataset *ds = m_ds;
    bool done = true;
    try {
        const bool editing = ds->editing();
        // Moving, refreshing and posting store the row: typed text that does not fit stops them.
        if (editing && b != Cancel && b != Delete && !CommitControls(ds))
            return;
        switch (b) {
        case First: ds->First(); break;
        case Prior: ds->Prior(); break;
        case Next: ds->Next(); break;
        case Last: ds->Last(); break;
        case Insert: ds->Insert(); break;
        case Edit: ds->Edit(); break;
        case Post: ds->Post(); break;
        case Cancel: ds->Cancel(); break;
        case Refresh: ds->Refresh(); break;
        case Delete:
            if (m_confirmDelete && prompter().askYesNo(QStringLiteral("Datensatz löschen?")) != Answer::Yes)
                return;
            ds->Delete();
            break;
        }
    } catch (const std::exception &e) {
        done = false;
        ShowError(e);
    }
    // Next at the last row sets Eof without moving, so no signal tells us.
    updateButtons();
    if (done && b == Insert)
        FocusNewRow(ds, this);
    if (done)
        emit clicked(b);
}

} // namespace lb
