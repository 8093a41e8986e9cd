// The project window: showing a project with the access check, the edit rule, a closed project and its
// undo, deleting, closing, creating a project through the new-project dialog, and its work-record list.
#include "core/app/Kalender.h"
#include "core/data/SData.h"
#include "projects/Projekt.h"
#include "records/Stdneu.h"
#include "support/EngineTest.h"
#include "support/ProjectRefusals.h"
#include "support/WorkRecordFixture.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// These ids are also written as plain numbers in seed's SQL and in the count queries of
// deleteProject, so a change here has to be made there too. Wartung is the highest id the seed
// uses, and create relies on that when it expects the new project's id to lie above it.
constexpr int Netzwerk = 30, Server = 31, Wartung = 32;
// 42 characters, longer than the 25 the delete question quotes: deleteProject expects it cut to
// "Wartungsvertrag Serverrau". A shorter title would no longer test the cut.
const QString LongTitle = QStringLiteral("Wartungsvertrag Serverraum Nordflügel 2024");

// Employees HM (1, 2000..2999) and AA (2, 3000..3999) from the fixture, II (3) inactive. Projects of 10020:
// 30 "Netzwerk" (Nr 701, by HM), 31 "Server" (Nr 702, by AA), 32 closed by AA (Nr 703, by AA). Work records
// of 30: one normal, one whose hour type row is missing, one whose employee row is missing; one of 31.
// Project 30 has consumables and archived hours. Customer 10001's responsible employee is inactive,
// 10020's is AA.
void seed(QSqlDatabase db)
{
    // Runs first because the later statements update rows the fixture has made: project 30 and
    // customers 10001 and 10020. QVERIFY returns from seed alone when it fails, which is why seed
    // has to be a void function.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                         "(3, 'Inaktiv', 'Ines', 'II', 4000, 4999, 0)"));
    QVERIFY(Db::exec(db, "UPDATE Projekt SET erstelltvon = 'HM', Mitarbeiter = 1 WHERE id = 30"));
    // Sicherheit and geaendert are left out and so are null for project 31.
    // refusedCreationKeepsPendingEdits relies on that to see that nothing was written to the row.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, abgerechnetam, "
                         "abgerechnetvon, erstelltvon) VALUES "
                         "(31, 702, 10020, 'Server', '2024-04-01 00:00:00', '2024-12-31 00:00:00', 2, 0, NULL, NULL, 'AA'),"
                         "(32, 703, 10020, ?, '2024-01-01 00:00:00', '2024-06-30 00:00:00', 2, 1, '2024-06-30 00:00:00', 'AA', 'AA')",
                     {LongTitle}));
    // Type 77 and employee 99 have no row in their tables; a list that joined them strictly would
    // lose records 2 and 3, and workRecordList counts three. Record 1 has the earliest date, and
    // its text 'Kabel' is the one expected in the memo after opening.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, Inhalt, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-02 09:00:00', '2024-03-02 10:30:00', 1.5, 1.5, 1, 0, 'Kabel', 'HM'),"
                         "(2, 2002, 10020, 30, 1, 77, '2024-03-03 09:00:00', '2024-03-03 10:00:00', 1, 1, 1, 0, 'ohne Typ', 'HM'),"
                         "(3, 2003, 10020, 30, 99, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 1, 1, 0, 'ohne MA', 'HM'),"
                         "(4, 3001, 10020, 31, 2, 2, '2024-04-02 09:00:00', '2024-04-02 10:00:00', 1, 1, 1, 0, 'Server', 'AA')"));
    // This row and the archive row below belong to project 30 so that deleteProject can show that
    // they outlive the project.
    QVERIFY(Db::exec(db, "INSERT INTO projekt_hardware (projektid, Hardware, VK, datum) VALUES (30, 'Switch', 120, '2024-03-02 00:00:00')"));
    QVERIFY(Db::exec(db, "INSERT INTO StdArchiv (OriginalID, Projektid, DauerAbrechnung) VALUES (1, 30, 1.5)"));
    QVERIFY(Db::exec(db, "UPDATE Adr SET MA = 'II' WHERE KDNR = 10001"));
    // Both values come back in create: AA, employee 2, becomes the leader of the new project and
    // 95 its net rate.
    QVERIFY(Db::exec(db, "UPDATE Adr SET MA = 'AA', Stdnetto = 95 WHERE KDNR = 10020"));
}

// The environment of one test: the base sets up the seeded database, then the dialog clock, the
// global SData and a logon follow. The destructor takes this down in reverse, the window first,
// because the window may still use the data module and the database.
struct WindowEnv : wrfixture::WindowEnvBase {
    std::unique_ptr<TSData> sdata;

