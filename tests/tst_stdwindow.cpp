/*
 * Opens the work record window Tfstd on a small seeded database and compares what it shows, asks
 * and stores. Every test builds its own WindowEnv, opens a window through ShowRecord, ShowProject,
 * the constructor or OpenOwnedWorkRecord, and mostly reaches its controls by object name. Messages
 * collect in the prompter, whose answers must be queued before the action that asks; a modal
 * dialog needs its Runner in place before the click that opens it. Results are read twice where it
 * matters, from the window's dataset and from the table, because an edit stays out of the table
 * until it is saved. The global pointers fstd and SData are shared state that WindowEnv clears at
 * the end of a test.
 */
#include "core/data/SData.h"
#include "projects/Projektliste.h"
#include "records/RecordEntryPoints.h"
#include "records/Stdneu.h"
#include "records/Stdwindow.h"
#include "support/WindowSize.h"
#include "support/WorkRecordFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lb;
using lbtest::showAsChild;

namespace {

// Std rows: 1 own (HM) in project 30 "Netzwerk" of 10020; 2 foreign (AA) in the same project; 3 own and
// closed; 4 own without project for 10001 (minimum 1.0 h, cycle 15), billable. Project 31 of 10020 as a
// move target; customer 10020 lives 23 km away in "  Musterstadt ".
void seed(QSqlDatabase db)
{
    // Has to come first: the rows below refer to customer 10020 and project 30, which are not
    // inserted here, and the UPDATE of Adr would change nothing, without an error, if the customer
    // did not exist yet.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet) VALUES "
                         "(31, 702, 10020, 'Server', '2024-04-01 00:00:00', '2024-12-31 00:00:00', 0)"));
    // contactAndTodo confirms the picker without choosing a row and expects this person as "Eva
    // Berg", so a second contact for 10020 could change its result.
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME, VORNAME) VALUES (10020, 'Berg', 'Eva')"));
    QVERIFY(Db::exec(db, "INSERT INTO ToDo (ID, Nr, ID_Kunde, ID_Projekt, Titel, Aktiv, erstellt) VALUES "
                         "(7, 'TD240501-1', 10020, 0, 'Drucker', 1, '2024-05-01 00:00:00')"));
    // The blanks around the town are test data: travelFromCustomer expects them to be gone in the
    // window.
    QVERIFY(Db::exec(db, "UPDATE Adr SET km = 23, ort = '  Musterstadt ' WHERE KDNR = 10020"));
    // The ids are set because the tests address the rows by them. The number of rows counts too:
    // newRecord expects five after adding one, and two other tests expect exactly four. Row 1
    // carries the note "alt" so that closeQuestion can tell saved from discarded text.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, Recnr, Notizen, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-05-02 09:00:00', '2024-05-02 10:30:00', 1.5, 1.5, 1, 0, NULL, 'alt', 'HM'),"
                         "(2, 3001, 10020, 30, 2, 2, '2024-05-02 11:00:00', '2024-05-02 12:00:00', 1, 1, 1, 0, NULL, NULL, 'AA'),"
                         "(3, 2002, 10020, 30, 1, 2, '2024-05-03 09:00:00', '2024-05-03 10:00:00', 1, 1, 1, 1, 'R1', NULL, 'HM'),"
                         "(4, 2004, 10001, 0, 1, 2, '2024-05-06 13:37:00', '2024-05-06 14:07:00', 0.5, 1, 1, 0, NULL, NULL, 'HM')"));
}

// Adds the data module behind the global SData to the base environment. Create it before any
// window of the test, so that it is destroyed after local objects declared later.
struct WindowEnv : wrfixture::WindowEnvBase {
    std::unique_ptr<TSData> sdata;

    // The base is constructed first, so the seeded database is there before TSData is created and
    // published through SData.
    WindowEnv() : wrfixture::WindowEnvBase(seed)
    {
        sdata = std::make_unique<TSData>();
        SData = sdata.get();
    }
    // The body runs before sdata and the base are destroyed, so the windows removed here still
    // find their data module and database.
    ~WindowEnv()
    {
        // Deleted instead of closed: closing a record in edit asks whether to save, and a failed
        // test may leave one in that state.
        if (fstd)
            delete fstd;
        // Windows that were closed but whose deletion is still pending go now; later they would
        // meet a data module that no longer exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SData = nullptr;
    }
    // Adds rights for user HM to those already stored and logs on again; an empty list only logs
    // on. A failed QVERIFY in here leaves this function only, the calling test carries on.
    void grant(const QList<int> &rights)
    {
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                             {QStringLiteral("HM"), r}));
        // Rights are read at logon.
        QVERIFY(session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
    }
    // Reads one column of a Std row from the table itself, so unsaved input in the window does not
    // show. The field name becomes part of the SQL text, which lets callers pass an expression
    // such as COUNT(*), giving 0 for a deleted row; only the id is bound.
    QVariant stored(const char *field, int id) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM Std WHERE id = ?").arg(QLatin1String(field)), {id});
    }
};

// Searches all descendants by object name and requires the type to match as well. A miss is logged
// before null is returned, so the output names the control even if the caller goes straight on to
// use the pointer.
template <class T>
T *part(QObject *w, const char *name)
{
    auto *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("component %s missing", name);
    return c;
}

// Triggers the action itself and not its menu, so the handler is reached although the item is
// hidden. The tests of refused rights depend on that.
void trigger(QObject *w, const char *action)
{
    QAction *a = part<QAction>(w, action);
    QVERIFY(a);
    a->trigger();
}

