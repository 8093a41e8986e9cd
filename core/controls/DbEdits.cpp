// Text controls: the typed edit with its date and time forms, the memo, the read-only text.
#include "core/controls/DbControls.h"

#include "core/controls/DbControls_p.h"

#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"

#include <QFocusEvent>

namespace lb {

using namespace controls_detail;

namespace {

// What empty text in a required field of this kind is told.
QString emptyReason(FieldKind k)
{
    // Text kinds never get here, because parseText skips the empty check for them; the default
    // covers what is left, such as Bool.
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
    // The control's own mask goes before the field's; with neither, display and edit text are the
    // same string.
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
    // An unknown field counts as text, matching parseText, which then hands the typed string on
    // unread.
    return !d || isTextKind(d->kind);
}

bool DBEdit::refuseEmpty(const QString &text, const QString &reasonIfRequired, QString *reason) const
{
    // Blanks alone count as empty, so "  " is refused in a required field just like "".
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
    // The field's present value goes along so that a time typed alone can keep its date: with
    // 05.03.2024 08:00 stored, "09:30" becomes 05.03.2024 09:30.
    return ReadFieldText(*d, text, value, reason, fieldValue());
}

bool DBEdit::take(const QString &text, QString *reason)
{
    if (!canModify()) {
        refresh(); // the row went away or became read-only meanwhile
        // Nothing was wrong with the text itself, so no reason is handed back.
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
    // Emptied text is written as null, not as an empty string.
    if (writesAsTyped())
        write(text.isEmpty() ? QVariant() : QVariant(text));
    else
        beginEdit(); // dates, times, numbers: nothing is written until the text is read as a whole
}

// Loads the control from the dataset. Typed text not yet written is dropped first, so callers that
// want to keep it must check hasPendingInput() beforehand, as fieldChanged and the focus handlers
// do.
void DBEdit::refresh()
{
    discardPending();
    const FieldDef *d = fieldDef();
    // The length limit has to be set before the text, since QLineEdit cuts what setText gives it:
    // a limit of 5 left from another field would shorten an 8-character value. Other kinds, and
    // width 0, get QLineEdit's default of 32767.
    const bool isText = d && (d->kind == FieldKind::String || d->kind == FieldKind::Memo);
    // Both lay the text out anew even when unchanged.
    if (const int length = isText && d->width > 0 ? d->width : 32767; length != maxLength())
        setMaxLength(length);
    // The qualified calls reach the widget's own flag; DBEdit::isReadOnly reports only what the
    // window set, while canModify() decides here.
    if (const bool readOnly = !canModify(); readOnly != QLineEdit::isReadOnly())
        QLineEdit::setReadOnly(readOnly);
    updateEnabled();
    QString t;
    // Stays invalid without a row; otherwise it is the value fieldChanged compares with to tell a
    // real change from a repeated write.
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

// A value that really differs wins over typed text: refresh discards the pending input and shows
// the new value.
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
    // Pending text, such as a refused entry, is kept for correction; otherwise the masked text
    // gives way to the editable form.
    if (!hasPendingInput() && canModify()) {
        const QString t = editText(fieldValue());
        if (t != text()) {
            setText(t);
            // setText drops the selection that entering by Tab makes, so it is made again.
            if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
                selectAll();
        }
    }
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    EntryEdit::focusOutEvent(e); // reads typed text
    // A popup such as the context menu takes focus only briefly, so the edit text stays. Input
    // still pending after the base class has read it also stays on screen.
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
    // A value that cannot be read as a date is shown raw instead of vanishing; null gives empty
    // text.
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
    // The date parser is called without an output here: only its verdict and reason are used, and
    // no value is set.
    if (!e.date.isValid()) // a time alone is no date
        return ParseDateEntry(text, nullptr, reason);
    QDateTime dt(e.date, e.time.isValid() ? e.time : QTime(0, 0));
    // With 05.03.2024 08:15 stored, typing 06.03.2024 gives 06.03.2024 08:15; without m_keepTime
    // it gives midnight. A typed time goes before the stored one.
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
    // With 05.03.2024 08:00 stored, "09:30" gives 05.03.2024 09:30. A null or unreadable value has
    // no date to keep, so the base date stays.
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
    // setPlainText emits textChanged; without this flag onTextChanged would write the loaded value
    // straight back and put the dataset into edit.
    m_updating = true;
    QPlainTextEdit::setReadOnly(!canModify());
    updateEnabled();
    QString t = hasRow() ? fieldValue().toString() : QString();
    // toPlainText separates lines with "\n" only, so a stored "\r\n" would make the comparison
    // below fail at every refresh, and setPlainText would reset the cursor and the undo history.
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
    // With width 10, pasting 12 characters leaves the first 10. The flag keeps the inner
    // setPlainText from running this slot again, so the cut text is written once, below.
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
// DBText

DBText::DBText(QWidget *parent) : QLabel(parent), DbControl(this) {}

void DBText::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    refreshUnlessHeld();
}

QSize DBText::sizeHint() const
{
    // Equal minimum and maximum are what setFixedSize leaves behind.
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::sizeHint();
}

QSize DBText::minimumSizeHint() const
{
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::minimumSizeHint();
}

void DBText::refresh()
{
    const FieldDef *d = fieldDef();
    // Without a row or a known field the label is emptied, so no text of an earlier row remains.
    setText(hasRow() && d ? FieldDisplayText(*d, fieldValue(), m_displayFormat) : QString());
}

} // namespace lb
