// The project window's work-record group (add, open, delete, sums, sheet, time-entry import) and its
// report command with the print options.
#include "core/controls/Shell.h"
#include "core/data/Codec.h"
#include "core/data/Progress.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/SData.h"
#include "customers/CustomerRules.h"
#include "projects/Projekt.h"
#include "projects/Projektdruck.h"
#include "records/Stdimport.h"
#include "records/Stdwindow.h"
#include "reports/PrevForm.h"
#include "reports/PrintSetup.h"
#include "reports/ReportPreview.h"
#include "support/WorkRecordFixture.h"
#include "tst_reportengine/PdfProbe.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Project 30 comes from the shared fixture and is adjusted by seed(); 33 is inserted there. Tests
// that need an empty record list take Leer, and the surcharge tests add their own record to it.
constexpr int Netzwerk = 30, Leer = 33;

// HM (1, 2000..2999) and AA (2, 3000..3999) from the fixture. Project 30 "Netzwerk" (Nr 701, customer 10020,
// rate 85,50 €) has record 1 (HM's, 2001, 1,15 h) and record 2 (AA's, 3001, 2 h real, 1,5 h billed); project
// 33 "Wartung 1/2" (Nr 704) has none and one consumable. Customer 10020 is "Muster".
void seed(QSqlDatabase db)
{
    // Has to come first: the updates below address rows it creates, and an UPDATE that finds no
    // row still succeeds, so a wrong order would go unnoticed here.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "UPDATE Projekt SET Stdnetto = 85.5, erstelltvon = 'HM' WHERE id = 30"));
    QVERIFY(Db::exec(db, "UPDATE Adr SET NAME1 = 'Muster' WHERE KDNR = 10020"));
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet, erstelltvon, Stdnetto) VALUES "
                         "(33, 704, 10020, 'Wartung 1/2', '2024-01-01 00:00:00', '2024-12-31 00:00:00', 0, 'HM', 60)"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, Inhalt, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-02 09:00:00', '2024-03-02 10:09:00', 1.15, 1.15, 1, 0, 'Kabel', 'HM'),"
                         "(2, 3001, 10020, 30, 2, 2, '2024-03-05 09:00:00', '2024-03-05 11:00:00', 2, 1.5, 1, 1, 'Server', 'AA')"));
    QVERIFY(Db::exec(db, "INSERT INTO projekt_hardware (projektid, Hardware, VK, datum) VALUES (33, 'Router', 120, '2024-03-02 00:00:00')"));
}

// Sets up the globals the project windows rely on (clock, prompter, PDF folder, logged-on user)
// and clears up the windows afterwards. The test files lie in a folder of their own, so checks
// that list the PDF folder see nothing but PDFs.
struct Env : wrfixture::RightsEnvBase {
    QTemporaryDir files;

    Env() : wrfixture::RightsEnvBase(seed)
    {
        // A fixed time keeps what the new-record dialog suggests independent of when the test
        // runs.
        TFStdneu::Clock = [] { return wrfixture::at(17, 14, 52, 30); };
        setPrompter(&prompter);
        PdfFolder = folder.file(QStringLiteral("pdf"));
        QDir().mkpath(PdfFolder);
        // Tests start without rights; one that needs some calls logOn again.
        logOn({});
    }
    ~Env()
    {
        if (Fprojekt) {
            // Drops a pending edit first, so that the window is deleted without an unsaved change.
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        if (fstd)
            delete fstd;
        // Windows closed with deleteLater go now, while the database and the prompter of this
        // object still exist; the members are destroyed after this body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setPrompter(nullptr);
        PdfFolder.clear();
    }
    // Replaces the rights rather than adding to them: the table is emptied, the given numbers are
    // inserted for these initials, and the session is logged on afterwards. A second call in a
    // test thus leaves nothing of the first.
    void logOn(const QList<int> &rights, const QString &initials = QStringLiteral("HM"))
    {
        QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("DELETE FROM funktionen_benutzer")));
        // The column name is quoted because "user" is a reserved word in some SQL dialects.
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                             {initials, r}));
        QVERIFY(session().logOn(sdata->SecureDB(), initials.toLower(), initials, {}, 1, false));
        SLogon->Initials = initials;
    }
    // Returns the shared project window, or null when the project can't be shown. The window
    // belongs to the program's global; the Env destructor deletes it, not the test.
    TFprojekt *show(int id)
    {
        if (!ShowProjectById(id))
            return nullptr;
        return Fprojekt;
    }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
    // Writes the bytes unchanged, without text mode, so line ends and encoding reach the import
    // exactly as given. The file is closed when the function returns, so the dialog reads complete
    // content.
    QString file(const char *name, const QByteArray &text)
    {
        const QString path = files.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
};