// Lets a closed window be deleted.
void settle()
{
    // The deletion is a posted event and no event loop runs between closing and checking. Without
    // this call a QPointer to the closed window would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Widths of the input fields of the details page, by name.
QMap<QString, int> fieldWidths(QWidget *w)
{
    // The map holds names as well as widths, so comparing two of them also fails when a field
    // appears or disappears.
    QMap<QString, int> widths;
    // Hidden fields are left out because their width says nothing about the layout. Names starting
    // with "qt_" belong to Qt's own inner widgets, such as the line edit inside a date edit.
    for (QWidget *c : part<QWidget>(w, "TabDetails")->findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QPlainTextEdit *>(c))
            && c->isVisible() && !c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")))
            widths.insert(c->objectName(), c->width());
    return widths;
}

} // namespace

// There is no init or cleanup slot: each test function creates its environment on the stack, so
// every data row starts from newly seeded records and cannot see what an earlier row changed.
class TstStdwindow : public QObject {
    Q_OBJECT
private slots:
    void lockStates_data();
    void lockStates();
    void captions();
    void deleteRecord_data();
    void deleteRecord();
    void closeQuestion_data();
    void closeQuestion();
    void closingAnotherWindowKeepsShared();
    void emptyResultCloses();
    void filterWithoutSwitchingOn();
    void moveToProject_data();
    void moveToProject();
    void moveDeletedMeanwhile();
    void moveNeedsRight();
    void unlockAndRelock();
    void unlockRefused();
    void clearTimesBillsMinimum();
    void travelFromCustomer();
    void contactAndTodo();
    void saveButtonsFollowState();
    void newRecord_data();
    void newRecord();
    void navigatorMovesAndUpdates();
    void handlerErrorsAreShown();
    void usualContentFits();
    void fieldsKeepWidthsWhileEditing_data();
    void fieldsKeepWidthsWhileEditing();
    void fieldsKeepWidthsAcrossLockStates();
    void typedStart_data();
    void typedStart();
    void listOpensStraightOnRecord_data();
    void listOpensStraightOnRecord();
};

// Pairs the rights of HM with a record and the lock that must result. Closed outranks right 50:
// with it record 2 turns from Foreign to Open, while record 3 stays Closed.
void TstStdwindow::lockStates_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("lock");
    QTest::addColumn<QString>("visibleDelete"); // tool button, menu item as "10"

    const int open = int(Tfstd::Lock::Open), foreign = int(Tfstd::Lock::Foreign), closed = int(Tfstd::Lock::Closed);
    QTest::newRow("own, no rights") << QList<int>{} << 1 << open << "00";
    QTest::newRow("foreign, no rights") << QList<int>{} << 2 << foreign << "00";
    QTest::newRow("foreign, right 50") << QList<int>{50} << 2 << open << "00";
    QTest::newRow("closed own, right 50") << QList<int>{50} << 3 << closed << "00";
    QTest::newRow("closed own, right 78") << QList<int>{78} << 3 << closed << "11";
    // Right 17 shows the tool button but not the menu item, hence "10", and the record stays
    // Foreign: the permission to delete does not bring the permission to edit.
    QTest::newRow("foreign, right 17") << QList<int>{17} << 2 << foreign << "10";
    QTest::newRow("own, right 46") << QList<int>{46} << 1 << open << "00";
}

void TstStdwindow::lockStates()
{
    QFETCH(QList<int>, rights);
    QFETCH(int, id);
    QFETCH(int, lock);
    QFETCH(QString, visibleDelete);
    WindowEnv env;
    // Granted before the window opens, so that its first check of buttons and menu items already
    // sees the rights.
    env.grant(rights);
    QPointer<Tfstd> w = Tfstd::ShowRecord(id);
    QVERIFY(w);
    QCOMPARE(fstd, w.data());
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|'))); // silent checks

    QCOMPARE(int(w->lockState()), lock);
    const bool editable = lock == int(Tfstd::Lock::Open);
    QCOMPARE(part<QWidget>(w, "Eingabe")->isEnabled(), editable);
    QCOMPARE(part<QWidget>(w, "editInhalt")->isEnabled(), editable);
    QCOMPARE(part<QWidget>(w, "edab")->isEnabled(), editable);
    QCOMPARE(part<QWidget>(w, "bttime")->isEnabled(), editable);
    // isVisibleTo asks whether the control would show if the window did, so the result does not
    // depend on the window being on the screen.
    QCOMPARE(part<QWidget>(w, "Lbearbeitung")->isVisibleTo(w), lock == int(Tfstd::Lock::Foreign));
    QCOMPARE(part<QGroupBox>(w, "Abbox")->isVisibleTo(w), lock == int(Tfstd::Lock::Closed));
    // A foreign record still allows a new one to be started from this button; only the closed
    // state disables it.
    QCOMPARE(part<QWidget>(w, "neu")->isEnabled(), lock != int(Tfstd::Lock::Closed));
    // Notes, travel data, menu and save stay usable in every state.
    QVERIFY(part<QWidget>(w, "editNotizen")->isEnabled());
    QVERIFY(part<QWidget>(w, "editOrt")->isEnabled());
    QVERIFY(part<QAction>(w, "NeuohneProjekt1")->isEnabled());
    QVERIFY(part<QAction>(w, "NeuimProjekt1")->isEnabled());

    // Both visibilities are joined into one text, for example "10" for the button alone, so a
    // failure shows the two together.
    QCOMPARE(QString("%1%2").arg(int(part<QWidget>(w, "Loeschen")->isVisibleTo(w))).arg(int(part<QAction>(w, "Lschen1")->isVisible())),
             visibleDelete);
    QCOMPARE(part<QWidget>(w, "btmoveSTD")->isVisibleTo(w), rights.contains(50));
    QCOMPARE(part<QAction>(w, "stdmove")->isVisible(), rights.contains(50));
    QCOMPARE(part<QMenu>(w, "Administration1")->menuAction()->isVisible(), false);
    QCOMPARE(part<QAction>(w, "Ausdruck1")->isVisible(), false);
    // The navigator is hidden because the window was opened on a single record;
    // navigatorMovesAndUpdates covers the case of a whole project.
    QVERIFY(!part<QWidget>(w, "stundennavi")->isVisibleTo(w));
}

