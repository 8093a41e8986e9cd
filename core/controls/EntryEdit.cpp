/*
 * Implements line edits that collect typed text and read it as a whole later. Typing sets
 * m_pending; commit() and focusOutEvent() both go through readPending(), where the subclass's
 * take() judges the text and showTaken() rewrites it. commit() reports a refusal at once through
 * refuse(), while focusOutEvent() puts it off with reportLater(); m_reporting and m_reportQueued
 * keep one refusal from being reported twice. ValueField builds take() from read() and assign(),
 * and DateField and TimeField add parsing and display, for dates also a calendar.
 */
#include "core/controls/EntryEdit.h"

#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"
#include "core/data/Prompter.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

namespace lb {

namespace {

// "&Datum Beginn:" -> "Datum Beginn"
QString captionText(QString text)
{
    // A doubled ampersand stands for a real one, so it is parked as character 1 while the single
    // mnemonic marks are removed: "A && &B:" becomes "A & B".
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

} // namespace

QString DateEntryText(const QDate &date)
{
    return date.isValid() ? FormatDateTime(QDateTime(date, QTime(0, 0)), QStringLiteral("dd/mm/yyyy")) : QString();
}

QString TimeEntryText(const QTime &time)
{
    if (!time.isValid())
        return {};
    // The base date only fills the date part QDateTime needs; neither format prints it.
    return FormatDateTime(QDateTime(TimeBaseDate(), time),
                          time.second() ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn"));
}

// ---------------------------------------------------------------------------------------------
// EntryEdit

EntryEdit::EntryEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited comes from the user's edits and not from setText(), so a value shown by the
    // program never counts as pending.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_pending = true;
        typed(text);
    });
}

QString EntryEdit::label() const
{
    if (!m_label.isEmpty())
        return m_label;
    const auto labels = window()->findChildren<QLabel *>();
    for (const QLabel *l : labels)
        if (l->buddy() == this)
            return captionText(l->text());
    return fallbackLabel();
}

void EntryEdit::typed(const QString &) {}

QString EntryEdit::fallbackLabel() const
{
    return {};
}

// Emits no valueAccepted itself, so that focusOutEvent() can finish the base class's handling
// before the signal goes out. After a refusal with a reason m_pending stays set, and the next
// commit() reads the same text again.
bool EntryEdit::readPending(QString *reason)
{
    if (take(text(), reason)) {
        m_pending = false;
        showTaken();
        return true;
    }
    if (reason->isEmpty())
        m_pending = false; // shown already, and the value is on screen again
    return false;
}

// A squeezed layout would otherwise show the end of a date ("2026") as if it were all of it.
QSize EntryEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    const QString widest = widestText();
    if (widest.isEmpty())
        return size;
    const int iconWidth = style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, this) + 6 +
                          style()->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, this);
    // Each visible action, such as the calendar button, takes its width away from the text.
    int icons = 0;
    for (const QAction *a : actions())
        icons += a->isVisible() ? iconWidth : 0;
    const QMargins tm = textMargins(), cm = contentsMargins();
    const int text = fontMetrics().horizontalAdvance(widest) + 2 * 2 /* QLineEdit's own margin */ + tm.left() +
                     tm.right() + cm.left() + cm.right() + icons + 1 /* cursor */;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const int width = style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, size.height()), this).width();
    size.setWidth(qMax(size.width(), width));
    return size;
}

bool EntryEdit::commit()
{
    // A field nobody typed in passes without take() being asked, so an untouched empty field is
    // accepted here even when allowEmpty is off.
    if (!m_pending)
        return true;
    QString reason;
    if (readPending(&reason)) {
        emit valueAccepted();
        return true;
    }
    if (!reason.isEmpty())
        refuse(reason);
    return false;
}