template <class T>
T *part(QObject *w, const char *name)
{
    auto *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("component %s missing", name);
    return c;
}

// Takes the place of the desktop's file opening: it notes the target and reports success, so no
// viewer starts.
class ShellRecorder : public ShellOpener {
public:
    QStringList opened;
    bool open(const QString &target) override
    {
        opened << target;
        return true;
    }
};

} // namespace

// The tests open the project window on one of the two seeded projects and trigger its work-record,
// sum, import and print commands. Modal dialogs are answered by a Runner whose callback is set up
// before the click, because the click does not return until the dialog has closed. Stored rows,
// messages and the text of written PDFs are then compared. Env carries the shared state, and its
// destructor has to close the windows before the next test builds a new one.
class TstProjektRecords : public QObject {
    Q_OBJECT
private slots:
    void importDialog_data();
    void importDialog();
    void importEmployeeRemembered();
    void importFromProjectWindow();
    void addSavesProjectFirst_data();
    void addSavesProjectFirst();
    void openFromEmptyList();
    void openShowsRecordInSharedWindow();
    void openDeletedMeanwhile();
    void deleteRights_data();
    void deleteRights();
    void sums_data();
    void sums();
    void sheetCommands();
    void printDialogStart_data();
    void printDialogStart();
    void printNeedsRight();
    void typedTitleReachesStatementAndHardware();
    void showPdfOnlyWhenWritten();
    void emptyPdfFolderAsks();
    void surchargeStatementPdf();
    void surchargePreviewShowsStatementAlone();
};

// The dialog on a file: what is stored, the log and the refusals (nothing stored then).
void TstProjektRecords::importDialog_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("employeeIndex"); // -1: none chosen
    QTest::addColumn<int>("cancelAt");      // the entry before which the user cancels; -1: none
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");   // empty: refused
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it. The bytes are the UTF-8 form of "Grüße".
    const QByteArray twoLines("03.02.2009;08:15;1,5;Meier;Wartung\r\n\r\n04.02.2009;8:07;2 h;;\"Gr\xC3\xBC\xC3\x9F" "e\"\r\n");
    // Three log lines per entry: the duration taken apart (1,5 gives 1 hour and 30 minutes), the
    // number given to the record and the line itself. The number is 2002 because 2001 is the
    // employee's highest so far.
    const QStringList firstLog{"dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30", "2002", "03.02.2009;08:15;1,5;Meier;Wartung"};
    QTest::newRow("two lines, an empty one between")
        << twoLines << 1 << -1 << 2 << "2 von 2 Einträgen importiert."
        << firstLog + QStringList{"dauer: 2, zeit: 8:07; Stunde: 2, Minute: 0", "2003",
                                  FromWin1252("04.02.2009;8:07;2 h;;\"Gr\xC3\xBC\xC3\x9F" "e\"")}; // the log shows the line as read
    // Cancelled in the progress dialog before the second entry: the first stays imported.
    QTest::newRow("cancelled after the first") << twoLines << 1 << 1 << 1 << "1 von 2 Einträgen importiert; abgebrochen."
                                               << firstLog;
    // The third line has a dot instead of a colon in its time. The two good lines before it are
    // not stored either: a file is imported as a whole or refused.
    QTest::newRow("bad time in line 3 of 5")
        << QByteArray("03.02.2009;08:00;1\n03.02.2009;09:00;1\n03.02.2009;10.00;1\n03.02.2009;11:00;1\n03.02.2009;12:00;1\n")
        << 1 << -1 << 0 << "Zeile 3, Feld \"Beginn\"" << QStringList();
    QTest::newRow("no employee") << QByteArray("03.02.2009;08:00;1\n") << -1 << -1 << 0 << "Mitarbeiter" << QStringList();
}

