// Choice controls: the check box, the drop-down of fixed strings and the look-up drop-down.
#include "core/controls/DbControls.h"

#include "core/controls/DbControls_p.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace lb {

using namespace controls_detail;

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

// Qt calls this on a click in place of its own toggling. The box changes after the dataset has
// taken the value; when the write fails, fail() has already refreshed it. The new state must be
// set here because the link ignores the dataset's signals during its own write.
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
    // Enter in an editable box would otherwise add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // activated comes from the user's choice and not from setCurrentIndex(), so a refresh does not
    // write the value back.
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
}

void DBComboBox::setItems(const QStringList &items)
{
    m_updating = true;
    clear();
    addItems(items);
    m_updating = false;
    // Refilling moves the current entry, to the first one in a plain box; this selects the field's
    // value again.
    refresh();
}

void DBComboBox::setEditable(bool on)
{
    const bool was = isEditable();
    QComboBox::setEditable(on);
    // Turning editing on creates the line edit and turning it off deletes it together with its
    // connection. Connecting on each call would write every keystroke several times.
    if (on && !was)
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) {
            // An emptied box stores null, not an empty string.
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
    // The match is exact and minds case. A value outside the list gives -1, which leaves a fixed
    // box blank; an editable one gets the text below.
    setCurrentIndex(findText(t));
    if (isEditable()) {
        const FieldDef *d = fieldDef();
        // A text field of width 40 takes 40 characters; other kinds, a width of 0 or no field fall
        // back to 32767, the line edit's own default. The limit is set only on a change, as
        // setting it drops the selection.
        if (const int length = d && isTextKind(d->kind) && d->width > 0 ? d->width : 32767;
            length != lineEdit()->maxLength())
            lineEdit()->setMaxLength(length);
        lineEdit()->setReadOnly(!canModify());
        // Setting an equal text again would send the cursor to the end.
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

// A list given by setListSource goes before the field's own look-up definition. With neither,
// `list` is null and the box stays empty.
DBLookupComboBox::Source DBLookupComboBox::source() const
{
    if (m_list)
        return {m_list.data(), m_keyField, m_listField};
    const FieldDef *d = fieldDef();
    if (d && d->origin == FieldOrigin::Lookup)
        return {d->lookupSource.data(), d->lookupKey, d->lookupResult};
    return {};
}

// A look-up field holds no data of its own: choosing an entry stores its key in the field the
// look-up starts from. canModify() tests this field too, so a look-up over a data field can be
// changed.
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
        // Set before the fields are checked and the rows read, so a list that fails is not tried
        // again, with its error shown, at each refresh. An opened, closed or rowsChanged signal
        // clears it.
        m_loaded = true;
        const int ki = s.list->FieldIndex(s.key), ri = s.list->FieldIndex(s.result);
        if (ki >= 0 && ri >= 0) {
            try {
                const int n = s.list->RecordCount();
                // One item for each row in row order: refresh() uses a row's index as the item's
                // index.
                for (int r = 0; r < n; ++r)
                    addItem(FieldDisplayText(s.list->fieldDef(ri), s.list->valueAt(r, ri)), s.list->valueAt(r, ki));
            } catch (const std::exception &e) {
                ShowError(e);
            }
        }
    }
    m_updating = false;
}

// Replaces the single entry by the whole list just before the user can move through it, then
// selects the current key again.
void DBLookupComboBox::loadList()
{
    if (m_loaded)
        return;
    reloadItems();
    refresh();
}

// Works in two modes. With the list loaded it selects the row of the current key; otherwise it
// holds at most one item, looked up by key, so that showing a form need not read whole tables.
// Both modes keep the key as item data, so keyValue() works in either.
void DBLookupComboBox::refresh()
{
    const Source s = source();
    // The source can change with the field definition as well as through setListSource, so it is
    // compared at each refresh and the signals are moved to the new list.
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
        // A load cut short by an error has fewer items than the list has rows: row 7 with 5 items
        // loaded selects nothing.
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
    // With just the current entry in the box, arrow keys and typed letters would find nothing to
    // move to; the wheel below has the same need.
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
    // The popup is blocked for such a field, but keys and the wheel still move the entry; this
    // puts the stored one back.
    if (!canModify()) {
        refresh();
        return;
    }
    write(itemData(index));
}

} // namespace lb
