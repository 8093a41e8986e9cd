// The surcharge calculation of a large project: a customer with the 22 default windows and a project of
// 5,000 work records (made here, over two years, holidays of the database included, and removed again
// afterwards) priced on the main connection; against the same statements run bare. Then the sums grid
// reopened, and the whole command of the project window (calculation window, calculation, sums grid).
//   surcharge_bench DATABASE [--rounds N] [--records N] [--program DIR]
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

struct Made {
    int kdnr = 0, project = 0;
};

// A customer with the default windows and a project of `records` work records: mostly daytime, some
// evenings, nights and weekends, every tenth without billed hours, every twentieth travel.
Made makeProject(QSqlDatabase db, int records, QTextStream &out)
{
    Made m;
    m.kdnr = Db::scalar(db, QStringLiteral("SELECT COALESCE(MAX(KDNR), 0) + 1 FROM Adr")).toInt();
    const int nr = Db::scalar(db, QStringLiteral("SELECT COALESCE(MAX(Nr), 0) + 1 FROM Projekt")).toInt();
    const int employee = Db::scalar(db, QStringLiteral("SELECT MIN(id) FROM System_MA")).toInt();
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        QString err;
        QVariant id;
        if (!Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, Stdnetto) VALUES (?, 'Aufschlag-Messung', 85.5)"),
                      {m.kdnr}, &err) ||
            !Db::insertRow(db, QStringLiteral("Projekt"), {QStringLiteral("Nr"), QStringLiteral("adrKdnr"), QStringLiteral("Titel"),
                                                            QStringLiteral("Stdnetto")},
                           {nr, m.kdnr, QStringLiteral("Aufschlag-Messung"), 85.5}, QStringLiteral("id"), &id, &err))
            throw DbError(err);
        m.project = id.toInt();
        const QDateTime first = WallClock(QDate(2023, 1, 2), QTime(0, 0));
        QVariantList values;
        QStringList marks;
        auto flush = [&] {
            if (marks.isEmpty())
                return;
            if (!Db::exec(db, QStringLiteral("INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                             "DauerReal, DauerAbrechnung, Abrechnen, Inhalt) VALUES ") +
                                  marks.join(QLatin1Char(',')),
                          values, &err))
                throw DbError(err);
            marks.clear();
            values.clear();
        };
        for (int i = 0; i < records; ++i) {
            const int startMinutes = (i * 37 % 96) * 15;       // every quarter hour of the day
            const int minutes = 15 + (i * 53 % 48) * 15;       // 15 minutes to 12 hours
            const QDateTime start = first.addDays(i * 7 % 730).addSecs(qint64(startMinutes) * 60);
            const QDateTime end = start.addSecs(qint64(minutes) * 60);
            const double billed = i % 10 == 0 ? 0.0 : minutes / 60.0;
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 'Messung')");
            values << 100000 + i << m.kdnr << m.project << employee << (i % 20 == 0 ? Data->TravelTypeId : Data->StandardType)
                   << DbDate::toDb(start) << DbDate::toDb(end) << minutes / 60.0 << billed;
            if (marks.size() == 100)
                flush();
        }
        flush();
    });
    SurchargeTerms terms{QTime(8, 0), QTime(17, 0), QTime(22, 0), 1.25, 1.5, 2.0};
    StoreSurchargeWindows(db, m.kdnr, DefaultSurchargeWindows(terms));
    out << "made customer " << m.kdnr << " with " << CountSurchargeWindows(db, m.kdnr) << " windows, project " << m.project
        << " with " << records << " work records\n";
    return m;
}

void removeProject(QSqlDatabase db, const Made &m)
{
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        for (const char *sql : {"DELETE FROM Std WHERE ProjektID = ?", "DELETE FROM Projekt WHERE id = ?"})
            Db::exec(db, QLatin1String(sql), {m.project});
        for (const char *sql : {"DELETE FROM U_Adr_stdaufschlag WHERE adrkdnr = ?", "DELETE FROM Adr WHERE KDNR = ?"})
            Db::exec(db, QLatin1String(sql), {m.kdnr});
    });
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QCommandLineOption recordsOpt(QStringLiteral("records"), QStringLiteral("work records of the project"),
                                        QStringLiteral("n"), QStringLiteral("5000"));
    Arguments args(20, {recordsOpt}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    ScriptedPrompter prompter;
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();

    int result = 0;
    Made made;
    try {
        made = makeProject(db, args.value(recordsOpt).toInt(), out);
        Figures compute, replay, sums, command;
        SurchargeRun run;
        int sumRows = 0;
        QList<Statement> statements;
        QString sumText;
        for (int r = 0; r <= args.rounds; ++r) {
            const double ms =
                recordedMs(statements, [&] { run = ComputeSurcharges(db, made.project, made.kdnr, Data->TravelTypeId); });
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
            const double sumMs = elapsedMs(t);
            sumRows = int(rows.size());
            sumText = rows.join(QStringLiteral("; "));
            if (r == 0)
                continue; // driver and caches warming up
            compute.add(ms);
            sums.add(sumMs);
            replay.add(bare.run(statements));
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
                if (r > 0)
                    command.add(elapsedMs(t));
            }
            window.Projekt->Cancel();
        }
        out << "database: " << args.database << "\n" << run.records << " records priced, " << run.pieces << " pieces; "
            << statements.size() << " statements; bare failures: " << bare.failures() << '\n';
        if (bare.failures())
            out << "  last: " << bare.lastFailure() << '\n';
        printFigure(out, QStringLiteral("surcharge calculation vs replay"), compute, replay);
        printFigure(out, QStringLiteral("sums grid reopened (%1 rows)").arg(sumRows), sums);
        printFigure(out, QStringLiteral("project window command (window, calculation, sums)"), command);
        out << "sums: " << sumText << '\n';
    } catch (const DbError &e) {
        out << "error: " << e.message() << '\n';
        result = 1;
    }
    if (made.project)
        removeProject(db, made);
    delete Data;
    Data = nullptr;
    return result;
}