void TstProjektRecords::importDialog()
{
    QFETCH(QByteArray, text);
    QFETCH(int, employeeIndex);
    QFETCH(int, cancelAt);
    QFETCH(int, stored);
    QFETCH(QString, message);
    QFETCH(QStringList, log);
    Env env;
    Tfstdimport dlg;
    dlg.ProjectId = Netzwerk;
    dlg.CustomerKdNr = 10020;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Leistungsbogen importieren"));
    QCOMPARE(dlg.maBox->count(), 2); // Adler, Müller
    // The stored index must not exist yet, so this also shows that no earlier test's choice has
    // carried over.
    QCOMPARE(dlg.maBox->currentIndex(), -1); // nothing stored yet: nobody preselected
    dlg.maBox->setCurrentIndex(employeeIndex);
    // The list is sorted by name, not by id: index 1 is Müller with id 1, index 0 is Adler with id
    // 2. No choice gives id 0.
    QCOMPARE(dlg.EmployeeId, employeeIndex == 1 ? 1 : 0);

    // The prompter hands this path to the file question that the button opens.
    env.prompter.texts << env.file("zeiten.txt", text);
    part<QToolButton>(&dlg, "SpeedButton1")->click();
    QCOMPARE(part<QLabel>(&dlg, "Importfile")->text(), QStringLiteral("zeiten.txt"));
    // Before the import, the log area shows the file itself, read as Windows-1252; carriage
    // returns are removed because the text field separates lines with a line feed alone.
    QCOMPARE(dlg.Protokoll->toPlainText(), FromWin1252(text).remove(QLatin1Char('\r')));

    const int before = env.count("SELECT count(*) FROM Std");
    ScriptedProgress progress(cancelAt);
    part<QToolButton>(&dlg, "Button1")->click();
    QCOMPARE(env.count("SELECT count(*) FROM Std") - before, stored);
    // An empty expected log marks a refusal, which is checked in the other branch by its single
    // message.
    if (!log.isEmpty()) {
        QCOMPARE(env.prompter.messages(), QStringList{message});
        QCOMPARE(dlg.Protokoll->toPlainText().split('\n', Qt::SkipEmptyParts), log);
        // The one extra row is seeded record 1, which meets the same conditions: same project and
        // employee, with equal real and billed hours. Record 2 belongs to the other employee and
        // is not counted.
        QCOMPARE(env.count("SELECT count(*) FROM Std WHERE ProjektID = 30 AND adrkdnr = 10020 AND Mitarbeiter = 1 "
                           "AND Typ = 2 AND Abrechnen = 1 AND DauerReal = DauerAbrechnung AND erstellt IS NULL"), 1 + stored);
        // The end is computed from start and duration: 08:15 plus 1,5 hours is 09:45.
        QCOMPARE(env.scalar("SELECT Datum || ' ' || DatumEnde FROM Std WHERE Nr = 2002").toString(),
                 QStringLiteral("2009-02-03 08:15:00 2009-02-03 09:45:00"));
        // The record holds the decoded text without its quotation marks, while the log line above
        // keeps the bytes as Windows-1252 shows them.
        if (stored == 2)
            QCOMPARE(env.scalar("SELECT Inhalt FROM Std WHERE Nr = 2003").toString(), QString::fromUtf8("Grüße"));
        // The panel shows the date of the last entry processed; after the cancel that is the first
        // line's.
        QCOMPARE(part<QLabel>(&dlg, "StatusPanel0")->text(), stored == 2 ? QStringLiteral("04.02.2009") : QStringLiteral("03.02.2009"));
    } else {
        QCOMPARE(env.prompter.shown.size(), 1);
        QVERIFY2(env.prompter.last().contains(message), qPrintable(env.prompter.last()));
    }
}

// The employee of the last import is preselected the next time; a file that is gone does nothing.
void TstProjektRecords::importEmployeeRemembered()
{
    Env env;
    {
        Tfstdimport dlg;
        dlg.ProjectId = Netzwerk;
        dlg.maBox->setCurrentIndex(0);
        dlg.ImportFileName = env.file("a.txt", "03.02.2009;08:00;1\n");
        QVERIFY(dlg.Button1Click());
        // Numbers run per employee: Adler's range starts at 3000 and holds 3001, so her next
        // record is 3002.
        QCOMPARE(env.count("SELECT count(*) FROM Std WHERE Mitarbeiter = 2 AND Nr = 3002"), 1);
        QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("1 von 1 Einträgen importiert.")});
        env.prompter.clear();
    }
    // Index 0 is a valid choice, hence -1 as the default for a value that is missing.
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadInteger(QStringLiteral("ImportMAindex"), -1), 0);
    Tfstdimport dlg;
    QCOMPARE(dlg.maBox->currentText(), QStringLiteral("Anna Adler"));
    QCOMPARE(dlg.EmployeeId, 2);
    dlg.ImportFileName = env.files.filePath(QStringLiteral("weg.txt"));
    // The failure shows in the return value alone; no message appears.
    QVERIFY(!dlg.Button1Click());
    QVERIFY(env.prompter.shown.isEmpty());
}