void TstStdwindow::captions()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen \"2001\" von Projekt \"Netzwerk\""));
    QCOMPARE(part<QLabel>(w, "Projekttitel")->text(), QStringLiteral("Netzwerk"));
    // Called while the window of record 1 is still open. Record 4 has ProjektID 0, so the title
    // must lose its project part and not keep "Netzwerk" from before.
    w = Tfstd::ShowRecord(4);
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen \"2004\""));
    QCOMPARE(part<QLineEdit>(w, "KundeName")->text(), QStringLiteral("Eins"));
}

// Right 17 deletes a foreign record, right 78 covers own ones only. For right 78 a closed record
// is no obstacle: record 3 is deleted, record 2 of AA is refused.
void TstStdwindow::deleteRecord_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("17, foreign") << QList<int>{17} << 2 << true;
    QTest::newRow("78, own") << QList<int>{78} << 1 << true;
    QTest::newRow("78, own and closed, through the menu") << QList<int>{78} << 3 << true;
    QTest::newRow("78, foreign") << QList<int>{78} << 2 << false;
    QTest::newRow("none, own") << QList<int>{} << 1 << false;
}

void TstStdwindow::deleteRecord()
{
    QFETCH(QList<int>, rights);
    QFETCH(int, id);
    QFETCH(bool, allowed);
    WindowEnv env;
    env.grant(rights);
    QPointer<Tfstd> w = Tfstd::ShowRecord(id);
    QVERIFY(w);
    // The handler checks the rights itself: triggering the hidden menu item changes nothing.
    trigger(w, "Lschen1");
    // After a deletion the window closes itself, so the pending event has to be delivered before w
    // and fstd are checked.
    settle();
    if (!allowed) {
        QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Sie haben keine Lösch-Berechtigung.")});
        QCOMPARE(env.stored("COUNT(*)", id).toInt(), 1);
        QVERIFY(w);
        return;
    }
    const int nr = id == 1 ? 2001 : id == 2 ? 3001 : 2002;
    // No answer was queued, so the prompter's default has to count as consent for the deletion to
    // go through.
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Question);
    QCOMPARE(env.prompter.last(), QStringLiteral("Wollen Sie den Leistungsbogen %1 (Zwanzig) wirklich löschen?").arg(nr));
    QCOMPARE(env.stored("COUNT(*)", id).toInt(), 0);
    QVERIFY(!w);
    QVERIFY(!fstd);
}

void TstStdwindow::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Ja") << int(Answer::Yes) << "neu" << false;
    QTest::newRow("Nein") << int(Answer::No) << "alt" << false;
    QTest::newRow("Abbrechen") << int(Answer::Cancel) << "alt" << true;
}

void TstStdwindow::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(bool, staysOpen);
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    // Setting the text from code is enough to put the dataset into edit, which is what makes
    // closing ask.
    part<QPlainTextEdit>(w, "editNotizen")->setPlainText(QStringLiteral("neu"));
    QCOMPARE(w->std->state(), Dataset::State::Edit);
    env.prompter.answers = {Answer(answer)};
    w->close();
    settle();
    QCOMPARE(env.prompter.messages(),
             QStringList{QStringLiteral("Dieser Leistungsbogen ist noch nicht gespeichert. Soll er jetzt gespeichert werden?")});
    QCOMPARE(env.stored("Notizen", 1).toString(), stored);
    QCOMPARE(bool(w), staysOpen);
    QCOMPARE(bool(fstd), staysOpen);
    // Cancelling must leave the record in edit, otherwise the typed text would be lost although
    // the user chose to go on.
    if (staysOpen)
        QCOMPARE(w->std->state(), Dataset::State::Edit);
}

void TstStdwindow::closingAnotherWindowKeepsShared()
{
    WindowEnv env;
    QPointer<Tfstd> shared = Tfstd::ShowRecord(1);
    // A window made with the constructor takes its filter as an argument and does not become fstd.
    // Closing it may therefore not reset the pointer, which still refers to the window of record
    // 1.
    QPointer<Tfstd> own = new Tfstd(nullptr, QStringLiteral("id = 2"));
    own->close();
    settle();
    QVERIFY(!own);
    QCOMPARE(fstd, shared.data());
}

