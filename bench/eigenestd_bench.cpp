// The own-records window on a large database, shown: the list of the employee with most work records for
// "dieser Monat" and for "alle" (RefreshOwnList: the template read, the list opened, its sums and the
// description of its first row, then the window painted), against the statements of the refresh run bare
// through the engine's own library for the same rows, and against them run through the program's connection
// with a plain QSqlQuery; the first refresh of the process apart. Then every record of every employee ("alle
// MA", "alle"). Memory of "alle" and of every record as the peak of a process of its own, beside the raw
// size of the listed values.
//   eigenestd_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// DIR: the program folder with sql/ (default: the build's programm/).
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "records/EigeneStd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

using namespace lb;
using namespace lb::bench;

namespace {

struct Run {
    Figures program, bare, qt;
    int rows = 0;
    QList<Statement> statements; // the program's for one refresh
};

void choose(TFeigeneSTD &w, int period, bool allEmployees)
{
    const QSignalBlocker a(w.Zeitfilter), b(w.allema);
    w.Zeitfilter->setCurrentIndex(period);
    w.allema->setChecked(allEmployees);
}

// The refresh as the user has it: the list read and the window painted.
double refreshPainted(TFeigeneSTD &w, QList<Statement> &statements)
{
    settle();
    return recordedMs(statements, [&] {
        w.RefreshOwnList();
        settle();
    });
}

// Runs the list `rounds` times after the first (kept apart) with the period and "alle MA" set.
Run measure(TFeigeneSTD &w, BareConnection &bare, int period, bool allEmployees, int rounds)
{
    choose(w, period, allEmployees);
    Run run;
    for (int r = 0; r <= rounds; ++r) {
        run.program.addRound(r, refreshPainted(w, run.statements));
        run.rows = w.stunden->RecordCount();
        run.bare.addRound(r, bare.run(run.statements));
        run.qt.addRound(r, runThroughDriver(Data->LBconnection(), run.statements));
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(20, {}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    ScriptedPrompter prompter;
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    session().EmployeeId = busiestInStd(db, QStringLiteral("Mitarbeiter"));

    auto *w = new TFeigeneSTD;
    w->show();
    QCoreApplication::processEvents();
    if (!args.memoryChild.isEmpty()) {
        // One list in this process: its peak above the window showing one month.
        QList<Statement> statements;
        choose(*w, TFeigeneSTD::ThisMonth, false);
        refreshPainted(*w, statements);
        const MemoryMark mark;
        choose(*w, TFeigeneSTD::All, args.memoryChild == QLatin1String("everyone"));
        refreshPainted(*w, statements);
        const long peak = mark.peakKb();
        reportMemory(out, peak, bare.rawBytes(statementsWith(statements, QLatin1String("LEFT JOIN Projekt"))));
        delete w;
        delete Data;
        Data = nullptr;
        return 0;
    }
    const Run all = measure(*w, bare, TFeigeneSTD::All, false, args.rounds);
    const Run month = measure(*w, bare, TFeigeneSTD::ThisMonth, false, args.rounds);
    const Run everyone = measure(*w, bare, TFeigeneSTD::All, true, std::max(1, args.rounds / 5));

    out << "database: " << args.database << "\nbusiest employee " << session().EmployeeId << "; bare failures: "
        << bare.failures() << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    for (const auto &[what, run] : {std::pair<QString, const Run &>{QStringLiteral("alle"), all},
                                    std::pair<QString, const Run &>{QStringLiteral("dieser Monat"), month},
                                    std::pair<QString, const Run &>{QStringLiteral("alle MA, alle"), everyone}}) {
        out << QStringLiteral("%1: %2 statements a refresh\n").arg(what).arg(run.statements.size());
        printFigure(out, QStringLiteral("%1 (%2 rows), painted, vs its statements bare").arg(what).arg(run.rows),
                    run.program, run.bare);
        printFigure(out, QStringLiteral("  vs the same through the connection (QSqlQuery)"), run.program, run.qt);
    }
    printMemory(out, QStringLiteral("memory of \"alle\" (%1 rows)").arg(all.rows), memoryInChild(QStringLiteral("own"), out));
    printMemory(out, QStringLiteral("memory of \"alle MA, alle\" (%1 rows)").arg(everyone.rows),
                memoryInChild(QStringLiteral("everyone"), out));
    delete w;
    delete Data;
    Data = nullptr;
    return 0;
}
