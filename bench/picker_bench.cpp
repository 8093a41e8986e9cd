// Opening the pickers on a generated database until they are ready to type in, and answering a search.
//   picker_bench [--db FILE] [--sql DIR] [--rounds N] [--pg SERVER-URI]
// Without --db a database with 5,000 customers, 20,000 projects and 10,000 work records is generated in a
// temporary folder. --sql is the folder of the query templates (default: the built program folder's sql/).
// --pg copies that SQLite database into a new database on the PostgreSQL server (given as the URI of a
// database there, e.g. $LB_TEST_PG) and measures on PostgreSQL; the copy is dropped at the end unless
// --keep is given (to look at query plans).
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "CopyToPostgres.h"
#include "Generator.h"

#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Schema.h"
#include "customers/Adressliste.h"
#include "customers/Stdpartner.h"
#include "customers/TodoListe.h"
#include "projects/Projektliste.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

struct Figures {
    QString what;
    double cold = 0;  // first run, caches empty
    QVector<double> warm;
};

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs `once` rounds+1 times; each returns the milliseconds it measured.
Figures measure(const QString &what, int rounds, const std::function<double(int round)> &once)
{
    Figures f{what, once(0), {}};
    for (int r = 1; r <= rounds; ++r)
        f.warm << once(r);
    return f;
}

