// A dataset on the work-record table of a large database: opening it and locating one record (a window
// of keys around it), moving through 1,000 rows and opening it filtered on one id, each against the same
// statements run bare; counting its rows (every key read) against the bare ordered key scan; the memory the
// whole key set takes, as the peak of a process of its own beside 8 bytes a key.
//   dataset_bench DATABASE [--rounds N]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"

#include "core/data/Dataset.h"
#include "core/data/Db.h"

#include <QCoreApplication>

using namespace lb;
using namespace lb::bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(5);
    if (!args.parse(app, out))
        return 2;
    const QString path = args.database;
    const int rounds = args.rounds;
    QString err;
    if (!Db::openDatabase(QStringLiteral("bench"), path, &err)) {
        out << err << '\n';
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
    BareConnection bare(path, db);
    if (!bare.ready(out))
        return 1;
    const QString keyScan = QStringLiteral("SELECT id FROM Std ORDER BY id");
    const qint64 rows = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std")).toLongLong();
    const qint64 target = Db::scalar(db, QStringLiteral("SELECT id FROM Std ORDER BY id LIMIT 1 OFFSET ?"), {rows / 2}).toLongLong();
    bare.run(keyScan); // the file's pages read once, for both sides alike

    if (!args.memoryChild.isEmpty()) {
        // In a process of its own: the key set's peak above the connection's pages read once.
        const MemoryMark memory;
        Dataset keep(db);
        keep.setTableName(QStringLiteral("Std"));
        keep.Open();
        (void)keep.RecordCount(); // every key, as a grid numbering the rows reads them
        const long peak = memory.peakKb();
        reportMemory(out, peak, rows * 8);
        return 0;
    }
    const ChildMemory keys = memoryInChild(QStringLiteral("keys"), out);

    Figures open, openBare, move, moveBare, one, oneBare, count, countBare;
    for (int r = 0; r <= rounds; ++r) {
        QElapsedTimer t;
        QList<Statement> statements;
        Dataset ds(db);
        {
            StatementRecorder recorder;
            t.start();
            ds.setTableName(QStringLiteral("Std"));
            ds.Open();
            if (!ds.Locate(QStringLiteral("id"), target))
                out << "record " << target << " not found\n";
            (void)ds.FieldByName(QStringLiteral("Inhalt")).AsString();
            open.addRound(r, elapsedMs(t));
            statements = recorder.statements();
        }
        openBare.addRound(r, bare.run(statements));

        {
            StatementRecorder recorder;
            t.restart();
            for (int i = 0; i < 1000 && !ds.Eof(); ++i) {
                ds.Next();
                (void)ds.FieldByName(QStringLiteral("Datum")).AsDateTime();
                (void)ds.FieldByName(QStringLiteral("Inhalt")).AsString();
            }
            move.addRound(r, elapsedMs(t));
            statements = recorder.statements();
        }
        moveBare.addRound(r, bare.run(statements));

        // The work-record window opened from a list: filtered on one id.
        {
            StatementRecorder recorder;
            t.restart();
            Dataset single(db);
            single.setTableName(QStringLiteral("Std"));
            single.setFilter(QStringLiteral("id = %1").arg(target + r));
            single.setFiltered(true);
            single.Open();
            (void)single.FieldByName(QStringLiteral("Inhalt")).AsString();
            one.addRound(r, elapsedMs(t));
            statements = recorder.statements();
        }
        oneBare.addRound(r, bare.run(QStringLiteral("SELECT * FROM Std WHERE id = ?"), {target + r}));

        countBare.addRound(r, bare.run(keyScan));
        t.restart();
        if (ds.RecordCount() != rows)
            out << "counted " << ds.RecordCount() << " rows\n";
        count.addRound(r, elapsedMs(t));
    }

    out << "database: " << path << "\nrows in Std: " << rows << "; bare failures: " << bare.failures() << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    printFigure(out, QStringLiteral("open + locate vs replay"), open, openBare);
    printFigure(out, QStringLiteral("move through 1,000 rows vs replay"), move, moveBare);
    printFigure(out, QStringLiteral("open filtered on one id vs one row"), one, oneBare);
    printFigure(out, QStringLiteral("count after moving (every key) vs key scan"), count, countBare);
    printMemory(out, QStringLiteral("the open dataset (%1 keys)").arg(rows), keys);
    return 0;
}
