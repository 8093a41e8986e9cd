#include "core/app/StandardIcon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace lb {

namespace {

constexpr int SmallSide = 16;

// The style's own 16-pixel image of the icons the main window's tool bar shows (the closed folder also
// stands for the home folder). Any other icon is taken from the style as it is.
QString smallImage(QStyle::StandardPixmap which)
{
    static const std::pair<QStyle::StandardPixmap, const char *> images[] = {
        {QStyle::SP_DirHomeIcon, "dirclosed"},
        {QStyle::SP_DirIcon, "dirclosed"},
        {QStyle::SP_FileDialogDetailedView, "viewdetailed"},
        {QStyle::SP_FileIcon, "file"},
        {QStyle::SP_FileDialogListView, "viewlist"},
        {QStyle::SP_DriveHDIcon, "harddrive"},
        {QStyle::SP_ComputerIcon, "computer"},
        {QStyle::SP_FileDialogContentsView, "filecontents"},
    };
    for (const auto &[icon, name] : images)
        if (icon == which)
            return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                .arg(QLatin1String(name))
                .arg(SmallSide);
    return {};
}

class LazyIconEngine final : public QIconEngine {
public:
    LazyIconEngine(const QStyle *style, QStyle::StandardPixmap which, const QString &smallFile)
        : m_style(style), m_which(which), m_smallFile(smallFile)
    {
    }

    // Both icons are asked with a ratio of 1: the size is already in device pixels here.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(size, state).pixmap(size, 1.0, mode, state);
    }

    // A pixmap icon scales its chosen image down to the size asked for, never up: the pixmap's size is the
    // icon's actual size.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        iconFor(rect.size() * ratio, state).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return whole().availableSizes(mode, state);
    }

    bool isNull() override { return false; }

    QIconEngine *clone() const override { return new LazyIconEngine(*this); }

private:
    // The 16-pixel image is the one a pixmap icon picks for any size within 16 x 16 pixels; above that, or in
    // the other state, the style's whole icon decides.
    const QIcon &iconFor(const QSize &size, QIcon::State state)
    {
        if (state == QIcon::Off && size.width() <= SmallSide && size.height() <= SmallSide) {
            if (m_small.isNull())
                m_small.addFile(m_smallFile, QSize(SmallSide, SmallSide), QIcon::Normal, QIcon::Off);
            return m_small;
        }
        return whole();
    }

    const QIcon &whole()
    {
        if (m_whole.isNull())
            m_whole = (m_style ? m_style.data() : QApplication::style())->standardIcon(m_which);
        return m_whole;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QString m_smallFile;
    QIcon m_small, m_whole;
};

} // namespace

QIcon lazyStandardIcon(const QStyle *style, QStyle::StandardPixmap which)
{
    // Only the fusion style without an icon theme draws these icons from its own images; any other look is
    // the style's to give.
    const QString file = smallImage(which);
    if (file.isEmpty() || !QIcon::themeName().isEmpty() ||
        style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 || !QFile::exists(file))
        return style->standardIcon(which);
    return QIcon(new LazyIconEngine(style, which, file));
}

} // namespace lb