    explicit WindowEnv(Dialect dialect = Dialect::SQLite) : wrfixture::WindowEnvBase(seed, dialect)
    {
        // The new-project dialog takes its date from this clock, so the period of a monthly
        // project does not depend on the day the tests run. create expects 1 to 31 May 2024.
        TFStdneu::Clock = [] { return wrfixture::at(17, 14, 52, 30); };
        sdata = std::make_unique<TSData>();
        // The global only points at the object; sdata owns it. The destructor resets the global
        // before the member is destroyed, so it is not left pointing at freed memory.
        SData = sdata.get();
        // Starts each test as HM without rights and not as administrator. A test that needs rights
        // calls logOn again before it opens the window.
        logOn({});
    }
    // Destructor bodies run before the members and the base are destroyed, so the window goes
    // while sdata and the database still exist.
    ~WindowEnv()
    {
        if (Fprojekt) {
            // Drops edits a test left pending. The window is then deleted directly and not through
            // CloseProjectWindow, so the question about unsaved changes is not asked here.
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        // Windows closed during the test may still wait for their deferred deletion. They are
        // destroyed now, while SData is still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SData = nullptr;
    }
    // Logs the user on anew with these rights (they are read at logon).
    void logOn(const QList<int> &rights, const QString &initials = QStringLiteral("HM"), bool admin = false)
    {
        // Clears the rights of all users, so the list passed in is the complete set afterwards and
        // nothing is left from an earlier logon in the same test.
        QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("DELETE FROM funktionen_benutzer")));
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                             {initials, r}));
        // The number passed is 1 whatever the initials are, so a test that logs on as "AB" differs
        // from HM in initials, rights and the admin flag, not in this number. createPresetsLeader
        // expects 1 as the user's own id.
        QVERIFY(session().logOn(sdata->SecureDB(), initials.toLower(), initials, {}, 1, admin));
        // Set by hand so that SLogon and the session agree when a test logs on with other initials
        // than HM.
        SLogon->Initials = initials;
    }
    // Reads the stored row and not the window's dataset, which is how the tests tell a saved value
    // from one still pending. The field name is put into the SQL text, so it must be a column name
    // written in the test; the id is bound.
    QVariant project(const char *field, int id) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?").arg(QLatin1String(field)), {id});
    }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
};

// Finds a child of the window by its object name, at any depth. For an unknown name or a wrong
// type it logs the name and returns null; callers use the result at once, so the names here must
// match those of the window.
template <class T>
T *part(QObject *w, const char *name)
{
    auto *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("component %s missing", name);
    return c;
}

bool enabled(QObject *w, const char *action)
{
    return part<QAction>(w, action)->isEnabled();
}

