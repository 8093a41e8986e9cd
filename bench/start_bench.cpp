// Program start as the user waits for it: from starting the program (a fresh process each run) to its main
// window painted with the customer window that the first show opens, less the one-second wait of the
// single-instance test (shown apart) and less what Qt alone needs to show an empty main window with a work
// area (a process of its own, lbemptywindow). Against it the statements that start ran, through the engine's
// own library in a process of its own (lbbare), every value of every row read. One start before the
// rounds reads the database's pages into the system's cache for both sides; the first counted run of each
// is shown apart from the later ones.
//   start_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"
#include "bench/ProgramRun.h"

#include "core/data/Ptools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace lb;
using namespace lb::bench;

namespace {

// The statements as the program wrote them, for lbbare.
bool writeStatements(const QString &file, const QList<Statement> &statements)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const Statement &s : statements)
        f.write("statement " +
                QJsonDocument(QJsonObject{{QStringLiteral("sql"), s.sql}, {QStringLiteral("values"), QJsonArray::fromVariantList(s.values)}})
                    .toJson(QJsonDocument::Compact) +
                '\n');
    return true;
}

struct Series {
    double first = -1;
    Figures later;
    void add(double ms) { first < 0 ? void(first = ms) : later.add(ms); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(5, {}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    InstalledProgram program(args.database, ProgramFolder, out);
    if (!program.ok())
        return 1;
    const QString statementsFile = program.folder() + QStringLiteral("start-statements.txt");
    Series total, wait, start, empty, bare;
    int statements = 0;
    QString failures;
    // The database's pages are read once before the first round, so that no side pays the disk for the other.
    {
        const ProcessRun warm = program.start();
        if (!warm.ok) {
            out << "program: " << warm.error << '\n';
            return 1;
        }
        writeStatements(statementsFile, warm.statements);
        runProcess(benchFolder() + QStringLiteral("lbbare"), {args.database, program.userDatabase(), statementsFile});
    }
    for (int r = 0; r <= args.rounds; ++r) {
        const ProcessRun run = program.start();
        if (!run.ok || run.msTo(QStringLiteral("painted-ns")) < 0) {
            out << "program: " << run.error << '\n';
            return 1;
        }
        const double t = run.msTo(QStringLiteral("painted-ns")), w = run.ms(QStringLiteral("instance-test-ns"));
        total.add(t);
        wait.add(w);
        start.add(t - w);
        if (r == 0) {
            statements = int(run.statements.size());
            writeStatements(statementsFile, run.statements);
        }
        const ProcessRun e = runProcess(benchFolder() + QStringLiteral("lbemptywindow"), {},
                                        {QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"))});
        const ProcessRun b =
            runProcess(benchFolder() + QStringLiteral("lbbare"), {args.database, program.userDatabase(), statementsFile});
        if (!e.ok || !b.ok) {
            out << (e.ok ? b.error : e.error) << '\n';
            return 1;
        }
        empty.add(e.msTo(QStringLiteral("painted-ns")));
        bare.add(b.msTo(QStringLiteral("done-ns")));
        if (b.values.value(QStringLiteral("failures")) != QLatin1String("0"))
            failures = b.values.value(QStringLiteral("last-failure"));
    }
    const auto line = [&out](const QString &what, double first, const Figures &later) {
        out << QStringLiteral("%1 first %2 ms   later %3 ms (slowest %4)\n")
                   .arg(what, -52)
                   .arg(first, 8, 'f', 1)
                   .arg(later.median(), 8, 'f', 1)
                   .arg(later.max(), 8, 'f', 1);
    };
    out << "database: " << args.database << '\n'
        << "statements of the start: " << statements << (failures.isEmpty() ? QString() : QStringLiteral(" (bare failed: ") + failures + QLatin1Char(')'))
        << '\n';
    line(QStringLiteral("program: start to the painted main window"), total.first, total.later);
    line(QStringLiteral("  of it the single-instance test (its wait)"), wait.first, wait.later);
    line(QStringLiteral("program less that test"), start.first, start.later);
    line(QStringLiteral("empty Qt main window with a work area"), empty.first, empty.later);
    line(QStringLiteral("bare: the start's statements, own process"), bare.first, bare.later);
    const double firstNet = start.first - empty.first, laterNet = start.later.median() - empty.later.median();
    out << QStringLiteral("program less test less empty window: first %1 ms, later %2 ms; ratio to bare: first %3, later %4\n")
               .arg(firstNet, 0, 'f', 1)
               .arg(laterNet, 0, 'f', 1)
               .arg(bare.first > 0 ? firstNet / bare.first : 0.0, 0, 'f', 2)
               .arg(bare.later.median() > 0 ? laterNet / bare.later.median() : 0.0, 0, 'f', 2);
    return 0;
}
