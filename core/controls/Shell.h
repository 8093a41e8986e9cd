#pragma once
// Handing files, folders and addresses to the desktop, behind a small interface so tests can
// record what would be opened. Only safe targets get through (see ShellTargetUrl).
#include <QString>
#include <QUrl>

namespace lb {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // `target` has passed the filter; true when the desktop took it.
    virtual bool open(const QString &target) = 0;
};

// The desktop's opener (QDesktopServices::openUrl).
class DesktopShellOpener : public ShellOpener {
public:
    bool open(const QString &target) override;
};

// The installed opener; the desktop one until another is installed.
ShellOpener &shellOpener();
// Installs `opener` (not owned); nullptr restores the desktop one.
void setShellOpener(ShellOpener *opener);

// The URL a target opens as, or an invalid QUrl when it is refused. Allowed: mailto: and
// http(s): addresses (a bare "www." address counts as http), and existing local files or folders,
// as plain paths or file: URLs. Refused: every other scheme, missing paths, command lines,
// desktop launchers (*.desktop).
QUrl ShellTargetUrl(const QString &target);
// Filters `target` and hands it to the opener; false when refused or not opened.
bool ShellOpenChecked(const QString &target);

// Hands a file, folder or address to the desktop; does nothing for an empty text.
void ShellOpen(const QString &target);

// Opens a mail to `address`; nothing for an empty address. The address is percent-encoded, so
// '?' or '&' in it cannot add headers (subject, cc, bcc, body) to the mail.
void OpenMailTo(const QString &address);

} // namespace lb
