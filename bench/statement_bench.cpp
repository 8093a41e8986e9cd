// The project statement on a large database, as the user waits for it: the report made, its data opened
// and its pages laid out for the project with the most work records (the head with customer and employee,
// the rows from "lb-prabrechnung.txt"), against the same statements run bare and against the smallest
// statements that fetch what it shows; the first run of the process apart; the parts (form, data, layout)
// shown apart as well.
//   statement_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// DIR: the program folder with sql/ and txt/ (default: the build's programm/).
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "reports/Projektabrechnung.h"
#include "reports/engine/ReportEngine.h"

#include <QApplication>

using namespace lb;
using namespace lb::bench;

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QCommandLineOption listOpt(QStringLiteral("statements"), QStringLiteral("lists the statements of one opening"));
    Arguments args(20, {listOpt}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    const QString path = args.database;
    const int rounds = args.rounds;

    ScriptedPrompter prompter; // a missing logo would wait for a click
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(path, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    const int project = busiestInStd(db, QStringLiteral("ProjektID"));
    // The head as one statement: the project with its customer's and its employee's names.
    const Statement head{QStringLiteral("SELECT p.*, a.name1, trim(COALESCE(m.Vorname, '') || ' ' || COALESCE(m.Name, '')) "
                                        "FROM Projekt p LEFT JOIN adr a ON a.kdnr = p.adrKdnr "
                                        "LEFT JOIN System_MA m ON m.id = p.Mitarbeiter WHERE p.id = ?"),
                         {project}};

    Figures whole, open, replay, smallest, layout, form, data;
    int rows = 0, pages = 0;
    QList<Statement> statements;
    for (int r = 0; r <= rounds; ++r) {
        double ms = 0, made = 0, laid = 0;
        {
            StatementRecorder recorder;
            QElapsedTimer t;
            t.start();
            TBeProjektabrechnung form;
            made = elapsedMs(t);
            if (!form.OpenProject(project, Data->TravelTypeId)) {
                out << "project " << project << " has no rows\n";
                return 1;
            }
            (void)form.KundeName();
            ms = elapsedMs(t);
            pages = int(form.bericht->Prepare()->pages.size());
            laid = elapsedMs(t) - ms;
            statements = recorder.statements();
            rows = form.Projekt2->RecordCount();
        }
        whole.addRound(r, ms + laid);
        open.addRound(r, ms);
        form.addRound(r, made);
        data.addRound(r, ms - made);
        layout.addRound(r, laid);
        replay.addRound(r, bare.run(statements));
        QList<Statement> least{head};
        for (const Statement &s : std::as_const(statements))
            if (s.sql.contains(QLatin1String("FROM Std"), Qt::CaseInsensitive))
                least << s; // the rows: the template's statement itself
        smallest.addRound(r, bare.run(least));
    }

    out << "database: " << path << "\nproject " << project << ": " << rows << " rows, " << pages << " pages; "
        << statements.size() << " statements; bare failures: " << bare.failures() << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    if (args.isSet(listOpt))
        printStatements(out, statements);
    printFigure(out, QStringLiteral("statement report, open and laid out, vs replay"), whole, replay);
    printFigure(out, QStringLiteral("statement report, open and laid out, vs smallest"), whole, smallest);
    printFigure(out, QStringLiteral("  open (form and data) vs replay"), open, replay);
    printFigure(out, QStringLiteral("  its data alone (open less the form) vs replay"), data, replay);
    printFigure(out, QStringLiteral("  the form without data"), form);
    printFigure(out, QStringLiteral("  layout of its pages"), layout);
    delete Data;
    Data = nullptr;
    return 0;
}