void TstStdwindow::emptyResultCloses()
{
    WindowEnv env;
    // A record that does not exist gives null and leaves no shared window behind; the check at the
    // end shows that no message appears either.
    QVERIFY(!Tfstd::ShowRecord(999));
    QVERIFY(!fstd);
    // An existing window whose new filter matches nothing closes itself too.
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    Tfstd::ShowProject(4711);
    settle();
    QVERIFY(!w);
    QVERIFY(!fstd);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstStdwindow::filterWithoutSwitchingOn()
{
    WindowEnv env;
    QPointer<Tfstd> w = new Tfstd;
    // The filter serves only to find the row: the window moves to record 3 and takes on its Closed
    // state, but the dataset stays unfiltered and keeps all four records.
    QVERIFY(w->LocateByFilter(QStringLiteral("id = 3")));
    QVERIFY(!w->std->Filtered());
    QCOMPARE(w->std->RecordCount(), 4);
    QCOMPARE(w->std->currentKey().toInt(), 3);
    QCOMPARE(w->lockState(), Tfstd::Lock::Closed);
    // This window is not the shared one, so WindowEnv would not remove it; it has to go before the
    // database does.
    delete w;
}

void TstStdwindow::moveToProject_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("listed");
    // After the move the window lists the target project. Project 0 holds every record without a
    // project, whoever the customer is, so record 4 of customer 10001 appears beside the moved
    // record 1.
    QTest::newRow("Kein Projekt") << 0 << QList<int>{1, 4};
    QTest::newRow("Projekt 31") << 31 << QList<int>{1};
}

void TstStdwindow::moveToProject()
{
    QFETCH(int, target);
    QFETCH(QList<int>, listed);
    WindowEnv env;
    env.grant({50});
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    int customerShown = 0;
    // The click further down returns only after the dialog has closed, so the work inside the
    // dialog has to be handed over beforehand. The cast to a reference throws if some other dialog
    // opens.
    wrfixture::Runner runner([&](QDialog &d) {
        auto &p = dynamic_cast<TFProjektliste &>(d);
        customerShown = p.CustomerKdNr;
        QVERIFY(p.btkunde->isVisibleTo(&p));
        if (target == 0)
            p.NP->setChecked(true);
        else
            QVERIFY(p.QProjekte->Locate(QStringLiteral("id"), target));
        wrfixture::click(d, "Button1");
    });
    part<QToolButton>(w, "btmoveSTD")->click();
    QCOMPARE(customerShown, 10020);
    QCOMPARE(env.stored("ProjektID", 1).toInt(), target);
    QCOMPARE(env.stored("adrkdnr", 1).toInt(), 10020);
    // The old filter named the record, the new one names the project, and the moved record must
    // still be the current one afterwards.
    QCOMPARE(w->std->Filter(), QStringLiteral("projektid = %1").arg(target));
    QVERIFY(w->std->Filtered());
    QCOMPARE(w->std->currentKey().toInt(), 1);
    QList<int> ids;
    for (int i = 0; i < w->std->RecordCount(); ++i)
        ids << w->std->valueAt(i, w->std->FieldIndex(QStringLiteral("id"))).toInt();
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, listed);
}

