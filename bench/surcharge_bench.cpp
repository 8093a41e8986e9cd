// The surcharge calculation of the largest generated project whose customer has surcharge windows, priced on
// the main connection as the project window prices it; against the same work done bare: the statements it ran
// (windows, records, holidays, the pieces written) through the engine's own library, and the same pieces cut
// from the records by the bare side too. The first calculation of the process apart. Then the sums grid
// reopened, and the whole command of the project window (calculation window, calculation, sums grid).
//   surcharge_bench DATABASE [--rounds N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
// DIR: the program folder with sql/ (default: the build's programm/). Run with QT_QPA_PLATFORM=offscreen.
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/QueryTemplate.h"
#include "customers/CustomerRules.h"
#include "projects/Projekt.h"
#include "projects/Surcharges.h"

#include <QApplication>

using namespace lb;
using namespace lb::bench;

namespace {

struct Target {
    int kdnr = 0, project = 0, records = 0;
};

// The project with the most work records among those of customers with surcharge windows.
Target largestWithWindows(QSqlDatabase db)
{
    QSqlQuery q(db);
    QString err;
    Target t;
    if (Db::run(db, q,
                QStringLiteral("SELECT p.adrKdnr, p.id, count(*) FROM Std s INNER JOIN Projekt p ON p.id = s.ProjektID "
                               "WHERE p.adrKdnr IN (SELECT adrkdnr FROM U_Adr_stdaufschlag) "
                               "GROUP BY p.adrKdnr, p.id ORDER BY count(*) DESC, p.id LIMIT 1"),
                QVariantList{}, &err) &&
        q.next())
        t = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    return t;
}

struct Input {
    QList<SurchargeWindow> windows;
    struct Record {
        int id, day;
        QDateTime start, end;
        double billed;
    };
    QList<Record> records;
};

// What the calculation cuts, read once outside the clock, so the bare side cuts the same records.
Input inputOf(QSqlDatabase db, const Target &t)
{
    Input in;
    in.windows = ReadSurchargeWindows(db, t.kdnr);
    QSet<QDate> holidays;
    QHash<QDate, int> seen;
    QSqlQuery h(db);
    QString err;
    Db::run(db, h, QStringLiteral("SELECT Tag FROM Feiertage"), QVariantList{}, &err);
    while (h.next())
        ++seen[DbDate::fromDb(h.value(0)).date()];
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() == 1)
            holidays.insert(it.key());
    QSqlQuery q(db);
    Db::run(db, q, QStringLiteral("SELECT id, Datum, DatumEnde, DauerAbrechnung FROM Std WHERE ProjektID = ? AND Typ <> ? ORDER BY Datum"),
            {t.project, Data->TravelTypeId}, &err);
    while (q.next()) {
        const QDateTime start = DbDate::fromDb(q.value(1)), end = DbDate::fromDb(q.value(2));
        if (start.isValid() && end.isValid())
            in.records.append({q.value(0).toInt(), holidays.contains(start.date()) ? 1 : SurchargeDayNumber(start.date()), start,
                               end, q.value(3).toDouble()});
    }
    return in;
}

// The bare side's cutting: the same pieces; milliseconds, their count in `pieces`.
double cutBare(const Input &in, int *pieces)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    for (const Input::Record &r : in.records)
        n += int(CutAtSurchargeWindows(in.windows, r.day, r.id, r.start, r.end, r.billed).size());
    *pieces = n;
    return elapsedMs(t);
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

    int result = 0;
    try {
        const Target made = largestWithWindows(db);
        if (!made.project) {
            out << "no project of a customer with surcharge windows (a database made by an older lbgenerate?)\n";
            return 1;
        }
        const Input input = inputOf(db, made);
        out << "project " << made.project << " of customer " << made.kdnr << ": " << made.records << " work records, "
            << input.windows.size() << " windows\n";
        Figures compute, replay, sums, command;
        SurchargeRun run;
        int sumRows = 0, barePieces = 0;
        QList<Statement> statements;
        QString sumText;
        for (int r = 0; r <= args.rounds; ++r) {
            compute.addRound(r, recordedMs(statements, [&] {
                run = ComputeSurcharges(db, made.project, made.kdnr, Data->TravelTypeId);
            }));
            replay.addRound(r, bare.run(statements) + cutBare(input, &barePieces));
            // The sums grid reopened, every row's net amount read.
            QElapsedTimer t;
            t.start();
            Dataset summen(db);
            AddSurchargeNetField(summen);
            LoadTemplate(summen, QLatin1String(SurchargeTemplate::Sums));
            QStringList rows;
            for (summen.First(); !summen.Eof(); summen.Next())
                rows << QStringLiteral("%1 h x %2 = %3")
                            .arg(summen.value(QStringLiteral("Stunden")).toDouble(), 0, 'f', 2)
                            .arg(summen.value(QStringLiteral("Aufschlag")).toDouble(), 0, 'f', 2)
                            .arg(summen.value(QStringLiteral("gesamtnetto")).toDouble(), 0, 'f', 2);
            sums.addRound(r, elapsedMs(t));
            sumRows = int(rows.size());
            sumText = rows.join(QStringLiteral("; "));
        }
        // The project window's command: calculation window, calculation, sums grid.
        {
            TFprojekt window(nullptr, made.project);
            for (int r = 0; r <= args.rounds; ++r) {
                window.SurchargeProjectId = 0;
                QElapsedTimer t;
                t.start();
                window.ComputeProjectSurcharges();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                command.addRound(r, elapsedMs(t));
            }
            window.Projekt->Cancel();
        }
        out << "database: " << args.database << "\n" << run.records << " records priced, " << run.pieces << " pieces (bare: "
            << barePieces << "); " << statements.size() << " statements; bare failures: " << bare.failures() << '\n';
        if (bare.failures())
            out << "  last: " << bare.lastFailure() << '\n';
        printFigure(out, QStringLiteral("surcharge calculation vs bare (statements, cutting)"), compute, replay);
        printFigure(out, QStringLiteral("sums grid reopened (%1 rows)").arg(sumRows), sums);
        printFigure(out, QStringLiteral("project window command (window, calculation, sums)"), command);
        out << "sums: " << sumText << '\n';
    } catch (const DbError &e) {
        out << "error: " << e.message() << '\n';
        result = 1;
    }
    delete Data;
    Data = nullptr;
    return result;
}
