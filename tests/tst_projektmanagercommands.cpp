// The project manager's commands that change the listed projects: release, closing taken back, extending,
// closing one or all with their PDFs, archiving projects and their hours, the batches' progress and cancel,
// and commands over an empty or unread list.
#include "core/controls/ProgressDialog.h"
#include "core/data/Progress.h"
#include "core/data/Registry.h"
#include "support/ProjektManagerEnv.h"
#include "tst_reportengine/PdfProbe.h"

#include <QAction>
#include <QDateEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lb;
using namespace pmfixture;

// These tests drive the project manager window through its buttons, menu actions and click
// handlers, then read the outcome back from the database, the PDF folder and the recorded
// messages. A test builds a fresh Env, grants the rights it needs, opens the window and, where one
// project matters, selects it before the command runs. Answers to questions are queued before the
// trigger, because the command asks while it runs. The _data functions supply the rows of the test
// that shares their name, and batches report through a Progress that a test can replace with a
// scripted or slowed one.
class TstProjektManagerCommands : public QObject {
    Q_OBJECT
private slots:
    void release();
    void undoClosing();
    void extend();
    void closeWithPdfs_data();
    void closeWithPdfs();
    void closeReleased();
    void archiveAll();
    void batchCancelled_data();
    void batchCancelled();
    void pdfBatchCancelled();
    void progressDialogCancel();
    void hoursArchive();
    void emptyListIsNoProject_data();
    void emptyListIsNoProject();
    void allPdfsKeepSameNamedProjects();
    void unreadList_data();
    void unreadList();
};

// The release is a toggle reached from both the button and the menu action. Setting it needs no
// question, taking it back does, so project 42 goes from 0 to 1, stays 1 after No and returns to 0
// after Yes.
void TstProjektManagerCommands::release()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    w->btfreigabe->click();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 1);
    // The command must not lose the selection: the later triggers in this test act on the current
    // row without selecting 42 again.
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 42);
    // Released already: No keeps it.
    env.prompter.answers = {Answer::No};
    w->Freigabe1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Question);
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 1);
    env.prompter.answers = {Answer::Yes};
    w->btfreigabe->click();
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 0);
}

// Taking a closing back needs right 45; right 20 alone gets one message, which begins with the
// number of the missing right, and leaves the project closed.
void TstProjektManagerCommands::undoClosing()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 43));
    w->Abschlussrueckgaengig1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("45:")));
    QCOMPARE(env.count("SELECT abgerechnet FROM Projekt WHERE id = 43"), 1);

    env.grant({45});
    env.prompter.shown.clear();
    QVERIFY(select(w, 43));
    w->Abschlussrueckgaengig1->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    // Three 0/1 flags are packed into one number, one decimal digit each. 110 reads as abgerechnet
    // 0, Projektliste_ausblenden 1 and freigabe 1: the project is open again, but still hidden by
    // its flag and released.
    QCOMPARE(env.count("SELECT abgerechnet + 10 * Projektliste_ausblenden + 100 * freigabe FROM Projekt WHERE id = 43"), 110);
}

// Extending saves the project window's change without asking and closes that window.
void TstProjektManagerCommands::extend()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    // The first attempt runs without right 88 and must leave the end date at 18 May 2024. The
    // second, with the right, moves it to 30 June 2024 and rewrites the title to match the period.
    w->verlaengernClick();
    QCOMPARE(env.prompter.shown.size(), 1); // right 88
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE id = 42 AND Ende = '2024-05-18 00:00:00'"), 1);

    env.grant({88});
    env.prompter.shown.clear();
    QVERIFY(select(w, 42));
    w->verlaengernClick();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.scalar("SELECT Titel FROM Projekt WHERE id = 42").toString(), QStringLiteral("Abrechnung März - Juni 2024"));
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE id = 42 AND Ende = '2024-06-30 00:00:00'"), 1);
    // The window keeps the id of the extended project so that the list can return to it although
    // its title has changed; the next check reads the new title from the current row.
    QCOMPARE(w->RememberedProjectId, 42);
    QCOMPARE(w->projektliste->value(QStringLiteral("Titel")).toString(), QStringLiteral("Abrechnung März - Juni 2024"));
    // A closed window may still exist until its deferred deletion has run, so either no window or
    // one that is closing is accepted.
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// The expected names stand in alphabetical order because the test lists the folder sorted by name.
// Project 41 has hardware and gives two files, 42 has none and gives the statement alone.
void TstProjektManagerCommands::closeWithPdfs_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("pdfs");
    QTest::newRow("with hardware") << 41 << QStringList{"Eins-Hardware-Liste.pdf", "Eins-Überfällig.pdf"};
    QTest::newRow("without hardware") << 42 << QStringList{"Eins-Läuft.pdf"};
}