// Another user deletes the record while the picker is open: no other record moves.
void TstStdwindow::moveDeletedMeanwhile()
{
    WindowEnv env;
    env.grant({50});
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    wrfixture::Runner runner([&](QDialog &d) {
        auto &p = dynamic_cast<TFProjektliste &>(d);
        QVERIFY(p.QProjekte->Locate(QStringLiteral("id"), 31));
        {
            // The inner block ends the life of this handle before removeDatabase is called; Qt
            // complains about a connection that is removed while a handle still uses it.
            QSqlDatabase other = env.folder.openWork(QStringLiteral("other"));
            QVERIFY(Db::exec(other, QStringLiteral("DELETE FROM Std WHERE id = 1")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        wrfixture::click(d, "Button1");
    });
    part<QToolButton>(w, "btmoveSTD")->click();
    QCOMPARE(env.prompter.last(), QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen Benutzer gelöscht."));
    QCOMPARE(env.scalar("SELECT count(*) FROM Std WHERE ProjektID = 31").toInt(), 0);
    // Record 2 is the next row after the deleted one, the likeliest to be moved by mistake if the
    // window slipped on to its neighbour.
    QCOMPARE(env.stored("ProjektID", 2).toInt(), 30);
    QCOMPARE(w->std->Filter(), QStringLiteral("id = 1"));
}

void TstStdwindow::moveNeedsRight()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    bool asked = false;
    // Present only to notice a dialog: the right must be refused before the project list opens, so
    // asked has to stay false.
    wrfixture::Runner runner([&](QDialog &) { asked = true; });
    trigger(w, "stdmove");
    QVERIFY(!asked);
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.last().startsWith(QStringLiteral("50: ")));
    QCOMPARE(env.stored("ProjektID", 1).toInt(), 30);
}

void TstStdwindow::unlockAndRelock()
{
    WindowEnv env;
    env.grant({46});
    QPointer<Tfstd> w = Tfstd::ShowRecord(3);
    QCOMPARE(w->lockState(), Tfstd::Lock::Closed);

    env.prompter.answers = {Answer::No};
    trigger(w, "Leistungsbogenentsperren1");
    // Answering No leaves the record closed. The question still counts, which is why two messages
    // are expected after the second attempt.
    QCOMPARE(env.stored("Abgerechnet", 3).toInt(), 1);

    env.prompter.answers = {Answer::Yes};
    trigger(w, "Leistungsbogenentsperren1");
    QCOMPARE(env.prompter.shown.size(), 2);
    QCOMPARE(env.prompter.shown[1].kind, MsgKind::Question);
    QCOMPARE(env.prompter.last(), QStringLiteral("Wollen Sie die Bearbeitungs-Sperre wirklich aufheben?"));
    QCOMPARE(env.stored("Abgerechnet", 3).toInt(), 0);
    // Unlocking clears only the closed mark. The invoice number stays, so locking again restores
    // the record as it was.
    QCOMPARE(env.stored("Recnr", 3).toString(), QStringLiteral("R1"));
    QCOMPARE(w->lockState(), Tfstd::Lock::Open);
    QVERIFY(part<QWidget>(w, "Eingabe")->isEnabled());

    env.prompter.clear();
    // Locking again asks nothing: it stores the mark at once and reports it with an information
    // message.
    trigger(w, "Leistungsbogenwiedersperren1");
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Information);
    QCOMPARE(env.prompter.last(), QStringLiteral("Der Leistungsbogen ist wieder gesperrt!"));
    QCOMPARE(env.stored("Abgerechnet", 3).toInt(), 1);
    QCOMPARE(w->lockState(), Tfstd::Lock::Closed);

    // Stored as closed: closing asks nothing.
    env.prompter.clear();
    w->close();
    settle();
    QVERIFY(!w);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstStdwindow::unlockRefused()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(3);
    trigger(w, "Leistungsbogenentsperren1");
    trigger(w, "Leistungsbogenwiedersperren1");
    // The print items share their right: refused with its message, nothing printed.
    trigger(w, "Vorschau1");
    QCOMPARE(env.prompter.shown.size(), 3);
    QVERIFY(env.prompter.last().startsWith(QStringLiteral("18: ")));
    // The last refusal belongs to the print item and has been checked, so it is taken out; the
    // remaining two, from unlocking and locking, must both name right 46.
    env.prompter.shown.removeLast();
    for (const auto &m : env.prompter.shown)
        QVERIFY2(m.text.startsWith(QStringLiteral("46: ")), qPrintable(m.text));
    QCOMPARE(env.stored("Abgerechnet", 3).toInt(), 1);
}

void TstStdwindow::clearTimesBillsMinimum()
{
    WindowEnv env;
    env.grant({50});
    QPointer<Tfstd> w = Tfstd::ShowRecord(4);
    env.prompter.answers = {Answer::Yes};
    trigger(w, "Zeitenlschen1");
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Wollen Sie den Zeitraum wirklich löschen?")});
    // Clearing moves both times to midnight of the record's day: 13:37 and 14:07 on 6 May 2024
    // both become 00:00:00.
    QCOMPARE(env.stored("Datum", 4).toString(), QStringLiteral("2024-05-06 00:00:00"));
    QCOMPARE(env.stored("DatumEnde", 4).toString(), QStringLiteral("2024-05-06 00:00:00"));
    QCOMPARE(env.stored("DauerReal", 4).toDouble(), 0.0);
    // The worked time drops from 0.5 to 0, but the record is billable and the customer's minimum
    // is 1.0 hour, so one hour is still billed.
    QCOMPARE(env.stored("DauerAbrechnung", 4).toDouble(), 1.0);
    QCOMPARE(w->std->state(), Dataset::State::Browse);
}

void TstStdwindow::travelFromCustomer()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    part<QPushButton>(w, "BitBtn1")->click();
    QCOMPARE(w->std->state(), Dataset::State::Edit);
    // The customer is 23 km away and the window enters twice that, 46. The town arrives without
    // its surrounding blanks.
    QCOMPARE(part<QLineEdit>(w, "editkm")->text(), QStringLiteral("46"));
    QCOMPARE(part<QLineEdit>(w, "editOrt")->text(), QStringLiteral("Musterstadt"));
    QVERIFY(env.stored("km", 1).isNull()); // the row stays unsaved
}

// The contact and the to-do item go into the row, which stays unsaved; the to-do link needs right 79.
void TstStdwindow::contactAndTodo()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QStringList dialogs;
    // One runner serves both dialogs and notes their names, so the length of the list tells how
    // many have really opened.
    wrfixture::Runner runner([&](QDialog &d) {
        dialogs << d.objectName();
        wrfixture::click(d, "Button1");
    });
    part<QToolButton>(w, "SpeedButton1")->click();
    QCOMPARE(part<QLineEdit>(w, "EditAnsprechpartner")->text(), QStringLiteral("Eva Berg"));
    QCOMPARE(w->std->state(), Dataset::State::Edit);

    trigger(w, "EinemTodozuordnen1");
    // Still one dialog: without right 79 the message comes first and the to-do list never opens.
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(env.prompter.last().startsWith(QStringLiteral("79: ")));
    // Granted while the window is open, with a record in edit: the handler looks at the rights
    // when it is triggered, not only when the window is created.
    env.grant({79});
    trigger(w, "EinemTodozuordnen1");
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(part<QLabel>(w, "TDID")->text(), QStringLiteral("7"));
    QCOMPARE(env.stored("TDID", 1).toInt(), 0);
    QVERIFY(env.stored("Ansprechpartner", 1).isNull());
}

void TstStdwindow::saveButtonsFollowState()
{
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    auto *save = part<QToolButton>(w, "btspeichern");
    auto *cancel = part<QToolButton>(w, "btabbruch");
    QVERIFY(!save->isEnabled() && !cancel->isEnabled() && !part<QAction>(w, "Speichern1")->isEnabled());
    part<QPlainTextEdit>(w, "editInhalt")->setPlainText(QStringLiteral("Drucker repariert"));
    QVERIFY(save->isEnabled() && cancel->isEnabled() && part<QAction>(w, "Speichern1")->isEnabled());
    save->click();
    QVERIFY(!save->isEnabled() && !cancel->isEnabled());
    QCOMPARE(env.stored("Inhalt", 1).toString(), QStringLiteral("Drucker repariert"));
    QCOMPARE(env.stored("geaendertvon", 1).toString(), QStringLiteral("HM"));

    part<QPlainTextEdit>(w, "editInhalt")->setPlainText(QStringLiteral("verworfen"));
    cancel->click();
    // Cancelling goes back to the text saved a moment ago, not to the state in which the window
    // was opened.
    QCOMPARE(part<QPlainTextEdit>(w, "editInhalt")->toPlainText(), QStringLiteral("Drucker repariert"));
    QCOMPARE(env.stored("Inhalt", 1).toString(), QStringLiteral("Drucker repariert"));
}

