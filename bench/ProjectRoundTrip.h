#pragma once
// Round trip of the project export files with generated projects of extreme but storable values: hours
// tiny and huge, integers at the ends of what both databases' columns hold (Db::tableInfo: 64 bits on
// SQLite, 32 on PostgreSQL), texts at their column's length with umlauts and characters Windows-1252 has no byte for,
// empty, old and zero-day dates, memos of several paragraphs, projects of 0, 1, 11 and 23 work records.
// Each project is made in the source database, exported, imported through the project table of the target
// and compared column by column with what was made. Used by tst_projectfiles (a fixed seed) and
// projectfiles_bench --property N.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lb {
class Dataset;
}

namespace lb::roundtrip {

struct Outcome {
    int projects = 0;
    int records = 0;
    int utf8Files = 0;        // files the export had to write as UTF-8
    QList<qint64> made;       // source projects (ids in the source database)
    QList<qint64> imported;   // imported projects (ids in the target database)
    QStringList differences;  // one line per value that did not come back, or per failed project
};

// `projekt`: an open Dataset on Projekt of the target database with the project rules bound.
Outcome run(QSqlDatabase source, Dataset &projekt, const QString &folder, quint32 seed, int projects);

} // namespace lb::roundtrip