// Closing with PDFs: the hardware list when there is one, then the statement, both while the project is
// still open; then the project closed with its hours archived.
void TstProjektManagerCommands::closeWithPdfs()
{
    QFETCH(int, id);
    QFETCH(QStringList, pdfs);
    Env env;
    env.grant({19, 20, 88});
    struct StateAtOpening : ShellOpener {
        Env *env = nullptr;
        int id = 0;
        QList<int> closed;
        bool open(const QString &) override
        {
            closed << env->count(QStringLiteral("SELECT abgerechnet FROM Projekt WHERE id = %1").arg(id));
            return true;
        }
    } opener;
    opener.env = &env;
    opener.id = id;
    setShellOpener(&opener);
    TFProjektManager *w = env.open();
    // With ShowPdf set, the command hands a PDF to the opener, which gives the probe its chance to
    // look at the flag.
    w->ShowPdf = true;
    QVERIFY(select(w, id));
    w->Abrechnung1->trigger();
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files, QDir::Name), pdfs);
    // One entry means one opening, even for project 41 with its two files, and its value 0 means
    // the project was not yet closed then.
    QCOMPARE(opener.closed, QList<int>{0});
    // Packed flags again: 11 reads as abgerechnet 1, Stundenarchiv 1 and Archiviert 0. Closing one
    // project archives its hours but does not archive the project itself.
    QCOMPARE(env.count(QStringLiteral("SELECT abgerechnet + 10 * Stundenarchiv + 100 * Archiviert FROM Projekt WHERE id = %1").arg(id)), 11);
    QCOMPARE(env.count(QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID = %1 AND Abgerechnet = 0").arg(id)), 0);
    // The check before this one would also pass for a project without hours; this one makes sure
    // that hours were really copied.
    QVERIFY(env.count(QStringLiteral("SELECT COUNT(*) FROM StdArchiv WHERE Projektid = %1").arg(id)) > 0);
    // The closed project stays selected.
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), id);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// From "Alle Projekte": the list switches to the released projects and every one of them is closed.
void TstProjektManagerCommands::closeReleased()
{
    Env env;
    env.grant({20, 88});
    // Together with 44, which the seed data has already released, this makes four open released
    // projects, hence "4 von 4" below.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE id IN (42, 46, 47)"));
    TFProjektManager *w = env.open();
    env.prompter.answers = {Answer::No};
    w->freigegebeneabschliessen1->trigger();
    // After No, the sum is still the two projects closed beforehand, 43 and 45.
    QCOMPARE(env.count("SELECT SUM(abgerechnet) FROM Projekt"), 2);
    env.prompter.shown.clear();
    w->freigegebeneabschliessen1->trigger();
    // The question and the closing summary; nothing else may be shown in between, for example one
    // message per project.
    QCOMPARE(env.prompter.shown.size(), 2);
    QCOMPARE(env.prompter.last(), QStringLiteral("4 von 4 freigegebenen Projekten abgeschlossen."));
    QCOMPARE(w->Abox->currentIndex(), int(TFProjektManager::ReleasedProjects));
    // The default of -1 tells a value that was not stored from a stored index 0. The command moves
    // the box itself, and the index kept in the registry has to remain 0.
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadInteger(QStringLiteral("PM-Abox"), -1), 0);
    // 43 and 45 were closed before; the released open ones now; 41 was not released.
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 ORDER BY id)").toString(),
             QStringLiteral("42,43,44,45,46,47"));
    // The list has been read again after the batch: closed projects no longer belong to the
    // released ones, so none is left.
    QCOMPARE(w->projektliste->RecordCount(), 0);
}

