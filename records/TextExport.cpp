/*
 * Asks for the path of an export file and writes a text there as Windows-1252, reporting a file
 * that cannot be opened or written as a DbError.
 */
#include "records/TextExport.h"

#include "core/data/Codec.h"
#include "core/data/DbError.h"
#include "core/data/Prompter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace lb {

QString ChooseExportFile(const QString &caption, const QString &filter, const QString &defaultSuffix)
{
    QString path;
    if (!prompter().askSaveFile(caption, filter, path) || path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    return path;
}

void WriteExportFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(path, file.errorString()));
    // The result of write needs no check here: QSaveFile remembers a write error, and commit then
    // returns false.
    file.write(ToWin1252(text));
    if (!file.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}

} // namespace lb
