// The project window's export and import commands: rights, the proposed name, unsaved edits exported,
// the work-record file named, the imported project shown with its work records.
#include "core/data/Progress.h"
#include "core/data/SData.h"
#include "projects/ProjectFiles.h"
#include "projects/Projekt.h"
#include "support/WorkRecordFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

namespace {

// Project 30 (Nr 701, "Netzwerk") with two work records, and one record of no project.
void seed(QSqlDatabase db)
{
    // Runs first because the records below refer by number to project 30 and staff member 1.
    // QVERIFY returns only from the function it stands in, here this helper.
    wrfixture::seedStaffAndProject(db);
    // Records 1 and 2 carry ProjektID 30 and record 3 carries 0. Tests therefore expect 2 records
    // for the project and 3 in the whole table.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Inhalt, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-02 09:00:00', '2024-03-02 10:30:00', 1.5, 1.5, 1, 'Kabel', 'HM'),"
                         "(2, 2002, 10020, 30, 1, 2, '2024-03-03 09:00:00', '2024-03-03 10:00:00', 1, 1, 0, 'Test', 'HM'),"
                         "(3, 2003, 10020, 0, 1, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 1, 1, 'frei', 'HM')"));
}

// Keeps the name and filter the save dialog was offered.
struct SavePrompter : ScriptedPrompter {
    QString proposed, filter;
    // The path goes in as the proposal and comes back as the scripted answer, so it is copied
    // before the base class is called.
    bool askSaveFile(const QString &caption, const QString &f, QString &path) override
    {
        proposed = path;
        filter = f;
        return ScriptedPrompter::askSaveFile(caption, f, path);
    }
};

} // namespace

// Each test gets its own database, SData and prompter from init, and cleanup takes them down
// again. Only the temporary directory outlives a test, so the tests use different file names in
// it.
class TstProjektExport : public QObject {
    Q_OBJECT
    std::unique_ptr<wrfixture::WindowEnvBase> env;
    std::unique_ptr<TSData> sdata;
    std::unique_ptr<SavePrompter> prompter;
    QTemporaryDir dir;

    // Replaces the stored rights with exactly the given list. The rows are written before the
    // log-on, so the new session cannot start with rights left from earlier.
    void logOn(const QList<int> &rights)
    {
        QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("DELETE FROM funktionen_benutzer")));
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES ('HM', ?)"),
                             {r}));
        QVERIFY(session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
    }
    // Asks the database directly, so a count shows what was stored, not what the window displays.
    // A result that is no number counts as 0.
    int count(const QString &sql) const { return env->scalar(sql).toInt(); }

