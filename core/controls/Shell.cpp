/*
 * Opens files, folders and addresses on the desktop once a filter has accepted them. Both
 * convenience calls go through ShellOpenChecked, which asks ShellTargetUrl for a valid URL and
 * then gives the original text, not the URL, to the installed opener. The desktop opener therefore
 * resolves that text again, so a file gone in between is still refused.
 */
#include "core/controls/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

namespace lb {

namespace {

ShellOpener *g_opener = nullptr;

QUrl localTarget(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return {};
    // A launcher would run a program instead of showing a file.
    if (fi.isFile() && fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return {};
    // fromLocalFile would keep a relative path relative, hence the absolute one.
    return QUrl::fromLocalFile(fi.absoluteFilePath());
}

} // namespace

bool DesktopShellOpener::open(const QString &target)
{
    const QUrl url = ShellTargetUrl(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

ShellOpener &shellOpener()
{
    static DesktopShellOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void setShellOpener(ShellOpener *opener)
{
    g_opener = opener;
}

QUrl ShellTargetUrl(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return {};
    // A scheme needs two letters at least, so a Windows drive letter is no scheme.
    static const QRegularExpression schemeRx(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = schemeRx.match(t);
    if (!m.hasMatch()) {
        // The added scheme matches on the second pass, so the recursion ends after one level.
        if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            return ShellTargetUrl(QStringLiteral("http://") + t);
        return localTarget(t);
    }
    const QString scheme = m.captured(1).toLower();
    const QUrl url(t);
    if (!url.isValid())
        return {};
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    // A file URL that names a host is refused; one without meets the same existence and launcher
    // checks as a plain path.
    if (scheme == QLatin1String("file") && url.isLocalFile() && url.host().isEmpty())
        return localTarget(url.toLocalFile());
    return {};
}

bool ShellOpenChecked(const QString &target)
{
    if (!ShellTargetUrl(target).isValid()) {
        qWarning("ShellOpen: refused %s", qPrintable(target));
        return false;
    }
    return shellOpener().open(target);
}

void ShellOpen(const QString &target)
{
    if (target.isEmpty())
        return;
    ShellOpenChecked(target);
}

void OpenMailTo(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return;
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing: "ü" is already "%C3%BC"
    // here, while "@" stays as it is.
    ShellOpenChecked(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(a, "@")));
}

} // namespace lb