// Carries out the deletions that deleteLater has queued. A closed window stays alive until then,
// so a test has to call this before it checks that its QPointer has become null.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers the new-project dialog: title and, for OK, the button; an empty script cancels.
std::function<void(QDialog &)> newProjectDialog(const QString &title, bool ok = true, bool monthly = false)
{
    // Captures by value, because the script runs later, when the dialog is up and the arguments of
    // this call are gone.
    return [=](QDialog &d) {
        // The cast to a reference throws if a different dialog comes up, so the script cannot fill
        // in the wrong one.
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Projekt anlegen"));
        dlg.Titel->setText(title);
        dlg.cbMonat->setChecked(monthly);
        if (monthly)
            dlg.Titel->setText(title); // ticking proposes its own title
        wrfixture::click(d, ok ? "Button1" : "Button2");
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once per row of
// its _data function. Each test builds its own WindowEnv, so no window, logon or changed row
// carries over from one test or row to the next.
class TstProjekt : public QObject {
    Q_OBJECT
private slots:
    void rightsShowElements_data();
    void rightsShowElements();
    void access_data();
    void access();
    void editRule_data();
    void editRule();
    void closedProjectAndUndo();
    void undoNeedsRight();
    void deleteProject_data();
    void deleteProject();
    void closeQuestion_data();
    void closeQuestion();
    void create();
    void createRefused_data();
    void createRefused();
    void createCancelled();
    void refusedCreationKeepsPendingEdits_data();
    void refusedCreationKeepsPendingEdits();
    void newProjectListsNoRecordsWhileInserted_data();
    void newProjectListsNoRecordsWhileInserted();
    void createPresetsLeader_data();
    void createPresetsLeader();
    void restrictedUserSeesNoProjectBehindTheDialog();
    void datePick();
    void workRecordList();
};

// The two extremes are enough: with no rights each element in the table must be hidden, with all
// of them each must show. An element tied to the wrong right among these would not be noticed by
// these two rows.
void TstProjekt::rightsShowElements_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("all") << QList<int>{67, 66, 17, 15, 20, 89, 77};
}

void TstProjekt::rightsShowElements()
{
    QFETCH(QList<int>, rights);
    WindowEnv env;
    env.logOn(rights);
    QVERIFY(ShowProjectById(Netzwerk));
    TFprojekt *w = Fprojekt;
    QVERIFY(w);
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|'))); // silent checks
    // One row per right, with the widgets and actions that appear with it. The names are object
    // names looked up by part, so a new element that depends on a right is added here and nowhere
    // else in the test.
    const struct {
        int right;
        QList<const char *> widgets, actions;
    } table[] = {
        {67, {"stdImport"}, {"Importieren3", "Importieren1", "Importieren2"}},
        {66, {"ExportBT"}, {"Exportieren1"}},
        {17, {"Bogenminus"}, {}},
        {15, {"loeschen"}, {"Loeschen2"}},
        {20, {"btAbschluss", "btwartung"}, {"Projektnettoeintragen1"}},
        {89, {}, {"Projektstundenarchivieren2", "Projektstundenloeschen1", "ProjektStundenarchivieren1", "Projektstundenloeschen2"}},
    };
    for (const auto &row : table) {
        const bool has = rights.contains(row.right);
        // isVisibleTo asks whether the widget would show if the window did, so the result does not
        // depend on whether the window itself is on the screen.
        for (const char *name : row.widgets)
            QVERIFY2(part<QWidget>(w, name)->isVisibleTo(w) == has, name);
        for (const char *name : row.actions)
            QVERIFY2(part<QAction>(w, name)->isVisible() == has, name);
    }
    // A menu's entry in the menu bar is its menuAction, so that action is what has to be hidden,
    // not the menu.
    QCOMPARE(part<QMenu>(w, "Administration1")->menuAction()->isVisible(), rights.contains(20));
    // Without right 77 the page is taken out of the tab widget, and indexOf then returns -1.
    QCOMPARE(w->Stundencontrol->indexOf(w->tabhw) >= 0, rights.contains(77));
}

// The rows spell out the rule. Right 71 restricts a user to projects whose Sicherheit contains his
// initials anywhere in the text, with case respected: "XABY" lets AB in, "AB" keeps ab out, and an
// empty Sicherheit keeps a restricted user out. An administrator, or a user without right 71, is
// not restricted.
void TstProjekt::access_data()
{
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("sicherheit");
    QTest::addColumn<bool>("byNr");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("XABY holds AB") << "AB" << QList<int>{71} << false << "XABY" << false << true;
    QTest::newRow("empty Sicherheit") << "AB" << QList<int>{71} << false << "" << false << false;
    QTest::newRow("ab against AB") << "ab" << QList<int>{71} << false << "AB" << false << false;
    QTest::newRow("administrator") << "AB" << QList<int>{71} << true << "" << false << true;
    QTest::newRow("without right 71") << "AB" << QList<int>{} << false << "" << false << true;
    QTest::newRow("by number, refused") << "AB" << QList<int>{71} << false << "CD" << true << false;
    QTest::newRow("by number, allowed") << "AB" << QList<int>{71} << false << "AB CD" << true << true;
}

// The check comes before anything of the project shows, also in a window open on another project.
void TstProjekt::access()
{
    QFETCH(QString, initials);
    QFETCH(QList<int>, rights);
    QFETCH(bool, admin);
    QFETCH(QString, sicherheit);
    QFETCH(bool, byNr);
    QFETCH(bool, allowed);
    WindowEnv env;
    // Project 30 gets the user's own initials, so the first ShowProjectById succeeds in each row
    // and the check under test is the one made when switching to project 31.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Sicherheit = ? WHERE id = ?", {initials, Netzwerk}));
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Sicherheit = ? WHERE id = ?", {sicherheit, Server}));
    env.logOn(rights, initials, admin);
    QVERIFY(ShowProjectById(Netzwerk));
    // A QPointer becomes null when the window is destroyed, so it can show later whether the same
    // window survived.
    QPointer<TFprojekt> w = Fprojekt;
    QVERIFY(w);
    QList<QVariant> shown;
    QStringList titles;
    QObject watching; // goes before the lists it fills
    // Both signals are recorded from before the switch, so that project 31 would be caught even if
    // it appeared for a moment and was gone again by the time the call returns.
    connect(w->Projekt, &Dataset::currentChanged, &watching, [&] { shown << w->Projekt->currentKey(); });
    connect(w->EditTitel, &QLineEdit::textChanged, &watching, [&](const QString &t) { titles << t; });

    // 702 is the Nr of project 31, so both ways of opening lead to the same project and the same
    // expectations.
    const bool result = byNr ? ShowProjectByNr(702) : ShowProjectById(Server);
    settle();
    QCOMPARE(result, allowed);
    if (allowed) {
        QVERIFY(env.prompter.shown.isEmpty());
        // An allowed switch reuses the open window instead of creating a second one.
        QCOMPARE(Fprojekt.data(), w.data());
        QCOMPARE(w->Projekt->currentKey().toInt(), Server);
        QCOMPARE(w->EditTitel->text(), QStringLiteral("Server"));
        return;
    }
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Plain);
    QCOMPARE(env.prompter.last(), QStringLiteral("Sie haben keine Berechtigung, dieses Projekt zu öffnen"));
    // A refusal also closes the window that was showing project 30, although the user was allowed
    // to see that one.
    QVERIFY(!Fprojekt);
    QVERIFY(!w);
    QVERIFY(!shown.contains(QVariant(qint64(Server))));
    QVERIFY(!titles.contains(QStringLiteral("Server")));
}

// Right 51 matters for other people's projects. HM's own project stays editable in both rows, as
// the test's middle step checks.
void TstProjekt::editRule_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<bool>("foreignEditable");
    QTest::newRow("without right 51") << QList<int>{} << false;
    QTest::newRow("with right 51") << QList<int>{51} << true;
}

