// The work-record window on a large database:
//  - opening it on one record as a list does (ShowRecord, "id = %d"), a new window and the shared one
//    already open, against the same statements run bare and against the smallest statements that fetch
//    what it shows (the record, its customer, employee and project, its customer's hour types);
//  - moving to the next record with every control following: the time until Next() returns (the
//    controls take their values in it) and the layout passes it leaves; no repaint is forced;
//  - the window over the whole table opened on one record, as the customer's list opens it, and opened on
//    its first record: each against its statements run bare, the first run apart; its memory as the peak
//    of a process of its own.
//   stdwindow_bench DATABASE [--rounds N] [--moves N]    (QT_QPA_PLATFORM=offscreen without a display)
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"

#include "core/app/Globals.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "records/Stdwindow.h"

#include <QApplication>
#include <QLineEdit>

using namespace lb;
using namespace lb::bench;

namespace {

// Counts the layout passes asked for while it exists.
class LayoutCounter : public QObject {
public:
    LayoutCounter() { qApp->installEventFilter(this); }
    ~LayoutCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

struct Moves {
    Figures next, layout, repaint;
    int layoutPasses = 0, moves = 0;
    QList<Statement> statements;
};

// Moves through the window's rows: Next() alone (the controls follow inside it), then the layout passes
// it left; every fourth move also a forced repaint, measured apart.
Moves moveNext(Tfstd *w, int count)
{
    Moves m;
    w->show();
    QCoreApplication::processEvents();
    StatementRecorder recorder;
    for (int i = 0; i < count && !w->std->Eof(); ++i) {
        QElapsedTimer t;
        t.start();
        w->std->Next();
        m.next.add(elapsedMs(t));
        {
            LayoutCounter layouts;
            t.restart();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            m.layout.add(elapsedMs(t));
            m.layoutPasses += layouts.count;
        }
        if (i % 4 == 0) {
            t.restart();
            w->repaint();
            m.repaint.add(elapsedMs(t));
        }
        QCoreApplication::processEvents();
        ++m.moves;
    }
    m.statements = recorder.statements();
    return m;
}

struct Record {
    int id = 0, kdnr = 0, employee = 0, project = 0;
};

Record recordAt(QSqlDatabase db, int id)
{
    QSqlQuery q;
    Db::exec(db, QStringLiteral("SELECT id, adrkdnr, Mitarbeiter, ProjektID FROM Std WHERE id >= ? ORDER BY id LIMIT 1"),
             {id}, nullptr, &q);
    Record r;
    if (q.next())
        r = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
    return r;
}

// What the window shows of one record, each fetched by the smallest statement.
QList<Statement> smallestStatements(const Record &r)
{
    return {
        {QStringLiteral("SELECT * FROM Std WHERE id = ?"), {r.id}},
        {QStringLiteral("SELECT kdnr, trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name1, '')) AS Name, mindauer, "
                        "stdzyklus FROM adr WHERE kdnr = ?"),
         {r.kdnr}},
        {QStringLiteral("SELECT trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name, '')) FROM System_MA WHERE id = ?"),
         {r.employee}},
        {QStringLiteral("SELECT titel FROM Projekt WHERE id = ?"), {r.project}},
        {QStringLiteral("SELECT * FROM U_Std_Typen WHERE adrkdnr = 0 OR adrkdnr = ? ORDER BY Bezeichnung"), {r.kdnr}},
    };
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QCommandLineOption movesOpt(QStringLiteral("moves"), QStringLiteral("moves to the next record (300)"),
                                      QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption listOpt(QStringLiteral("statements"), QStringLiteral("lists the statements that open a window"));
    Arguments args(20, {movesOpt, listOpt});
    if (!args.parse(app, out))
        return 2;
    const QString path = args.database;
    const int rounds = args.rounds;
    const int moves = std::max(1, args.value(movesOpt).toInt());

    ScriptedPrompter prompter; // no dialogs during the run
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(path, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    const qint64 rows = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std")).toLongLong();
    const int maxId = Db::scalar(db, QStringLiteral("SELECT MAX(id) FROM Std")).toInt();
    if (!args.memoryChild.isEmpty()) {
        // In a process of its own: the window over the whole table, its peak above the connected program
        // that has shown the window once (on the busiest project) and read the file's pages once.
        delete Tfstd::ShowProject(busiestInStd(db, QStringLiteral("ProjektID")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bare.run(QStringLiteral("SELECT id FROM Std ORDER BY id"));
        QCoreApplication::processEvents();
        const MemoryMark memory;
        auto *all = new Tfstd;
        all->show();
        QCoreApplication::processEvents();
        const long peak = memory.peakKb();
        reportMemory(out, peak, rows * 8);
        delete all;
        session().logOff();
        delete Data;
        Data = nullptr;
        return 0;
    }
    auto recordOf = [&](int round) { return recordAt(db, int(qint64(maxId) * (round % 97 + 1) / 98)); };

    // Opening from a list: the first of the process (Qt's set-up of fonts and styles included), then new
    // windows, then the shared window already open. Each against its statements run bare and against the
    // smallest statements.
    double first = 0;
    Figures openNew, openShared, bareReplay, bareSmallest, bareSharedReplay, sharedControls;
    QList<Statement> seen;
    auto open = [&](const Record &r, Figures &into, Figures &replay) {
        QList<Statement> statements;
        double ms = 0;
        {
            StatementRecorder recorder;
            QElapsedTimer t;
            t.start();
            Tfstd *w = Tfstd::ShowRecord(r.id);
            if (&into == &openShared)
                sharedControls.add(elapsedMs(t)); // the controls show the record; not painted yet
            QCoreApplication::processEvents();
            ms = elapsedMs(t);
            statements = recorder.statements();
            if (!w || w->std->currentKey().toInt() != r.id)
                out << "record " << r.id << " not shown\n";
        }
        into.add(ms);
        replay.add(bare.run(statements));
        seen = statements;
        return ms;
    };
    {
        Figures ignored, ignoredBare;
        first = open(recordOf(0), ignored, ignoredBare);
        delete fstd.data();
    }
    for (int r = 1; r <= rounds; ++r) {
        const Record rec = recordOf(r);
        open(rec, openNew, bareReplay);
        delete fstd.data();
        bareSmallest.add(bare.run(smallestStatements(rec)));
    }
    const QList<Statement> newWindowStatements = seen;
    open(recordOf(0), openShared, bareSharedReplay); // the shared window stays open from here
    openShared.ms.clear();
    bareSharedReplay.ms.clear();
    sharedControls.ms.clear();
    Figures bareSharedSmallest;
    for (int r = 1; r <= rounds; ++r) {
        const Record rec = recordOf(r + rounds);
        open(rec, openShared, bareSharedReplay);
        bareSharedSmallest.add(bare.run(smallestStatements(rec)));
    }
    // The same move with its controls held, as the window holds them while it reads: the record and its
    // hour types read and the window's record handler run, then every field of the record taken (its
    // look-ups read so); the controls take their values after the clock stops.
    Figures dataPath, bareDataSmallest;
    for (int r = 1; r <= rounds && fstd; ++r) {
        const Record rec = recordOf(r + 2 * rounds);
        fstd->std->DisableControls();
        QElapsedTimer t;
        t.start();
        fstd->std->setFilter(QStringLiteral("id = %1").arg(rec.id));
        for (int f = 0; f < fstd->std->FieldCount(); ++f)
            (void)fstd->std->value(fstd->std->fieldDef(f).name);
        dataPath.add(elapsedMs(t));
        fstd->std->EnableControls();
        bareDataSmallest.add(bare.run(smallestStatements(rec)));
    }
    delete fstd.data();

    // Moving through the rows of the busiest project, as the project window opens the window.
    const int project = busiestInStd(db, QStringLiteral("ProjektID"));
    Tfstd *proj = Tfstd::ShowProject(project);
    const int projectRows = proj ? proj->std->RecordCount() : 0;
    const Moves inProject = proj ? moveNext(proj, moves) : Moves();
    delete proj;

    // The whole table, the file's pages read once before (both sides alike): opened on a record as the
    // customer's list opens it, and on its first record; its memory measured in a process of its own.
    Figures whole, wholeBare, onRecord, onRecordBare;
    bare.run(QStringLiteral("SELECT id FROM Std ORDER BY id"));
    QCoreApplication::processEvents();
    Tfstd *all = nullptr;
    const auto openWhole = [&](int recordId, int round, Figures &into, Figures &replay) {
        delete all;
        QList<Statement> statements;
        {
            StatementRecorder recorder;
            QElapsedTimer t;
            t.start();
            all = new Tfstd(nullptr, {}, false, recordId);
            all->show();
            QCoreApplication::processEvents();
            into.addRound(round, elapsedMs(t));
            statements = recorder.statements();
        }
        if (recordId > 0 && all->std->currentKey().toInt() != recordId)
            out << "record " << recordId << " not shown\n";
        replay.addRound(round, bare.run(statements));
    };
    for (int r = 0; r <= 3; ++r)
        openWhole(recordOf(r + 3 * rounds).id, r, onRecord, onRecordBare);
    for (int r = 0; r <= 3; ++r)
        openWhole(0, r, whole, wholeBare);
    all->std->Locate(QStringLiteral("id"), maxId / 2);
    const Moves inTable = moveNext(all, moves);
    const int allRows = all->std->RecordCount();
    delete all;
    const double perMoveBare =
        inTable.moves ? bare.run(inTable.statements) / inTable.moves : 0.0;

    out << "database: " << path << "\nrows in Std: " << rows << ", busiest project " << project << " with "
        << projectRows << " rows\n"
        << "statements opening a new window: " << newWindowStatements.size() << "; bare failures: " << bare.failures()
        << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    if (args.isSet(listOpt))
        printStatements(out, newWindowStatements);
    out << QStringLiteral("first open of the process (Qt's set-up included): %1 ms\n").arg(first, 0, 'f', 2);
    printFigure(out, QStringLiteral("open on one record, new window, vs replay"), openNew, bareReplay);
    printFigure(out, QStringLiteral("open on one record, new window, vs smallest"), openNew, bareSmallest);
    printFigure(out, QStringLiteral("open on one record, shared window, vs replay"), openShared, bareSharedReplay);
    printFigure(out, QStringLiteral("open on one record, shared window, vs smallest"), openShared, bareSharedSmallest);
    printFigure(out, QStringLiteral("  until its controls show it (no paint) vs replay"), sharedControls, bareSharedReplay);
    printFigure(out, QStringLiteral("  until its controls show it (no paint) vs smallest"), sharedControls, bareSharedSmallest);
    printFigure(out, QStringLiteral("  its data alone (controls held) vs smallest"), dataPath, bareDataSmallest);
    for (const auto &[name, m] : {std::pair<QString, const Moves &>{QStringLiteral("project"), inProject},
                                  std::pair<QString, const Moves &>{QStringLiteral("whole table"), inTable}}) {
        printFigure(out, QStringLiteral("next record (%1): Next()").arg(name), m.next);
        printFigure(out, QStringLiteral("  then the layout passes it asked for"), m.layout);
        out << QStringLiteral("  layout requests: %1 in %2 moves\n").arg(m.layoutPasses).arg(m.moves);
        printFigure(out, QStringLiteral("  forced repaint of the window (apart)"), m.repaint);
    }
    out << QStringLiteral("next record (whole table): statements %1 in %2 moves, bare %3 ms a move\n")
               .arg(inTable.statements.size())
               .arg(inTable.moves)
               .arg(perMoveBare, 0, 'f', 3);
    printFigure(out, QStringLiteral("window over the whole table (%1 rows) on one record vs replay").arg(allRows), onRecord,
                onRecordBare);
    printFigure(out, QStringLiteral("window over the whole table on its first record vs replay"), whole, wholeBare);
    printMemory(out, QStringLiteral("  memory of the window over the whole table (8 bytes a key as raw)"),
                memoryInChild(QStringLiteral("whole"), out));

    session().logOff();
    delete Data;
    Data = nullptr;
    return 0;
}