// The window's import: right 67, the dialog on the shown project, the list reloaded afterwards.
void TstProjektRecords::importFromProjectWindow()
{
    Env env;
    TFprojekt *w = env.show(Leer);
    QVERIFY(w);
    w->stdImportClick();
    QCOMPARE(env.prompter.shown.size(), 1); // refused without the right
    env.prompter.clear();

    env.logOn({67});
    const QString path = env.file("b.txt", "03.02.2009;08:00;1;A;B\n");
    int project = 0, kdnr = 0;
    wrfixture::Runner runner([&](QDialog &d) {
        // Casting to a reference throws if some other dialog has opened, so the callback can't go
        // on with the wrong one.
        auto &dlg = dynamic_cast<Tfstdimport &>(d);
        project = dlg.ProjectId;
        kdnr = dlg.CustomerKdNr;
        dlg.maBox->setCurrentIndex(1);
        dlg.ImportFileName = path;
        dlg.Button1->click();
    });
    part<QToolButton>(w, "stdImport")->click();
    QCOMPARE(project, Leer);
    QCOMPARE(kdnr, 10020);
    // Project 33 had no records; the one row appears without reopening the window.
    QCOMPARE(w->PrStundenSQL->RecordCount(), 1);
    // The number continues from HM's record 2001 although that one belongs to project 30: the
    // employee decides the number, not the project.
    QCOMPARE(w->PrStundenSQL->FieldByName(QStringLiteral("Nr")).AsInteger(), 2002);
}

// Adding saves pending project edits first; a refused save (no title) adds nothing.
void TstProjektRecords::addSavesProjectFirst_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("ok");
    QTest::newRow("saved") << "Netzwerk neu" << true << true;
    QTest::newRow("saved, dialog cancelled") << "Netzwerk neu" << true << false;
    QTest::newRow("refused") << "" << false << false;
}

void TstProjektRecords::addSavesProjectFirst()
{
    QFETCH(QString, title);
    QFETCH(bool, dialog);
    QFETCH(bool, ok);
    Env env;
    env.logOn({16});
    TFprojekt *w = env.show(Netzwerk);
    // Leaves the title changed but not posted, the state in which the add button has to save
    // first.
    w->Projekt->Edit();
    w->Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(title);
    bool shown = false;
    int project = 0;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        shown = true;
        project = dlg.ProjectId;
        dlg.datum->setDate(QDate(2024, 3, 11));
        // Button1 confirms the new record, Button2 cancels it.
        wrfixture::click(d, ok ? "Button1" : "Button2");
    });
    part<QToolButton>(w, "Bogenplus")->click();
    QCOMPARE(shown, dialog);
    if (dialog && !ok) { // the shared window closes again
        // The window is deleted through a posted event, and no event loop runs here; without this
        // line fstd would still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!fstd);
        QCOMPARE(env.count("SELECT count(*) FROM Std"), 2);
        return;
    }
    if (!dialog) {
        // The stored title is still the old one: the refused edit stayed in the window.
        QCOMPARE(env.scalar("SELECT Titel FROM Projekt WHERE id = 30").toString(), QStringLiteral("Netzwerk"));
        QVERIFY(!fstd);
        return;
    }
    QCOMPARE(env.scalar("SELECT Titel FROM Projekt WHERE id = 30").toString(), title);
    QCOMPARE(project, Netzwerk);
    QVERIFY(fstd);
    // The two seeded records and the new one.
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE ProjektID = 30"), 3);
    QCOMPARE(fstd->std->value(QStringLiteral("ProjektID")).toInt(), Netzwerk);
    // The new record opens ready for typing, in the shared window and not in the project's own
    // list.
    QCOMPARE(fstd->std->state(), Dataset::State::Edit);
}

// With the right to open but nothing to open, the command informs and does not create the shared
// window.
void TstProjektRecords::openFromEmptyList()
{
    Env env;
    env.logOn({2});
    TFprojekt *w = env.show(Leer);
    part<QToolButton>(w, "Bogenshow")->click();
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Kein Leistungsbogen vorhanden.")});
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Information);
    QVERIFY(!fstd);
}

