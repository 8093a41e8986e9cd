// The work-record window on a large database: opening it on one record as a list does ("id = %d"),
// and moving to the next record with every control following (the whole table and one project).
//   stdwindow_bench FILE    (FILE made by lbgenerate; run with QT_QPA_PLATFORM=offscreen)
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/app/Globals.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "records/Stdwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double mean() const
    {
        double s = 0;
        for (double v : ms)
            s += v;
        return ms.empty() ? 0 : s / ms.size();
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * v.size()))];
    }
    QString text() const
    {
        return QStringLiteral("mean %1 ms, median %2 ms, p95 %3 ms, max %4 ms (%5 runs)")
            .arg(mean(), 0, 'f', 2)
            .arg(quantile(0.5), 0, 'f', 2)
            .arg(quantile(0.95), 0, 'f', 2)
            .arg(max(), 0, 'f', 2)
            .arg(ms.size());
    }
};

double elapsedMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Moves `moves` times to the next record and lets the window repaint after each move.
Stats moveNext(lb::Tfstd *w, int moves)
{
    Stats s;
    w->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < moves && !w->std->Eof(); ++i) {
        QElapsedTimer t;
        t.start();
        w->std->Next();
        w->repaint();
        QCoreApplication::processEvents();
        s.add(elapsedMs(t));
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: stdwindow_bench FILE\n";
        return 2;
    }
    lb::ScriptedPrompter prompter; // no dialogs during the run
    lb::Data = new lb::TData;
    lb::Data->DBPath = QString::fromLocal8Bit(argv[1]);
    try {
        lb::Data->Connect();
    } catch (const std::exception &e) {
        out << "connect: " << e.what() << '\n';
        return 1;
    }
    lb::session().Initials = QStringLiteral("BE");
    lb::session().Admin = true; // every right, no user database needed

    QSqlDatabase db = lb::Data->LBconnection();
    const qint64 rows = lb::Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std")).toLongLong();
    const qint64 maxId = lb::Db::scalar(db, QStringLiteral("SELECT MAX(id) FROM Std")).toLongLong();

    // Qt's one-time set-up (fonts, style) falls on the first widget a process shows: measured apart.
    QElapsedTimer warm;
    warm.start();
    {
        QWidget probe;
        probe.show();
        QCoreApplication::processEvents();
    }
    const double firstWidget = elapsedMs(warm);

    // Opening from a list: the shared window, filtered on one id, shown. The first run of a process also
    // builds the index of the shared customer table that the minimum look-up uses (once per process).
    Stats open;
    for (int r = 0; r < 10; ++r) {
        const int id = int(maxId / 11 * (r + 1));
        QElapsedTimer t;
        t.start();
        lb::Tfstd *w = lb::Tfstd::ShowRecord(id);
        QCoreApplication::processEvents();
        open.add(elapsedMs(t));
        if (!w || w->std->currentKey().toInt() != id)
            out << "record " << id << " not shown\n";
        delete w;
    }

    // The whole table, from the middle on.
    QElapsedTimer t;
    t.start();
    auto *all = new lb::Tfstd;
    const double openAll = elapsedMs(t);
    all->std->Locate(QStringLiteral("id"), maxId / 2);
    const Stats nextAll = moveNext(all, 300);
    delete all;

    // One project with many records, as the project window opens it.
    const int project = lb::Db::scalar(db, QStringLiteral("SELECT ProjektID FROM Std WHERE ProjektID <> 0 "
                                                          "GROUP BY ProjektID ORDER BY COUNT(*) DESC LIMIT 1"))
                            .toInt();
    lb::Tfstd *proj = lb::Tfstd::ShowProject(project);
    const int projectRows = proj ? proj->std->RecordCount() : 0;
    const Stats nextProject = proj ? moveNext(proj, 300) : Stats();
    delete proj;

    out << "rows in Std:                          " << rows << '\n'
        << "first widget of the process (Qt set-up): " << QString::number(firstWidget, 'f', 1) << " ms\n"
        << "open on one record (id = %d), shown:  " << open.text() << '\n'
        << "  first open of the process:          " << QString::number(open.ms.front(), 'f', 1) << " ms\n"
        << "open on the whole table:              " << QString::number(openAll, 'f', 1) << " ms\n"
        << "next record, whole table:             " << nextAll.text() << '\n'
        << "next record, project of " << projectRows << " rows: " << nextProject.text() << '\n';

    lb::session().logOff();
    delete lb::Data;
    lb::Data = nullptr;
    return 0;
}
