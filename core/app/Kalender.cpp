#include "core/app/Kalender.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lb {

QPointer<TKalenderform> Kalenderform;

QCalendarWidget *NewGermanCalendar(QWidget *parent, const char *name)
{
    auto *c = new QCalendarWidget(parent);
    c->setObjectName(QLatin1String(name));
    c->setLocale(QLocale(QLocale::German, QLocale::Germany));
    c->setFirstDayOfWeek(Qt::Monday);
    c->setSelectedDate(QDate::currentDate());
    return c;
}

TKalenderform::TKalenderform(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Kalenderform"));
    setWindowTitle(QStringLiteral("Kalender"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Kalender = NewGermanCalendar(this, "Kalender");
    Kalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);

    BTOK = new QPushButton(QStringLiteral("&OK"), this);
    BTOK->setObjectName(QStringLiteral("BTOK"));
    BTOK->setDefault(true);
    BTAbbruch = new QPushButton(QStringLiteral("&Abbruch"), this);
    BTAbbruch->setObjectName(QStringLiteral("BTAbbruch"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTOK);
    buttons->addWidget(BTAbbruch);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Kalender);
    layout->addLayout(buttons);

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
    BTAbbruchClick();
}

} // namespace lb
