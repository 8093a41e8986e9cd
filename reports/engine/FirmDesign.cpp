#include "reports/engine/FirmDesign.h"

#include "core/data/Codec.h"
#include "core/data/IniFile.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace lb {

bool IsPlainFolderName(const QString &name)
{
    const QString n = name.trimmed();
    return !n.isEmpty() && n != QLatin1String(".") && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char('\\')) && !n.contains(QLatin1String("..")) && !n.contains(QChar(0));
}

QString FindFileNoCase(const QString &folder, const QString &name)
{
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(e);
    return {};
}

bool ReadTextBlock(const QString &path, QString *text, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray data = f.readAll();
    QString t;
    if (data.startsWith("\xEF\xBB\xBF"))
        t = QString::fromUtf8(data.mid(3));
    else
        t = FromWin1252(data);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    *text = t;
    return true;
}

QString FirmDesign::message() const
{
    if (refused && key.isEmpty())
        return QStringLiteral("Für den Kunden ist kein Firmendesign eingetragen; der Bogen wird ohne Briefkopf, Logo "
                              "und Fußtexte gedruckt.");
    if (refused)
        return QStringLiteral("Das Firmendesign \"%1\" ist kein gültiger Ordnername; der Bogen wird ohne Briefkopf, "
                              "Logo und Fußtexte gedruckt.")
            .arg(key);
    if (problems.isEmpty())
        return {};
    return QStringLiteral("Im Firmendesign \"%1\" (%2) fehlt etwas; der Bogen wird ohne diese Teile gedruckt:\n%3")
        .arg(key, QDir::toNativeSeparators(folder), problems.join(QLatin1Char('\n')));
}

FirmDesign LoadFirmDesign(const QString &key, const QString &txtFolder)
{
    FirmDesign d;
    d.key = key.trimmed();
    if (!IsPlainFolderName(d.key)) {
        d.refused = true;
        return d;
    }
    QString folder = FindFileNoCase(txtFolder, d.key);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        d.folder = QDir(txtFolder).filePath(d.key) + QLatin1Char('/');
        d.problems << QStringLiteral("Ordner nicht gefunden");
        return d;
    }
    d.folder = folder + QLatin1Char('/');

    // std.sys is optional: its defaults serve.
    const QString sys = FindFileNoCase(folder, QStringLiteral("std.sys"));
    if (!sys.isEmpty()) {
        IniFile ini(sys);
        const QString section = QStringLiteral("Dateinamen");
        d.textFile = ini.ReadString(section, QStringLiteral("Text"), d.textFile).trimmed();
        d.logoFile = ini.ReadString(section, QStringLiteral("Logo"), d.logoFile).trimmed();
        d.logoX = ini.ReadInteger(section, QStringLiteral("LogoX"), d.logoX);
    }

    auto locate = [&](const QString &name) -> QString {
        if (!IsPlainFolderName(name)) {
            d.problems << QStringLiteral("%1: kein gültiger Dateiname").arg(name);
            return {};
        }
        const QString path = FindFileNoCase(folder, name);
        if (path.isEmpty())
            d.problems << QStringLiteral("%1: Datei nicht gefunden").arg(name);
        return path;
    };

    for (int n = 0; n < 4; ++n) {
        const QString name = QStringLiteral("Fuss%1.txt").arg(n + 1);
        const QString path = locate(name);
        QString error;
        if (!path.isEmpty() && !ReadTextBlock(path, &d.footers[n], &error))
            d.problems << QStringLiteral("%1: %2").arg(name, error);
    }

    if (const QString path = locate(d.textFile); !path.isEmpty()) {
        auto doc = std::make_shared<QTextDocument>();
        QString error;
        if (LoadRichTextFile(path, doc.get(), &error))
            d.header = doc;
        else
            d.problems << QStringLiteral("%1: %2").arg(d.textFile, error);
    }

    if (const QString path = locate(d.logoFile); !path.isEmpty()) {
        QString error;
        d.logo = ReportPicture::load(path, &error);
        if (!d.logo)
            d.problems << QStringLiteral("%1: %2").arg(d.logoFile, error);
    }
    return d;
}

} // namespace lb