// HM moves from AA's project to his own and back.
void TstProjekt::editRule()
{
    QFETCH(QList<int>, rights);
    QFETCH(bool, foreignEditable);
    WindowEnv env;
    env.logOn(rights);
    // Three steps in one window, so that the boxes have to change in both directions: without
    // right 51 they go from disabled to enabled and back to disabled. A state set once on opening
    // the window would fail at the second step. Project 31 is AA's both as creator and as
    // employee, and 30 is HM's in both.
    for (const auto &[id, editable] : {std::pair{Server, foreignEditable}, {Netzwerk, true}, {Server, foreignEditable}}) {
        QVERIFY(ShowProjectById(id));
        QCOMPARE(Fprojekt->Datenbox->isEnabled(), editable);
        QCOMPARE(Fprojekt->Memobox->isEnabled(), editable);
        QCOMPARE(Fprojekt->windowTitle(),
                 QStringLiteral("Projekt \"%1\" bearbeiten").arg(id == Server ? "Server" : "Netzwerk"));
    }
}

void TstProjekt::closedProjectAndUndo()
{
    WindowEnv env;
    // Right 45 is the one the undo asks for; undoNeedsRight runs the same action without it.
    env.logOn({45});
    QVERIFY(ShowProjectById(Wartung));
    TFprojekt *w = Fprojekt;
    QVERIFY(!w->Bogenplus->isEnabled());
    QVERIFY(!w->Bogenminus->isEnabled());
    // The label is put together from abgerechnetvon and abgerechnetam of the seeded row, which are
    // AA and 2024-06-30.
    QCOMPARE(w->lAbschluss->text(), QStringLiteral("Projekt abgerechnet von AA am 30.06.2024"));
    // The two groups of actions exclude each other: what closes or extends a project is off while
    // it is closed, and what undoes the closing or enters the invoice number is on. After the undo
    // the same lists are checked with the roles swapped.
    for (const char *a : {"Abschliessen1", "Abschliessen2", "NchsterMonat1"})
        QVERIFY2(!enabled(w, a), a);
    for (const char *a : {"abschliessenR", "Abrechnungrckgngig1", "Recnr1"})
        QVERIFY2(enabled(w, a), a);

    // The first round answers No and uses one of the two undo actions; the second answers Yes and
    // uses the other. So both entries are shown to reach the command, and No to leave the row
    // closed.
    env.prompter.answers = {Answer::No};
    part<QAction>(w, "abschliessenR")->trigger();
    QCOMPARE(env.prompter.last(), QStringLiteral("Wollen Sie die Abrechnung wirklich rückgängig machen?"));
    QCOMPARE(env.project("abgerechnet", Wartung).toInt(), 1);

    env.prompter.answers = {Answer::Yes};
    part<QAction>(w, "Abrechnungrckgngig1")->trigger();
    QCOMPARE(env.project("abgerechnet", Wartung).toInt(), 0);
    // Who closed it and when stay.
    QCOMPARE(env.project("abgerechnetvon", Wartung).toString(), QStringLiteral("AA"));
    // The undo stores its change itself. Nothing is left pending, so closing the window afterwards
    // would have nothing to ask.
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    QVERIFY(w->Bogenplus->isEnabled());
    QVERIFY(w->lAbschluss->text().isEmpty());
    for (const char *a : {"Abschliessen1", "Abschliessen2", "NchsterMonat1"})
        QVERIFY2(enabled(w, a), a);
    for (const char *a : {"abschliessenR", "Abrechnungrckgngig1", "Recnr1"})
        QVERIFY2(!enabled(w, a), a);
}

// Without right 45 the action stays enabled and answers with the refusal text. The message list
// holds that text alone, which shows that the right is checked before the question is asked.
void TstProjekt::undoNeedsRight()
{
    WindowEnv env;
    QVERIFY(ShowProjectById(Wartung));
    part<QAction>(Fprojekt, "abschliessenR")->trigger();
    QCOMPARE(env.prompter.messages(), QStringList{Session::refusalText(45)});
    QCOMPARE(env.project("abgerechnet", Wartung).toInt(), 1);
}

// The third row answers Yes as well, but lets the database refuse the delete, so it has to end
// with the same rows as a No.
void TstProjekt::deleteProject_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("failing"); // the project row cannot be deleted
    QTest::newRow("Ja") << int(Answer::Yes) << false;
    QTest::newRow("Nein") << int(Answer::No) << false;
    QTest::newRow("Ja, Löschen scheitert") << int(Answer::Yes) << true;
}

