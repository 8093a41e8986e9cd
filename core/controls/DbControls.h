#pragma once
// Data-aware controls: widgets bound to one field of a dataset's current row.
//
// A control shows the field of the current row (formatted with the field's display mask when it is not being
// edited), is disabled and empty while the dataset is closed or has no row (a control the window disabled
// itself while there was a row stays disabled), and follows the dataset's signals unless its controls are
// disabled. Errors of the dataset never leave a slot: they are shown through ShowError.
//
// DBEdit reads typed text as EntryEdit describes (core/controls/EntryEdit.h): text fields are written as they
// are typed, so a Post from anywhere sees them; dates, times and numbers are read as a whole once the user is
// done (Return, leaving the field, CommitControls) and only then written, so a half-typed "3" never becomes
// 03:00 and a refused "31.02." leaves the row as it was. The first key puts a dataset in browse into edit.
// Windows run their rules on `valueAccepted()`. Messages name the control's label (EntryEdit::label: the
// `label` property, else the buddy QLabel's text, else the field's display label, else its name).
#include "core/controls/EntryEdit.h"
#include "core/data/Dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFlags>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace lb {

class EnableWatch;

// Text of a field value as controls and grids show it: the mask (or the field's display mask) applied to the
// value; date-times read from their stored form.
QString FieldDisplayText(const FieldDef &def, const QVariant &value, const QString &mask = {});
// Text to edit a value: plain German numbers, dates as dd.mm.yyyy with " hh:mm" when a time is set,
// times of day as hh:mm.
QString FieldEditText(const FieldDef &def, const QVariant &value);
// The field's name as users see it: its display label, else its name.
QString FieldLabel(const FieldDef &def);
// Typed text to a value of the field's kind, read as core/data/EntryParser.h describes; empty text is null.
// A time alone in a date-time field keeps the date of `current` (refused when that is null). False with the
// reason, headed by FieldLabel.
bool ParseFieldText(const FieldDef &def, const QString &text, QVariant *value, QString *error,
                    const QVariant &current = {});
// The same, with the reason alone: the caller heads it with its own label.
bool ReadFieldText(const FieldDef &def, const QString &text, QVariant *value, QString *reason,
                   const QVariant &current = {});

// Drops every connection of the list.
void DisconnectAll(QList<QMetaObject::Connection> &connections);

// Anything bound to a dataset that can hold typed input not yet written to it.
class PendingInput {
public:
    PendingInput(const PendingInput &) = delete;
    PendingInput &operator=(const PendingInput &) = delete;
    virtual ~PendingInput();
    virtual Dataset *boundDataset() const = 0;
    // Writes pending input; false when it does not fit (the message was shown).
    virtual bool commit() = 0;

protected:
    PendingInput();
};

// Commits the pending input of every control bound to `ds`; false when one refused its input.
// Call before posting from a button of your own (the navigator does).
bool CommitControls(Dataset *ds);
// Puts the focus into the first field of the row just inserted into `ds`, in the window that holds `from`:
// an editable grid on `ds`, else the first control on it in the tab order that takes input, else a grid
// showing it. Typing then goes into the new row, not into whatever had the focus.
void FocusNewRow(Dataset *ds, const QWidget *from);

// Common part of the field-bound controls.
class DbControl : public PendingInput {
public:
    void setDataSource(Dataset *ds, const QString &field);
    Dataset *dataSource() const { return m_ds; }
    QString dataField() const { return m_field; }
    Dataset *boundDataset() const override { return m_ds; }
    bool commit() override { return true; }
    // Shows the field's current value again.
    virtual void refresh() = 0;

protected:
    explicit DbControl(QWidget *self);
    ~DbControl() override;

    // The field written; a look-up field writes its key field.
    virtual QString writeField() const;
    int fieldIndex() const;
    const FieldDef *fieldDef() const;
    QVariant fieldValue() const;
    bool linked() const;  // dataset open and field known
    bool hasRow() const;  // linked and there is a current row (or a new one)
    bool canModify() const;
    void setLinkReadOnly(bool on);
    // refresh(), unless the dataset's controls are disabled: a control bound or set up meanwhile takes its
    // value with the others when they are enabled again (and is not disabled and enabled once more first).
    void refreshUnlessHeld();
    bool linkReadOnly() const { return m_readOnly; }
    // Puts the dataset into edit (from browse) and writes `v` into the write field. On failure the error is
    // shown, the control redisplayed, false returned.
    bool write(const QVariant &v);
    // Puts the dataset into edit without writing (typing that is read later).
    bool beginEdit();
    // The field (or one a look-up or calculated field follows) was written by someone else.
    virtual void fieldChanged() { refresh(); }
    bool writing() const { return m_writing; }
    // Enables the widget while there is a row; leaves an explicit disable by the window alone.
    void updateEnabled();

private:
    void connectDataset();
    void onValueChanged(int field);
    void fail(const std::exception &e);

    QWidget *m_self;
    QPointer<Dataset> m_ds;
    QString m_field;
    QList<QMetaObject::Connection> m_conns;
    bool m_readOnly = false;
    bool m_writing = false;
    EnableWatch *m_enable; // owned by the widget
};

