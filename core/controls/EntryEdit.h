#pragma once
// Typed entry that reads the text as a whole when the user is done with it.
//
// EntryEdit is the line edit under DBEdit, DateField and TimeField. Typing only changes the text; the text is
// read when the user presses Return, leaves the field, or a window calls commit() / CommitEntries() (a dialog's
// OK, a save button). Accepted text becomes the value and `valueAccepted()` is emitted: windows run their rules
// on that signal, not on editingFinished (which Qt also emits after a refused entry). Refused text stays as
// typed, the field keeps (or gets back) the focus with the text selected, and a message says what is wrong,
// headed by the field's label; the value stays what it was. Leaving a field with refused text by Tab or mouse
// reports it once the focus has moved (so a click on a button is not left half done); switching to another
// program or opening a context menu does not read the text.
//
// The label in messages: the `label` property when set (settable in Designer on a promoted widget, for fields
// without a visible caption or whose caption is not the field's name), else the text of the QLabel whose buddy
// the field is (Designer: "Edit Buddies"; `&` and a trailing ':' are dropped), else what the subclass offers
// (a data-aware edit: its field's display label or name).
//
// DateField and TimeField stand in for QDateEdit/QTimeEdit in dialogs (promoted widgets in .ui files, header
// "core/controls/EntryEdit.h"): they read dates and times as core/data/EntryParser.h describes and offer
// QDateEdit's/QTimeEdit's date()/setDate()/dateChanged() and time()/setTime()/timeChanged().
#include <QDate>
#include <QLineEdit>
#include <QTime>
#include <QVariant>

class QCalendarWidget;

namespace lb {

class EntryEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    explicit EntryEdit(QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label) { m_label = label; }
    // Reads typed text not read yet. True when there was none or it was accepted; false when it was refused
    // (the message was shown, the text kept, the field focused).
    bool commit();
    bool hasPendingInput() const { return m_pending; }
    // Never narrower than the widest text of the field's format, when it has one (see widestText).
    QSize minimumSizeHint() const override;

signals:
    // Typed text was accepted as the new value. Not emitted for values set by the program.
    void valueAccepted();

protected:
    // Takes `text` as the value. False with the reason (no label in front) when it cannot; false with an empty
    // reason when the failure was shown already and the value shown again.
    virtual bool take(const QString &text, QString *reason) = 0;
    // Shows the value as it was read ("3.2." as "03.02.2026"), after take() succeeded.
    virtual void showTaken() = 0;
    // Each edit by the user, before the text is read.
    virtual void typed(const QString &text);
    virtual QString fallbackLabel() const;
    // The widest text the field shows in its format ("28.08.2088"); empty for free text.
    virtual QString widestText() const { return {}; }
    // The program shows a value: typed text is dropped.
    void discardPending() { m_pending = false; }

    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    // take() and its aftermath, without telling anyone.
    bool readPending(QString *reason);
    void refuse(const QString &reason);
    void reportLater(const QString &reason);
    void bringIntoView();

    QString m_label;
    bool m_pending = false;
    bool m_reporting = false;
    bool m_reportQueued = false;
};

// Commits every field below `root` (a dialog, a window) that holds typed text; false at the first refusal.
bool CommitEntries(QWidget *root);

// One value of a dialog, read from the text and shown in a fixed form. Empty text is refused unless
// allowEmpty is set (then the value is invalid).
class ValueField : public EntryEdit {
    Q_OBJECT
    Q_PROPERTY(bool allowEmpty READ allowEmpty WRITE setAllowEmpty)
public:
    bool allowEmpty() const { return m_allowEmpty; }
    void setAllowEmpty(bool on) { m_allowEmpty = on; }

protected:
    using EntryEdit::EntryEdit;
    // The accepted value; typed text counts once committed.
    const QVariant &value() const { return m_value; }
    // Shows `v`; `accepted`: the user chose it (valueAccepted follows).
    void setValue(const QVariant &v, bool accepted = false);
    virtual bool read(const QString &text, QVariant *v, QString *reason) const = 0;
    virtual QString show(const QVariant &v) const = 0;
    // Emits the subclass's change signal.
    virtual void changed() = 0;
    bool take(const QString &text, QString *reason) override;
    void showTaken() override;

private:
    void assign(const QVariant &v);

    QVariant m_value;
    bool m_allowEmpty = false;
};

// A date typed as TT.MM.JJJJ (see EntryParser.h).
class DateField : public ValueField {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
    Q_PROPERTY(bool calendarPopup READ calendarPopup WRITE setCalendarPopup)
public:
    explicit DateField(QWidget *parent = nullptr);
    QDate date() const { return value().toDate(); }
    void setDate(const QDate &date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }
    // A button in the field (and Alt+Down, F4) opens a month calendar; a day chosen there is accepted.
    bool calendarPopup() const { return m_popupAction != nullptr; }
    void setCalendarPopup(bool on);
    void showCalendar();

signals:
    void dateChanged(const QDate &date); // accepted or set by the program, as QDateEdit does

protected:
    bool read(const QString &text, QVariant *v, QString *reason) const override;
    QString show(const QVariant &v) const override;
    QString widestText() const override;
    void changed() override { emit dateChanged(date()); }
    void keyPressEvent(QKeyEvent *e) override;

private:
    QAction *m_popupAction = nullptr;
};

// A time of day typed as hh:mm (see EntryParser.h); shown as hh:mm, with :ss when seconds are set.
class TimeField : public ValueField {
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged USER true)
public:
    explicit TimeField(QWidget *parent = nullptr);
    QTime time() const { return value().toTime(); }
    void setTime(const QTime &time) { setValue(time.isValid() ? QVariant(time) : QVariant()); }

signals:
    void timeChanged(const QTime &time);

protected:
    bool read(const QString &text, QVariant *v, QString *reason) const override;
    QString show(const QVariant &v) const override;
    void changed() override { emit timeChanged(time()); }
};

// Texts of a date and a time of day as the entry fields show them: "03.02.2026", "08:05" (":30" with seconds).
QString DateEntryText(const QDate &date);
QString TimeEntryText(const QTime &time);
// The widest of those dates, for the least width of a date field.
inline QString WidestDateEntryText()
{
    return DateEntryText(QDate(2088, 8, 28));
}

} // namespace lb