void TstProjekt::deleteProject()
{
    QFETCH(int, answer);
    QFETCH(bool, failing);
    WindowEnv env;
    env.logOn({15});
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Titel = ? WHERE id = ?", {LongTitle, Netzwerk}));
    // The trigger blocks the project row and not its work records. If the records were deleted on
    // their own, they would be gone while the project stayed; the test expects all three still
    // there. RAISE is SQLite's syntax, which fits the environment's default dialect.
    if (failing)
        QVERIFY(Db::exec(env.db(), "CREATE TRIGGER keep BEFORE DELETE ON Projekt BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    QVERIFY(ShowProjectById(Netzwerk));
    QPointer<TFprojekt> w = Fprojekt;
    env.prompter.answers = {Answer(answer)};
    // Goes through the button and not a function call, so the question, the delete and the closing
    // of the window are tested as one path.
    w->loeschen->click();
    settle();
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Question);
    QCOMPARE(env.prompter.shown[0].text, QStringLiteral("Wollen Sie das Projekt \"Wartungsvertrag Serverrau\" wirklich löschen?"));
    // One flag drives the expectations: the project and its three records go together or stay
    // together, and the window closes only when they are gone.
    const bool deleted = answer == int(Answer::Yes) && !failing;
    QCOMPARE(env.count("SELECT count(*) FROM Projekt WHERE id = 30"), deleted ? 0 : 1);
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE ProjektID = 30"), deleted ? 0 : 3);
    // Other projects' records, the consumables and the archived hours stay.
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE ProjektID = 31"), 1);
    QCOMPARE(env.count("SELECT count(*) FROM projekt_hardware WHERE projektid = 30"), 1);
    QCOMPARE(env.count("SELECT count(*) FROM StdArchiv WHERE Projektid = 30"), 1);
    QCOMPARE(bool(w), !deleted);
    if (failing) {
        QCOMPARE(env.prompter.shown.size(), 2);
        QCOMPARE(env.prompter.shown[1].kind, MsgKind::Error);
        // The text given to RAISE has to reach the user as part of the error message.
        QVERIFY2(env.prompter.last().contains(QStringLiteral("gesperrt")), qPrintable(env.prompter.last()));
    }
}

// A created project is stored before the question comes up, so its title is "Anbau" whichever
// answer is given; No drops the edit state, not the project. For an existing project only Yes
// writes the new title.
void TstProjekt::closeQuestion_data()
{
    QTest::addColumn<bool>("created"); // right after creating the project, nothing changed
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Ja") << false << int(Answer::Yes) << "Neu" << false;
    QTest::newRow("Nein") << false << int(Answer::No) << "Netzwerk" << false;
    QTest::newRow("Abbrechen") << false << int(Answer::Cancel) << "Netzwerk" << true;
    QTest::newRow("after creation, Ja") << true << int(Answer::Yes) << "Anbau" << false;
    QTest::newRow("after creation, Nein") << true << int(Answer::No) << "Anbau" << false;
    QTest::newRow("after creation, Abbrechen") << true << int(Answer::Cancel) << "Anbau" << true;
}

void TstProjekt::closeQuestion()
{
    QFETCH(bool, created);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(bool, staysOpen);
    WindowEnv env;
    int id = Netzwerk;
    if (created) {
        // The runner has to exist before CreateProjectFor, because the dialog it answers runs
        // inside that call.
        wrfixture::Runner runner(newProjectDialog(QStringLiteral("Anbau")));
        QCOMPARE(CreateProjectFor(10020), ProjectCreation::Created);
        id = Fprojekt->Projekt->currentKey().toInt();
    } else {
        QVERIFY(ShowProjectById(Netzwerk));
        Fprojekt->EditTitel->setText(QStringLiteral("Neu"));
        // setText does not emit textEdited, which Qt sends for typing alone. The test emits it so
        // that the window reacts as it does to a user's input.
        emit Fprojekt->EditTitel->textEdited(QStringLiteral("Neu"));
    }
    QPointer<TFprojekt> w = Fprojekt;
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    QVERIFY(enabled(w, "Speichern1"));
    env.prompter.answers = {Answer(answer)};
    // The return value says whether the window was closed. Cancel gives false, and the window and
    // its pending edit stay.
    QCOMPARE(CloseProjectWindow(), !staysOpen);
    settle();
    QCOMPARE(env.prompter.messages(),
             QStringList{QStringLiteral("Dieses Projekt ist noch nicht gespeichert. Soll er jetzt gespeichert werden?")});
    QCOMPARE(env.project("Titel", id).toString(), stored);
    QCOMPARE(bool(w), staysOpen);
    QCOMPARE(bool(Fprojekt), staysOpen);
}

// Starts from a window showing another project. The new project's number 3000 is the first of
// 3000..3999, the range of its leader AA, although HM creates it and stands in erstelltvon;
// numbers follow the leader, not the creator.
void TstProjekt::create()
{
    WindowEnv env;
    QVERIFY(ShowProjectById(Server));
    wrfixture::Runner runner(newProjectDialog(QStringLiteral("Abrechnung Mai 2024"), true, true));
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Created);
    TFprojekt *w = Fprojekt;
    QVERIFY(w->ProjectCreated);
    const int id = w->Projekt->currentKey().toInt();
    QVERIFY(id > Wartung);
    // The project is stored and still in edit. The env.project checks below read the stored row,
    // so they also show that creation does not wait for the user to save.
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    QCOMPARE(w->windowTitle(), QStringLiteral("Projekt \"Abrechnung Mai 2024\" bearbeiten"));
    QVERIFY(env.prompter.shown.isEmpty());
    // Leader AA (the customer's), the customer's rate, the month of the dialog's date.
    QCOMPARE(env.project("Nr", id).toInt(), 3000);
    QCOMPARE(env.project("Mitarbeiter", id).toInt(), 2);
    QCOMPARE(env.project("Stdnetto", id).toDouble(), 95.0);
    QCOMPARE(DbDate::fromDb(env.project("Beginn", id)), WallClock(QDate(2024, 5, 1)));
    QCOMPARE(DbDate::fromDb(env.project("Ende", id)), WallClock(QDate(2024, 5, 31)));
    QCOMPARE(env.project("erstelltvon", id).toString(), QStringLiteral("HM"));
    QCOMPARE(w->sKundeName->text(), QStringLiteral("Zwanzig"));
    // The list has changed from project 31 and its one record to the new project, which has none.
    QCOMPARE(w->DBGrid2->model()->rowCount(), 0);
    // Saving leaves nothing to save.
    QVERIFY(enabled(w, "Speichern1"));
    part<QAction>(w, "Speichern1")->trigger();
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    QVERIFY(!enabled(w, "Speichern1"));
}

