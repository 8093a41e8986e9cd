// The project manager on a large database, shown: "Alle Projekte" and "Offene Projekte" over "ohne Begrenzung".
// What the user waits for: the whole rebuild (list, totals, count) with the window painted, against the
// statements it ran, run through the engine's own library; apart from it the list as the manager builds it
// (its statement from the template, opened, every row read) against the best bare statement for the same
// rows and columns in the same order without the totals. The totals the status bar shows are checked
// against the totals' own statement. The first run of each in the process apart from the warm runs.
//   projektmanager_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// DIR: the program folder with sql/ (default: the build's programm/).
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "projects/ProjektManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTemporaryDir>

using namespace lb;
using namespace lb::bench;

namespace {

// The list's columns, as the template delivers them.
const QString Columns = QStringLiteral(
    "Projekt.Mitarbeiter AS Mitarbeiter, s.DauerAbrechnung AS DauerAbrechnung, s.DauerReal AS DauerReal, "
    "Projekt.id AS id, Projekt.Nr AS Nr, Projekt.adrKdnr AS adrKdnr, "
    "trim(COALESCE(Adr.VORNAME, '') || ' ' || COALESCE(Adr.NAME1, '')) AS Kunde, Projekt.Titel AS Titel, "
    "Projekt.Beginn AS Beginn, Projekt.Ende AS Ende, "
    "trim(COALESCE(System_MA.Vorname, '') || ' ' || COALESCE(System_MA.Name, '')) AS MitarbeiterName, "
    "Projekt.erstellt, Projekt.erstelltvon, Projekt.geaendert, Projekt.geaendertvon, Projekt.abgerechnet, "
    "Projekt.abgerechnetam, Projekt.abgerechnetvon, Projekt.Projektliste_ausblenden, Projekt.freigabe, "
    "Projekt.Stundenarchiv, Projekt.Archiviert");

// Bare candidates for the same rows: the hours summed per project first, then the project's names
// joined; and one grouped join with the project's key alone (SQLite only: PostgreSQL wants the names
// grouped).
QList<QString> bareStatements(const QSqlDatabase &db, const QString &conditions, const QString &sort)
{
    const QString where = Db::translate(conditions);
    const QString order = Db::resolveGermanOrder(db, sort);
    QList<QString> list;
    list << QStringLiteral("SELECT %1 FROM (SELECT Projekt.id AS pid, Sum(Std.DauerAbrechnung) AS DauerAbrechnung, "
                           "Sum(Std.DauerReal) AS DauerReal FROM Projekt INNER JOIN Std ON Std.ProjektID = Projekt.id "
                           "WHERE %2 GROUP BY Projekt.id) s INNER JOIN Projekt ON Projekt.id = s.pid "
                           "INNER JOIN Adr ON Adr.KDNR = Projekt.adrKdnr "
                           "INNER JOIN System_MA ON System_MA.id = Projekt.Mitarbeiter ORDER BY %3")
                .arg(Columns, where, order);
    if (Db::dialect(db) == Dialect::SQLite)
        list << QStringLiteral("SELECT %1 FROM Projekt INNER JOIN Adr ON Adr.KDNR = Projekt.adrKdnr "
                               "INNER JOIN System_MA ON System_MA.id = Projekt.Mitarbeiter "
                               "INNER JOIN (SELECT ProjektID, DauerAbrechnung, DauerReal FROM Std) AS s0 ON s0.ProjektID = Projekt.id "
                               "WHERE %2 GROUP BY Projekt.id ORDER BY %3")
                    .arg(QString(Columns).replace(QLatin1String("s.DauerAbrechnung"), QLatin1String("Sum(s0.DauerAbrechnung)"))
                             .replace(QLatin1String("s.DauerReal"), QLatin1String("Sum(s0.DauerReal)")),
                         where, order);
    return list;
}

struct Run {
    Figures list, bare, refresh, refreshBare;
    QString bareWhich;
    int rows = 0, statements = 0;
    QString shownAbr, shownReal;
    double sumsAbr = 0, sumsReal = 0, totalAbr = 0, totalReal = 0;
};

Run measure(TFProjektManager &w, BareConnection &bare, const QString &database, int state, int rounds)
{
    {
        const QSignalBlocker a(w.Abox), b(w.MAbox), c(w.von), d(w.bis);
        w.Abox->setCurrentIndex(state);
        w.MAbox->setCurrentIndex(0);
        const auto [from, to] = TFProjektManager::PeriodFor(TFProjektManager::Unlimited, {}, {}, Data->Today());
        w.von->setDate(from);
        w.bis->setDate(to);
    }
    const QString conditions = TFProjektManager::Conditions(0, state, w.von->date(), w.bis->date(), 0, Data->Today());
    const QList<QString> bares = bareStatements(Data->LBconnection(), conditions, w.SortExpression);
    QVector<Figures> bareFigures(bares.size());
    // The pages of this state's rows into the server's cache once, untimed: the other state's runs (all
    // projects, read through the whole work-record table) push them out, and whichever side ran first, always
    // the program, would pay for reading them back. Through a session of its own: a PostgreSQL session pays
    // for the first touch of each page, and both sides' first runs pay it alike.
    BareConnection(database, Data->LBconnection()).run(bares.at(0));
    Run run;
    for (int r = 0; r <= rounds; ++r) {
        // What the user waits for: the rebuild, painted; against the statements it ran. What the list read
        // alone (below) or the other state left to the event loop is done first: the user saw it painted.
        settle();
        QList<Statement> statements;
        // The rebuild ends when the event loop has done what it left (layout, timers, the paint of what it
        // changed). A forced repaint would redraw the whole window, tool bars included, which a rebuild never asks for.
        run.refresh.addRound(r, recordedMs(statements, [&] {
            w.RefreshProjectList();
            settle();
        }));
        run.refreshBare.addRound(r, bare.run(statements));
        run.statements = int(statements.size());

        // The list, as RefreshProjectList builds it.
        QElapsedTimer t;
        t.start();
        w.projektliste->Close();
        w.projektliste->SQL() = TFProjektManager::ListStatement(conditions, w.SortExpression);
        w.projektliste->Open();
        run.rows = w.projektliste->RecordCount();
        run.list.addRound(r, elapsedMs(t));

        for (int i = 0; i < bares.size(); ++i)
            bareFigures[i].addRound(r, bare.run(bares.at(i)));
    }
    // What the status bar shows, and the totals' own statement.
    run.shownAbr = w.StatusPanels[2]->text();
    run.shownReal = w.StatusPanels[3]->text();
    w.Query2->Close();
    w.Query2->setSql(TFProjektManager::TotalsStatement(conditions));
    w.Query2->Open();
    run.totalAbr = (*w.Query2)[QStringLiteral("SummeAbrechnung")].AsFloat();
    run.totalReal = (*w.Query2)[QStringLiteral("SummeReal")].AsFloat();
    w.Query2->Close();
    // The best bare statement is the one with the lower median.
    int best = 0;
    for (int i = 1; i < bareFigures.size(); ++i)
        if (bareFigures[i].median() < bareFigures[best].median())
            best = i;
    run.bare = bareFigures[best];
    run.bareWhich = best == 0 ? QStringLiteral("sums per project, then joined") : QStringLiteral("one grouped join");
    // The listed sums, for the check that the totals are theirs.
    const int abr = w.projektliste->FieldIndex(QStringLiteral("DauerAbrechnung"));
    const int real = w.projektliste->FieldIndex(QStringLiteral("DauerReal"));
    for (int row = 0; row < w.projektliste->RecordCount(); ++row) {
        run.sumsAbr += w.projektliste->valueAt(row, abr).toDouble();
        run.sumsReal += w.projektliste->valueAt(row, real).toDouble();
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(15, {}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    // The manager keeps its box settings in the registry: a folder of the run's own.
    QTemporaryDir registry;
    Registry::SetBaseFolder(registry.path());
    ScriptedPrompter prompter;
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;

    auto *w = new TFProjektManager;
    w->show();
    QCoreApplication::processEvents();
    const Run all = measure(*w, bare, args.database, TFProjektManager::AllProjects, args.rounds);
    const Run open = measure(*w, bare, args.database, TFProjektManager::OpenProjects, args.rounds);

    out << "database: " << args.database << "; bare failures: " << bare.failures() << '\n';
    if (bare.failures())
        out << "  last: " << bare.lastFailure() << '\n';
    for (const auto &[what, run] : {std::pair<QString, const Run &>{QStringLiteral("Alle Projekte, ohne Begrenzung"), all},
                                    std::pair<QString, const Run &>{QStringLiteral("Offene Projekte, ohne Begrenzung"), open}}) {
        printFigure(out, QStringLiteral("%1 (%2 rows): rebuild painted vs its %3 statements bare")
                             .arg(what)
                             .arg(run.rows)
                             .arg(run.statements),
                    run.refresh, run.refreshBare);
        printFigure(out, QStringLiteral("  the list alone vs best bare list (%1)").arg(run.bareWhich), run.list, run.bare);
        out << QStringLiteral("  shown %1 / %2, totals' statement %3 h / %4 h, listed sums %5 h / %6 h\n")
                   .arg(run.shownAbr, run.shownReal)
                   .arg(run.totalAbr, 0, 'f', 2)
                   .arg(run.totalReal, 0, 'f', 2)
                   .arg(run.sumsAbr, 0, 'f', 2)
                   .arg(run.sumsReal, 0, 'f', 2);
    }
    delete w;
    delete Data;
    Data = nullptr;
    Registry::SetBaseFolder({});
    return 0;
}