// Archiving every listed project, open or closed, copies no hours.
void TstProjektManagerCommands::archiveAll()
{
    Env env;
    env.grant({20, 88});
    TFProjektManager *w = env.open();
    // The command asks once with a warning and ends with a summary, which makes the two messages
    // checked next.
    w->alleProjektearchivieren1->trigger();
    QCOMPARE(env.prompter.shown.size(), 2);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
    QCOMPARE(env.prompter.last(), QStringLiteral("7 von 7 Projekten abgerechnet und archiviert."));
    // The inner query sorts before group_concat joins the ids, so the text can be compared as a
    // whole. 43 and 45 are in it too: a project closed before is archived along with the open
    // ones.
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 AND Archiviert = 1 "
                        "ORDER BY id)").toString(),
             QStringLiteral("41,42,43,44,45,46,47"));
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    // The hours are marked as billed although none is copied to StdArchiv. The range limits the
    // check to the seven listed projects, so hours elsewhere do not count.
    QCOMPARE(env.count("SELECT COUNT(*) FROM Std WHERE Abgerechnet = 0 AND ProjektID BETWEEN 41 AND 47"), 0);
    QCOMPARE(w->projektliste->RecordCount(), 7);
}

// One row per command and database engine. "flag" is the SQL condition that tells a finished
// project from an untouched one for that command, and "summary" is the part of the closing message
// that follows the two numbers.
void TstProjektManagerCommands::batchCancelled_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("summary");
    perEngine([](Dialect d, const QByteArray &engine) {
        QTest::newRow(engine + " alle Projekte archivieren")
            << d << "alleProjektearchivieren1" << "abgerechnet = 1 AND Archiviert = 1"
            << "Projekten abgerechnet und archiviert";
        QTest::newRow(engine + " freigegebene abschließen")
            << d << "freigegebeneabschliessen1" << "abgerechnet = 1" << "freigegebenen Projekten abgeschlossen";
        QTest::newRow(engine + " alle Projektstunden archivieren")
            << d << "alleProjektstundenarchivieren1" << "Stundenarchiv = 1" << "Projekten mit archivierten Stunden";
    });
}

// "Abbrechen" during a batch: the projects before it stay done, those after it are untouched, and the
// closing message says how many of how many were done.
void TstProjektManagerCommands::batchCancelled()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, command);
    QFETCH(QString, flag);
    QFETCH(QString, summary);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    env.grant({20, 88});
    // Open projects only: every one of them changes, none was done before.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE abgerechnet = 0"));
    TFProjektManager *w = env.open(TFProjektManager::ReleasedProjects);
    const QList<int> listed = listedIds(w, false);
    QCOMPARE(listed.size(), 5);
    // arg() replaces the lowest numbered marker first. The flag therefore goes into %1 here, and
    // %2 stays open for the project id that the loop below fills in.
    const QString done = QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE id = %2 AND %1").arg(flag);
    // The script lets two projects through and cancels at the third step. Three steps are
    // announced as a result, but two projects are done.
    ScriptedProgress progress(2);
    w->findChild<QAction *>(command)->trigger();
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.whats.size(), 3);
    QVERIFY2(progress.whats.first().startsWith(QStringLiteral("Projekt 1 von 5: ")), qPrintable(progress.whats.first()));
    // The batch follows the order of the list, so the first two ids must carry the flag and the
    // other three must not. The ids were taken before the batch, as the command may read the list
    // again.
    for (int i = 0; i < listed.size(); ++i)
        QVERIFY2(env.count(done.arg(listed.at(i))) == (i < 2 ? 1 : 0), qPrintable(QString::number(listed.at(i))));
    QCOMPARE(env.prompter.last(), QStringLiteral("2 von 5 %1; abgebrochen.").arg(summary));

    // Run to its end, the batch says so without "abgebrochen".
    ScriptedProgress whole;
    // Back to the open projects for the second run. How many remain depends on the command, since
    // closing takes two off the list while archiving hours leaves them open; the check below
    // therefore compares the end of the message without its numbers.
    w->Abox->setCurrentIndex(TFProjektManager::OpenProjects);
    w->findChild<QAction *>(command)->trigger();
    QVERIFY(!whole.cancelled);
    QVERIFY2(env.prompter.last().endsWith(summary + QLatin1Char('.')), qPrintable(env.prompter.last()));
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// "Alle Projekte als PDF ausgeben" cancelled after two projects: their PDFs are written, no other, and the
// message names the count and the folder.
void TstProjektManagerCommands::pdfBatchCancelled()
{
    Env env;
    env.grant({19});
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    const int total = w->projektliste->RecordCount();
    // With a cancel after two projects, the test needs more than three in the list so that a real
    // remainder is left unwritten.
    QVERIFY(total > 3);
    ScriptedProgress progress(2);
    w->AllePDF1->trigger();
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Alle Projekte als PDF ausgeben")});
    // The expected names come from the first two rows of the list, built with the program's own
    // PdfFileName. They are sorted afterwards because list order and folder order need not agree.
    const QList<TFProjektManager::Listed> rows = w->ListedRows();
    QStringList expected{PdfFileName(rows.at(0).kunde, rows.at(0).titel), PdfFileName(rows.at(1).kunde, rows.at(1).titel)};
    expected.sort();
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(env.prompter.last(), QStringLiteral("2 von %1 Projekten als PDF ausgegeben; abgebrochen.\n"
                                                 "2 PDF-Dateien wurden in %2 geschrieben.")
                                      .arg(total)
                                      .arg(QDir::toNativeSeparators(QDir(PdfFolder).absolutePath())));
    // The batch walks through the list and has to leave it on the first row again.
    QCOMPARE(w->projektliste->RecNo(), 1);
}

