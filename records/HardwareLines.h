#pragma once
// The material lines of a project (table projekt_hardware), as the work-record window's page "Hardware"
// changes them: every change names the line by its id, so equal lines stay apart and a count moves by
// one in the database, whatever the window read before.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace lb {

// The article a new line is made from (the external article data).
struct HardwareArticle {
    QString name;      // KuBez1
    double price = 0;  // VK0PreisNt
    qint64 artNr = 0;  // ArtNr, 64 bits in the article data
};

// Characters the line's name (Hardware) holds; a longer article name is cut to it.
constexpr int HardwareNameWidth = 50;

// Adds a line of project `projectId` (0: no project) for `article`, dated `today`, count 1; gives its id.
// Throws DbError, writing nothing, when the article number does not fit the 32-bit column Artnr or the
// insert fails.
qint64 AddHardwareLine(QSqlDatabase db, int projectId, const HardwareArticle &article, const QDate &today);
// Anzahl := Anzahl + delta on the line `id`, in one statement. False when the line no longer exists.
// Throws DbError when the update fails.
bool CountHardwareLine(QSqlDatabase db, qint64 id, int delta);
// Deletes the line `id`. False when it no longer existed. Throws DbError when the delete fails.
bool DeleteHardwareLine(QSqlDatabase db, qint64 id);
// Whether the line `id` exists. Throws DbError when it cannot be read.
bool HardwareLineExists(QSqlDatabase db, qint64 id);

} // namespace lb
