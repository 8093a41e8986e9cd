#pragma once
// Query templates: statement text from a file in SqlFolder, completed by the caller's lines.
#include <QStringList>

namespace lb {
class Dataset;

// Closes `query`, replaces its statement by the file SqlFolder + `fileName` and appends `lines`
// (each a line of its own), then opens it. Values typed by users go in as parameters (setParam)
// before the call. A missing or unreadable file throws DbError; the query stays closed.
void LoadTemplate(Dataset &query, const QString &fileName, const QStringList &lines = {}, bool open = true);
// The statement's lines as LoadTemplate sets them: the file's lines, then `lines`. DbError as there.
QStringList TemplateLines(const QString &fileName, const QStringList &lines = {});
// The file's text (Windows-1252), or DbError.
QString ReadTemplate(const QString &fileName);
} // namespace lb