// The real dialog: shown after half a second over the batch, its "Abbrechen" stops the batch before the
// next project.
void TstProjektManagerCommands::progressDialogCancel()
{
    Env env;
    env.grant({19});
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    w->resize(1000, 600);
    w->show();
    const int total = w->projektliste->RecordCount();
    // Slows the batch down and presses "Abbrechen" once the dialog shows; notes what the dialog showed.
    struct Seen {
        bool shown = false, modal = false;
        QString title, label, step, button;
    } seen;
    // Slow wraps the real dialog and passes each step on to it, so the behaviour under test is the
    // dialog's own. The wrapper adds the delay, the look at the dialog and the click.
    struct Slow : Progress {
        ProgressDialog inner;
        Seen &seen;
        Slow(const QString &title, Seen &s) : inner(title), seen(s) {}
        bool step(int done, int total, const QString &what) override
        {
            // Waiting 600 ms before the second step outlasts the dialog's half second, so the
            // dialog is due to appear whatever the speed of the machine.
            if (done == 1)
                QTest::qWait(600);
            // The result is taken before the button is pressed. The click at done = 2 thus takes
            // effect one step later: the third project is still written, the step with done = 3
            // returns false, and three files result.
            const bool goOn = inner.step(done, total, what);
            QProgressDialog *d = inner.dialog();
            if (done == 2 && d && d->isVisible()) {
                seen = {true, d->isModal(), d->windowTitle(), d->labelText(), what, {}};
                // With LB_PROGRESS_SHOT set to a file name, a picture of the dialog is saved
                // there; without it the test runs the same.
                if (!qEnvironmentVariableIsEmpty("LB_PROGRESS_SHOT"))
                    d->window()->grab().save(qEnvironmentVariable("LB_PROGRESS_SHOT"));
                if (auto *cancel = d->findChild<QPushButton *>()) {
                    seen.button = cancel->text();
                    cancel->click();
                }
            }
            return goOn;
        }
    };
    setDefaultProgressFactory([&](const QString &title) { return std::make_unique<Slow>(title, seen); });
    w->AllePDF1->trigger();
    // The factory holds a reference to the local "seen", and a failing QVERIFY leaves the function
    // at once, so it is removed before the first check.
    setDefaultProgressFactory(nullptr);
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QCOMPARE(seen.title, QStringLiteral("Alle Projekte als PDF ausgeben"));
    // The label must show exactly the text the batch passed for this step.
    QCOMPARE(seen.label, seen.step);
    QCOMPARE(seen.button, QStringLiteral("Abbrechen"));
    const QStringList files = QDir(PdfFolder).entryList(QDir::Files);
    QCOMPARE(files.size(), 3);
    QCOMPARE(env.prompter.last(), QStringLiteral("3 von %1 Projekten als PDF ausgegeben; abgebrochen.\n"
                                                 "3 PDF-Dateien wurden in %2 geschrieben.")
                                      .arg(total)
                                      .arg(QDir::toNativeSeparators(QDir(PdfFolder).absolutePath())));
}

