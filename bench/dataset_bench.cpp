// Opening a dataset on the work-record table of a large database, positioned on one record,
// against a bare key scan through the same connection; then moving through 1,000 rows; and memory.
//   dataset_bench FILE    (FILE made by lbgenerate)
#include "core/data/Dataset.h"
#include "core/data/Db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double bareScanMs(QSqlDatabase db, qint64 *count)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT id FROM Std"));
    qint64 n = 0, sum = 0;
    while (q.next()) {
        sum += q.value(0).toLongLong();
        ++n;
    }
    *count = n;
    return t.nsecsElapsed() / 1e6 + (sum == -1 ? 1 : 0);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: dataset_bench FILE\n";
        return 2;
    }
    QString err;
    if (!lb::Db::openSqlite(QStringLiteral("bench"), QString::fromLocal8Bit(argv[1]), &err)) {
        out << err << '\n';
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
    qint64 rows = 0;
    bareScanMs(db, &rows); // warm the page cache for both measurements alike
    const long rss0 = rssKb();

    const int rounds = 5;
    double bare = 0, open = 0, move = 0, openOne = 0;
    const qint64 target = rows / 2;
    for (int r = 0; r < rounds; ++r) {
        qint64 n;
        bare += bareScanMs(db, &n);

        QElapsedTimer t;
        t.start();
        lb::Dataset ds(db);
        ds.setTableName(QStringLiteral("Std"));
        ds.Open();
        if (!ds.Locate(QStringLiteral("id"), target))
            out << "record " << target << " not found\n";
        (void)ds.FieldByName(QStringLiteral("Inhalt")).AsString();
        open += t.nsecsElapsed() / 1e6;

        t.restart();
        for (int i = 0; i < 1000 && !ds.Eof(); ++i) {
            ds.Next();
            (void)ds.FieldByName(QStringLiteral("Datum")).AsDateTime();
            (void)ds.FieldByName(QStringLiteral("Inhalt")).AsString();
        }
        move += t.nsecsElapsed() / 1e6;

        // The work-record window opened from a list: filtered on one id.
        t.restart();
        lb::Dataset one(db);
        one.setTableName(QStringLiteral("Std"));
        one.setFilter(QStringLiteral("id = %1").arg(target));
        one.setFiltered(true);
        one.Open();
        (void)one.FieldByName(QStringLiteral("Inhalt")).AsString();
        openOne += t.nsecsElapsed() / 1e6;
    }
    lb::Dataset keep(db);
    keep.setTableName(QStringLiteral("Std"));
    keep.Open();
    keep.Locate(QStringLiteral("id"), target);
    const long rss1 = rssKb();

    out << "rows in Std:                      " << rows << '\n'
        << "bare SELECT id FROM Std:          " << QString::number(bare / rounds, 'f', 1) << " ms\n"
        << "dataset open + locate one record: " << QString::number(open / rounds, 'f', 1) << " ms  (ratio "
        << QString::number(open / bare, 'f', 2) << ")\n"
        << "move through 1,000 rows:          " << QString::number(move / rounds, 'f', 1) << " ms\n"
        << "open filtered on one id:          " << QString::number(openOne / rounds, 'f', 2) << " ms\n"
        << "memory growth with dataset open:  " << (rss1 - rss0) / 1024.0 << " MB\n";
    return 0;
}