// "NETZWERK" collides with the seeded "Netzwerk", so titles are compared without regard to case.
// The message is compared character by character, including its "\n\r" in that order.
void TstProjekt::createRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("used title") << "NETZWERK" << int(MsgKind::Plain)
                                << "Der Projekttitel \"NETZWERK\" wurde schon vergeben! \n\rProjekt kann nicht angelegt werden.";
    QTest::newRow("empty title") << "" << int(MsgKind::Information)
                                 << "Geben Sie einen Titel ein, bevor Sie das Projekt speichern!";
}

// Nothing is stored and the window shows what it showed before.
void TstProjekt::createRefused()
{
    QFETCH(QString, title);
    QFETCH(int, kind);
    QFETCH(QString, message);
    WindowEnv env;
    QVERIFY(ShowProjectById(Server));
    // The number of rows is taken before the attempt, so that a project stored and left behind
    // would show up as one more.
    const int before = env.count("SELECT count(*) FROM Projekt");
    wrfixture::Runner runner(newProjectDialog(title));
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Refused);
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(int(env.prompter.shown[0].kind), kind);
    QCOMPARE(env.prompter.last(), message);
    QCOMPARE(env.count("SELECT count(*) FROM Projekt"), before);
    TFprojekt *w = Fprojekt;
    QVERIFY(w);
    QVERIFY(!w->ProjectCreated);
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    QCOMPARE(w->Projekt->currentKey().toInt(), Server);
    QCOMPARE(w->windowTitle(), QStringLiteral("Projekt \"Server\" bearbeiten"));
    // Project 31 has one work record, number 4. Finding it again shows that the list was restored
    // along with the project.
    QCOMPARE(w->DBGrid2->model()->rowCount(), 1);
    QVERIFY(!enabled(w, "Speichern1"));
    // The caller closes the window after a refusal.
    QVERIFY(CloseProjectWindow());
    QVERIFY(!Fprojekt);
}

// Cancelling the dialog closes the window, both when it already showed a project and the button
// was pressed, and when the window was opened for the creation. One runner answers both dialogs.
void TstProjekt::createCancelled()
{
    WindowEnv env;
    env.logOn({13});
    QVERIFY(ShowProjectById(Server));
    QPointer<TFprojekt> w = Fprojekt;
    const int before = env.count("SELECT count(*) FROM Projekt");
    wrfixture::Runner runner(newProjectDialog(QStringLiteral("Anbau"), false));
    w->neu->click();
    // Fprojekt is cleared as soon as the window closes, while the object itself lives on until
    // settle runs the deferred deletion. That is why w is checked after it and not here.
    QVERIFY(!Fprojekt);
    settle();
    QVERIFY(!w);
    QCOMPARE(env.count("SELECT count(*) FROM Projekt"), before);
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Cancelled);
    QVERIFY(!Fprojekt);
}

void TstProjekt::refusedCreationKeepsPendingEdits_data()
{
    // The rows come from the support header. Each gives the dialect, an SQL statement that
    // provokes the refusal, the title to enter and the message to expect.
    lbtest::addProjectRefusalRows(QStringLiteral("NETZWERK"), QStringLiteral("id = 2"), 702);
}

