/*
 * Moves small line-based text files between disk and strings, holding each file whole in memory.
 * Both readers take the same path through ReadLimitedFile, DecodeText and SplitLines, and differ
 * in how they treat a missing file and blank lines. WriteTextFile goes the other way and checks
 * characters and size before it opens the target.
 */
#include "core/data/TextFiles.h"

#include "core/data/Codec.h"
#include "core/data/FileInput.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace lb {

// --- item files --------------------------------------------------------------------------------------

bool ReadItemFile(const QString &path, QStringList *items, QString *error)
{
    QByteArray data;
    switch (ReadLimitedFile(path, TextFileLimit, &data, error)) {
    case FileRead::Missing:
        *error = QStringLiteral("Die Datei %1 fehlt.").arg(QFileInfo(path).absoluteFilePath());
        return false;
    case FileRead::Refused:
        return false;
    case FileRead::Read:
        break;
    }
    // The caller's list is replaced only after a successful read, so a failure leaves it as it
    // was.
    QStringList result;
    for (const QString &line : SplitLines(DecodeText(data))) {
        const QString item = line.trimmed();
        if (!item.isEmpty())
            result << item;
    }
    *items = result;
    return true;
}

// --- text files --------------------------------------------------------------------------------------

bool ReadTextFile(const QString &path, QString *text, bool *exists, QString *error)
{
    text->clear();
    QByteArray data;
    const FileRead read = ReadLimitedFile(path, TextFileLimit, &data, error);
    *exists = read != FileRead::Missing;
    // Missing counts as success with `exists` false, which tells it apart from an empty file,
    // where `exists` is true and `text` is empty as well.
    if (read != FileRead::Read)
        return read == FileRead::Missing;
    QStringList lines = SplitLines(DecodeText(data));
    // Every line ends with its line end: the last one leaves an empty piece that is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    *text = lines.join(QLatin1Char('\n'));
    return true;
}

bool WriteTextFile(const QString &path, const QString &text, QString *error)
{
    // Tested before the folder is created, so a refused text leaves no new folder behind.
    if (!FitsWin1252(text)) {
        *error = QStringLiteral("Der Text enthält Zeichen, die in der Datei nicht gespeichert werden können "
                                "(nur Zeichen des westeuropäischen Zeichensatzes Windows-1252).");
        return false;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QByteArray bytes;
    // Each piece gets its own line end, an empty last one too: "a\n" is written as "a\r\n\r\n",
    // and ReadTextFile, which drops one empty piece, returns "a\n" again. An empty text gives a
    // file of 0 bytes.
    if (!text.isEmpty())
        for (const QString &line : SplitLines(text))
            bytes += ToWin1252(line) + "\r\n";
    if (bytes.size() > TextFileLimit) { // it could not be read back
        *error = QStringLiteral("Der Text ist zu lang: die Datei würde %1 Bytes groß, gespeichert werden höchstens %2.")
                     .arg(QLocale(QLocale::German).toString(bytes.size()), SizeText(TextFileLimit));
        return false;
    }
    QSaveFile f(path);
    // The steps stop at the first failure. Without commit, QSaveFile discards its temporary file
    // and `path` keeps its old content.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

} // namespace lb