void TstStdwindow::navigatorMovesAndUpdates()
{
    WindowEnv env;
    // Project 30 holds records 1, 2 and 3, in this order own, foreign and closed. Stepping through
    // them makes the lock, the title and the labels change with each row.
    QPointer<Tfstd> w = Tfstd::ShowProject(30);
    QVERIFY(w);
    QVERIFY(part<QWidget>(w, "stundennavi")->isVisibleTo(w));
    QCOMPARE(w->std->RecordCount(), 3);
    auto *nav = part<DBNavigator>(w, "stundennavi");
    nav->trigger(DBNavigator::First);
    QCOMPARE(w->lockState(), Tfstd::Lock::Open);
    nav->trigger(DBNavigator::Next);
    QCOMPARE(w->std->currentKey().toInt(), 2);
    QCOMPARE(w->lockState(), Tfstd::Lock::Foreign);
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen \"3001\" von Projekt \"Netzwerk\""));
    QCOMPARE(part<QLabel>(w, "Nr")->text(), QStringLiteral("3001"));
    nav->trigger(DBNavigator::Next);
    QCOMPARE(w->lockState(), Tfstd::Lock::Closed);
    QCOMPARE(part<QLabel>(w, "Recnr")->text(), QStringLiteral("R1"));
}

void TstStdwindow::newRecord_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("presetKdNr");
    QTest::addColumn<int>("presetProject");
    QTest::newRow("record in a project") << 1 << 10020 << 30;
    // Record 4 does have a customer, 10001, but without a project nothing is taken over: the
    // dialog starts with -1 as customer and 0 as project.
    QTest::newRow("record without project") << 4 << -1 << 0;
}

// "Anlegen" presets the dialog from the current record's project; cancelling it closes the window,
// OK shows the new record (own, open, in edit).
void TstStdwindow::newRecord()
{
    QFETCH(int, id);
    QFETCH(int, presetKdNr);
    QFETCH(int, presetProject);
    WindowEnv env;
    env.grant({16});
    QPointer<Tfstd> w = Tfstd::ShowRecord(id);
    int kdnr = 0, project = 0;
    bool ok = true;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        kdnr = dlg.CustomerKdNr;
        project = dlg.ProjectId;
        dlg.datum->setDate(QDate(2024, 3, 11)); // inside the project's period
        wrfixture::click(d, ok ? "Button1" : "Button2");
    });
    // The runner holds ok by reference and reads it when the dialog opens, so changing it here
    // still decides between Button1 and Button2.
    if (presetKdNr == -1) // no customer preset: the dialog cannot confirm, choose one first
        ok = false;
    part<QToolButton>(w, "neu")->click();
    QCOMPARE(kdnr, presetKdNr);
    QCOMPARE(project, presetProject);
    if (!ok) {
        settle();
        QVERIFY(!w);
        QVERIFY(!fstd);
        return;
    }
    QVERIFY(w);
    QCOMPARE(env.scalar(QStringLiteral("SELECT COUNT(*) FROM Std")).toInt(), 5);
    QVERIFY(w->std->currentKey().toInt() > 4);
    QCOMPARE(w->std->value(QStringLiteral("ProjektID")).toInt(), 30);
    QCOMPARE(w->lockState(), Tfstd::Lock::Open);
    QVERIFY(w->windowTitle().endsWith(QStringLiteral("von Projekt \"Netzwerk\"")));
    QVERIFY(part<QToolButton>(w, "btspeichern")->isEnabled());
}

// A database error in a handler, also one reached by moving the row, is shown and stops there.
void TstStdwindow::handlerErrorsAreShown()
{
    WindowEnv env;
    QPointer<Tfstd> w = new Tfstd; // every record
    // Moves to the row while the tables are intact, so that the damage done next is first met by
    // the click and exactly one message results.
    QVERIFY(w->std->Locate(QStringLiteral("id"), 1));
    QVERIFY(Db::exec(env.db(), "ALTER TABLE Adr RENAME COLUMN km TO km_alt"));
    QVERIFY(Db::exec(env.db(), "DROP TABLE U_Std_Typen"));

    part<QPushButton>(w, "BitBtn1")->click();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Error);
    QCOMPARE(w->std->state(), Dataset::State::Browse);
    QVERIFY(env.stored("km", 1).isNull());

    // Record 4 is another customer's: its hour types cannot be read.
    env.prompter.clear();
    QVERIFY(w->std->Locate(QStringLiteral("id"), 4));
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Error);
    // The error stops only the reading of hour types. The move itself is complete, and the title
    // already belongs to the new record.
    QCOMPARE(w->std->currentKey().toInt(), 4);
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen \"2004\""));
    QVERIFY(w);
    delete w;
}

