// Project export and import on a large database: a project with 10,000 work records (made here) written
// as the file pair and read back into a new project, and deleting an hour type in the hour types window,
// the check whether work records, archived hours or the options use it included, against the same
// statements run bare. Everything the benchmark adds is removed again at the end.
// With --property N it runs instead the round trip of N generated projects of extreme values (see
// bench/ProjectRoundTrip.h) in DATABASE and exits 1 when a value did not come back as it was made.
//   projectfiles_bench DATABASE [--rounds N] [--records N] [--property N [--seed S]]
//   (QT_QPA_PLATFORM=offscreen without a display; the query templates come from the build's program folder)
#include "bench/BenchSupport.h"
#include "bench/ProjectRoundTrip.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Session.h"
#include "customers/Stdtypen.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectRules.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace lb;
using namespace lb::bench;

namespace {

// A project of the first customer with `records` work records, in one transaction; its id.
qint64 makeProject(QSqlDatabase db, int records)
{
    qint64 id = 0;
    Db::inWriteTransaction(db, QStringLiteral("Projekt"), [&] {
        const QVariant kdnr = Db::scalar(db, QStringLiteral("SELECT min(KDNR) FROM Adr"));
        QVariant counter;
        QString err;
        if (!Db::insertRow(db, QStringLiteral("Projekt"),
                           {QStringLiteral("Nr"), QStringLiteral("adrKdnr"), QStringLiteral("Titel"), QStringLiteral("Beschreibung"),
                            QStringLiteral("Beginn"), QStringLiteral("Mitarbeiter"), QStringLiteral("erstelltvon")},
                           {999999, kdnr, QStringLiteral("Benchmark Export"), QStringLiteral("Erster Absatz\r\nZweiter Absatz"),
                            QStringLiteral("2024-01-01 00:00:00"), 1, QStringLiteral("BE")},
                           QStringLiteral("id"), &counter, &err))
            throw DbError(err);
        id = counter.toLongLong();
        const QString sql = QStringLiteral(
            "INSERT INTO Std (Nr, adrkdnr, ProjektID, Ansprechpartner, Mitarbeiter, Datum, DatumEnde, erstellt, erstelltvon, "
            "Abrechnen, Inhalt, Notizen, Typ, DauerReal, DauerAbrechnung, Recnr, Ort) VALUES "
            "(?, ?, ?, 'Frau Weiß', 1, ?, ?, ?, 'BE', 1, ?, 'Notiz', 2, 1.25, 2.05, 'R-17', 'Hamburg')");
        const QDateTime start = WallClock(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 0; i < records; ++i) {
            const QDateTime from = start.addSecs(qint64(i) * 3600);
            if (!Db::exec(db, sql,
                          {900000 + i, kdnr, id, from, from.addSecs(75 * 60), from,
                           QStringLiteral("Arbeit %1: Kabel verlegt\r\nPatchfeld beschriftet, Öl geprüft").arg(i)},
                          &err))
                throw DbError(err);
        }
    });
    return id;
}

void removeProjects(QSqlDatabase db, const QList<qint64> &ids)
{
    Db::inWriteTransaction(db, QStringLiteral("Projekt"), [&] {
        for (qint64 id : ids) {
            Db::exec(db, QStringLiteral("DELETE FROM Std WHERE ProjektID = ?"), {id});
            Db::exec(db, QStringLiteral("DELETE FROM Projekt WHERE id = ?"), {id});
        }
    });
}

// The round trip of `projects` generated projects; removes them and their imports again.
int propertyRun(QSqlDatabase db, int projects, quint32 seed, QTextStream &out)
{
    QTemporaryDir dir;
    Dataset projekt(db);
    projekt.setTableName(QStringLiteral("Projekt"));
    BindProjectRules(projekt);
    projekt.Open();
    QElapsedTimer t;
    t.start();
    const roundtrip::Outcome o = roundtrip::run(db, projekt, dir.path(), seed, projects);
    const double ms = elapsedMs(t);
    removeProjects(db, o.made + o.imported);
    out << "round trip, seed " << seed << ": " << o.projects << " projects, " << o.records << " work records, "
        << o.utf8Files << " files as UTF-8, " << ms << " ms (made, exported, imported, compared)\n";
    for (const QString &d : o.differences.mid(0, 50))
        out << "  " << d << '\n';
    if (!o.differences.isEmpty())
        out << o.differences.size() << " values did not come back\n";
    return o.differences.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quietOffscreen();
    QTextStream out(stdout);
    const QCommandLineOption recordsOption(QStringLiteral("records"), QStringLiteral("work records of the project"),
                                           QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption propertyOption(QStringLiteral("property"), QStringLiteral("round trip of N generated projects"),
                                            QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("seed of --property (default: the time)"),
                                        QStringLiteral("S"));
    Arguments args(5, {recordsOption, propertyOption, seedOption});
    if (!args.parse(app, out))
        return 2;
    SetProgramFolder(builtProgramFolder());
    std::unique_ptr<BareConnection> bare = connectDataModule(args.database, out);
    if (!bare)
        return 1;
    ScriptedPrompter prompter; // every question answered Yes
    QSqlDatabase db = Data->LBconnection();
    if (args.isSet(propertyOption)) {
        const quint32 seed = args.isSet(seedOption) ? args.value(seedOption).toUInt()
                                                    : quint32(QDateTime::currentMSecsSinceEpoch());
        const int rc = propertyRun(db, args.value(propertyOption).toInt(), seed, out);
        session().logOff();
        delete Data;
        Data = nullptr;
        return rc;
    }
    const int records = args.value(recordsOption).toInt();
    const qint64 total = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std")).toLongLong();

    QList<qint64> made;
    int failures = 0;
    Figures exportMs, importMs, deleteMs, deleteBare, refusedMs;
    try {
        const qint64 source = makeProject(db, records);
        made << source;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("999999.txt"));
        Dataset projekt(db);
        projekt.setTableName(QStringLiteral("Projekt"));
        BindProjectRules(projekt);
        projekt.Open();

        for (int r = 0; r < args.rounds; ++r) {
            QElapsedTimer t;
            t.start();
            if (!projekt.Locate(QStringLiteral("id"), source))
                throw DbError(QStringLiteral("project not found"));
            QVariantList values;
            for (const ProjectFiles::Column &c : ProjectFiles::ProjectColumns())
                values << projekt.value(QLatin1String(c.name));
            const ProjectFiles::ExportResult result = ProjectFiles::ExportProjectFiles(db, values, source, path);
            exportMs.add(elapsedMs(t));
            if (result.workRecords != records)
                ++failures;

            t.restart();
            const QVariantList project = ProjectFiles::ReadProjectFile(path, db);
            const QList<QVariantList> lines = ProjectFiles::ReadWorkRecordFile(ProjectFiles::WorkRecordFileName(path), db);
            made << ProjectFiles::StoreProjectImport(projekt, project, lines);
            importMs.add(elapsedMs(t));
            if (Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID = ?"), {made.last()}).toInt() != records)
                ++failures;
        }

        // Deleting an unused type: every work record and archived hour looked at. A type in use as the
        // standard type is refused before that.
        TFstdtypen *w = TFstdtypen::Open();
        for (int r = 0; r < args.rounds; ++r) {
            QVariant id;
            QString err;
            if (!Db::insertRow(db, QStringLiteral("U_Std_Typen"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("Bench")},
                               QStringLiteral("id"), &id, &err))
                throw DbError(err);
            w->stdtypen->Refresh();
            if (!w->stdtypen->Locate(QStringLiteral("id"), id))
                throw DbError(QStringLiteral("type not found"));
            QList<Statement> statements;
            QElapsedTimer t;
            t.start();
            {
                StatementRecorder recorder;
                w->DeleteType();
                statements = recorder.statements();
            }
            deleteMs.add(elapsedMs(t));
            if (Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id = ?"), {id}).toInt() != 0)
                ++failures;
            deleteBare.add(bare->run(statements));

            if (!w->stdtypen->Locate(QStringLiteral("id"), Data->StandardType))
                throw DbError(QStringLiteral("standard type not found"));
            prompter.clear();
            t.restart();
            w->DeleteType();
            refusedMs.add(elapsedMs(t));
            if (prompter.shown.size() != 1)
                ++failures;
        }
        w->close();
    } catch (const std::exception &e) {
        out << "error: " << e.what() << '\n';
        ++failures;
    }
    removeProjects(db, made);

    out << "work records in the database: " << total << ", of the exported project: " << records << '\n';
    printFigure(out, QStringLiteral("export (both files)"), exportMs);
    printFigure(out, QStringLiteral("import (read, check, store)"), importMs);
    printFigure(out, QStringLiteral("delete an unused hour type, check incl."), deleteMs, deleteBare);
    printFigure(out, QStringLiteral("delete the standard type: refused"), refusedMs);
    if (failures)
        out << failures << " runs did not do what they should\n";
    session().logOff();
    delete Data;
    Data = nullptr;
    return failures ? 1 : 0;
}