private slots:
    // Builds from the bottom up: the seeded environment, then the data object and its global
    // pointer, then the prompter. cleanup releases them in the reverse order.
    void init()
    {
        env = std::make_unique<wrfixture::WindowEnvBase>(seed);
        sdata = std::make_unique<TSData>();
        SData = sdata.get();
        prompter = std::make_unique<SavePrompter>();
    }
    void cleanup()
    {
        // Also runs after a failed test, which may have stopped before a window existed or in the
        // middle of an edit. Cancel drops such an edit before the window is deleted.
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        // Objects released with deleteLater would otherwise wait for an event loop. They are
        // destroyed here while the database and SData still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompter.reset();
        // The global is cleared before its object is freed, so it never points at a dead one.
        SData = nullptr;
        sdata.reset();
        env.reset();
    }

    // Without the right nothing is asked or written; the import tests its right itself although its
    // menu items are hidden.
    void rightsRefused_data()
    {
        QTest::addColumn<int>("right");
        QTest::newRow("Export") << 66;
        QTest::newRow("Import") << 67;
    }
    void rightsRefused()
    {
        QFETCH(int, right);
        // Grants the other right of the pair: the Export row logs on with 67 only. A check of the
        // wrong number would let the command through and fail the test.
        logOn({right == 66 ? 67 : 66});
        QVERIFY(ShowProjectById(30));
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        // An answer lies ready, so a file dialog opened by mistake would use it up. The size of 1
        // checked below shows that none was asked for.
        prompter->texts << path;
        if (right == 66)
            Fprojekt->ExportBTClick();
        else
            Fprojekt->Importieren1Click();
        QCOMPARE(prompter->messages(), QStringList{Session::refusalText(right)});
        QCOMPARE(prompter->texts.size(), 1);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), 1);
    }

    // Exported with the unsaved title (with a character Windows-1252 cannot hold), imported as a new project
    // that the window then shows with its work records.
    void exportThenImport()
    {
        logOn({66, 67});
        QVERIFY(ShowProjectById(30));
        TFprojekt *w = Fprojekt;
        // The title is changed but not posted, so the new text can reach the file only from the
        // edit buffer.
        w->Projekt->Edit();
        w->Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QStringLiteral("Netzwerk Ő"));
        const QString path = dir.filePath(QStringLiteral("701.txt"));
        prompter->texts << path;
        w->ExportBTClick();
        QCOMPARE(prompter->proposed, QStringLiteral("701.txt"));
        QCOMPARE(prompter->filter, QStringLiteral("Textdateien|*.txt|alle Dateien|*.*"));
        // Said once, naming the file written as UTF-8 so the character stays.
        QCOMPARE(prompter->shown.size(), 1);
        QCOMPARE(prompter->shown.first().kind, MsgKind::Information);
        // The newline after the path makes sure the message names the file in full and ends the
        // line there.
        QVERIFY2(prompter->last().contains(QStringLiteral("UTF-8")) &&
                     prompter->last().contains(QDir::toNativeSeparators(path) + QLatin1Char('\n')),
                 qPrintable(prompter->last()));
        QFile project(path);
        QVERIFY(project.open(QIODevice::ReadOnly));
        // The byte order mark is a literal of its own because a hex escape takes in all hex digits
        // that follow, and 701 would be read as part of \xBF. The bytes C5 90 are Ő in UTF-8.
        QVERIFY(project.readAll().startsWith("\xEF\xBB\xBF" "701\t10020\tNetzwerk \xC5\x90\t"));
        QFile records(dir.filePath(QStringLiteral("std-701.txt")));
        QVERIFY(records.open(QIODevice::ReadOnly));
        // One line per record and no heading: records 1 and 2 give two line ends, and record 3 of
        // project 0 is left out.
        QCOMPARE(records.readAll().count("\r\n"), 2);
        // Puts the old title back in the window, so the title compared after the import must come
        // from the file.
        w->Projekt->Cancel();

        prompter->clear();
        prompter->texts << path;
        w->Importieren1Click();
        QCOMPARE(prompter->messages(), QStringList{QDir::toNativeSeparators(dir.filePath(QStringLiteral("std-701.txt")))});
        QCOMPARE(prompter->shown.first().kind, MsgKind::Plain);
        // The window has moved to the imported project, whose key is a new one.
        const int id = w->Projekt->currentKey().toInt();
        QVERIFY(id != 30);
        QCOMPARE(w->Projekt->value(QStringLiteral("Titel")).toString(), QStringLiteral("Netzwerk Ő"));
        QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
        QCOMPARE(w->PrStundenSQL->RecordCount(), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID = %1").arg(id)), 2);
        // The import keeps the number 701 from the file, so the seeded project and its copy now
        // share it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE Nr = 701")), 2);
    }

    // A place longer than its column and a note with a NUL (SQLite kept both): the export writes them and
    // names them as the import will refuse them; the import then refuses naming file, line and field, and
    // stores nothing.
    void tooLongForItsColumn()
    {
        logOn({66, 67});
        const QString place = QStringLiteral("Hamburg-Harvestehude, Mittelweg, Hinterhaus, 3. Stock");
        // The place has 53 characters where the import allows 50. Both updates come before the
        // window is opened, so it loads the changed records.
        QVERIFY(Db::exec(env->db(), QStringLiteral("UPDATE Std SET Ort = ? WHERE id = 1"), {place}));
        // QStringLiteral takes its length from the array, so the NUL stays inside a string of
        // three characters.
        QVERIFY(Db::exec(env->db(), QStringLiteral("UPDATE Std SET Notizen = ? WHERE id = 2"), {QStringLiteral("a\0b")}));
        QVERIFY(ShowProjectById(30));
        const QString path = dir.filePath(QStringLiteral("lang.txt"));
        const QString where = QDir::toNativeSeparators(dir.filePath(QStringLiteral("std-lang.txt"))) +
                              QStringLiteral(", Zeile 1, Feld 18 (Ort): „") + place +
                              QStringLiteral("“ ist länger als 50 Zeichen.");
        prompter->texts << path;
        Fprojekt->ExportBTClick();
        QCOMPARE(prompter->shown.size(), 1);
        QCOMPARE(prompter->shown.first().kind, MsgKind::Warning);
        QCOMPARE(prompter->last(), QStringLiteral("2 Werte kann der Import so nicht lesen; er lehnt die Dateien ab, bis sie "
                                                  "berichtigt sind. Der erste:\n") + where);

        prompter->clear();
        prompter->texts << path;
        Fprojekt->Importieren1Click();
        // The first message names the records file, as in a successful import; the second is the
        // refusal.
        QCOMPARE(prompter->shown.size(), 2);
        QVERIFY2(prompter->last().startsWith(where) &&
                     prompter->last().endsWith(QStringLiteral("Es wurde nichts importiert.")),
                 qPrintable(prompter->last()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), 1);
    }

    // Cancelled in the progress dialog: the export writes no file, the import stores nothing; each says so.
    void cancelled()
    {
        logOn({66, 67});
        QVERIFY(ShowProjectById(30));
        const QString path = dir.filePath(QStringLiteral("abbruch.txt"));
        {
            // The block ends this scripted progress before the next export, which has to run to
            // its end.
            ScriptedProgress progress(1);
            prompter->texts << path;
            Fprojekt->ExportBTClick();
            QCOMPARE(progress.titles, QStringList{QStringLiteral("Projekt exportieren")});
        }
        QCOMPARE(prompter->messages(), QStringList{QStringLiteral("Der Export wurde abgebrochen; es wurde keine Datei geschrieben.")});
        QVERIFY(!QFile::exists(path));

        prompter->clear();
        prompter->texts << path;
        // This export is completed so that the import below has both files to read and stops only
        // because it is cancelled.
        Fprojekt->ExportBTClick();
        QVERIFY(QFile::exists(path));
        prompter->clear();
        ScriptedProgress progress(1);
        prompter->texts << path;
        Fprojekt->Importieren1Click();
        QCOMPARE(progress.titles, QStringList{QStringLiteral("Projekt importieren")});
        // The outer parentheses are needed because the preprocessor splits macro arguments at
        // commas inside braces.
        QCOMPARE(prompter->messages(), (QStringList{QDir::toNativeSeparators(dir.filePath(QStringLiteral("std-abbruch.txt"))),
                                                    QStringLiteral("Der Import wurde abgebrochen.\nEs wurde nichts importiert.")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), 1);
        // The three seeded records are unchanged, and the window still shows project 30.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std")), 3);
        QCOMPARE(Fprojekt->Projekt->currentKey().toInt(), 30);
    }

    // A missing work-record file is named after the file name message; nothing is stored.
    void importWithoutWorkRecordFile()
    {
        logOn({67});
        QVERIFY(ShowProjectById(30));
        const QString path = dir.filePath(QStringLiteral("allein.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A project line written by hand: twelve fields parted by tabs, with number 9, 10020 and
        // the title first. It has no byte order mark.
        f.write("9\t10020\tAllein\t\t\t\t1\t\t\tHM\t\t\r\n");
        // Closing flushes the buffered line to disk before the import opens the file.
        f.close();
        prompter->texts << path;
        Fprojekt->Importieren1Click();
        QCOMPARE(prompter->shown.size(), 2);
        QCOMPARE(prompter->shown.last().kind, MsgKind::Error);
        QVERIFY2(prompter->last().contains(QStringLiteral("std-allein.txt")) &&
                     prompter->last().contains(QStringLiteral("nichts importiert")),
                 qPrintable(prompter->last()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), 1);
        QCOMPARE(Fprojekt->Projekt->currentKey().toInt(), 30);
    }
};

// The moc output is included below because a Q_OBJECT class defined in a source file needs its
// meta-object code in the same translation unit.
QTEST_MAIN(TstProjektExport)
#include "tst_projektexport.moc"