// Opening shows the shared window on the project's records at the chosen one; the list comes back to it.
void TstProjektRecords::openShowsRecordInSharedWindow()
{
    Env env;
    env.logOn({2});
    TFprojekt *w = env.show(Netzwerk);
    // The second record is chosen on purpose, because a window that ignored the selection would
    // stand on the first.
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    w->Oeffnen2->trigger();
    QVERIFY(fstd);
    // The shared window is narrowed to the project by a filter, so its navigation moves among
    // these two records.
    QCOMPARE(fstd->std->Filter(), QStringLiteral("projektid = 30"));
    QVERIFY(fstd->std->Filtered());
    QCOMPARE(fstd->std->currentKey().toInt(), 2);
    QCOMPARE(fstd->std->RecordCount(), 2);
    QVERIFY(!fstd->stundennavi->isHidden());
    QCOMPARE(w->SelectedWorkRecordId, 2);
    // Moves the list away from record 2; activating the window must then bring it back by the
    // remembered id.
    w->PrStundenSQL->First();
    w->FormActivate();
    QCOMPARE(w->PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger(), 2);
}

// A record another user deleted since the list was read: the window shows the project's first and says so.
void TstProjektRecords::openDeletedMeanwhile()
{
    Env env;
    env.logOn({2});
    TFprojekt *w = env.show(Netzwerk);
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    {
        // The database handle lives in this block because Qt requires that no copy of a connection
        // is in use when removeDatabase is called.
        QSqlDatabase other = env.folder.openWork(QStringLiteral("other"));
        QVERIFY(Db::exec(other, QStringLiteral("DELETE FROM Std WHERE id = 2")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    w->Oeffnen2->trigger();
    QVERIFY(fstd);
    // Record 1 is what remains of the project after the deletion.
    QCOMPARE(fstd->std->currentKey().toInt(), 1);
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen "
                                                                 "Benutzer gelöscht oder einem anderen Projekt zugeordnet.")});
}

// Right 17 deletes any record (a closed one too), right 78 the user's own; the question decides.
void TstProjektRecords::deleteRights_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<int>("record");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("17, closed record of another") << QList<int>{17} << 2 << true;
    QTest::newRow("78, own") << QList<int>{78} << 1 << true;
    QTest::newRow("78, another's") << QList<int>{78} << 2 << false;
    QTest::newRow("neither") << QList<int>{} << 1 << false;
}

void TstProjektRecords::deleteRights()
{
    QFETCH(QList<int>, rights);
    QFETCH(int, record);
    QFETCH(bool, allowed);
    Env env;
    env.logOn(rights);
    TFprojekt *w = env.show(Netzwerk);
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), record));
    const QString nr = record == 1 ? QStringLiteral("2001 vom 02.03.2024") : QStringLiteral("3001 vom 05.03.2024");
    // The No is queued in the refused cases too; there the right is tested before the question, so
    // the refusal is the only message.
    env.prompter.answers << Answer::No;
    w->BogenminusClick();
    if (!allowed) {
        QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Sie haben keine Lösch-Berechtigung für diesen Eintrag.")});
        QCOMPARE(env.count("SELECT count(*) FROM Std"), 2);
        return;
    }
    // The question names number and date, so the user sees which record is meant; after No both
    // records are still there.
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Wollen Sie den Leistungsbogen %1 wirklich löschen?").arg(nr)});
    QCOMPARE(env.count("SELECT count(*) FROM Std"), 2);
    env.prompter.answers << Answer::Yes;
    w->BogenminusClick();
    QCOMPARE(env.count(QStringLiteral("SELECT count(*) FROM Std WHERE id = %1").arg(record)), 0);
    // The list has followed the deletion and shows the remaining record.
    QCOMPARE(w->PrStundenSQL->RecordCount(), 1);
}

// Every row counts; the net is the rate times the billed sum in decimals; the list ends on its first row.
void TstProjektRecords::sums_data()
{
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("billed");
    QTest::addColumn<QString>("net");
    QTest::newRow("empty") << Leer << "0,00 h" << "0,00 h" << "0,00 €";
    // Real hours are 1,15 + 2 = 3,15 and billed hours 1,15 + 1,5 = 2,65. The net is 85,50 × 2,65 =
    // 226,575, rounded half up to 226,58.
    QTest::newRow("two records") << Netzwerk << "3,15 h" << "2,65 h" << "226,58 €";
}

