// Opening the pickers until they are ready to type in, and answering a search.
//   picker_bench DB [--rounds N] [--program DIR]
// DB as the program takes it: a ProgramIni file, postgresql://... or a SQLite file made by lbgenerate. The
// pickers read their query templates from the program folder's sql/ (default: the one the build made).
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "BenchSupport.h"

#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "customers/Adressliste.h"
#include "customers/Stdpartner.h"
#include "customers/TodoListe.h"
#include "projects/Projektliste.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// Holding the stream in a function builds it on first use; later calls share that one buffer, so
// text from print and main comes out in the order written.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// warm keeps the times in the order run; print sorts a copy, so the measured order stays intact.
struct Figures {
    QString what;
    double cold = 0;  // first run, caches empty
    QVector<double> warm;
};

// Runs `once` rounds+1 times; each returns the milliseconds it measured.
Figures measure(const QString &what, int rounds, const std::function<double(int round)> &once)
{
    // Round 0 is the cold run, so the callbacks see the numbers 0 to rounds, and 20 rounds mean 21
    // calls.
    Figures f{what, once(0), {}};
    for (int r = 1; r <= rounds; ++r)
        f.warm << once(r);
    return f;
}

void print(const Figures &f)
{
    QVector<double> v = f.warm;
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper of the two middle values: for 20 runs index 10, the
    // 11th fastest. Zero rounds print 0 instead of reading an empty vector.
    const double median = v.isEmpty() ? 0 : v[v.size() / 2];
    const double worst = v.isEmpty() ? 0 : v.last();
    out() << QStringLiteral("%1  first %2 ms   median %3 ms   max %4 ms\n")
                 .arg(f.what, -52)
                 .arg(f.cold, 7, 'f', 1)
                 .arg(median, 7, 'f', 1)
                 .arg(worst, 7, 'f', 1)
          << Qt::flush;
}

// Shows a dialog and lets the event loop lay it out and paint it: then it takes keys.
void showReady(QDialog &d)
{
    // show() returns at once, where exec() would block until the dialog is closed. One pass over
    // the pending events then does the layout and painting inside the caller's timing.
    d.show();
    QCoreApplication::processEvents();
}

