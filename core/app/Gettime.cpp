#include "core/app/Gettime.h"

#include "core/app/Kalender.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lb {

QPointer<TFgettime> Fgettime;

namespace {
QTimeEdit *timePicker(QWidget *parent, const char *name)
{
    auto *t = new QTimeEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}
} // namespace

TFgettime::TFgettime(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Fgettime"));
    setWindowTitle(QStringLiteral("Zeit-Erfassung"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    zeitvon = timePicker(this, "zeitvon");
    zeitbis = timePicker(this, "zeitbis");
    kalender = NewGermanCalendar(this, "kalender");
    hinweis = new QLabel(QStringLiteral("Zeiten vollständig eingeben!"), this);
    hinweis->setObjectName(QStringLiteral("hinweis"));
    hinweis->setStyleSheet(QStringLiteral("color: red;"));
    hinweis->hide();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Abbruch"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("Von"), this), 0, 0);
    times->addWidget(zeitvon, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("Bis"), this), 1, 0);
    times->addWidget(zeitbis, 1, 1);
    times->addWidget(new QLabel(QStringLiteral("Folgetag wird automatisch erkannt!"), this), 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hinweis);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addWidget(kalender);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}


} // namespace lb