void TstProjektRecords::sums()
{
    QFETCH(int, project);
    QFETCH(QString, real);
    QFETCH(QString, billed);
    QFETCH(QString, net);
    Env env;
    TFprojekt *w = env.show(project);
    if (project == Netzwerk)
        QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    QVERIFY(w->SumBox->isHidden());
    w->Gesamtzeit1->trigger();
    QCOMPARE(w->sumReal->text(), real);
    QCOMPARE(w->SumAbr->text(), billed);
    QCOMPARE(w->sumnetto->text(), net);
    QVERIFY(!w->SumBox->isHidden());
    if (project == Netzwerk) {
        QCOMPARE(w->PrStundenSQL->FieldByName(QStringLiteral("id")).AsInteger(), 1);
        // 85,50 € × 1,15 h is 98,325 €: half up, not the 98,32 of doubles.
        QVERIFY(Db::exec(env.db(), "DELETE FROM Std WHERE id = 2"));
        w->FormActivate(); // the sums follow while they are shown
        QCOMPARE(w->sumnetto->text(), QStringLiteral("98,33 €"));
    }
    QVERIFY(env.prompter.shown.isEmpty());
}

// Two sheet commands without any rights: one answers with a plain message, the other is stopped by
// the rights check.
void TstProjektRecords::sheetCommands()
{
    Env env;
    TFprojekt *w = env.show(Netzwerk);
    w->Drucken2->trigger();
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Noch nicht realisiert")});
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Plain);
    env.prompter.clear();
    // The sheet's print procedure tests right 18.
    w->MenuItem2->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
}

// The options start on the screen with the project's number and title; the surcharge statement needs right 88.
void TstProjektRecords::printDialogStart_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("without 88") << QList<int>{19} << QStringList{"Standard"};
    QTest::newRow("with 88") << QList<int>{19, 88} << QStringList{"Standard", "Abrechnung"};
}

void TstProjektRecords::printDialogStart()
{
    QFETCH(QList<int>, rights);
    QFETCH(QStringList, types);
    Env env;
    env.logOn(rights);
    TFprojekt *w = env.show(Leer);
    QStringList seen;
    // The callback notes the offered types and leaves through Button2, so nothing is printed. The
    // list is compared after the click has returned.
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFProjektdruck &>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Projekt ausdrucken"));
        QCOMPARE(dlg.ZielIndex(), 0);
        QCOMPARE(dlg.TypIndex(), 0);
        QCOMPARE(dlg.Projektnr->text(), QStringLiteral("704"));
        QCOMPARE(dlg.Titel->text(), QStringLiteral("Wartung 1/2"));
        for (QRadioButton *b : dlg.TypItems())
            seen << b->text();
        wrfixture::click(d, "Button2");
    });
    part<QToolButton>(w, "BTBericht")->click();
    QCOMPARE(seen, types);
    QVERIFY(env.prompter.shown.isEmpty());
}

// No right is granted, so the refusal has to come before the options dialog; otherwise the
// callback would set "shown".
void TstProjektRecords::printNeedsRight()
{
    Env env;
    TFprojekt *w = env.show(Leer);
    bool shown = false;
    wrfixture::Runner runner([&](QDialog &) { shown = true; });
    w->Drucken1->trigger();
    QVERIFY(!shown);
    QCOMPARE(env.prompter.shown.size(), 1);
}