// At the size the window takes as a child of the main window, a customer name and a project title of
// 40 characters and the overview's dates show whole.
void TstStdwindow::usualContentFits()
{
    WindowEnv env;
    const QString customer = QStringLiteral("Rechtsanwälte Zimmermann & Partner mbB");
    const QString title = QStringLiteral("Kassensystem Lager und Außenstelle Nord 24");
    QVERIFY(Db::exec(env.db(), QStringLiteral("UPDATE Adr SET NAME1 = ? WHERE KDNR = 10020"), {customer}));
    QVERIFY(Db::exec(env.db(), QStringLiteral("UPDATE Projekt SET Titel = ? WHERE id = 30"), {title}));
    // Declared after env and so destroyed before it, while the database is still open.
    QMdiArea area;
    auto *w = new Tfstd(nullptr, QStringLiteral("projektid = 30"));
    showAsChild(area, w);

    auto *project = part<QLabel>(w, "Projekttitel");
    QCOMPARE(project->text(), title);
    QVERIFY2(project->width() >= project->fontMetrics().horizontalAdvance(title), qPrintable(QString::number(project->width())));
    auto *kunde = part<QLineEdit>(w, "KundeName");
    QCOMPARE(kunde->text(), customer);
    QVERIFY(lbtest::showsWholeText(kunde));

    w->PageControl1->setCurrentWidget(w->TabUebersicht);
    // Lets the layout of the newly shown page run; before that the column widths are not final.
    QCoreApplication::processEvents();
    DBGrid *grid = w->DBGrid1;
    const int date = 1;
    // Makes sure that column 1 is the date, so that a changed column order fails here and the
    // width check does not silently measure another column.
    QCOMPARE(grid->datasetModel()->columnField(date), QStringLiteral("Datum"));
    QCOMPARE(grid->model()->index(0, date).data().toString(), QStringLiteral("02.05.2024 09:00:00"));
    const QString cut = lbtest::columnCut(grid, date);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TstStdwindow::fieldsKeepWidthsWhileEditing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("description") << "editInhalt" << "Drucker repariert";
    // Ends a day later: the billable minutes beside the duration get two more digits.
    QTest::newRow("end a day later") << "EditEnde" << "03.05.2024 10:30";
    QTest::newRow("contact") << "EditAnsprechpartner" << "Eva Berg";
}

// Typing into a field puts the record into edit; no field beside it narrows or widens.
void TstStdwindow::fieldsKeepWidthsWhileEditing()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    WindowEnv env;
    QMdiArea area;
    auto *w = new Tfstd(nullptr, QStringLiteral("id = 1"));
    showAsChild(area, w);
    const QMap<QString, int> browse = fieldWidths(w);
    // Guards the comparison at the end: two empty maps would be equal and the test would pass
    // without having measured anything.
    QVERIFY(browse.contains(QStringLiteral("EditBeginn")) && browse.contains(QStringLiteral("EditAnsprechpartner")));

    QWidget *input = part<QWidget>(w, qPrintable(field));
    input->setFocus();
    // Selecting first makes the typed date replace the old one. A plain text field takes the
    // typing as an addition, which is enough here.
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->selectAll();
    QTest::keyClicks(input, typed);
    // Return finishes the entry in a line edit. In the multi-line field it would only insert a
    // line break, so it is left out there.
    if (qobject_cast<QLineEdit *>(input))
        QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(w->std->state(), Dataset::State::Edit);
    QCoreApplication::processEvents();
    // From 2 May 09:00 to 3 May 10:30 are 25.5 hours, or 1530 minutes, where the record started
    // with 90.
    if (field == QLatin1String("EditEnde"))
        QCOMPARE(part<QLabel>(w, "DauerAbrechnungMin")->text(), QStringLiteral("(1530 Min)"));
    QCOMPARE(fieldWidths(w), browse);
    // Drops the edit so that the window is not destroyed with an unsaved record.
    w->std->Cancel();
}

// Moving from an open to a foreign and a closed record shows the notices below the fields, not beside them.
void TstStdwindow::fieldsKeepWidthsAcrossLockStates()
{
    WindowEnv env;
    QMdiArea area;
    auto *w = new Tfstd(nullptr, QStringLiteral("projektid = 30"));
    showAsChild(area, w);
    QVERIFY(w->std->Locate(QStringLiteral("id"), 1));
    QCOMPARE(w->lockState(), Tfstd::Lock::Open);
    QCoreApplication::processEvents();
    // Measured on the open record, where neither notice is visible; the widths on the other two
    // records must match it exactly.
    const QMap<QString, int> open = fieldWidths(w);
    for (int id : {2, 3}) {
        QVERIFY(w->std->Locate(QStringLiteral("id"), id));
        QCOMPARE(w->lockState(), id == 2 ? Tfstd::Lock::Foreign : Tfstd::Lock::Closed);
        QCoreApplication::processEvents();
        QCOMPARE(fieldWidths(w), open);
    }
    auto *closing = part<QWidget>(w, "Abbox");
    QVERIFY(closing->isVisible());
    // The box must also get the width it asks for itself, so keeping the fields steady may not be
    // paid for by squeezing the notice.
    QVERIFY2(closing->width() >= closing->sizeHint().width(), qPrintable(QString::number(closing->width())));
}

void TstStdwindow::typedStart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("wantStart"); // stored, when accepted
    QTest::newRow("no such day") << QStringLiteral("31.02.") << false << QString();
    // An impossible day is refused, not carried over: 31 February may not turn into a date in
    // March.
    QTest::newRow("no such day with time") << QStringLiteral("31.02.2026 08:00") << false << QString();
    QTest::newRow("no such time") << QStringLiteral("03.05.2024 25:70") << false << QString();
    QTest::newRow("letters") << QStringLiteral("abc") << false << QString();
    // Leaving the field empty is refused like a wrong date, so the start of a record cannot be
    // removed by typing.
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("half typed") << QStringLiteral("3.") << false << QString();
    QTest::newRow("valid") << QStringLiteral("02.05.2024 08:00") << true << QStringLiteral("2024-05-02 08:00:00");
}

