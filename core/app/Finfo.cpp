#include "core/app/Finfo.h"

#include "core/data/Data.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace lb {

QPointer<TFinfo> Finfo;

void SplashProgress(int position, int maximum)
{
    if (!Finfo)
        return;
    if (maximum >= 0)
        Finfo->Progress->setMaximum(maximum);
    Finfo->Progress->setValue(position);
    Finfo->Progress->repaint();
}

TFinfo::TFinfo(QWidget *parent, bool aboutBox) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Finfo"));
    StartupProgress = SplashProgress; // the data module reports its progress to whichever splash is up
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(261, 94);
    Label4 = new QLabel(QStringLiteral("....wird gestartet."), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(16, 44, 150, 16);
    revision = new QLabel(this);
    revision->setObjectName(QStringLiteral("revision"));
    revision->setGeometry(100, 44, 150, 16);
    revision->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    revision->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    revision->setText(exe.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 8);
    Progress->setTextVisible(false);
    Progress->setGeometry(16, 66, 229, 14);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(180, 62, 65, 24);
    Button1->setVisible(aboutBox);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Label4->setVisible(!aboutBox);
    Progress->setVisible(!aboutBox);
    setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        if (aboutBox)
            move(g.x() + g.width() / 2, g.y() + g.height() / 2);
        else
            move(g.x() + g.width() - 270, g.y() + g.height() - 150);
    }
}


void TFinfo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().adjusted(0, 0, -1, -1), 12, 12);
    p.fillPath(shape, QColor(192, 192, 192));
    p.setPen(Qt::darkGray);
    p.drawPath(shape);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(19);
    p.setFont(f);
    // Black one pixel below and right, blue on top: a shadow.
    p.setPen(Qt::black);
    p.drawText(QPoint(53, 29), QStringLiteral("Leistungsbogen"));
    p.setPen(Qt::blue);
    p.drawText(QPoint(52, 28), QStringLiteral("Leistungsbogen"));
    p.setPen(Qt::darkGray);
    p.drawLine(16, 38, 245, 38);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        icon.paint(&p, QRect(12, 6, 32, 32));
}

void TFinfo::mousePressEvent(QMouseEvent *)
{
    close();
}

} // namespace lb
