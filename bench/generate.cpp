// Creates a work-record database filled with realistic test data, for benchmarks.
#include "bench/Generator.h"
#include "core/data/Db.h"
#include "core/data/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

void removeDatabase(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lbgenerate"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Legt eine Leistungsdatenbank (SQLite) mit Testdaten an."));
    p.addHelpOption();
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Neue Datenbankdatei."), QStringLiteral("datei"));
    lb::bench::GenOptions o;
    struct Count {
        const char *name, *help;
        int *value;
    };
    const Count counts[] = {{"customers", "Anzahl Kunden", &o.customers},
                            {"projects", "Anzahl Projekte", &o.projects},
                            {"records", "Anzahl Leistungsbögen", &o.workRecords},
                            {"employees", "Anzahl Mitarbeiter", &o.employees},
                            {"years", "Zeitraum in Jahren bis heute", &o.years}};
    QList<QCommandLineOption> countOptions;
    for (const Count &c : counts)
        countOptions.append(QCommandLineOption(QString::fromLatin1(c.name),
                                               QStringLiteral("%1 (%2).").arg(QString::fromUtf8(c.help)).arg(*c.value),
                                               QStringLiteral("n")));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Startwert des Zufallsgenerators (%1).").arg(o.seed),
                            QStringLiteral("s"));
    p.addOption(outOpt);
    p.addOptions(countOptions);
    p.addOption(seed);
    p.process(app);

    if (!p.isSet(outOpt)) {
        err() << "Bitte die neue Datenbankdatei mit --out angeben.\n";
        return 2;
    }
    for (size_t i = 0; i < std::size(counts); ++i) {
        const QCommandLineOption &opt = countOptions.at(qsizetype(i));
        if (!p.isSet(opt))
            continue;
        bool ok = false;
        const int v = p.value(opt).toInt(&ok);
        if (!ok || v < 0) {
            err() << "--" << counts[i].name << ": keine gültige Anzahl: " << p.value(opt) << '\n';
            return 2;
        }
        *counts[i].value = v;
    }
    if (p.isSet(seed)) {
        bool ok = false;
        o.seed = p.value(seed).toUInt(&ok);
        if (!ok) {
            err() << "--seed: keine gültige Zahl: " << p.value(seed) << '\n';
            return 2;
        }
    }

    const QString file = QFileInfo(p.value(outOpt)).absoluteFilePath();
    if (QFileInfo::exists(file)) {
        err() << file << " existiert bereits; eine vorhandene Datei wird nicht überschrieben.\n";
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const QString conn = QStringLiteral("lbgenerate");
    QString error;
    bool ok = false;
    {
        if (lb::Db::openSqlite(conn, file, &error, true)) {
            QSqlDatabase db = QSqlDatabase::database(conn);
            ok = lb::Schema::create(db, lb::Schema::Kind::Work, &error);
            if (ok) {
                const bool tty = isatty(fileno(stderr));
                ok = lb::bench::generate(db, o, &error, [tty](int percent) {
                    if (tty)
                        err() << "\r" << percent << " %" << Qt::flush;
                    else if (percent % 10 == 0)
                        err() << percent << " %\n" << Qt::flush;
                });
                if (tty)
                    err() << '\n';
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok) {
        removeDatabase(file);
        err() << "Fehler: " << error << '\n';
        return 1;
    }
    const double seconds = timer.elapsed() / 1000.0;
    const double mb = QFileInfo(file).size() / (1024.0 * 1024.0);
    out() << file << ": " << o.employees << " Mitarbeiter, " << o.customers << " Kunden, " << o.projects
          << " Projekte, " << o.workRecords << " Leistungsbögen über " << o.years << " Jahre (Startwert " << o.seed
          << ")\n"
          << QStringLiteral("Dauer %1 s, Dateigröße %2 MB\n").arg(seconds, 0, 'f', 1).arg(mb, 0, 'f', 1);
    return 0;
}