// Target PDF with the hardware box: the statement under the typed title as a file, the hardware list
// with that title on the printer.
void TstProjektRecords::typedTitleReachesStatementAndHardware()
{
    Env env;
    env.logOn({19});
    TFprojekt *w = env.show(Netzwerk);
    // Added after the window was opened: the printed list has to read the table and not what the
    // window loaded.
    QVERIFY(Db::exec(env.db(), "INSERT INTO projekt_hardware (projektid, Hardware, VK, datum) VALUES (30, 'Switch', 99, '2024-03-02 00:00:00')"));
    const QString printed = env.files.filePath(QStringLiteral("printer.pdf"));
    // Three replacements keep the print away from real devices: a printer name to choose from, a
    // print dialog that accepts without showing, and a hook that turns the printer's output into a
    // PDF file the test can read.
    SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
    SetPrintDialogFunction([](QPrinter &, int, QWidget *) { return true; });
    SetPrinterHook([&](QPrinter &printer, const QString &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
    });
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFProjektdruck &>(d);
        dlg.SetZielIndex(2);
        dlg.Titel->setText(QStringLiteral("Eigener Titel"));
        dlg.Hardware->setChecked(true);
        wrfixture::click(d, "Button1");
    });
    part<QToolButton>(w, "BTBericht")->click();
    // The hook refers to the local "printed", so the replacements are taken back before a failing
    // check can leave the function.
    SetPrinterHook(nullptr);
    SetPrintDialogFunction(nullptr);
    SetPrinterNamesSource(nullptr);
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|')));
    // The typed title also goes into the file name, after the customer's name.
    const QString pdf = PdfFolder + QStringLiteral("/Muster-Eigener Titel.pdf");
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY(lbtest::pdfText(pdf).contains(QStringLiteral("Eigener Titel")));
    const QString hw = lbtest::pdfText(printed);
    QVERIFY(hw.contains(QStringLiteral("Hardwareliste")));
    QVERIFY(hw.contains(QStringLiteral("Eigener Titel")));
    QVERIFY(hw.contains(QStringLiteral("Switch")));
}

// "PDF anzeigen" opens the file written, and nothing when no file came about.
void TstProjektRecords::showPdfOnlyWhenWritten()
{
    Env env;
    env.logOn({19});
    TFprojekt *w = env.show(Netzwerk);
    ShellRecorder opener;
    setShellOpener(&opener);
    int target = 2;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFProjektdruck &>(d);
        dlg.SetZielIndex(target);
        dlg.showpdf->setChecked(true);
        wrfixture::click(d, "Button1");
    });
    // The report is called with 0, but the callback picks target 2 in the dialog, and that choice
    // counts: a file is written.
    w->PrintProjectReport(0);
    const QString pdf = QDir(PdfFolder).filePath(QStringLiteral("Muster-Netzwerk.pdf"));
    QVERIFY(QFileInfo::exists(pdf));
    QCOMPARE(opener.opened.size(), 1);
    // Canonical paths are compared because the same file can be reached under different spellings,
    // for example through a linked temporary folder.
    QCOMPARE(QFileInfo(opener.opened[0]).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());

    // A project without records writes nothing: nothing opens.
    opener.opened.clear();
    env.prompter.clear();
    TFprojekt *empty = env.show(Leer);
    empty->PrintProjectReport(2);
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Keine Daten im Zeitraum")});
    QVERIFY(opener.opened.isEmpty());
    // The opener is a local object and must not stay registered after the test.
    setShellOpener(nullptr);
}

void TstProjektRecords::emptyPdfFolderAsks()
{
    Env env;
    env.logOn({19});
    TFprojekt *w = env.show(Netzwerk);
    // Without a configured folder the PDF target has to ask for one. No text is queued for the
    // first call, so the question counts as cancelled and the report ends quietly.
    PdfFolder.clear();
    wrfixture::Runner runner([&](QDialog &d) {
        dynamic_cast<TFProjektdruck &>(d).SetZielIndex(2);
        wrfixture::click(d, "Button1");
    });
    w->PrintProjectReport(0); // the folder question is cancelled: no file
    QCOMPARE(env.prompter.shown.size(), 0);
    const QString chosen = env.files.filePath(QStringLiteral("ablage"));
    QDir().mkpath(chosen);
    // For the second call the prompter returns this folder, and the file is written there.
    env.prompter.texts << chosen;
    w->PrintProjectReport(0);
    QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/Muster-Netzwerk.pdf")));
}

namespace {
// Monday windows of customer 10020: 08:00-17:00 plain, 17:00-22:00 at 1.25; a record of project 33 on
// Monday 4 March 2024 from 16:00 to 18:00 is one hour of each.
void surchargeProject(Env &env)
{
    StoreSurchargeWindows(env.db(), 10020, {{2, QTime(8, 0), QTime(17, 0), 1.0}, {2, QTime(17, 0), QTime(22, 0), 1.25}});
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung, Abrechnen, Inhalt) VALUES (5, 2005, 10020, 33, 1, 2, '2024-03-04 16:00:00', "
                               "'2024-03-04 18:00:00', 2, 2, 1, 'Wartung Server')"));
}
} // namespace

