// The customer window's pages "Projekte" and "Leistungsbogen" on a large database: moving to the customer with
// the most work records rebuilds both lists (read in full) and paints what changed; against the statements it
// issued run bare, and against the two list statements alone.
//   adrprojects_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// DIR: the program folder with sql/ and txt/ (default: the build's programm/).
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "customers/Adrwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lb;
using namespace lb::bench;

namespace {

// The measured switch, a function of its own so that a profiler can be pointed at it. False when the customer
// is no longer listed: the window would still show the one before, and its figures would be reported as his.
[[gnu::noinline]] bool switchToCustomer(TFAdr *w, int kdnr, int page, int &listedProjects, int &listedRecords)
{
    if (!Data->Adr->Locate(QStringLiteral("KDNR"), kdnr))
        return false;
    // Both pages' lists read in full, the shown page painted.
    listedProjects = Data->AdrProjektSQL->RecordCount();
    listedRecords = Data->ADRStundenSQL->RecordCount();
    w->control1->setCurrentIndex(page);
    settle();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(10, {}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    QTemporaryDir registry; // the window stores its last customer
    Registry::SetBaseFolder(registry.path());
    ScriptedPrompter prompter; // no dialogs during the run (the note types may be missing)

    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    const int busiest = busiestInStd(db, QStringLiteral("adrkdnr"));
    const int records = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std WHERE adrkdnr = ?"), {busiest}).toInt();
    const int projects = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE adrKdnr = ?"), {busiest}).toInt();
    Dataset *adr = Data->Adr;
    if (!adr->Locate(QStringLiteral("KDNR"), busiest)) {
        out << "customer " << busiest << " is not listed\n";
        return 1;
    }
    // Another customer to come from: the one listed after it.
    adr->Next();
    const int other = adr->value(QStringLiteral("KDNR")).toInt();

    Registry(QLatin1String(ProgramRegistryKey)).WriteInteger(QStringLiteral("Lastadrkdnr"), other);
    TFAdr *w = TFAdr::Open();
    w->resize(w->sizeHint());
    Dataset *projectList = Data->AdrProjektSQL, *recordList = Data->ADRStundenSQL;

    struct Setting {
        QString what;
        int projectItem, recordItem;
    };
    const Setting settings[] = {{QStringLiteral("items at start (open projects, open hours)"), 0, 0},
                                {QStringLiteral("all projects, records in projects"), 3, 2}};
    out << "database: " << args.database << "\nbusiest customer " << busiest << ": " << records << " work records, "
        << projects << " projects\n";
    for (const Setting &s : settings) {
        w->projektbox->setCurrentIndex(s.projectItem);
        w->Stundenbox->setCurrentIndex(s.recordItem);
        Figures program, replay, lists;
        int listedProjects = 0, listedRecords = 0;
        for (int r = 0; r <= args.rounds; ++r) {
            if (!adr->Locate(QStringLiteral("KDNR"), other)) {
                out << "customer " << other << " is no longer listed\n";
                return 1;
            }
            (void)projectList->RecordCount();
            (void)recordList->RecordCount();
            settle();
            QList<Statement> statements;
            bool switched = false;
            const double ms = recordedMs(
                statements, [&] { switched = switchToCustomer(w, busiest, r % 2, listedProjects, listedRecords); });
            if (!switched) {
                out << "customer " << busiest << " is no longer listed\n";
                return 1;
            }
            program.addRound(r, ms);
            replay.addRound(r, bare.run(statements));
            QList<Statement> both;
            for (const Statement &st : std::as_const(statements))
                if (st.sql.contains(QLatin1String("from projekt"), Qt::CaseInsensitive)
                    || st.sql.contains(QLatin1String("FROM Std, System_MA"), Qt::CaseInsensitive))
                    both << st;
            if (both.size() != 2) {
                out << "the two list statements not found among the " << statements.size() << " the switch ran\n";
                return 1;
            }
            lists.addRound(r, bare.run(both));
        }
        // Empty lists would time a switch that reads nothing: the customer has both, so a list's statement
        // is missing (its template not found in the program folder, see --program).
        if (s.projectItem == 3 && (listedProjects != projects || (records > 0 && listedRecords == 0))) {
            out << s.what << ": " << listedProjects << " of " << projects << " projects, " << listedRecords
                << " work records listed; are the program's templates found (--program)?\n";
            return 1;
        }
        out << s.what << ": " << listedProjects << " projects, " << listedRecords << " work records listed\n";
        printFigure(out, QStringLiteral("  switch to the busiest customer vs replay"), program, replay);
        printFigure(out, QStringLiteral("  switch to the busiest customer vs the two lists"), program, lists);
    }
    if (bare.failures())
        out << "bare failures: " << bare.failures() << ", last: " << bare.lastFailure() << '\n';
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete Data;
    Data = nullptr;
    Registry::SetBaseFolder({});
    return 0;
}
