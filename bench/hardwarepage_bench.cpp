// The work-record window with its page "Hardware" on a large database: moving to the next record, the
// page shown, reads the lines of the record's project anew. Five lines a project are added for the run
// (and removed at its end). Measured: Next() with the events it leaves (layout, paint of the page), with
// the page and without it (article data not configured), and the statements the page issued, run bare.
//   hardwarepage_bench DATABASE [--rounds N] [--moves N]    (QT_QPA_PLATFORM=offscreen without a display)
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"

#include "core/app/Globals.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/OrvanoDaten.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "records/Stdwindow.h"

#include <QApplication>
#include <QTabWidget>

#include <ctime>

using namespace lb;
using namespace lb::bench;

namespace {

constexpr int BenchArtNr = -424242; // marks the lines this run adds

// Five lines for every project; false with the reason written to `out`.
bool addLines(QSqlDatabase db, QTextStream &out)
{
    QString err;
    const QString sql = QStringLiteral(
        "INSERT INTO projekt_hardware (projektid, Hardware, VK, datum, Artnr, Anzahl) "
        "SELECT p.id, 'Material ' || n.k, 2.5 * n.k, '2024-05-17 00:00:00', %1, n.k FROM Projekt p "
        "CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) n")
                            .arg(BenchArtNr);
    if (!Db::exec(db, sql, {}, &err)) {
        out << "cannot add the lines: " << err << '\n';
        return false;
    }
    return true;
}

void removeLines(QSqlDatabase db)
{
    Db::exec(db, QStringLiteral("DELETE FROM projekt_hardware WHERE Artnr = ?"), {BenchArtNr});
}

// CPU time of this thread: on a busy machine the wall clock also counts the time others ran.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct Run {
    Figures next, cpu;
    QList<Statement> statements;
    int moves = 0;
};

// From the middle of the table: Next() and the events it leaves, the page in front when there is one.
Run moveNext(int count, int startId)
{
    Run run;
    auto *w = new Tfstd;
    if (w->TabHardware)
        w->PageControl2->setCurrentWidget(w->TabHardware);
    w->std->Locate(QStringLiteral("id"), startId);
    w->show();
    QCoreApplication::processEvents();
    StatementRecorder recorder;
    for (int i = 0; i < count && !w->std->Eof(); ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        w->std->Next();
        QCoreApplication::processEvents();
        run.next.add(elapsedMs(t));
        run.cpu.add(threadCpuMs() - cpu);
        ++run.moves;
    }
    run.statements = recorder.statements();
    delete w;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QCommandLineOption movesOpt(QStringLiteral("moves"), QStringLiteral("moves to the next record (300)"),
                                      QStringLiteral("n"), QStringLiteral("300"));
    Arguments args(1, {movesOpt});
    if (!args.parse(app, out))
        return 2;
    const int moves = std::max(1, args.value(movesOpt).toInt());

    ScriptedPrompter prompter; // no dialogs during the run
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    removeLines(db);
    if (!addLines(db, out))
        return 1;
    const qint64 lines = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM projekt_hardware")).toLongLong();
    const int maxId = Db::scalar(db, QStringLiteral("SELECT MAX(id) FROM Std")).toInt();

    TOrvanoDaten module;
    OrvanoDaten = &module;
    Figures withPage, withoutPage, withPageCpu, withoutPageCpu, bareLines;
    int statements = 0, pageStatements = 0, movesMade = 0;
    for (int r = 0; r < args.rounds; ++r) {
        const int start = int(qint64(maxId) * (r % 7 + 2) / 10);
        module.ConnectionAvailable = true;
        const Run page = moveNext(moves, start);
        module.ConnectionAvailable = false;
        const Run plain = moveNext(moves, start);
        withPage.ms << page.next.ms;
        withoutPage.ms << plain.next.ms;
        withPageCpu.ms << page.cpu.ms;
        withoutPageCpu.ms << plain.cpu.ms;
        movesMade += page.moves;
        statements += page.statements.size();
        QList<Statement> hw;
        for (const Statement &s : page.statements)
            if (s.sql.contains(QLatin1String("projekt_hardware"), Qt::CaseInsensitive))
                hw << s;
        pageStatements += hw.size();
        if (page.moves)
            bareLines.add(bare.run(hw) / page.moves);
    }
    OrvanoDaten = nullptr;
    removeLines(db);

    out << "database: " << args.database << "\nlines in projekt_hardware during the run: " << lines << '\n'
        << QStringLiteral("moves: %1; statements %2, of them %3 on the lines; bare failures: %4\n")
               .arg(movesMade)
               .arg(statements)
               .arg(pageStatements)
               .arg(bare.failures());
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    printFigure(out, QStringLiteral("next record, page \"Hardware\" in front (Next() and its events)"), withPage);
    printFigure(out, QStringLiteral("next record, without the page"), withoutPage);
    printFigure(out, QStringLiteral("  the same in CPU time of the thread, with the page"), withPageCpu);
    printFigure(out, QStringLiteral("  the same in CPU time of the thread, without the page"), withoutPageCpu);
    printFigure(out, QStringLiteral("the page's statements of one move, run bare"), bareLines);
    session().logOff();
    delete Data;
    Data = nullptr;
    return 0;
}
