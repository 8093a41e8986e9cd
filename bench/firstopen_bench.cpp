// The first open of each window after the program started, as the user has it: the program started (a fresh
// process each run) and, once its main window is painted, the window's command given (the menu item, or a
// double click on the current row of the customer window's list), timed from the command until every window
// is painted; beside it the statements the command ran, through the engine's own library (every value read)
// in a fresh session that ran the start's statements first, first run / later runs.
// The customer window shows the customer with most work records; the user is the employee with most. The
// first run of each window is shown apart from the later ones.
//   firstopen_bench DATABASE [--rounds N] [--program DIR]
#include "bench/BenchSupport.h"
#include "bench/ProgramRun.h"

#include "core/data/Db.h"
#include "core/data/Ptools.h"

using namespace lb;
using namespace lb::bench;

namespace {
// The start's statements that went to the work database; the bare session is one on the work database.
QList<Statement> workDatabaseStatements(const QString &database, const QList<Statement> &start)
{
    StartStatementRouter router(Db::isPostgresPath(database));
    QList<Statement> work;
    for (const Statement &s : start)
        if (!router.toUserDatabase(s.sql))
            work << s;
    return work;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(3, {}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    InstalledProgram program(args.database, ProgramFolder, out);
    if (!program.ok())
        return 1;
    struct Window {
        const char *name, *command, *startWindow;
    };
    // The customer window is the start window: it is timed after a start that opened the own records.
    const Window windows[] = {
        {"customer window", "Adressen1", "Stunden"},
        {"work-record window (customer's list)", "TabSTD", "Adresse"},
        {"project window (customer's list)", "TABProjekt", "Adresse"},
        {"project manager", "Projekte1", "Adresse"},
        {"own records", "MeineLeistungsbogen1", "Adresse"},
        {"employee time", "MitarbeiterZeiten1", "Adresse"},
        {"to-do", "toDo1", "Adresse"},
    };
    out << "database: " << args.database << "\ncustomer " << program.busiestCustomer() << ", user "
        << program.initials() << '\n';
    program.start(); // the database's pages into the system's cache
    const QString conn = QStringLiteral("firstopen-bare");
    QString err;
    if (!Db::openDatabase(conn, args.database, &err)) {
        out << err << '\n';
        return 1;
    }
    const auto bare = std::make_unique<BareConnection>(args.database, QSqlDatabase::database(conn, false));
    if (!bare->ready(out))
        return 1;
    for (const Window &w : windows) {
        program.setStartWindow(QLatin1String(w.startWindow));
        // The pages the window reads into the system's and the server's caches once, so that no side's first
        // run pays the disk for the other (the runs before read other tables); every run is a fresh process.
        readThroughDatabaseFile(args.database);
        bare->run(program.start(QLatin1String(w.command)).openStatements);
        double first = -1;
        Figures later;
        QString front;
        Figures bareMs;
        int statements = 0;
        for (int r = 0; r <= args.rounds; ++r) {
            const ProcessRun run = program.start(QLatin1String(w.command));
            const double ms = run.ms(QStringLiteral("open-ns"));
            if (!run.ok || ms < 0) {
                out << w.name << ": " << (run.ok ? run.values.value(QStringLiteral("open-failed")) : run.error) << '\n';
                return 1;
            }
            r == 0 ? void(first = ms) : later.add(ms);
            front = run.values.value(QStringLiteral("front"));
            statements = int(run.openStatements.size());
            // As in the program: a session of its own that ran the start's statements first. A new
            // PostgreSQL session pays for the first touch of each shared page it reads (twice the statement's
            // warm time for the project manager at 3M), and the program's session is new in every run.
            bare->reconnect();
            bare->run(workDatabaseStatements(args.database, run.statements));
            bareMs.addRound(r, bare->run(run.openStatements));
        }
        out << QStringLiteral("%1 first %2 ms   later %3 ms (slowest %4)   its %5 statements bare %6 / %7 ms   %8\n")
                   .arg(QLatin1String(w.name), -40)
                   .arg(first, 8, 'f', 1)
                   .arg(later.median(), 8, 'f', 1)
                   .arg(later.max(), 8, 'f', 1)
                   .arg(statements)
                   .arg(bareMs.first, 0, 'f', 1)
                   .arg(bareMs.median(), 0, 'f', 1)
                   .arg(front)
            << Qt::flush;
    }
    if (bare->failures())
        out << "bare failures: " << bare->failures() << ", last: " << bare->lastFailure() << '\n';
    return 0;
}