// The shown project has edits not saved yet: a creation that is refused leaves them unsaved and pending,
// and the database as it was.
void TstProjekt::refusedCreationKeepsPendingEdits()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, refusal);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // Comes before WindowEnv, because WindowEnv opens the database of that dialect.
    LBTEST_NEED_SERVER(dialect);
    WindowEnv env(dialect);
    // Project 31 belongs to AA, so HM needs right 51 to edit it.
    env.logOn({13, 51});
    // A row may leave the statement empty; the title it enters then has to be enough for the
    // refusal.
    if (!refusal.isEmpty())
        QVERIFY(Db::exec(env.db(), refusal));
    QVERIFY(ShowProjectById(Server));
    TFprojekt *w = Fprojekt;
    // Two fields are changed without saving: one had a value and one was null. Both must come
    // through the refused creation in the edit buffer.
    w->Projekt->Edit();
    w->Projekt->FieldByName("Titel").SetAsString(QStringLiteral("Server Halle 2"));
    w->Projekt->FieldByName("Sicherheit").SetAsString(QStringLiteral("HM"));
    const int before = env.count("SELECT count(*) FROM Projekt");
    wrfixture::Runner runner(newProjectDialog(title));
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Refused);
    // message is a part of the text shown, not the whole, so contains is used; the count of one
    // rules out a second message.
    QVERIFY2(env.prompter.shown.size() == 1 && env.prompter.last().contains(message),
             qPrintable(env.prompter.messages().join(QLatin1Char('|'))));
    QVERIFY(!w->ProjectCreated);
    QCOMPARE(env.count("SELECT count(*) FROM Projekt"), before);
    QCOMPARE(env.project("Titel", Server).toString(), QStringLiteral("Server"));
    QVERIFY(env.project("Sicherheit", Server).isNull());
    // A save of the project in between would have left a mark in geaendert, so null here shows
    // that the pending edits were not written and reverted.
    QVERIFY(env.project("geaendert", Server).isNull());
    // Still pending on the same project: closing the window asks about them.
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    QCOMPARE(w->Projekt->currentKey().toInt(), Server);
    QCOMPARE(w->Projekt->FieldByName("Titel").AsString(), QStringLiteral("Server Halle 2"));
    QCOMPARE(w->Projekt->FieldByName("Sicherheit").AsString(), QStringLiteral("HM"));
    QVERIFY(enabled(w, "Speichern1"));
    // Saving now works as if the creation had not been tried, and writes the edited title to the
    // same row.
    w->Speichern1->trigger();
    QCOMPARE(env.project("Titel", Server).toString(), QStringLiteral("Server Halle 2"));
}

void TstProjekt::newProjectListsNoRecordsWhileInserted_data()
{
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        QTest::newRow(lbtest::engineName(d)) << d;
}

// A new project is no project until it is stored: while it is inserted, the list does not read the records
// without a project (project 0) of every customer.
void TstProjekt::newProjectListsNoRecordsWhileInserted()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    WindowEnv env(dialect);
    // A record of another customer with ProjektID 0. A new project that has no id yet would match
    // it if the list were read at that moment.
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung, Abrechnen, Abgerechnet, erstelltvon) VALUES "
                               "(9, 2009, 10001, 0, 1, 2, '2024-03-05 09:00:00', '2024-03-05 10:00:00', 1, 1, 1, 0, 'HM')"));
    QVERIFY(ShowProjectById(Server));
    TFprojekt *w = Fprojekt;
    QStringList seen;
    // The Insert state is over by the time CreateProjectFor returns, so the rows are counted from
    // the signal while it lasts. A closed list counts as zero rows.
    QObject::connect(w->Projekt, &Dataset::stateChanged, w, [&] {
        if (w->Projekt->state() == Dataset::State::Insert)
            seen << QStringLiteral("%1 Zeilen").arg(w->PrStundenSQL->Active() ? w->PrStundenSQL->RecordCount() : 0);
    });
    wrfixture::Runner runner(newProjectDialog(QStringLiteral("Anbau")));
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Created);
    // One entry means the dataset entered Insert once; the entry itself says that nothing was
    // listed then.
    QCOMPARE(seen, QStringList{QStringLiteral("0 Zeilen")});
    // After storing, the list is open again for the new id and empty, not just closed.
    QVERIFY(w->PrStundenSQL->Active());
    QCOMPARE(w->DBGrid2->model()->rowCount(), 0);
    QVERIFY(w->Bogenplus->isEnabled());
}

// -1 stands for a creation without a given customer. The leader is then the user himself, while a
// customer whose employee II is inactive falls back to the first name in the list, which is Adler,
// id 2.
void TstProjekt::createPresetsLeader_data()
{
    QTest::addColumn<int>("kdnr");
    QTest::addColumn<int>("leader");
    QTest::newRow("responsible employee AA") << 10020 << 2;
    QTest::newRow("responsible employee inactive: first of the list") << 10001 << 2; // Adler before Müller
    QTest::newRow("no preset: the user") << -1 << 1;
}

void TstProjekt::createPresetsLeader()
{
    QFETCH(int, kdnr);
    QFETCH(int, leader);
    WindowEnv env;
    // -1 is no leader in the rows, so the comparison fails if the dialog never came up and the
    // script did not run.
    int shownLeader = -1;
    bool customerEnabled = true;
    // The script just looks and presses no button, and the creation is expected to end as
    // cancelled. The box lists Adler at index 0 and Müller at 1, so leader 2 goes with index 0.
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        shownLeader = dlg.EmployeeId;
        customerEnabled = dlg.sKunde->isEnabled();
        QCOMPARE(dlg.maBox->currentIndex(), leader == 2 ? 0 : 1);
    });
    QCOMPARE(CreateProjectFor(kdnr), ProjectCreation::Cancelled);
    QCOMPARE(shownLeader, leader);
    // A customer passed in is fixed and his field is disabled; without one the user has to be able
    // to choose.
    QCOMPARE(customerEnabled, kdnr == -1);
}

