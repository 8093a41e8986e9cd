/*
 * Lets the user pick one day: showing the form selects today when no usable date is preset,
 * choosing stores the day in DateText and accepts, and cancelling empties DateText and rejects.
 */
#include "core/app/Kalender.h"

#include <QDate>

namespace lb {

QPointer<TKalenderform> Kalenderform;

TKalenderform::TKalenderform(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    connect(BTOK, &QPushButton::clicked, this, &TKalenderform::BTOKClick);
    connect(BTAbbruch, &QPushButton::clicked, this, &TKalenderform::BTAbbruchClick);
    // A double click (or Enter) on a day chooses it.
    connect(Kalender, &QCalendarWidget::activated, this, &TKalenderform::BTOKClick);
}

void TKalenderform::showEvent(QShowEvent *event)
{
    // No date preset by the caller: today.
    if (!Kalender->selectedDate().isValid() || Kalender->selectedDate() <= QDate(1899, 12, 30))
        Kalender->setSelectedDate(QDate::currentDate());
    QDialog::showEvent(event);
}

void TKalenderform::BTOKClick()
{
    DateText = Kalender->selectedDate().toString(QStringLiteral("dd.MM.yyyy"));
    done(Accepted);
}

void TKalenderform::BTAbbruchClick()
{
    DateText.clear();
    done(Rejected);
}

void TKalenderform::reject()
{
    // BTAbbruchClick ends in done(), not reject(), so this override does not call itself, and
    // DateText is emptied on this path too.
    BTAbbruchClick();
}

} // namespace lb