// "Datum Beginn" of an own, open record (1: 2 May 2024 09:00-10:30). A refused entry keeps the typed text
// and the focus, names the field's label, and no rule recomputes anything: the record stays as it was, also
// after "Speichern". A valid entry is taken and the rules run on it.
void TstStdwindow::typedStart()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, wantStart);
    WindowEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    // Leaving a field is noticed through focus events, and Qt delivers those only in an active
    // window.
    w->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    const QVariant startBefore = env.stored("Datum", 1);
    const double workedBefore = env.stored("DauerReal", 1).toDouble();
    DBEdit *start = w->EditBeginn;
    start->setFocus();
    // Selecting and deleting empties the field before typing, so the row with no text is a real
    // change too and not an untouched field.
    start->selectAll();
    QTest::keyClick(start, Qt::Key_Backspace);
    QTest::keyClicks(start, typed);
    // Only messages caused by leaving the field are to be counted.
    env.prompter.clear();
    // Leaving the field the way a user does.
    QTest::keyClick(start, Qt::Key_Tab);
    QCoreApplication::processEvents();
    if (!accepted) {
        QCOMPARE(env.prompter.shown.size(), 1);
        QVERIFY2(env.prompter.last().startsWith(QStringLiteral("Datum Beginn")), qPrintable(env.prompter.last()));
        QCOMPARE(start->text(), typed);
        // The field shows the typed text while the dataset keeps 09:00, and the duration stays at
        // 1.5 hours because nothing was recomputed.
        QCOMPARE(w->std->FieldByName(QStringLiteral("Datum")).AsDateTime(), DbDate::fromDb(startBefore));
        QCOMPARE(w->std->FieldByName(QStringLiteral("DauerReal")).AsFloat(), workedBefore);
        // "Speichern" stores nothing of it either.
        env.prompter.clear();
        w->btspeichern->click();
        QCOMPARE(env.stored("Datum", 1), startBefore);
        QCOMPARE(env.stored("DauerReal", 1).toDouble(), workedBefore);
    } else {
        QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join(QLatin1Char('|'))));
        w->btspeichern->click();
        QCOMPARE(env.stored("Datum", 1).toString(), wantStart);
        QCOMPARE(env.stored("DauerReal", 1).toDouble(), 2.5); // 08:00 to 10:30
    }
    // A refused entry can leave the record in edit, so it is cancelled before the environment is
    // taken down. The pointer is checked first since the window may be gone.
    if (w && w->std->state() != Dataset::State::Browse)
        w->std->Cancel();
}


void TstStdwindow::listOpensStraightOnRecord_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("missing");
    QTest::newRow("record") << 4 << 4 << false;
    // A record deleted since the list was read opens the window all the same: it stands on record
    // 1 and one message reports the loss.
    QTest::newRow("gone meanwhile") << 999 << 1 << true;
}

void TstStdwindow::listOpensStraightOnRecord()
{
    // A list opens its record in a window over the whole table: the window reads keys around the record,
    // not every key, and nothing of the first record (whose customer's hour types are another list).
    QFETCH(int, id);
    QFETCH(int, shown);
    QFETCH(bool, missing);
    WindowEnv env;
    QStringList wholeKeys;
    QList<QVariantList> hourTypes;
    // Listens to every statement while the window opens. It keeps the values bound to hour type
    // queries, and any query that reads Std in order without a LIMIT, which would mean that all
    // keys are fetched.
    Db::setStatementObserver([&](const QString &sql, const QVariantList &values, qint64) {
        if (sql.contains(QLatin1String("U_Std_Typen"), Qt::CaseInsensitive))
            hourTypes << values;
        else if (sql.contains(QRegularExpression(QStringLiteral("FROM \"?Std\"? ORDER BY"), QRegularExpression::CaseInsensitiveOption))
                 && !sql.contains(QLatin1String("LIMIT")))
            wholeKeys << sql;
    });
    QPointer<QWidget> w = records::OpenOwnedWorkRecord(id, nullptr);
    // Switched off straight after opening: the observer refers to local variables, and the
    // overview page used below may read the whole table.
    Db::setStatementObserver({});
    QVERIFY(w);
    auto *window = qobject_cast<Tfstd *>(w.data());
    QCOMPARE(window->std->currentKey().toInt(), shown);
    QVERIFY2(wholeKeys.isEmpty(), qPrintable(wholeKeys.join('|')));
    const int kdnr = window->std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    // For record 4 only customer 10001 may turn up. Had the window passed through record 1 on its
    // way, 10020 would be among the values.
    for (const QVariantList &values : std::as_const(hourTypes))
        QCOMPARE(values, QVariantList({kdnr}));
    QCOMPARE(env.prompter.shown.size(), missing ? 1 : 0);
    // The overview page numbers the rows: the grid follows the table once it is shown.
    window->PageControl1->setCurrentWidget(window->TabUebersicht);
    // All four records are there, so opening directly on one row has not narrowed the window to
    // it.
    QCOMPARE(window->DBGrid1->model()->rowCount(), 4);
    delete w;
}

QTEST_MAIN(TstStdwindow)
#include "tst_stdwindow.moc"
