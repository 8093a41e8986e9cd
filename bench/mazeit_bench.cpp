// The employee-time window and the customer monthly statistics on a large database:
//  - opening the window on the busiest employee with this week's filter (the week of that employee's
//    latest record), a new window each round;
//  - a click on another employee (both lists reloaded), alternating between the two busiest;
//  - the list with the filter off (all the employee's records) against the statements it ran, bare, read
//    alone and as the click until the window is painted, the first of the process apart;
//  - what the sums and the chart add over a one-year filter;
//  - the monthly statistics of the busiest customer for its busiest year;
//  - the memory of the list with the filter off, as the peak of a process of its own beside the raw size of
//    its values.
//   mazeit_bench DATABASE [--rounds N]    (QT_QPA_PLATFORM=offscreen without a display)
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// The query templates come from the build's program folder (../programm/sql beside this program).
#include "bench/BenchSupport.h"

#include "core/controls/DbGrid.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Session.h"
#include "records/MAzeit.h"
#include "records/MaStatistik.h"
#include "records/MonatStatistik.h"

#include <QApplication>
#include <QDir>
#include <QSpinBox>
#include <QToolButton>

using namespace lb;
using namespace lb::bench;

namespace {

struct Busiest {
    int id = 0;
    QString initials;
    qint64 rows = 0;
};

QList<Busiest> busiestEmployees(QSqlDatabase db)
{
    QSqlQuery q;
    Db::exec(db, QStringLiteral("SELECT System_MA.id, System_MA.Kuerzel, COUNT(*) FROM Std INNER JOIN System_MA ON "
                                "System_MA.id = Std.Mitarbeiter WHERE System_MA.Aktiv = 1 GROUP BY System_MA.id, "
                                "System_MA.Kuerzel ORDER BY COUNT(*) DESC LIMIT 2"),
             {}, nullptr, &q);
    QList<Busiest> out;
    while (q.next())
        out << Busiest{q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()};
    return out;
}

// Loads MATimeB as the window does, its rows read whole.
void loadRecords(int employee)
{
    LoadTemplate(*Data->MATimeB, QStringLiteral("lb-matime.txt"),
                 {QStringLiteral("and std.mitarbeiter=%1").arg(employee), QStringLiteral("ORDER BY Std.Datum desc")});
    Data->MATimeB->RecordCount();
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(10);
    if (!args.parse(app, out))
        return 2;
    SetProgramFolder(QDir(builtProgramFolder()).absolutePath());
    SetBars3DFolder(QDir(builtProgramFolder()).absolutePath()); // the monthly statistics fill their 3-D bars too
    if (!QFile::exists(SqlFolder + QStringLiteral("lb-matime.txt"))) {
        out << "no query templates in " << SqlFolder << " (build the program folder first)\n";
        return 2;
    }
    ScriptedPrompter prompter; // no dialogs during the run
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    const QList<Busiest> busiest = busiestEmployees(db);
    if (busiest.size() < 2) {
        out << "the database needs two active employees with work records\n";
        return 1;
    }
    const Busiest &top = busiest[0];
    session().Initials = top.initials;
    const QDateTime latest = DbDate::fromDb(
        Db::scalar(db, QStringLiteral("SELECT MAX(Datum) FROM Std WHERE Mitarbeiter = ?"), {top.id}));
    Data->setToday(latest.date());

    if (!args.memoryChild.isEmpty()) {
        // The list with the filter off in this process: its peak above the window open on the week.
        auto *w = new TFMAzeit;
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
        if (!Data->MATimeA->Locate(QStringLiteral("id"), top.id)) {
            out << "the busiest employee is not in the employee list\n";
            return 1;
        }
        QList<Statement> statements;
        const MemoryMark mark;
        Data->MATimeB->setFiltered(false);
        recordedMs(statements, [&] {
            w->MagitterCellClick();
            w->repaint();
            QCoreApplication::processEvents();
        });
        const long peak = mark.peakKb();
        reportMemory(out, peak, bare.rawBytes(statementsWith(statements, QLatin1String("LEFT JOIN Projekt"))));
        delete w;
        session().logOff();
        delete Data;
        Data = nullptr;
        return 0;
    }

    // Opening on the busiest employee with this week's filter: the first of the process apart.
    Figures opening;
    double first = 0;
    int weekRows = 0;
    for (int r = 0; r <= args.rounds; ++r) {
        QElapsedTimer t;
        t.start();
        auto *w = new TFMAzeit;
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
        const double ms = elapsedMs(t);
        r == 0 ? void(first = ms) : opening.add(ms);
        weekRows = Data->MATimeB->RecordCount();
        if (Data->MATimeA->value(QStringLiteral("id")).toInt() != top.id)
            out << "opened on another employee\n";
        delete w;
    }

    auto *w = new TFMAzeit;
    w->resize(1200, 700);
    w->show();
    QCoreApplication::processEvents();

    // A click on another employee: both lists.
    Figures click;
    for (int r = 0; r < 2 * args.rounds; ++r) {
        Data->MATimeA->Locate(QStringLiteral("id"), busiest[(r + 1) % 2].id);
        QElapsedTimer t;
        t.start();
        w->MagitterCellClick();
        QCoreApplication::processEvents();
        click.add(elapsedMs(t));
    }

    // The filter off: every record of the busiest employee, against the statements run bare; first as the
    // list is read, then as the user has it: the click until both lists are read and the window painted.
    // Figures of another employee's list would be reported as the busiest one's.
    if (!Data->MATimeA->Locate(QStringLiteral("id"), top.id)) {
        out << "the busiest employee is not in the employee list\n";
        return 1;
    }
    Data->MATimeB->setFiltered(false);
    Figures all, allBare, allShown, allShownBare;
    int allRows = 0;
    for (int r = 0; r <= args.rounds; ++r) {
        QList<Statement> statements;
        settle();
        allShown.addRound(r, recordedMs(statements, [&] {
            w->MagitterCellClick();
            settle();
        }));
        allShownBare.addRound(r, bare.run(statements));
        all.addRound(r, recordedMs(statements, [&] { loadRecords(top.id); }));
        allRows = Data->MATimeB->RecordCount();
        allBare.addRound(r, bare.run(statements));
    }
    // The same statements through Qt's driver alone (every value read as a QVariant): the share of the
    // driver in the difference to the bare library.
    Figures allDriver;
    {
        QList<Statement> statements;
        {
            StatementRecorder recorder;
            loadRecords(top.id);
            statements = recorder.statements();
        }
        for (int r = 0; r < args.rounds; ++r)
            allDriver.add(runThroughDriver(db, statements));
    }

    // One year: the sums (walked over the filtered rows) and the chart, each on top of the reload.
    const int year = latest.date().year() - 1;
    Data->MATimeB->setFilter(TFMAzeit::PeriodFilter(QDate(year, 1, 1), QDate(year, 12, 31)));
    Data->MATimeB->setFiltered(true);
    Figures reload, withSums, chart;
    const int yearRows = Data->MATimeB->RecordCount();
    auto *statistics = new TFMaStatistik(Data->MATimeB, w);
    for (int r = 0; r < args.rounds; ++r) {
        w->summe->setChecked(false);
        QElapsedTimer t;
        t.start();
        w->MagitterCellClick();
        reload.add(elapsedMs(t));
        w->summe->setChecked(true);
        t.restart();
        w->MagitterCellClick();
        withSums.add(elapsedMs(t));
        t.restart();
        statistics->BuildEmployeeChart();
        chart.add(elapsedMs(t));
    }
    Figures sumsAdd;
    for (int i = 0; i < reload.ms.size(); ++i)
        sumsAdd.add(withSums.ms[i] - reload.ms[i]);
    delete w;

    // The monthly statistics of the busiest customer in its busiest year.
    QSqlQuery q;
    Db::exec(db, QStringLiteral("SELECT adrkdnr, %1, COUNT(*) FROM Std GROUP BY adrkdnr, %1 ORDER BY COUNT(*) DESC LIMIT 1")
                     .arg(QStringLiteral("substr(%1, 1, 4)").arg(Db::dateText(db, QStringLiteral("Datum")))),
             {}, nullptr, &q);
    int customer = 0, customerYear = 0;
    qint64 customerRows = 0;
    if (q.next()) {
        customer = q.value(0).toInt();
        customerYear = q.value(1).toInt();
        customerRows = q.value(2).toLongLong();
    }
    auto *monthly = new TFMonatStatistik;
    monthly->resize(1000, 500);
    monthly->show();
    monthly->CustomerKdNr = customer;
    monthly->sjahr->setValue(customerYear);
    QCoreApplication::processEvents();
    Figures evaluation, evaluationBare;
    for (int r = 0; r < args.rounds; ++r) {
        QList<Statement> statements;
        evaluation.add(recordedMs(statements, [&] {
            monthly->Button1Click();
            QCoreApplication::processEvents();
        }));
        evaluationBare.add(bare.run(statements));
    }
    delete monthly;

    out << "database: " << args.database << "\nbusiest employee " << top.initials << " (" << top.rows
        << " records), week of " << latest.date().toString(Qt::ISODate) << ": " << weekRows << " rows\n";
    out << QStringLiteral("first open of the process (Qt's set-up included): %1 ms\n").arg(first, 0, 'f', 2);
    printFigure(out, QStringLiteral("open on the busiest employee, week filter"), opening);
    printFigure(out, QStringLiteral("click on another employee (both lists)"), click);
    printFigure(out, QStringLiteral("filter off: %1 rows read, vs replay").arg(allRows), all, allBare);
    printFigure(out, QStringLiteral("  the same through Qt's driver alone"), allDriver, allBare);
    printFigure(out, QStringLiteral("filter off: click until painted, vs its statements bare"), allShown, allShownBare);
    printFigure(out, QStringLiteral("year %1 (%2 rows): reload").arg(year).arg(yearRows), reload);
    printFigure(out, QStringLiteral("  the sums add"), sumsAdd);
    printFigure(out, QStringLiteral("  the chart"), chart);
    printFigure(out, QStringLiteral("monthly statistics, customer %1, %2 (%3 rows), vs replay").arg(customer).arg(customerYear).arg(customerRows),
                evaluation, evaluationBare);
    if (bare.failures())
        out << "bare failures: " << bare.failures() << ", last: " << bare.lastFailure() << '\n';
    printMemory(out, QStringLiteral("memory of the list, filter off (%1 rows)").arg(allRows),
                memoryInChild(QStringLiteral("list"), out));

    session().logOff();
    delete Data;
    Data = nullptr;
    return 0;
}
