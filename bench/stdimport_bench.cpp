// The time-entry import on a large database: a file of 10,000 lines imported through the dialog into the
// project with the most work records (reading, checking, numbering and storing in one transaction, and the
// log), against the statements it issued run bare. Each round's records are removed again afterwards, and
// the employee the bench imports for (a number range above every stored number) goes at the end. The first
// import of the process apart.
//   stdimport_bench DATABASE [--rounds N] [--lines N] [--program DIR]
// DATABASE: a ProgramIni file, a PostgreSQL path (postgresql://...) or a SQLite file made by lbgenerate.
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "records/Stdimport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

using namespace lb;
using namespace lb::bench;

namespace {

QByteArray importFile(int lines)
{
    QByteArray out;
    const QDate first(2025, 1, 2);
    for (int i = 0; i < lines; ++i)
        out += first.addDays(i % 3000).toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + ';' +
               QTime(7 + i % 10, (i * 7) % 60).toString(QStringLiteral("hh:mm")).toLatin1() + ';' +
               QByteArray::number(1 + i % 8) + ",25h;Frau M\xC3\xBCller;\"Wartung Server " + QByteArray::number(i) +
               " gepr\xC3\xBC" "ft\"\r\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    quietOffscreen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QCommandLineOption linesOpt(QStringLiteral("lines"), QStringLiteral("lines of the import file"), QStringLiteral("n"),
                                      QStringLiteral("10000"));
    Arguments args(5, {linesOpt}, Arguments::WithProgramFolder);
    if (!args.parse(app, out))
        return 2;
    const int lines = std::max(1, args.value(linesOpt).toInt());

    ScriptedPrompter prompter; // a refusal is counted, not waited for
    const std::unique_ptr<BareConnection> bareConnection = connectDataModule(args.database, out);
    if (!bareConnection)
        return 1;
    BareConnection &bare = *bareConnection;
    QSqlDatabase db = Data->LBconnection();
    const int project = busiestInStd(db, QStringLiteral("ProjektID"));
    const int kdnr = Db::scalar(db, QStringLiteral("SELECT adrKdnr FROM Projekt WHERE id = ?"), {project}).toInt();
    const qint64 from = std::max<qint64>(Db::scalar(db, QStringLiteral("SELECT max(Nr) FROM Std")).toLongLong(),
                                         Db::scalar(db, QStringLiteral("SELECT max(NrKreisbis) FROM System_MA")).toLongLong()) + 1;
    QString error;
    if (!Db::exec(db, QStringLiteral("INSERT INTO System_MA (Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) "
                                     "VALUES ('Zzimport', 'Bench', 'ZZB', ?, ?, 1)"),
                  {from, from + lines - 1}, &error)) {
        out << "employee: " << error << '\n';
        return 1;
    }
    const int employee = Db::scalar(db, QStringLiteral("SELECT id FROM System_MA WHERE Kuerzel = 'ZZB'")).toInt();
    const auto removeRecords = [&] {
        Db::exec(db, QStringLiteral("DELETE FROM Std WHERE Mitarbeiter = ?"), {employee});
    };

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zeiten.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(importFile(lines)) < 0) {
            out << "file: " << f.errorString() << '\n';
            return 1;
        }
    }

    Figures program, bareFigures;
    int failures = 0;
    for (int r = 0; r <= args.rounds; ++r) {
        Tfstdimport dlg;
        dlg.ProjectId = project;
        dlg.CustomerKdNr = kdnr;
        dlg.maBox->setCurrentIndex(dlg.maBox->findText(QStringLiteral("Bench Zzimport")));
        if (dlg.EmployeeId != employee) {
            out << "the bench employee is not offered\n";
            failures = 1;
            break;
        }
        dlg.ImportFileName = file;
        QList<Statement> statements;
        bool stored = false;
        const double ms = recordedMs(statements, [&] { stored = dlg.Button1Click(); });
        program.addRound(r, ms);
        const int count = Db::scalar(db, QStringLiteral("SELECT count(*) FROM Std WHERE Mitarbeiter = ?"), {employee}).toInt();
        removeRecords();
        if (!stored || count != lines) {
            out << "import failed (" << count << " records): " << prompter.messages().join(QLatin1Char('|')) << '\n';
            failures = 1;
            break;
        }
        bareFigures.addRound(r, bare.run(statements));
        removeRecords();
    }
    Db::exec(db, QStringLiteral("DELETE FROM System_MA WHERE id = ?"), {employee});

    out << "project " << project << ", " << lines << " lines\n";
    printFigure(out, QStringLiteral("import through the dialog"), program, bareFigures);
    if (bare.failures())
        out << "bare failures: " << bare.failures() << " (" << bare.lastFailure() << ")\n";
    return failures;
}