// Archives the hours of one project first, then those of the whole open list. A project already
// archived may be in the list as well.
void TstProjektManagerCommands::hoursArchive()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    env.prompter.answers = {Answer::No};
    w->Projektstundenarchivieren1->trigger();
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    // The queued No was used up by the first trigger, so this one goes through and copies the
    // hours.
    w->Projektstundenarchivieren1->trigger();
    QCOMPARE(env.count("SELECT Stundenarchiv FROM Projekt WHERE id = 42"), 1);
    // Distinct project ids are counted because a project can have several hours; 1 means that no
    // other project's hours came along.
    QCOMPARE(env.count("SELECT COUNT(DISTINCT Projektid) FROM StdArchiv"), 1);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());

    w->Abox->setCurrentIndex(TFProjektManager::OpenProjects);
    w->alleProjektstundenarchivieren1->trigger();
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE Stundenarchiv = 1 ORDER BY id)").toString(),
             QStringLiteral("41,42,44,46,47"));
    // The five open projects, 42 among them, are present in the archive, while the sum of closed
    // projects below stays at 2: archiving hours does not close.
    QCOMPARE(env.count("SELECT COUNT(DISTINCT Projektid) FROM StdArchiv"), 5);
    QCOMPARE(env.count("SELECT SUM(abgerechnet) FROM Projekt"), 2);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

void TstProjektManagerCommands::emptyListIsNoProject_data()
{
    engineRows();
}

// An empty list has no selected project, not project 0: the records and material lines without a project, of
// every customer, are neither printed, written as PDF nor shown.
void TstProjektManagerCommands::emptyListIsNoProject()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    env.grant({19, 20, 45, 88});
    // The bait: an hour and, below, a hardware line with project 0. If a command took the missing
    // selection for id 0, its query would find these rows and print, write or bill them.
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung, Abrechnen) VALUES (300, 2300, 10002, 0, 1, 2, '2024-01-15 08:00:00', "
                               "'2024-01-15 09:00:00', 1, 1, 1)"));
    QVERIFY(Db::exec(env.db(), "INSERT INTO projekt_hardware (projektid, Hardware, VK) VALUES (0, 'Fremdgerät', 10)"));
    env.redirectPrinting(env.folder.file(QStringLiteral("leer.pdf")));
    const int open = env.count("SELECT count(*) FROM Std WHERE Abgerechnet = 0");
    TFProjektManager *w = env.open();
    // No project reaches a start date in 2030, which empties the list without touching the data.
    w->von->setDate(QDate(2030, 1, 1));
    QCOMPARE(w->projektliste->RecordCount(), 0);
    QVERIFY(!w->bthardware->isEnabled());
    // The handlers are called directly because clicking a disabled button does nothing and would
    // not reach the check inside the handler.
    w->bthardwareClick();
    w->StandardAusdruckClick();
    w->StandardPDFClick();
    w->Abrechnung1Click();
    w->AbschlussrueckgaengigClick();
    QCOMPARE(env.printed, 0);
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files), QStringList{});
    QVERIFY(hardwareWindows().isEmpty());
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|')));
    // Closing also marks hours as billed; the unchanged count shows that the hour without a
    // project was left alone.
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE Abgerechnet = 0"), open);
}

