// The project window's export and import of a project with its work records as a pair of text files
// (the file format in projects/ProjectFiles.h).
#include "projects/Projekt.h"

#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectRules.h"

#include <QAction>
#include <QDir>
#include <QToolButton>

namespace lb {

namespace {

// Starts with a line break because it is appended to other messages and then stands on a line of
// its own. ImportCancelled below is built from it at start-up, so this constant has to stay first.
const QString NothingImported = QStringLiteral("\nEs wurde nichts importiert.");
const QString ImportCancelled = QStringLiteral("Der Import wurde abgebrochen.") + NothingImported;

} // namespace

// Button and menu entry of each command share one handler, so the check of the right, the prompts
// and the refusals are the same whichever way the user takes.
void TFprojekt::connectExportHandlers()
{
    SafeConnect(ExportBT, &QToolButton::clicked, this, [this] { ExportBTClick(); });
    SafeConnect(Exportieren1, &QAction::triggered, this, [this] { ExportBTClick(); });
    SafeConnect(Importieren1, &QAction::triggered, this, [this] { Importieren1Click(); });
    SafeConnect(Importieren2, &QAction::triggered, this, [this] { Importieren1Click(); });
}

void TFprojekt::CutTabField(QString &Line, QString &Field)
{
    // The qualified name picks the function of the namespace. Unqualified, the call would find
    // this method again and recurse without end.
    lb::CutTabField(Line, Field);
}

void TFprojekt::ExportBTClick()
{
    if (!session().checkRight(Right::ExportProject))
        return;
    // An empty dataset still passes while it is being edited: a project just being entered can be
    // exported before it is stored.
    if (Projekt->IsEmpty() && !editing())
        return;
    // What the controls show goes into the file, saved or not.
    if (!CommitControls(Projekt))
        return;
    // The path goes in as the proposed name and comes back as the user's choice.
    QString path = ProjectFiles::ProposedFileName(Projekt->value(QStringLiteral("Nr")));
    if (!prompter().askSaveFile(QStringLiteral("Speichern unter"), QStringLiteral("Textdateien|*.txt|alle Dateien|*.*"), path))
        return;
    // The values carry no names. Their places follow ProjectColumns(), so the writer has to read
    // them in the same order.
    QVariantList values;
    for (const ProjectFiles::Column &c : ProjectFiles::ProjectColumns())
        values << Projekt->value(QLatin1String(c.name));
    // A project not stored yet has no work records.
    const qint64 id = Projekt->state() == Dataset::State::Insert ? 0 : Projekt->currentKey().toLongLong();
    ProjectFiles::ExportResult result;
    // The progress display lives inside the try block. It is gone before a message below appears,
    // after a cancel as well.
    try {
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projekt exportieren"));
        result = ProjectFiles::ExportProjectFiles(Projekt->connection(), values, id, path, progress.get());
    } catch (const ProjectFiles::Cancelled &) {
        prompter().information(QStringLiteral("Der Export wurde abgebrochen; es wurde keine Datei geschrieben."));
        return;
    }
    if (!result.utf8Files.isEmpty())
        prompter().information(QStringLiteral("Die Daten enthalten Zeichen, die der Zeichensatz Windows-1252 nicht "
                                              "kennt. Damit sie unverändert bleiben, wurde im Format UTF-8 "
                                              "geschrieben:\n%1\nÄltere Programmversionen können solche Dateien "
                                              "nicht importieren.")
                                   .arg(QDir::toNativeSeparators(result.utf8Files.join(QLatin1Char('\n')))));
    if (!result.unreadable.isEmpty())
        prompter().warning(QStringLiteral("%1 Werte kann der Import so nicht lesen; er lehnt die Dateien ab, bis sie "
                                          "berichtigt sind. Der erste:\n%2")
                               .arg(result.unreadable.size())
                               .arg(QDir::toNativeSeparators(result.unreadable.first())));
}

// Works in three stages: read the project file, read the work records, store both. The shown
// project is committed and posted between the second and the third, so an unreadable file or a
// cancelled reading leaves it and its pending edits as they were.
void TFprojekt::Importieren1Click()
{
    neu->setDown(false);
    if (!session().checkRight(Right::ImportProject))
        return;
    QString path;
    if (!prompter().askOpenFile(QStringLiteral("Öffnen"), QStringLiteral("Text-Dateien|*.txt|alle Dateien|*.*"), path))
        return;
    // Both files are read and checked before anything is stored.
    QVariantList project;
    QList<QVariantList> records;
    try {
        project = ProjectFiles::ReadProjectFile(path, Projekt->connection());
    } catch (const DbError &e) {
        prompter().error(e.message() + NothingImported);
        return;
    }
    // The user picks one file. The name of the second is derived from it and shown before it is
    // read, so that a wrong pair can be noticed.
    const QString workRecordFile = ProjectFiles::WorkRecordFileName(path);
    prompter().plain(QDir::toNativeSeparators(workRecordFile));
    try {
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projekt importieren"));
        records = ProjectFiles::ReadWorkRecordFile(workRecordFile, Projekt->connection(), progress.get());
    } catch (const DbError &e) {
        prompter().error(e.message() + NothingImported);
        return;
    } catch (const ProjectFiles::Cancelled &) {
        prompter().information(ImportCancelled);
        return;
    }
    // Pending edits of the shown project are saved first, as a new row does.
    if (!CommitControls(Projekt) || !PostProject())
        return;
    // A refusal, a database error or a cancel leaves by its own message and skips the reload at
    // the end, which is for a completed store.
    try {
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projekt importieren"));
        ProjectFiles::StoreProjectImport(*Projekt, project, records, progress.get());
    } catch (const ProjectRefused &e) {
        showRefusal(e);
        return;
    } catch (const DbError &e) {
        prompter().error(e.message() + NothingImported);
        return;
    } catch (const ProjectFiles::Cancelled &) {
        prompter().information(ImportCancelled);
        return;
    }
    LoadProjectWorkRecords();
}

} // namespace lb