void EntryEdit::refuse(const QString &reason)
{
    const QString l = label();
    m_reportQueued = false; // said now: a report queued by leaving the field must not say it again
    // The message box takes the focus from the field; with this set, focusOutEvent() does not read
    // the refused text again.
    m_reporting = true;
    prompter().error(l.isEmpty() ? reason : l + QStringLiteral(": ") + reason);
    m_reporting = false;
    if (!window()->isVisible())
        return;
    // The page must be shown first: on a hidden tab isVisible() is false and the field would not
    // get the focus.
    bringIntoView();
    if (isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

// A field on a page not shown (another tab) gets its page shown.
void EntryEdit::bringIntoView()
{
    // child stays one step below p, so when p is a stack, child is the page to show. A tab widget
    // keeps its pages in such a stack and is switched itself, so that its tab bar follows. The
    // climb goes on up to the window, which also turns the outer pages of nested tabs.
    QWidget *child = this;
    for (QWidget *p = parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
}

void EntryEdit::reportLater(const QString &reason)
{
    // After the focus change is done: a modal message inside it would leave a pressed button half clicked.
    m_reportQueued = true;
    // Runs from the event loop; with this as context the call is dropped when the field is deleted
    // first.
    QTimer::singleShot(0, this, [this, reason] {
        // Reported meanwhile (a button's commit() did, maybe still showing it), dropped, or the window is going.
        if (!m_reportQueued || !m_pending || hasFocus() || !window()->isVisible())
            return;
        refuse(reason);
    });
}

void EntryEdit::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_pending && !commit()) {
        e->accept(); // the dialog's default button must not act on refused text
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EntryEdit::focusOutEvent(QFocusEvent *e)
{
    const Qt::FocusReason r = e->reason();
    // Another program or a context menu: the user has not left the field.
    if (!m_pending || m_reporting || r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    QString reason;
    // Read before the base call, because QLineEdit emits editingFinished there and its receivers
    // then find the value already taken.
    const bool accepted = readPending(&reason);
    QLineEdit::focusOutEvent(e);
    if (accepted)
        emit valueAccepted();
    else if (!reason.isEmpty())
        reportLater(reason);
}

bool CommitEntries(QWidget *root)
{
    if (!root)
        return true;
    const auto fields = root->findChildren<EntryEdit *>();
    // Stops at the first refusal, so there is one message and the focus stays with that field.
    // Fields before it have already taken their values.
    for (EntryEdit *f : fields)
        if (!f->commit())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// ValueField, DateField, TimeField

void ValueField::assign(const QVariant &v)
{
    // The value is stored before changed() runs, since the subclasses' signals read it back
    // through date() and time(). Entering the same value again emits no change signal, though
    // valueAccepted still follows.
    const bool differs = v != m_value;
    m_value = v;
    if (differs)
        changed();
}

void ValueField::setValue(const QVariant &v, bool accepted)
{
    discardPending();
    // The text is set before the value, so receivers of the change signal see both in agreement.
    setText(show(v));
    assign(v);
    if (accepted)
        emit valueAccepted();
}

bool ValueField::take(const QString &text, QString *reason)
{
    QVariant v;
    // Blank text with allowEmpty set skips read() and leaves v invalid, which is the empty value.
    // Otherwise read() decides about blank text too.
    if (!(text.trimmed().isEmpty() && m_allowEmpty) && !read(text, &v, reason))
        return false;
    assign(v);
    return true;
}

void ValueField::showTaken()
{
    setText(show(m_value));
}

DateField::DateField(QWidget *parent) : ValueField(parent)
{
    setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
}

bool DateField::read(const QString &text, QVariant *v, QString *reason) const
{
    QDate d;
    if (!ParseDateEntry(text, &d, reason))
        return false;
    *v = d;
    return true;
}

QString DateField::show(const QVariant &v) const
{
    return DateEntryText(v.toDate());
}

QString DateField::widestText() const
{
    return WidestDateEntryText();
}

void DateField::setCalendarPopup(bool on)
{
    // Without this check, switching on twice would add a second button.
    if (on == calendarPopup())
        return;
    if (!on) {
        delete m_popupAction;
        // calendarPopup() answers from this pointer, so it has to be cleared together with the
        // action.
        m_popupAction = nullptr;
        return;
    }
    m_popupAction = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_popupAction->setObjectName(QStringLiteral("calendarPopup"));
    m_popupAction->setToolTip(QStringLiteral("Kalender"));
    connect(m_popupAction, &QAction::triggered, this, &DateField::showCalendar);
}

void DateField::keyPressEvent(QKeyEvent *e)
{
    if (calendarPopup()
        && (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)))) {
        showCalendar();
        return;
    }
    ValueField::keyPressEvent(e);
}

void DateField::showCalendar()
{
    auto *cal = new QCalendarWidget(this);
    cal->setObjectName(QStringLiteral("calendar"));
    cal->setWindowFlags(Qt::Popup);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setLocale(QLocale(QLocale::German, QLocale::Germany));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    cal->setDateEditEnabled(false); // its own typed entry would bypass ours
    QDate shown = date();
    if (hasPendingInput())
        ParseDateEntry(text(), &shown, nullptr); // what is typed, when it reads
    cal->setSelectedDate(shown.isValid() ? shown : EntryToday());
    // Closing the calendar runs event handlers, so the field is checked again before it is used.
    QPointer<DateField> self(this);
    auto choose = [self, cal](const QDate &d) {
        cal->close();
        if (self)
            self->setValue(d, true);
    };
    // clicked covers the mouse, activated also covers Return in the calendar.
    connect(cal, &QCalendarWidget::clicked, this, choose);
    connect(cal, &QCalendarWidget::activated, this, choose);
    cal->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // Opens above the field when there is no room below. With the field's top at 1000, its
        // height 24, a calendar 200 high and the screen ending at 1079, 1024 + 200 is too far
        // down, so the calendar goes to 800.
        if (at.y() + cal->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - cal->height());
        // The inner qMax keeps the upper bound from falling below the lower one; a calendar wider
        // than the screen then starts at its left edge.
        at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - cal->width())));
    }
    cal->move(at);
    cal->show();
    cal->setFocus(Qt::PopupFocusReason);
}

TimeField::TimeField(QWidget *parent) : ValueField(parent)
{
    setPlaceholderText(QStringLiteral("hh:mm"));
}

bool TimeField::read(const QString &text, QVariant *v, QString *reason) const
{
    QTime t;
    if (!ParseTimeEntry(text, &t, reason))
        return false;
    *v = t;
    return true;
}

QString TimeField::show(const QVariant &v) const
{
    // An unset value converts to an invalid time, which is shown as empty text.
    return TimeEntryText(v.toTime());
}

} // namespace lb