// Two customers named "Eins", each with a project "Läuft": both statements are written, the second under
// " (2)", and the batch says how many files went where. A second run replaces its own files.
void TstProjektManagerCommands::allPdfsKeepSameNamedProjects()
{
    Env env([](QSqlDatabase db) {
        seed(db);
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10030, 'Eins')"));
        QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, freigabe, "
                             "Archiviert) VALUES (50, 510, 10030, 'Läuft', '2024-03-01 00:00:00', '2024-05-31 00:00:00', 1, 0, 0, 0)"));
        QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                             "DauerAbrechnung, Abrechnen, Inhalt) VALUES (300, 2300, 10030, 50, 1, 2, '2024-03-04 08:00:00', "
                             "'2024-03-04 10:00:00', 2, 2, 1, 'Zweiter Kunde Eins')"));
    });
    env.grant({19});
    TFProjektManager *w = env.open();
    const QDir folder(PdfFolder);
    // The suffix counts names used within one run. If the second run went by the files already in
    // the folder, it would write "Eins-Läuft (3).pdf".
    for (int run = 1; run <= 2; ++run) {
        env.prompter.shown.clear();
        w->AllePDF1->trigger();
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        QVERIFY2(files.contains(QStringLiteral("Eins-Läuft.pdf")) && files.contains(QStringLiteral("Eins-Läuft (2).pdf")),
                 qPrintable(files.join(", ")));
        QVERIFY(!files.contains(QStringLiteral("Eins-Läuft (3).pdf")));
        const bool firstIsSecondCustomer =
            lbtest::pdfText(folder.filePath(QStringLiteral("Eins-Läuft.pdf"))).contains(QStringLiteral("Zweiter Kunde Eins"));
        const bool secondIsSecondCustomer =
            lbtest::pdfText(folder.filePath(QStringLiteral("Eins-Läuft (2).pdf"))).contains(QStringLiteral("Zweiter Kunde Eins"));
        // Which customer gets the plain name depends on the list order and is left open. Exactly
        // one of the two files may hold the second customer's text; otherwise one statement has
        // overwritten the other.
        QVERIFY(firstIsSecondCustomer != secondIsSecondCustomer);
        QVERIFY(!env.prompter.shown.isEmpty());
        const auto &last = env.prompter.shown.last();
        QCOMPARE(last.kind, MsgKind::Information);
        // The folder's file count serves as the expected number of projects, so a statement lost
        // to an equal name or left over from the first run would break the sum.
        QCOMPARE(last.text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("%1 von %2 Projekten als PDF ausgegeben.")
                                                                 .arg(files.size())
                                                                 .arg(w->projektliste->RecordCount()));
        QCOMPARE(last.text.section(QLatin1Char('\n'), 1), QStringLiteral("%1 PDF-Dateien wurden in %2 geschrieben.\n1 davon trägt einen Zusatz wie "
                                           "\" (2)\" vor \".pdf\", weil eine andere Datei dieses Laufs schon so hieß "
                                           "(gleicher Kunde und Titel).")
                                .arg(files.size())
                                .arg(QDir::toNativeSeparators(folder.absolutePath())));
    }
}

// The released-projects command reads its own list and therefore works on a closed one; the other
// five depend on the list as it stands.
void TstProjektManagerCommands::unreadList_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("readAgain"); // the command reads the list itself
    QTest::newRow("freigegebene Projekte abschließen") << "freigegebeneabschliessen1" << true;
    for (const char *c : {"alleProjektearchivieren1", "alleProjektstundenarchivieren1", "AlleDrucken1", "AllePDF1", "Uebersicht1"})
        QTest::newRow(c) << c << false;
}

// A list that failed to read (it stays closed) is not an empty one: the commands over all listed projects
// say so and change, copy and print nothing, or read the list first.
void TstProjektManagerCommands::unreadList()
{
    QFETCH(QString, command);
    QFETCH(bool, readAgain);
    Env env;
    env.grant({19, 20, 88});
    env.redirectPrinting(env.folder.file(QStringLiteral("alle.pdf")));
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE id = 42"));
    TFProjektManager *w = env.open(TFProjektManager::ReleasedProjects);
    // Closing the dataset puts the window in the state that a failed read leaves behind.
    w->projektliste->Close();
    auto *action = w->findChild<QAction *>(command);
    // Stops at a misspelt action name in the data table before the pointer is used.
    QVERIFY(action);
    action->trigger();
    const QString closed = env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 ORDER BY id)").toString();
    if (readAgain) {
        // 42 was released above and 44 by the seed data, so both join 43 and 45, which were closed
        // already.
        QCOMPARE(closed, QStringLiteral("42,43,44,45"));
        return;
    }
    QVERIFY(!env.prompter.shown.isEmpty());
    QCOMPARE(env.prompter.shown.last().text, TFProjektManager::ListUnreadText);
    QCOMPARE(env.prompter.shown.last().kind, MsgKind::Error);
    QCOMPARE(closed, QStringLiteral("43,45"));
    // The seed data has two such projects; still two means that nothing was archived.
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE Archiviert = 1 OR Stundenarchiv = 1"), 2);
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    QCOMPARE(env.printed, 0);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc include has to
// follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstProjektManagerCommands)
#include "tst_projektmanagercommands.moc"