// Looks the connection up by name, so main calls it only after connectDataModule has succeeded. A
// NULL result, such as min(KDNR) of an empty table, becomes 0.
int scalarInt(const QString &sql)
{
    return lb::Db::scalar(QSqlDatabase::database(QStringLiteral("LBconnection")), sql).toInt();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform reports every raise() and size hint it cannot pass on.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            // The lambda captures nothing, as a Qt message handler must be a plain function
            // pointer; it reaches previous only because that is static. Installing it ahead of
            // QApplication also covers messages from the platform's start.
            if (!message.startsWith(QLatin1String("This plugin does not support")))
                previous(type, context, message);
        });
    QApplication app(argc, argv);
    lb::bench::Arguments args(20, {}, lb::bench::Arguments::WithProgramFolder);
    if (!args.parse(app, out()))
        return 2;
    const int rounds = args.rounds;
    // Exit code 1 stands for a failed connection, 2 above for arguments that did not parse.
    if (!lb::bench::connectDataModule(args.database, out()))
        return 1;
    // Errors would otherwise wait for a click.
    lb::ScriptedPrompter prompts;

    const int customers = scalarInt(QStringLiteral("select count(*) from Adr"));
    const int firstKdnr = scalarInt(QStringLiteral("select min(KDNR) from Adr"));
    const int projects = scalarInt(QStringLiteral("select count(*) from Projekt"));
    // The customer with the most projects, the worst case of the project picker.
    const int busiest = scalarInt(
        QStringLiteral("select adrKdnr from Projekt group by adrKdnr order by count(*) desc limit 1"));
    const int busiestCount = scalarInt(QStringLiteral("select count(*) from Projekt where adrKdnr = %1").arg(busiest));
    // The commonest first three letters among customers not deactivated, so the search has many
    // rows to find.
    const QString prefix = lb::Db::scalar(QSqlDatabase::database(QStringLiteral("LBconnection")),
                                          QStringLiteral("select substr(NAME1, 1, 3) from Adr where deaktiviert = 0 "
                                                         "group by substr(NAME1, 1, 3) order by count(*) desc limit 1"))
                               .toString();
    out() << customers << " customers, " << projects << " projects; customer " << busiest << " has " << busiestCount
          << " projects; search prefix \"" << prefix << "\"\n";

    QList<Figures> all;
    int listed = 0;
    // Each round builds a new dialog with the clock already running, so construction counts. The
    // time is taken before the records are counted and before the dialog is destroyed.
    all << measure(QStringLiteral("customer picker: open until ready to type"), rounds, [&](int) {
        QElapsedTimer t;
        t.start();
        lb::TFAdressliste dlg;
        showReady(dlg);
        const double v = lb::bench::elapsedMs(t);
        listed = dlg.QAdressen->RecordCount();
        return v;
    });
    out() << "  (lists " << listed << " customers)\n";

    {
        // One open dialog serves the three measurements in this block, so their first figure is
        // the first action in a loaded picker, not a cold start.
        lb::TFAdressliste dlg;
        showReady(dlg);
        const QStringList prefixes{prefix.left(1), prefix.left(2), prefix};
        int found = 0;
        all << measure(QStringLiteral("customer picker: prefix search (1-3 letters)"), rounds, [&](int round) {
            // Done before the clock starts: emptying the field makes the following setText a real
            // change of text, and every search starts from tab 0.
            dlg.suche->clear();
            dlg.control->setCurrentIndex(0);
            QElapsedTimer t;
            t.start();
            // Rounds 0, 1, 2 search one, two and three letters, then round 3 starts over with one.
            dlg.suche->setText(prefixes[round % prefixes.size()]);
            QCoreApplication::processEvents();
            const double v = lb::bench::elapsedMs(t);
            found = dlg.QAdressen->RecordCount();
            return v;
        });
        out() << "  (\"" << prefix << "\" finds " << found << ")\n";
        all << measure(QStringLiteral("customer picker: letter tab"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            // Rounds 0 to 25 select tabs 1 to 26 and round 26 returns to tab 1. Tab 0 is left out,
            // and successive rounds never pick the same tab, which would change nothing.
            dlg.control->setCurrentIndex(1 + round % 26);
            QCoreApplication::processEvents();
            return lb::bench::elapsedMs(t);
        });
        all << measure(QStringLiteral("customer picker: sort by a column title"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            // Takes the first three sort fields in turn, so SortFields() must hold at least three.
            dlg.DBGrid2TitleClick(lb::TFAdressliste::SortFields().at(round % 3));
            QCoreApplication::processEvents();
            return lb::bench::elapsedMs(t);
        });
    }

    all << measure(QStringLiteral("project picker: open, busiest customer"), rounds, [&](int) {
        QElapsedTimer t;
        t.start();
        lb::TFProjektliste dlg;
        // Set before the dialog is shown, so that opening it already has the customer.
        dlg.CustomerKdNr = busiest;
        showReady(dlg);
        return lb::bench::elapsedMs(t);
    });
    all << measure(QStringLiteral("project picker: open, customers in turn"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TFProjektliste dlg;
        // The step of 997 spreads the rounds over the customers: with 2000 of them, rounds 0 to 3
        // add 0, 997, 1994 and 991 to the lowest number. max avoids a division by zero when the
        // table is empty.
        dlg.CustomerKdNr = firstKdnr + (round * 997) % std::max(1, customers);
        showReady(dlg);
        return lb::bench::elapsedMs(t);
    });
    {
        lb::TFProjektliste dlg;
        dlg.CustomerKdNr = busiest;
        showReady(dlg);
        all << measure(QStringLiteral("project picker: tab change"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            // Alternates between tabs 1 and 0, starting with 1, so each round after the first is a
            // real change.
            dlg.control->setCurrentIndex((round + 1) % 2);
            QCoreApplication::processEvents();
            return lb::bench::elapsedMs(t);
        });
    }
    all << measure(QStringLiteral("contact picker: open"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TFStdpartner dlg;
        // Loading runs within the timed part and before showing, so the figure includes it.
        dlg.LoadForCustomer(firstKdnr + (round * 997) % std::max(1, customers));
        showReady(dlg);
        return lb::bench::elapsedMs(t);
    });
    all << measure(QStringLiteral("to-do picker: open"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TftodoListe dlg;
        dlg.LoadForCustomer(firstKdnr + (round * 997) % std::max(1, customers));
        showReady(dlg);
        return lb::bench::elapsedMs(t);
    });

    out() << '\n' << rounds << " runs each after a first (cold) run:\n";
    for (const Figures &f : all)
        print(f);
    if (!prompts.shown.isEmpty())
        out() << "messages: " << prompts.messages().join(QStringLiteral(" | ")) << '\n';
    // Any message the pickers raised makes the run fail, though the figures are still printed: a
    // dialog that reported an error may not have done the work being timed.
    return prompts.shown.isEmpty() ? 0 : 1;
}
