// The own-records list on a large database: the list of the employee with most work records for
// "dieser Monat" and for "alle" (RefreshOwnList: the template read, the list opened, its sums and the
// description of its first row), against the list's statement run bare for the same rows, and against it
// run through the program's connection with a plain QSqlQuery; then every record of every employee
// ("alle MA", "alle"): time and memory.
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
    int statements = 0; // the program's for one open
};

// Runs the list `rounds` times (after one to warm up) with the period and "alle MA" set.
Run measure(TFeigeneSTD &w, BareConnection &bare, int period, bool allEmployees, int rounds)
{
    {
        const QSignalBlocker a(w.Zeitfilter), b(w.allema);
        w.Zeitfilter->setCurrentIndex(period);
        w.allema->setChecked(allEmployees);
    }
    Run run;
    for (int r = 0; r <= rounds; ++r) {
        QList<Statement> statements;
        const double ms = recordedMs(statements, [&] { w.RefreshOwnList(); });
        run.rows = w.stunden->RecordCount();
        run.statements = int(statements.size());
        if (r == 0)
            continue;
        QList<Statement> list;
        for (const Statement &s : std::as_const(statements))
            if (s.sql.contains(QLatin1String("LEFT JOIN Projekt"), Qt::CaseInsensitive))
                list << s;
        run.program.add(ms);
        run.bare.add(bare.run(list));
        run.qt.add(runThroughDriver(Data->LBconnection(), list));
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
    const Run month = measure(*w, bare, TFeigeneSTD::ThisMonth, false, args.rounds);
    const Run all = measure(*w, bare, TFeigeneSTD::All, false, args.rounds);

    // Every record: memory above the list of one employee's month, the pages read once before (both sides alike).
    measure(*w, bare, TFeigeneSTD::ThisMonth, false, 0);
    bare.run(QStringLiteral("SELECT count(*) FROM Std"));
    QCoreApplication::processEvents();
    const MemoryMark memory;
    const Run everyone = measure(*w, bare, TFeigeneSTD::All, true, std::max(1, args.rounds / 5));
    const long grown = memory.grownKb();
    const long peak = memory.peakKb();

    out << "database: " << args.database << "\nbusiest employee " << session().EmployeeId << "; bare failures: "
        << bare.failures() << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    for (const auto &[what, run] : {std::pair<QString, const Run &>{QStringLiteral("dieser Monat"), month},
                                    std::pair<QString, const Run &>{QStringLiteral("alle"), all},
                                    std::pair<QString, const Run &>{QStringLiteral("alle MA, alle"), everyone}}) {
        out << QStringLiteral("%1: %2 statements a refresh\n").arg(what).arg(run.statements);
        printFigure(out, QStringLiteral("%1 (%2 rows) vs the list's statement").arg(what).arg(run.rows), run.program, run.bare);
        printFigure(out, QStringLiteral("  vs the same through the connection (QSqlQuery)"), run.program, run.qt);
    }
    out << QStringLiteral("  memory above one month's list: %1 MiB with every record listed, peak %2 MiB\n")
               .arg(grown / 1024.0, 0, 'f', 1)
               .arg(peak / 1024.0, 0, 'f', 1);
    delete w;
    delete Data;
    Data = nullptr;
    return 0;
}
