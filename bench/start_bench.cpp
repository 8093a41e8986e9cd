// Program start on a large database: the main data module connecting (Data->Connect) and then the main
// window's own statements (the open hours of its status bar, the logged-on employee, as TFmain runs
// them), against the engine's library opening a connection and running the same statements bare.
//   start_bench DATABASE [--rounds N]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"

#include <QCoreApplication>

#include <cmath>

using namespace lb;
using namespace lb::bench;

namespace {

// The main window's start statements on the module's datasets, as TFmain::UpdateOpenHours and
// TFmain::readEmployee run them.
void mainWindowStatements(TData &data)
{
    Dataset *q = data.offeneStunden;
    q->Open();
    volatile double hours = q->IsEmpty() ? 0.0 : std::trunc(q->FieldByName(QStringLiteral("offeneSTD")).AsFloat());
    (void)hours;
    q->Close();
    Dataset *e = data.Query;
    e->Close();
    e->SQL().clear();
    e->SQL() << QStringLiteral("SELECT id, Kuerzel FROM System_MA WHERE Kuerzel = :kuerzel");
    e->clearParams();
    e->setParam(QStringLiteral("kuerzel"), QStringLiteral("BE"));
    e->Open();
    volatile int id = e->IsEmpty() ? 0 : e->FieldByName(QStringLiteral("id")).AsInteger();
    (void)id;
    e->Close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Arguments args(10);
    if (!args.parse(app, out))
        return 2;
    const QString path = args.database;
    const int rounds = args.rounds;

    Figures connect, start, bareConnect, bareStart;
    double firstConnect = 0;
    QList<Statement> connectStatements, windowStatements;
    std::unique_ptr<BareConnection> bare;
    for (int r = 0; r <= rounds; ++r) {
        QElapsedTimer t;
        t.start();
        {
            StatementRecorder recorder;
            TData data;
            data.DBPath = path;
            try {
                data.Connect();
                const double c = elapsedMs(t);
                connectStatements = recorder.statements();
                StatementRecorder windowRecorder;
                mainWindowStatements(data);
                windowStatements = windowRecorder.statements();
                if (r == 0) {
                    firstConnect = c;
                } else {
                    connect.add(c);
                    start.add(elapsedMs(t));
                }
            } catch (const std::exception &e) {
                out << "start: " << e.what() << '\n';
                return 1;
            }
            if (!bare)
                bare = std::make_unique<BareConnection>(path, data.LBconnection());
            data.Disconnect();
        }
        if (!bare->ready(out))
            return 1;
        const double open = bare->reconnect();
        const double c = bare->run(connectStatements);
        const double w = bare->run(windowStatements);
        if (r > 0) {
            bareConnect.add(open + c);
            bareStart.add(open + c + w);
        }
    }

    out << "database: " << path << '\n'
        << "statements: " << connectStatements.size() << " to connect, " << windowStatements.size()
        << " of the main window; bare failures: " << bare->failures() << '\n';
    if (bare->failures())
        out << "  last: " << bare->lastFailure() << '\n';
    out << QStringLiteral("first start of the process (driver loaded): %1 ms\n").arg(firstConnect, 0, 'f', 2);
    printFigure(out, QStringLiteral("start: Data->Connect"), connect, bareConnect);
    printFigure(out, QStringLiteral("start to the main window's statements"), start, bareStart);
    return 0;
}
