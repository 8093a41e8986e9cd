#include "core/app/Finfo.h"

#include "core/data/Data.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace lb {

QPointer<TFinfo> Finfo;

void SplashProgress(int position, int maximum)
{
    if (!Finfo)
        return;
    QProgressBar *bar = Finfo->Progress;
    const int before = bar->value(), top = bar->maximum();
    // The bar would draw every new value at once by itself. Steps that come faster than the screen shows
    // frames (the datasets open in microseconds on a local file) are drawn together with a later one.
    bar->setUpdatesEnabled(false);
    if (maximum >= 0)
        bar->setMaximum(maximum);
    bar->setValue(position);
    bar->setUpdatesEnabled(true);
    if (bar->value() == before && bar->maximum() == top)
        return;
    QElapsedTimer &drawn = Finfo->ProgressDrawn;
    if (bar->value() >= bar->maximum() || !drawn.isValid() || drawn.elapsed() >= Finfo->FrameInterval) {
        bar->repaint();
        drawn.start();
    }
}

void ShowStartSplash()
{
    Finfo = new TFinfo(nullptr);
    Finfo->show();
    // Where the window system reports the new window at once, the event loop draws it; where it reports it later,
    // it is drawn into its buffer here, ready to be put on the screen.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!Finfo->Painted)
        Finfo->repaint();
}

TFinfo::TFinfo(QWidget *parent, bool aboutBox) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setupUi(this);
    StartupProgress = SplashProgress; // the data module reports its progress to whichever splash is up
    setAttribute(Qt::WA_TranslucentBackground);
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString built = exe.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (aboutBox) {
        // The about box has the line to itself: the version comes first.
        revision->setGeometry(Label4->x(), revision->y(), revision->x() + revision->width() - Label4->x(),
                              revision->height());
        revision->setText(QStringLiteral("Version %1 vom %2").arg(QLatin1String(LB_VERSION), built));
    } else {
        revision->setText(built);
    }
    Button1->setVisible(aboutBox);
    Label4->setVisible(!aboutBox);
    Progress->setVisible(!aboutBox);
    setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        if (s->refreshRate() > 0)
            FrameInterval = qRound(1000.0 / s->refreshRate());
        const QRect g = s->availableGeometry();
        if (aboutBox)
            move(g.x() + g.width() / 2, g.y() + g.height() / 2);
        else
            move(g.x() + g.width() - 270, g.y() + g.height() - 150);
    }
}

void TFinfo::paintEvent(QPaintEvent *)
{
    // The start repaints the progress bar at each step, and beneath it the translucent form: the shape,
    // the texts and the icon are drawn once and then copied.
    const qreal dpr = devicePixelRatio();
    if (m_face.isNull() || m_face.deviceIndependentSize().toSize() != size() || m_face.devicePixelRatio() != dpr) {
        m_face = QPixmap(size() * dpr);
        m_face.setDevicePixelRatio(dpr);
        m_face.fill(Qt::transparent);
        QPainter p(&m_face);
        paintFace(p);
    }
    QPainter(this).drawPixmap(0, 0, m_face);
    Painted = true;
}

void TFinfo::paintFace(QPainter &p) const
{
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
