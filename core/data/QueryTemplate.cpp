#include "core/data/QueryTemplate.h"

#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Ptools.h"

#include <QFile>

namespace lb {

QString ReadTemplate(const QString &fileName)
{
    // Template names are fixed by the program; a path in the name would leave the sql folder.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.startsWith(QLatin1Char('.')))
        throw DbError(QStringLiteral("Ungültiger Name einer Abfragevorlage: %1").arg(fileName));
    QFile f(SqlFolder + fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(f.fileName(), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError)
        throw DbError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(f.fileName(), f.errorString()));
    return DecodeText(bytes);
}

QStringList TemplateLines(const QString &fileName, const QStringList &lines)
{
    QStringList sql = ReadTemplate(fileName).split(QLatin1Char('\n'));
    // Lines ending a file with "\r" come from Windows editors.
    for (QString &l : sql)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (!sql.isEmpty() && sql.last().trimmed().isEmpty())
        sql.removeLast();
    return sql << lines;
}

void LoadTemplate(Dataset &query, const QString &fileName, const QStringList &lines, bool open)
{
    query.Close();
    QStringList sql = TemplateLines(fileName, lines);
    query.SQL().swap(sql);
    if (open)
        query.Open();
}

} // namespace lb
