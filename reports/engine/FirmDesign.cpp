/*
 * Turns a design key into the letterhead parts a sheet prints, and records what is missing as
 * problem lines instead of failing. LoadFirmDesign checks the key, finds the folder, lets std.sys
 * replace the default file names, and then reads the footers, the header and the logo. The key and
 * the names from std.sys must pass IsPlainFolderName before FindFileNoCase joins them to a folder.
 * Header and logo go through one cache shared by the process and guarded by a mutex; footers are
 * read again on each load.
 */
#include "reports/engine/FirmDesign.h"

#include "core/data/Codec.h"
#include "core/data/IniFile.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/RtfReader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTextDocument>

namespace lb {

namespace {

// A run of sheets loads the letterhead for every sheet: the header and the logo are read once and kept
// until their file changes.
struct FileStamp {
    // The metadata change time also catches a file replaced by a copy that kept its old
    // modification time and size.
    QDateTime modified, changed;
    qint64 size = -1;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.lastModified(), info.metadataChangeTime(), info.size()};
}

struct LoadedBlock {
    FileStamp stamp;
    std::shared_ptr<QTextDocument> header;
    std::shared_ptr<const ReportPicture> picture;
    QString note; // what of the block could not be shown
};

constexpr int MaxCachedBlocks = 32;
QMutex cacheMutex;
QHash<QString, LoadedBlock> cache;

// The header (`header` true) or logo file; null parts with `error` when it cannot be read.
LoadedBlock loadBlock(const QString &path, bool header, QString *error)
{
    // The prefix keeps a file named both as header and as logo in two entries, because an entry
    // holds just one of the two parts.
    const QString key = (header ? QStringLiteral("Text:") : QStringLiteral("Logo:")) +
                        QFileInfo(path).absoluteFilePath();
    // The stamp is taken before reading. If the file changes during the load, the stored stamp is
    // the older one, so the next call sees a difference and reads again.
    const FileStamp stamp = stampOf(path);
    {
        // The lock covers the look-up but not the file reading, so a slow file does not hold up
        // other threads. Two threads may then load the same file, and the later insert replaces
        // the earlier one.
        QMutexLocker lock(&cacheMutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd() && it->stamp == stamp)
            return *it;
    }
    LoadedBlock block;
    block.stamp = stamp;
    if (header) {
        auto doc = std::make_shared<QTextDocument>();
        // A failed load returns before the insert, so the next sheet tries the file again.
        if (!LoadRichTextFile(path, doc.get(), error, &block.note))
            return {};
        block.header = doc;
    } else {
        block.picture = ReportPicture::load(path, error);
        if (!block.picture)
            return {};
        block.note = block.picture->problem();
    }
    QMutexLocker lock(&cacheMutex);
    // A full cache is emptied as a whole. Designs still in use keep their header and logo through
    // their shared pointers. Refreshing a known key adds no entry and so clears nothing.
    if (cache.size() >= MaxCachedBlocks && !cache.contains(key))
        cache.clear();
    cache.insert(key, block);
    return block;
}

} // namespace

bool IsPlainFolderName(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    const QString n = name.trimmed();
    return !n.isEmpty() && n != QLatin1String(".") && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char('\\')) && !n.contains(QLatin1String("..")) && !n.contains(QChar(0));
}

QString FindFileNoCase(const QString &folder, const QString &name)
{
    // The exact spelling wins where a folder holds both "Logo.emf" and "logo.emf"; otherwise the
    // first match in the listing is taken.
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
    QByteArray data;
    if (!ReadFileBytes(path, &data, error))
        return false;
    if (!IsTextData(data)) {
        if (error)
            *error = QStringLiteral("keine Textdatei, sondern Binärdaten (etwa ein umbenanntes Word-Dokument); "
                                    "bitte als reinen Text speichern");
        return false;
    }
    QString t = DecodeText(data);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Line ends at the end of the file would print as blank lines: "A\r\n\r\n" becomes "A".
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    *text = t;
    return true;
}

QString FirmDesign::message() const
{
    // An empty key is refused too, so this case must come before the general one, which would
    // quote an empty name.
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
    // A file that bears the key's name counts as no folder. The expected path is still stored,
    // because message() shows it.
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
        // The present value serves as the default, so a missing entry keeps "Kopf.rtf". A name
        // left blank is refused later by locate.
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

    // "Fuss1.txt" fills footers[0], and so on up to "Fuss4.txt" in footers[3]. A footer that
    // cannot be read stays an empty string, so the positions do not shift.
    for (int n = 0; n < 4; ++n) {
        const QString name = QStringLiteral("Fuss%1.txt").arg(n + 1);
        const QString path = locate(name);
        QString error;
        if (!path.isEmpty() && !ReadTextBlock(path, &d.footers[n], &error))
            d.problems << QStringLiteral("%1: %2").arg(name, error);
    }

    // One line for each block: what could not be read, or what of it could not be shown.
    for (const bool header : {true, false}) {
        const QString &name = header ? d.textFile : d.logoFile;
        const QString path = locate(name);
        if (path.isEmpty())
            continue;
        QString error;
        const LoadedBlock block = loadBlock(path, header, &error);
        // A successful load sets one of the two parts and a failed one leaves both null, so this
        // test serves header and logo alike.
        if (!block.header && !block.picture)
            d.problems << QStringLiteral("%1: %2").arg(name, error);
        else if (!block.note.isEmpty())
            d.problems << QStringLiteral("%1: %2").arg(name, block.note);
        if (header)
            d.header = block.header;
        else
            d.logo = block.picture;
    }
    return d;
}

} // namespace lb