class DBEdit : public EntryEdit, public DbControl {
    Q_OBJECT
    Q_PROPERTY(bool required READ isRequired WRITE setRequired)
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setReadOnly(bool on);
    bool isReadOnly() const { return linkReadOnly(); }
    // Display mask used while the control is not being edited; empty: the field's display mask.
    void setDisplayFormat(const QString &mask);
    // Empty text in a date, time or number field is refused instead of stored as null.
    void setRequired(bool on) { m_required = on; }
    bool isRequired() const { return m_required; }
    bool commit() override { return EntryEdit::commit(); }
    void refresh() override;

protected:
    virtual QString editText(const QVariant &value) const;
    // With a display mask the formatted value, else the edit text.
    QString displayText(const QVariant &value) const;
    // Typed text to the value to write; false with the reason (no label in front).
    virtual bool parseText(const QString &text, QVariant *value, QString *reason) const;
    // Empty text and the field is required: the reason.
    bool refuseEmpty(const QString &text, const QString &reasonIfRequired, QString *reason) const;
    bool take(const QString &text, QString *reason) override;
    void showTaken() override { refresh(); }
    void typed(const QString &text) override;
    QString fallbackLabel() const override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void fieldChanged() override;

    QString m_displayFormat;

private:
    bool writesAsTyped() const;
    bool m_required = false;
    QVariant m_shown; // the field's value the text was made from
};

// A date field typed as dd.mm.yyyy (two-digit years allowed), optionally with a time; empty text stores null.
class DBDateEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    // Typing a date without a time keeps the time the field holds (a begin time, say).
    void setKeepTime(bool on) { m_keepTime = on; }

protected:
    QString editText(const QVariant &value) const override;
    bool parseText(const QString &text, QVariant *value, QString *reason) const override;
    QString widestText() const override { return WidestDateEntryText(); }

private:
    bool m_keepTime = false;
};

// A time field typed as hh:mm. Stores a time of day (on 1899-12-30) unless told to keep the date the field holds.
class DBTimeEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBTimeEdit(QWidget *parent = nullptr);
    void setKeepDate(bool on) { m_keepDate = on; }

protected:
    QString editText(const QVariant &value) const override;
    bool parseText(const QString &text, QVariant *value, QString *reason) const override;

private:
    bool m_keepDate = false;
};

class DBMemo : public QPlainTextEdit, public DbControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setReadOnly(bool on);
    bool isReadOnly() const { return linkReadOnly(); }
    void refresh() override;

private:
    void onTextChanged();
    bool m_updating = false;
};

// Writes 1 when checked, 0 when not; a null field shows unchecked.
class DBCheckBox : public QCheckBox, public DbControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    void setReadOnly(bool on);
    bool isReadOnly() const { return linkReadOnly(); }
    void refresh() override;

protected:
    void nextCheckState() override;
};

// A drop-down of fixed strings (or editable text); writes the text.
class DBComboBox : public QComboBox, public DbControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    void setEditable(bool on);
    void setReadOnly(bool on);
    bool isReadOnly() const { return linkReadOnly(); }
    void refresh() override;
    void showPopup() override;

private:
    void onActivated(int index);
    bool m_updating = false;
};

// Lists `listField` of the rows of a look-up dataset and writes the chosen row's `keyField` into the bound field.
// Bound to a look-up field of the dataset, it takes source, key and result from that field and writes the
// field's key field. Closed, it holds only the current entry, read by key; the whole list is read when it
// opens or takes keys or the wheel (or at once when the list's rows are read anyway).
class DBLookupComboBox : public QComboBox, public DbControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    void setListSource(Dataset *list, const QString &keyField, const QString &listField);
    void setReadOnly(bool on);
    bool isReadOnly() const { return linkReadOnly(); }
    void refresh() override;
    void showPopup() override;
    // Key value of the chosen entry (invalid when none).
    QVariant keyValue() const;

protected:
    QString writeField() const override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    struct Source {
        Dataset *list = nullptr;
        QString key, result;
    };
    Source source() const;
    void reloadItems();
    void loadList(); // the whole list, once, then the current entry chosen again
    void onActivated(int index);

    QPointer<Dataset> m_list;
    QString m_keyField, m_listField;
    QPointer<Dataset> m_connectedList;
    QList<QMetaObject::Connection> m_listConns;
    bool m_updating = false;
    bool m_loaded = false; // the items are the whole list
};

// Read-only text of a field, formatted.
class DBText : public QLabel, public DbControl {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    void setDisplayFormat(const QString &mask);
    void refresh() override;
    // A label given a fixed size wants just that: its text is not measured again on every new value.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString m_displayFormat;
};

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_ENUM(Button)
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons AllButtons = Buttons(0x3ff);

    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(Dataset *ds);
    Dataset *dataSource() const { return m_ds; }
    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    // A read-only navigator only moves.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // Deleting asks "Datensatz löschen?" first (default on).
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    void setFlat(bool on);
    QToolButton *button(Button b) const;
    // Runs a button's action as a click does.
    void trigger(Button b);
    // Called before a button's action; returning false skips the action.
    std::function<bool(Button)> BeforeAction;

signals:
    void clicked(lb::DBNavigator::Button button);

private:
    void updateButtons();

    QPointer<Dataset> m_ds;
    QList<QMetaObject::Connection> m_conns;
    QList<QToolButton *> m_buttons; // in the order of the enum
    Buttons m_visible = AllButtons;
    bool m_readOnly = false;
    bool m_confirmDelete = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBNavigator::Buttons)

} // namespace lb