// A window opened without a project shows none to a user whose access is restricted.
void TstProjekt::restrictedUserSeesNoProjectBehindTheDialog()
{
    WindowEnv env;
    env.logOn({71}, QStringLiteral("AB"));
    // Starts with a text that is not empty, so the later comparison with an empty string fails if
    // the script did not run.
    QString behind = QStringLiteral("nicht geprüft");
    wrfixture::Runner runner([&](QDialog &d) {
        // Reads the window while the dialog is still open in front of it. The two texts are joined
        // so that one check covers both fields.
        behind = Fprojekt->EditTitel->text() + Fprojekt->sKundeName->text();
        QVERIFY(Fprojekt->Projekt->IsEmpty());
        QCOMPARE(Fprojekt->DBGrid2->model()->rowCount(), 0);
        // Hands the dialog on to the ordinary script once the look behind it is done, so the
        // creation goes through.
        newProjectDialog(QStringLiteral("Anbau"))(d);
    });
    QCOMPARE(CreateProjectFor(10020), ProjectCreation::Created);
    QCOMPARE(behind, QString());
    QCOMPARE(Fprojekt->EditTitel->text(), QStringLiteral("Anbau"));
    // Its own new project is shown; another one only when Sicherheit lets the user in.
    // The refusal closes the window, which asks about the new project left in edit.
    QVERIFY(!ShowProjectById(Netzwerk));
    // The order matters: the refusal is reported first, then closing the window asks about the new
    // project.
    QCOMPARE(env.prompter.messages(),
             (QStringList{QStringLiteral("Sie haben keine Berechtigung, dieses Projekt zu öffnen"),
                          QStringLiteral("Dieses Projekt ist noch nicht gespeichert. Soll er jetzt gespeichert werden?")}));
    QVERIFY(!Fprojekt);
}

// The date button works on the date edit that has the focus and writes the chosen day into its field.
void TstProjekt::datePick()
{
    WindowEnv env;
    QVERIFY(ShowProjectById(Netzwerk));
    TFprojekt *w = Fprojekt;
    // Focus takes effect in the active window, and the date button follows the focus, so the test
    // waits until the window is active.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(!w->getdatum->isEnabled());
    w->EditEnde->setFocus();
    QVERIFY(w->getdatum->isEnabled());
    QDate preset;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &cal = dynamic_cast<TKalenderform &>(d);
        preset = cal.Kalender->selectedDate();
        cal.Kalender->setSelectedDate(QDate(2024, 4, 15));
        wrfixture::click(d, "BTOK");
    });
    // click() presses the button without moving the focus to it, so EditEnde is still the focused
    // date edit when the handler runs.
    w->getdatum->click();
    QCOMPARE(preset, QDate(2024, 3, 31)); // the calendar starts at Ende
    // The chosen day is put into the dataset as a pending edit; it reaches the database with
    // Speichern1 below.
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    QCOMPARE(w->Projekt->FieldByName("Ende").AsDateTime(), WallClock(QDate(2024, 4, 15)));
    // Beginn is checked to show that the day went into the focused field and not into the other
    // date.
    QCOMPARE(DbDate::fromDb(w->Projekt->FieldByName("Beginn").Value()), WallClock(QDate(2024, 3, 1)));
    w->Speichern1->trigger();
    QCOMPARE(DbDate::fromDb(env.project("Ende", Netzwerk)), WallClock(QDate(2024, 4, 15)));
    w->EditNr->setFocus();
    QVERIFY(!w->getdatum->isEnabled());
}

void TstProjekt::workRecordList()
{
    WindowEnv env;
    QVERIFY(ShowProjectById(Netzwerk));
    TFprojekt *w = Fprojekt;
    // Also the records whose hour type or employee row is missing.
    QCOMPARE(w->PrStundenSQL->RecordCount(), 3);
    QCOMPARE(w->DBGrid2->model()->rowCount(), 3);
    QCOMPARE(w->MemoInhalt->toPlainText(), QStringLiteral("Kabel"));
    QCOMPARE(w->Tabelle_hardware->model()->rowCount(), 1);
    // Sets the order and the record to return to, then reloads. The list must stand on record 2
    // afterwards instead of on its first row.
    w->WorkRecordSort = QStringLiteral("System_MA.Name");
    w->SelectedWorkRecordId = 2;
    w->LoadProjectWorkRecords();
    QCOMPARE(w->PrStundenSQL->value("id").toInt(), 2);
    // Only an order of the fixed list reaches the statement.
    w->WorkRecordSort = QStringLiteral("Datum; DELETE FROM Std");
    // The order text is not in the list of allowed ones, so the load throws before it opens the
    // dataset. The four seeded records are still there, so the second statement in that text did
    // not run.
    QVERIFY_THROWS_EXCEPTION(DbError, w->LoadProjectWorkRecords());
    QVERIFY(!w->PrStundenSQL->Active());
    QCOMPARE(env.count("SELECT count(*) FROM Std"), 4);
    // An empty order is not an error: the load returns without an exception and the list stays
    // closed.
    w->WorkRecordSort.clear();
    w->LoadProjectWorkRecords();
    QVERIFY(!w->PrStundenSQL->Active());
}

// Creates the application object and runs the class's slots. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this .cpp file and not in a header.
QTEST_MAIN(TstProjekt)
#include "tst_projekt.moc"
