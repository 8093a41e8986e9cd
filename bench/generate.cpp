// Creates a work-record database filled with realistic test data, for benchmarks: a new SQLite file
// (--out FILE) or the tables of an empty PostgreSQL database (--database postgresql://...).
#include "bench/Generator.h"
#include "core/data/Account.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"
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

// The stream is built at the first call and shared by later ones, so everything written through it
// goes through one buffer in order; stdout carries just the closing summary.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Progress and error messages go here, which keeps them out of a redirected stdout.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

void removeDatabase(const QString &file)
{
    // The empty suffix is the database file itself, the others the side files SQLite may leave
    // beside it. A missing one merely makes remove() return false, which is ignored.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

// Checks the arguments before any database is touched, then opens, creates the tables, fills them
// and reports. Returns 2 for unusable arguments, 1 when the target file exists or the work fails,
// 0 on success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lbgenerate"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Legt eine Leistungsdatenbank mit Testdaten an."));
    p.addHelpOption();
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Neue Datenbankdatei (SQLite)."), QStringLiteral("datei"));
    QCommandLineOption dbOpt(QStringLiteral("database"),
                             QStringLiteral("Leere PostgreSQL-Datenbank (postgresql://rechner/datenbank oder service=name); "
                                            "die Tabellen werden angelegt, wenn sie fehlen."),
                             QStringLiteral("pfad"));
    lb::bench::GenOptions o;
    struct Count {
        const char *name, *help;
        int *value;
    };
    // Each entry points into `o`: the field supplies the default shown in the help and later
    // receives the parsed value, so `o` has to outlive this table.
    const Count counts[] = {{"customers", "Anzahl Kunden", &o.customers},
                            {"projects", "Anzahl Projekte", &o.projects},
                            {"records", "Anzahl Leistungsbögen", &o.workRecords},
                            {"employees", "Anzahl Mitarbeiter", &o.employees},
                            {"years", "Zeitraum in Jahren bis heute", &o.years}};
    // Filled in the order of `counts`; the parsing loop below pairs the two lists by index.
    QList<QCommandLineOption> countOptions;
    for (const Count &c : counts)
        countOptions.append(QCommandLineOption(QString::fromLatin1(c.name),
                                               QStringLiteral("%1 (%2).").arg(QString::fromUtf8(c.help)).arg(*c.value),
                                               QStringLiteral("n")));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Startwert des Zufallsgenerators (%1).").arg(o.seed),
                            QStringLiteral("s"));
    QCommandLineOption initialsOpt(
        QStringLiteral("initials"),
        QStringLiteral("Kürzel des Benutzers, der den Programmordner eingerichtet hat; er wird der erste Mitarbeiter "
                       "(wie bei lbinstall: aus dem Benutzerkonto)."),
        QStringLiteral("kürzel"));
    p.addOption(outOpt);
    p.addOption(initialsOpt);
    p.addOption(dbOpt);
    p.addOptions(countOptions);
    p.addOption(seed);
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    p.process(app);

    // Equal means both or neither were given; exactly one target is required.
    if (p.isSet(outOpt) == p.isSet(dbOpt)) {
        err() << "Bitte entweder die neue Datenbankdatei mit --out oder die PostgreSQL-Datenbank mit --database angeben.\n";
        return 2;
    }
    const QString server = p.value(dbOpt);
    if (p.isSet(dbOpt) && !lb::Db::isPostgresPath(server)) {
        err() << "--database: kein PostgreSQL-Pfad (postgresql://... oder service=...): " << server << '\n';
        return 2;
    }
    // An option that was not given leaves its default in `o` untouched.
    for (size_t i = 0; i < std::size(counts); ++i) {
        const QCommandLineOption &opt = countOptions.at(qsizetype(i));
        if (!p.isSet(opt))
            continue;
        bool ok = false;
        const int v = p.value(opt).toInt(&ok);
        // Zero is accepted. toInt() also clears `ok` for a number beyond int, so 3000000000 is
        // refused rather than wrapped.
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

    // The installing user gets an employee row, as lbinstall gives one, so "Meine Leistungsbogen" is filled.
    const QString account = lb::WindowsUserName();
    o.ownInitials = p.isSet(initialsOpt) ? p.value(initialsOpt) : lb::InitialsForAccount(account);
    // Without an account name the initials serve as the name too.
    o.ownName = account.isEmpty() ? o.ownInitials : account;
    QString why;
    if (!lb::ValidInitials(o.ownInitials, &why)) {
        err() << "--initials: " << why << '\n';
        return 2;
    }

    // From here on an empty `file` means the PostgreSQL case; clean-up and summary both choose by
    // it.
    const QString file = server.isEmpty() ? QFileInfo(p.value(outOpt)).absoluteFilePath() : QString();
    // Has to come before the open: a failed run deletes `file`, which would otherwise destroy a
    // database that was there before.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        err() << file << " existiert bereits; eine vorhandene Datei wird nicht überschrieben.\n";
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const QString conn = QStringLiteral("lbgenerate");
    QString error;
    bool ok = false;
    {
        if (server.isEmpty() ? lb::Db::openSqlite(conn, file, &error, true) : lb::Db::openDatabase(conn, server, &error)) {
            QSqlDatabase db = QSqlDatabase::database(conn);
            // A server database gets the tables unless it has them; the generator itself refuses one with rows.
            const bool hasTables =
                !server.isEmpty() && lb::Db::scalar(db, QStringLiteral("SELECT to_regclass('adr') IS NOT NULL"), {}, &error).toBool();
            // `error` is tested first because a failed lookup also yields false for `hasTables`,
            // and the tables would then be created on a wrong assumption. For SQLite `hasTables`
            // is false, so the schema is created each time.
            ok = error.isEmpty() && (hasTables || lb::Schema::create(db, lb::Schema::Kind::Work, &error));
            if (ok) {
                const bool tty = isatty(fileno(stderr));
                // On a terminal the carriage return rewrites one line; in a log only multiples of
                // ten are written, so 30 appears and 37 does not.
                ok = lb::bench::generate(db, o, &error, [tty](int percent) {
                    if (tty)
                        err() << "\r" << percent << " %" << Qt::flush;
                    else if (percent % 10 == 0)
                        err() << percent << " %\n" << Qt::flush;
                });
                // Ends the rewritten progress line, so that a following message starts on a line
                // of its own.
                if (tty)
                    err() << '\n';
            }
            db.close();
        }
    }
    // Qt wants no QSqlDatabase copy alive when a connection is removed; the block above exists so
    // that `db` is gone by now.
    QSqlDatabase::removeDatabase(conn);
    if (!ok) {
        // Also reached when the open itself failed. A half-filled file is deleted, so the same
        // command can be repeated; a server database is left as it is and the user is told.
        if (!file.isEmpty())
            removeDatabase(file);
        else
            err() << "Die Datenbank kann halb gefüllt sein; bitte vor einem neuen Versuch leeren oder neu anlegen.\n";
        err() << "Fehler: " << error << '\n';
        return 1;
    }
    const double seconds = timer.elapsed() / 1000.0;
    // Read after the connection is closed. 52428800 bytes give 50.0; a server database has no file
    // to measure, and the summary leaves the size out.
    const double mb = file.isEmpty() ? 0.0 : QFileInfo(file).size() / (1024.0 * 1024.0);
    // The counts are those in `o`, not rows counted in the database. With no employees the line
    // naming the first one is dropped.
    out() << (file.isEmpty() ? server : file) << ": " << o.employees << " Mitarbeiter, " << o.customers << " Kunden, " << o.projects
          << " Projekte, " << o.workRecords << " Leistungsbögen über " << o.years << " Jahre (Startwert " << o.seed
          << ")\n"
          << (o.employees > 0 ? QStringLiteral("Erster Mitarbeiter: %1 (%2)\n").arg(o.ownName, o.ownInitials) : QString())
          << QStringLiteral("Dauer %1 s").arg(seconds, 0, 'f', 1)
          << (file.isEmpty() ? QStringLiteral("\n") : QStringLiteral(", Dateigröße %1 MB\n").arg(mb, 0, 'f', 1));
    return 0;
}