// The surcharge statement as PDF: named after the project's own title whatever was typed, the statement
// and then the sums on A4; every statement computes the pieces anew.
void TstProjektRecords::surchargeStatementPdf()
{
    Env env;
    env.logOn({19, 88});
    surchargeProject(env);
    TFprojekt *w = env.show(Leer);
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFProjektdruck &>(d);
        dlg.SetTypIndex(1);
        dlg.SetZielIndex(2);
        dlg.Titel->setText(QStringLiteral("Eigener Titel"));
        wrfixture::click(d, "Button1");
    });
    part<QToolButton>(w, "BTBericht")->click();
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|')));
    // The slash of "Wartung 1/2" can't stand in a file name and becomes an underscore. The exact
    // list also shows that no second file was written for the sums.
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files), QStringList{QStringLiteral("Muster-Wartung 1_2.pdf")});
    const QString pdf = PdfFolder + QStringLiteral("/Muster-Wartung 1_2.pdf");
    // Page 1 is the statement and page 2 the sums; the text checks below rely on that order.
    QCOMPARE(lbtest::pdfPages(pdf), 2);
    const QSizeF size = lbtest::pdfPageSize(pdf);
    // PDF sizes are in points, 72 to the inch: A4's 210 × 297 mm is 595,3 × 841,9. The tolerance
    // of one point allows for rounding by the PDF writer.
    QVERIFY2(qAbs(size.width() - 595.3) < 1 && qAbs(size.height() - 841.9) < 1, qPrintable(lbtest::pdfInfo(pdf)));
    const QString statement = lbtest::folded(lbtest::pdfText(pdf, 1)), sums = lbtest::folded(lbtest::pdfText(pdf, 2));
    QVERIFY2(statement.contains(QStringLiteral("Wartung 1/2")) && statement.contains(QStringLiteral("Muster")), qPrintable(statement));
    QVERIFY2(statement.contains(QStringLiteral("25 %")) && statement.contains(QStringLiteral("Wartung Server")), qPrintable(statement));
    QVERIFY(!statement.contains(QStringLiteral("Eigener Titel")));
    // 16:00 to 17:00 has factor 1,0 and is listed as "ohne"; 17:00 to 18:00 has 1,25 and is listed
    // as 25 %.
    QVERIFY2(sums.contains(QStringLiteral("ohne 1,00 h")) && sums.contains(QStringLiteral("25 % 1,00 h")), qPrintable(sums));
    QCOMPARE(w->SurchargeProjectId, Leer);

    // The pieces of the same project again: the record added since counts.
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung, Abrechnen) VALUES (2006, 10020, 33, 1, 2, '2024-03-04 20:00:00', "
                               "'2024-03-04 21:00:00', 1, 1, 1)"));
    QString again;
    // The added record lies from 20:00 to 21:00, wholly in the 1,25 window, so the 25 % sum grows
    // from 1 to 2 hours. Pieces kept from the first statement would still give 1.
    w->PrintSurchargeStatement(2, again);
    // The path comes back through the second argument and is the same as before: the new statement
    // replaces the old file.
    QCOMPARE(again, pdf);
    QVERIFY(lbtest::folded(lbtest::pdfText(pdf, 2)).contains(QStringLiteral("25 % 2,00 h")));
}

void TstProjektRecords::surchargePreviewShowsStatementAlone()
{
    Env env;
    env.logOn({19, 88});
    surchargeProject(env);
    TFprojekt *w = env.show(Leer);
    PreparedPtr seen;
    QTimer timer;
    // The preview keeps the call below from returning, so a timer looks for it every 20 ms. It
    // takes the prepared pages once they are there and closes the form, which lets the call go on.
    connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TPrevForm *>(t); f && f->Preview->pages()) {
                seen = f->Preview->pages();
                f->close();
            }
    });
    timer.start(20);
    // Starts with some text so that the last check proves the call emptied it: a preview yields no
    // file.
    QString pdf = QStringLiteral("alt");
    w->PrintSurchargeStatement(0, pdf);
    QVERIFY(seen);
    QCOMPARE(seen->title, QStringLiteral("Wartung 1/2"));
    // One page, where the PDF of the same statement has two: the preview leaves out the sums.
    QCOMPARE(int(seen->pages.size()), 1);
    QVERIFY(pdf.isEmpty());
}

QTEST_MAIN(TstProjektRecords)
#include "tst_projektrecords.moc"
