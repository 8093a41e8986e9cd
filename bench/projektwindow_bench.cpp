// The project window on a large database: opening it on the project with the most work records, as the
// project manager and the customer window do (a new window each time, and the open window moving to it
// from another project), the work-record list loaded and the window painted.
//   projektwindow_bench DB [--rounds N] [--program DIR]   (DB as the program takes it: a ProgramIni file,
//   postgresql://... or a SQLite file made by lbgenerate; N runs per figure, 10; the query templates come from
//   DIR/sql, by default the build's program folder; run with QT_QPA_PLATFORM=offscreen)
#include "BenchSupport.h"

#include "core/app/Globals.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "projects/Projekt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double quantile(double q) const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * v.size()))];
    }
    QString text() const
    {
        double sum = 0;
        for (double v : ms)
            sum += v;
        return QStringLiteral("mean %1 ms, median %2 ms, max %3 ms (%4 runs)")
            .arg(ms.empty() ? 0 : sum / ms.size(), 0, 'f', 1)
            .arg(quantile(0.5), 0, 'f', 1)
            .arg(ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), 0, 'f', 1)
            .arg(ms.size());
    }
};

// Shows the project and lets the window paint; the time until it is on screen with its list.
double open(int projectId, int *rows)
{
    QElapsedTimer t;
    t.start();
    if (!lb::ShowProjectById(projectId))
        return -1;
    lb::Fprojekt->repaint();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = lb::Fprojekt->PrStundenSQL->RecordCount();
    return ms;
}

void closeWindow()
{
    lb::CloseProjectWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    lb::bench::Arguments args(10, {}, lb::bench::Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    lb::ScriptedPrompter prompter; // no dialogs during the run
    if (!lb::bench::connectDataModule(args.database, out))
        return 1;

    QSqlDatabase db = lb::Data->LBconnection();
    const qint64 projects = lb::Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Projekt")).toLongLong();
    const qint64 records = lb::Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std")).toLongLong();
    const int busiest = lb::bench::busiestInStd(db, QStringLiteral("ProjektID"));
    const int other = lb::Db::scalar(db, QStringLiteral("SELECT min(id) FROM Projekt WHERE id <> ?"), {busiest}).toInt();

    // Qt's one-time set-up (fonts, style) falls on the first widget a process shows: measured apart.
    QElapsedTimer warm;
    warm.start();
    {
        QWidget probe;
        probe.show();
        QCoreApplication::processEvents();
    }
    const double firstWidget = warm.nsecsElapsed() / 1e6;

    int rows = 0;
    Stats fresh, moved;
    double firstOpen = 0;
    for (int r = 0; r <= args.rounds; ++r) {
        const double ms = open(busiest, &rows);
        if (ms < 0 || rows == 0 || !prompter.shown.isEmpty()) {
            out << "project " << busiest << " not shown: " << prompter.messages().join(QLatin1Char('|')) << '\n';
            return 1;
        }
        // The first run of a process also reads the window's layout and the query template once.
        if (r == 0)
            firstOpen = ms;
        else
            fresh.add(ms);
        closeWindow();
    }
    for (int r = 0; r < args.rounds; ++r) {
        open(other, &rows);
        moved.add(open(busiest, &rows));
    }
    closeWindow();

    out << "projects: " << projects << ", work records: " << records << '\n'
        << "busiest project: id " << busiest << " with " << rows << " work records\n"
        << "first widget of the process (Qt set-up): " << QString::number(firstWidget, 'f', 1) << " ms\n"
        << "first open of the process:               " << QString::number(firstOpen, 'f', 1) << " ms\n"
        << "open a new window on it, shown:          " << fresh.text() << '\n'
        << "open window moving to it, shown:         " << moved.text() << '\n';

    lb::session().logOff();
    delete lb::Data;
    lb::Data = nullptr;
    return 0;
}