void print(const Figures &f)
{
    QVector<double> v = f.warm;
    std::sort(v.begin(), v.end());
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
    d.show();
    QCoreApplication::processEvents();
}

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
            if (!message.startsWith(QLatin1String("This plugin does not support")))
                previous(type, context, message);
        });
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database made by lbgenerate"),
                             QStringLiteral("file"));
    QCommandLineOption sqlOpt(QStringLiteral("sql"), QStringLiteral("folder of the query templates"),
                              QStringLiteral("dir"));
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("runs per figure (20)"), QStringLiteral("n"),
                                 QStringLiteral("20"));
    QCommandLineOption pgOpt(QStringLiteral("pg"), QStringLiteral("measure on a copy on this PostgreSQL server"),
                             QStringLiteral("uri"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("keep the PostgreSQL copy"));
    p.addOptions({dbOpt, sqlOpt, roundsOpt, pgOpt, keepOpt});
    p.process(app);
    const int rounds = std::max(1, p.value(roundsOpt).toInt());

    QTemporaryDir tmp;
    const QString sqlDir = p.isSet(sqlOpt)
                               ? p.value(sqlOpt)
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../programm/sql");
    // The pickers read their templates from the program folder's sql/.
    QDir().mkpath(tmp.path() + QStringLiteral("/sql"));
    for (const char *name : {"lb-Adressliste.txt", "lb-projektliste.txt"}) {
        if (!QFile::copy(sqlDir + QLatin1Char('/') + QLatin1String(name),
                         tmp.path() + QStringLiteral("/sql/") + QLatin1String(name))) {
            out() << "template " << name << " not found in " << sqlDir << '\n';
            return 1;
        }
    }
    lb::SetProgramFolder(tmp.path());

    QString dbFile = p.value(dbOpt);
    QString err;
    if (dbFile.isEmpty()) {
        dbFile = tmp.path() + QStringLiteral("/bench.db");
        QElapsedTimer t;
        t.start();
        if (!lb::Db::openSqlite(QStringLiteral("LBconnection"), dbFile, &err, true)) {
            out() << err << '\n';
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("LBconnection"));
        lb::bench::GenOptions o;
        o.customers = 5000;
        o.projects = 20000;
        o.workRecords = 10000;
        o.until = QDate(2025, 12, 31);
        if (!lb::Schema::create(db, lb::Schema::Kind::Work, &err) || !lb::bench::generate(db, o, &err)) {
            out() << err << '\n';
            return 1;
        }
        out() << "generated " << dbFile << " in " << t.elapsed() << " ms\n";
    } else if (!lb::Db::openSqlite(QStringLiteral("LBconnection"), dbFile, &err)) {
        out() << err << '\n';
        return 1;
    }
    // The copy is made from the SQLite file; the pickers then work on the server.
    const QString pgServer = p.value(pgOpt);
    const QString pgName = QStringLiteral("lbbench_%1").arg(QCoreApplication::applicationPid());
    struct DropCopy {
        QString server, name;
        ~DropCopy()
        {
            if (!server.isEmpty()) {
                QSqlDatabase::database(QStringLiteral("LBconnection"), false).close();
                lb::bench::dropServerDatabase(server, name);
            }
        }
    } dropCopy;
    if (!pgServer.isEmpty()) {
        QElapsedTimer t;
        t.start();
        QString uri;
        if (!p.isSet(keepOpt))
            dropCopy = {pgServer, pgName};
        const QString fromConn = QStringLiteral("bench-sqlite");
        bool copied = false;
        {
            copied = lb::Db::openSqlite(fromConn, dbFile, &err) &&
                     lb::bench::copyToPostgres(QSqlDatabase::database(fromConn), pgServer, pgName,
                                               QStringLiteral("LBconnection"), &uri, &err);
            QSqlDatabase::database(fromConn, false).close();
        }
        QSqlDatabase::removeDatabase(fromConn);
        if (!copied) {
            out() << err << '\n';
            return 1;
        }
        out() << "copied to PostgreSQL " << uri << " in " << t.elapsed() << " ms\n";
    }
    // Errors would otherwise wait for a click.
    lb::ScriptedPrompter prompts;

    const int customers = scalarInt(QStringLiteral("select count(*) from Adr"));
    const int firstKdnr = scalarInt(QStringLiteral("select min(KDNR) from Adr"));
    const int projects = scalarInt(QStringLiteral("select count(*) from Projekt"));
    // The customer with the most projects, the worst case of the project picker.
    const int busiest = scalarInt(
        QStringLiteral("select adrKdnr from Projekt group by adrKdnr order by count(*) desc limit 1"));
    const int busiestCount = scalarInt(QStringLiteral("select count(*) from Projekt where adrKdnr = %1").arg(busiest));
    const QString prefix = lb::Db::scalar(QSqlDatabase::database(QStringLiteral("LBconnection")),
                                          QStringLiteral("select substr(NAME1, 1, 3) from Adr where deaktiviert = 0 "
                                                         "group by substr(NAME1, 1, 3) order by count(*) desc limit 1"))
                               .toString();
    out() << customers << " customers, " << projects << " projects; customer " << busiest << " has " << busiestCount
          << " projects; search prefix \"" << prefix << "\"\n";

    QList<Figures> all;
    int listed = 0;
    all << measure(QStringLiteral("customer picker: open until ready to type"), rounds, [&](int) {
        QElapsedTimer t;
        t.start();
        lb::TFAdressliste dlg;
        showReady(dlg);
        const double v = ms(t);
        listed = dlg.QAdressen->RecordCount();
        return v;
    });
    out() << "  (lists " << listed << " customers)\n";

    {
        lb::TFAdressliste dlg;
        showReady(dlg);
        const QStringList prefixes{prefix.left(1), prefix.left(2), prefix};
        int found = 0;
        all << measure(QStringLiteral("customer picker: prefix search (1-3 letters)"), rounds, [&](int round) {
            dlg.suche->clear();
            dlg.control->setCurrentIndex(0);
            QElapsedTimer t;
            t.start();
            dlg.suche->setText(prefixes[round % prefixes.size()]);
            QCoreApplication::processEvents();
            const double v = ms(t);
            found = dlg.QAdressen->RecordCount();
            return v;
        });
        out() << "  (\"" << prefix << "\" finds " << found << ")\n";
        all << measure(QStringLiteral("customer picker: letter tab"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            dlg.control->setCurrentIndex(1 + round % 26);
            QCoreApplication::processEvents();
            return ms(t);
        });
        all << measure(QStringLiteral("customer picker: sort by a column title"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            dlg.DBGrid2TitleClick(lb::TFAdressliste::SortFields().at(round % 3));
            QCoreApplication::processEvents();
            return ms(t);
        });
    }

    all << measure(QStringLiteral("project picker: open, busiest customer"), rounds, [&](int) {
        QElapsedTimer t;
        t.start();
        lb::TFProjektliste dlg;
        dlg.CustomerKdNr = busiest;
        showReady(dlg);
        return ms(t);
    });
    all << measure(QStringLiteral("project picker: open, customers in turn"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TFProjektliste dlg;
        dlg.CustomerKdNr = firstKdnr + (round * 997) % std::max(1, customers);
        showReady(dlg);
        return ms(t);
    });
    {
        lb::TFProjektliste dlg;
        dlg.CustomerKdNr = busiest;
        showReady(dlg);
        all << measure(QStringLiteral("project picker: tab change"), rounds, [&](int round) {
            QElapsedTimer t;
            t.start();
            dlg.control->setCurrentIndex((round + 1) % 2);
            QCoreApplication::processEvents();
            return ms(t);
        });
    }
    all << measure(QStringLiteral("contact picker: open"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TFStdpartner dlg;
        dlg.LoadForCustomer(firstKdnr + (round * 997) % std::max(1, customers));
        showReady(dlg);
        return ms(t);
    });
    all << measure(QStringLiteral("to-do picker: open"), rounds, [&](int round) {
        QElapsedTimer t;
        t.start();
        lb::TftodoListe dlg;
        dlg.LoadForCustomer(firstKdnr + (round * 997) % std::max(1, customers));
        showReady(dlg);
        return ms(t);
    });

    out() << '\n' << rounds << " runs each after a first (cold) run:\n";
    for (const Figures &f : all)
        print(f);
    if (!prompts.shown.isEmpty())
        out() << "messages: " << prompts.messages().join(QStringLiteral(" | ")) << '\n';
    return prompts.shown.isEmpty() ? 0 : 1;
}
