// The to-do window: filters, a new item through the dialog, closing an item, the project choice, work
// records made for an item and opened from it, and pending edits stored on closing.
#include "core/app/Globals.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "customers/ToDo.h"
#include "projects/Projektliste.h"
#include "records/Stdneu.h"
#include "records/Stdwindow.h"
#include "support/EngineTest.h"
#include "support/WorkRecordFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// To-do items: 1 assigned to HM (id 1) and active, status 2; 2 assigned to AA and active; 3 assigned to HM
// and done. Work record 40 is linked to item 1.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    // Items 1 and 3 share an assignee and differ in Aktiv, while 1 and 2 differ in assignee only.
    // That lets each filter produce a result that tells the two conditions apart.
    QVERIFY(Db::exec(db, "INSERT INTO ToDo (ID, Nr, ID_Kunde, ID_Projekt, Titel, ID_Status, Aktiv, Zugewiesen, erstellt) VALUES "
                         "(1, 'TD20240510-001', 10001, 0, 'Drucker', 2, 1, 1, '2024-05-10 00:00:00'),"
                         "(2, 'TD20240510-002', 10020, 0, 'Server', 1, 1, 2, '2024-05-10 00:00:00'),"
                         "(3, 'TD20240510-003', 10020, 0, 'Router', 1, 0, 1, '2024-05-10 00:00:00')"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, TDID, erstelltvon) VALUES "
                         "(40, 2040, 10001, 0, 1, 2, '2024-05-13 08:00:00', '2024-05-13 09:00:00', 1, 1, 1, 'HM')"));
}

// Holds the seeded environment plus the window under test. Call open() once per Env: w keeps only
// the latest window, and that is the one the destructor deletes.
struct Env : wrfixture::RightsEnvBase {
    TfToDo *w = nullptr;

    Env() : wrfixture::RightsEnvBase(seed) {}
    ~Env()
    {
        // This body runs before the base class is torn down, so the windows go while the
        // environment they use still exists. Either pointer may be null, which delete accepts.
        delete w;
        delete fstd.data();
        // Objects released with deleteLater wait for an event loop that does not run here, so
        // their deletion is forced before the base goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfToDo *open()
    {
        w = new TfToDo;
        w->show();
        return w;
    }
};

// Returns the IDs of the rows the shared dataset currently shows, in row order. The comparisons in
// the tests therefore check the sorting as well as the filter.
QList<int> listed()
{
    QList<int> ids;
    Dataset *todo = Data->ToDo;
    const int id = todo->FieldIndex(QStringLiteral("ID"));
    for (int row = 0; row < todo->RecordCount(); ++row)
        ids << todo->valueAt(row, id).toInt();
    return ids;
}

} // namespace

// Each test function builds its own Env and so starts from the seeded rows; nothing carries over
// from one test or data row to the next.
class TstToDo : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void closeItem();
    void newItem_data();
    void newItem();
    void projectChoice_data();
    void projectChoice();
    void workRecordForItem();
    void openLinkedRecord();
    void closingStoresEdits();
};

void TstToDo::filters_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QList<int>>("ids");
    // HM has employee id 1, so "Meine" keeps the items with Zugewiesen 1: item 1 while Aktiv is 1,
    // item 3 once it is 0.
    QTest::newRow("Meine aktiven") << 0 << "HM" << QList<int>{1};
    QTest::newRow("Meine erledigten") << 1 << "HM" << QList<int>{3};
    QTest::newRow("Alle aktiven") << 2 << "HM" << QList<int>{1, 2};
    QTest::newRow("Alle erledigten") << 3 << "HM" << QList<int>{3};
    QTest::newRow("Alle") << 4 << "HM" << QList<int>{1, 2, 3};
    // Without an employee record "Meine" shows nothing.
    QTest::newRow("no employee record") << 0 << "XY" << QList<int>{};
}

void TstToDo::filters()
{
    QFETCH(int, filter);
    QFETCH(QString, initials);
    QFETCH(QList<int>, ids);
    Env env;
    // The initials must be set before the window opens. The box already stands at 0, so selecting
    // 0 again emits no change signal, and those rows rely on the list loaded at opening.
    session().Initials = initials;
    TfToDo *w = env.open();
    QCOMPARE(w->windowTitle(), QStringLiteral("ToDo - Liste"));
    QCOMPARE(w->filterbox->currentIndex(), 0);
    w->filterbox->setCurrentIndex(filter);
    QCOMPARE(listed(), ids);
}

// Under "Meine aktiven": the item leaves the list, done today, its status as it was; No changes nothing.
void TstToDo::closeItem()
{
    Env env;
    TfToDo *w = env.open();
    QCOMPARE(listed(), QList<int>{1});
    // Answers are queued before the click, since the question is asked while click() is still
    // running.
    env.prompter.answers << Answer::No;
    w->bterledigt->click();
    QCOMPARE(env.prompter.last(), QStringLiteral("Soll dieser ToDo - Eintrag abgeschlossen werden?"));
    QCOMPARE(listed(), QList<int>{1});
    env.prompter.answers << Answer::Yes;
    w->bterledigt->click();
    QCOMPARE(listed(), QList<int>{});
    // The list must still be filtered after the item is closed; otherwise the finished item would
    // show up again.
    QCOMPARE(Data->ToDo->Filtered(), true);
    QCOMPARE(env.scalar("SELECT Erledigt FROM ToDo WHERE ID = 1").toString(), QStringLiteral("2024-05-17 00:00:00"));
    QCOMPARE(env.scalar("SELECT Aktiv FROM ToDo WHERE ID = 1").toInt(), 0);
    QCOMPARE(env.scalar("SELECT ID_Status FROM ToDo WHERE ID = 1").toInt(), 2);
}

void TstToDo::newItem_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("cancelled") << false;
}

// "Neu" under "Meine erledigten" switches to every item and shows the new one, numbered by today while it
// keeps the back-dated day; a cancelled dialog draws no number.
void TstToDo::newItem()
{
    QFETCH(bool, confirm);
    Env env;
    TfToDo *w = env.open();
    // Starts from a filter that would hide a new, unfinished item, so the switch to every item can
    // be seen.
    w->filterbox->setCurrentIndex(TfToDo::MyDone);
    QString caption;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        caption = dlg.windowTitle();
        if (!confirm) {
            wrfixture::click(d, "Button2");
            return;
        }
        QVERIFY(dlg.PresetCustomer(10020));
        dlg.datum->setDate(QDate(2024, 5, 2));
        dlg.maBox->setCurrentIndex(dlg.maBox->findText(QStringLiteral("Anna Adler")));
        dlg.Titel->setText(QStringLiteral("Netzwerk prüfen"));
        wrfixture::click(d, "Button1");
    });
    w->tdNeu->click();
    QCOMPARE(caption, QStringLiteral("ToDo anlegen"));
    // Checked for both rows: the filter switches even when the dialog is cancelled.
    QCOMPARE(w->filterbox->currentIndex(), int(TfToDo::Everything));
    if (!confirm) {
        QCOMPARE(listed(), (QList<int>{1, 2, 3}));
        QCOMPARE(env.scalar("SELECT count(*) FROM ToDo").toInt(), 3);
        return;
    }
    QCOMPARE(listed().size(), 4);
    Dataset &todo = *Data->ToDo;
    // The new item is already stored, as the queries below show, yet it is left open for further
    // editing.
    QCOMPARE(todo.state(), Dataset::State::Edit);
    // The seeded numbers up to 003 belong to 10 May. The count starts again for 17 May, so the
    // first item of that day gets 001, whatever day was entered in the dialog.
    QCOMPARE(w->Nr->text(), QStringLiteral("TD20240517-001"));
    const int id = todo.currentKey().toInt();
    QCOMPARE(env.scalar("SELECT Nr FROM ToDo WHERE ID = ?", {id}).toString(), QStringLiteral("TD20240517-001"));
    QCOMPARE(env.scalar("SELECT erstellt FROM ToDo WHERE ID = ?", {id}).toString(), QStringLiteral("2024-05-02 00:00:00"));
    // The assignee is the person picked in the dialog, id 2, while the responsible person is the
    // signed-in user, id 1.
    QCOMPARE(env.scalar("SELECT Zugewiesen FROM ToDo WHERE ID = ?", {id}).toInt(), 2);
    QCOMPARE(env.scalar("SELECT Verantwortlich FROM ToDo WHERE ID = ?", {id}).toInt(), 1);
    QCOMPARE(env.scalar("SELECT Titel FROM ToDo WHERE ID = ?", {id}).toString(), QStringLiteral("Netzwerk prüfen"));
    // Closing the window stores pending edits, so the edit is ended here before Env deletes the
    // window.
    todo.Cancel();
}

void TstToDo::projectChoice_data()
{
    QTest::addColumn<int>("choose"); // project id; 0 "Kein Projekt"; -1 cancel
    QTest::addColumn<int>("stored");
    QTest::newRow("project") << 30 << 30;
    // The item starts with project 31, so an expected 31 means the stored choice was left alone.
    QTest::newRow("Kein Projekt changes nothing") << 0 << 31;
    QTest::newRow("cancelled") << -1 << 31;
}

void TstToDo::projectChoice()
{
    QFETCH(int, choose);
    QFETCH(int, stored);
    Env env;
    // Runs before the window opens, so that the dataset loads item 1 with this customer and
    // project.
    QVERIFY(Db::exec(env.db(), "UPDATE ToDo SET ID_Kunde = 10020, ID_Projekt = 31 WHERE ID = 1"));
    TfToDo *w = env.open();
    int listedFor = 0;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &p = dynamic_cast<TFProjektliste &>(d);
        listedFor = p.CustomerKdNr;
        if (choose < 0) {
            wrfixture::click(d, "Button2");
            return;
        }
        if (choose == 0)
            p.NP->setChecked(true);
        else
            QVERIFY(p.QProjekte->Locate(QStringLiteral("id"), choose));
        wrfixture::click(d, "Button1");
    });
    w->SpeedButton1->click();
    QCOMPARE(listedFor, 10020);
    QCOMPARE(env.scalar("SELECT ID_Projekt FROM ToDo WHERE ID = 1").toInt(), stored);
    // The choice is written at once, and the item is not left in edit.
    QCOMPARE(Data->ToDo->state(), Dataset::State::Browse);
}

// Right 16 first; then the new-record dialog with the item's customer, and the record linked to the item.
void TstToDo::workRecordForItem()
{
    Env env;
    // Without any right the click only produces the refusal text. The same click is repeated below
    // with right 16 granted, so the right is the only difference.
    env.grant({});
    TfToDo *w = env.open();
    w->ToolButton2->click();
    QCOMPARE(env.prompter.last(), Session::refusalText(16));
    QVERIFY(!fstd);
    env.grant({16});
    int presetKdNr = 0;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        presetKdNr = dlg.CustomerKdNr;
        wrfixture::click(d, "Button1");
    });
    w->ToolButton2->click();
    QCOMPARE(presetKdNr, 10001);
    QVERIFY(fstd);
    // The link is checked twice, in the open window's dataset and in the stored row, because the
    // dataset alone could show a value that was never saved.
    QCOMPARE(fstd->std->FieldByName(QStringLiteral("TDID")).AsInteger(), 1);
    const int id = fstd->std->currentKey().toInt();
    QCOMPARE(env.scalar("SELECT TDID FROM Std WHERE id = ?", {id}).toInt(), 1);
    // Ends any pending edit before Env deletes the record window.
    fstd->std->Cancel();
}

void TstToDo::openLinkedRecord()
{
    Env env;
    env.grant({2});
    TfToDo *w = env.open();
    w->PageControl2->setCurrentWidget(w->TabLeistungsbogen);
    QCOMPARE(w->stunden->RecordCount(), 1);
    // Emitting the signal directly runs the connected code without having to aim a mouse click at
    // a grid row.
    emit w->DBGrid4->rowActivated();
    QVERIFY(fstd);
    QCOMPARE(fstd->std->currentKey().toInt(), 40);
    // isHidden reports only whether the widget itself was hidden, so the result does not depend on
    // its parents being on screen.
    QVERIFY(!fstd->stundennavi->isHidden());
    QCOMPARE(env.prompter.messages(), QStringList{});
}

// Pending edits of the item and of its history are stored without a question.
void TstToDo::closingStoresEdits()
{
    Env env;
    TfToDo *w = env.open();
    Data->ToDo->Edit();
    Data->ToDo->FieldByName(QStringLiteral("Titel")).SetAsString(QStringLiteral("Drucker neu"));
    // The item and its history are now both pending. The test sets neither id_TD nor datum for the
    // new history row, yet the queries below expect both to be filled in.
    Data->TDverlauf->Append();
    Data->TDverlauf->FieldByName(QStringLiteral("verlauf")).SetAsString(QStringLiteral("angerufen"));
    QVERIFY(w->close());
    // The window has been closed, so clearing the pointer keeps the destructor of Env from
    // deleting it a second time.
    env.w = nullptr;
    QCOMPARE(env.scalar("SELECT Titel FROM ToDo WHERE ID = 1").toString(), QStringLiteral("Drucker neu"));
    QCOMPARE(env.scalar("SELECT verlauf FROM ToDo_Verlauf WHERE id_TD = 1").toString(), QStringLiteral("angerufen"));
    QVERIFY(!env.scalar("SELECT datum FROM ToDo_Verlauf WHERE id_TD = 1").isNull());
    QCOMPARE(env.prompter.messages(), QStringList{});
}

// What another user does meanwhile, on both engines.
class TstToDoShared : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private slots:
    void init() { LBTEST_NEED_SERVER(m_dialect); }

    // Another user deleted the shown item: closing it changes no other item and says why.
    void closeItemDeletedMeanwhile()
    {
        // Env takes no dialect, so the base is used directly and the window has to be deleted by
        // hand at the end of the test.
        wrfixture::WindowEnvBase env(seed, m_dialect);
        auto *w = new TfToDo;
        w->show();
        w->filterbox->setCurrentIndex(2); // "Alle aktiven ToDo's"
        QCOMPARE(listed(), (QList<int>{1, 2}));
        QCOMPARE(Data->ToDo->currentKey().toInt(), 1);
        {
            // The inner scope ends the handle before removeDatabase is called; Qt warns that a
            // connection is still in use if a copy of it remains.
            QSqlDatabase other = env.folder.openWork(QStringLiteral("other"));
            QVERIFY(Db::exec(other, QStringLiteral("DELETE FROM ToDo WHERE ID = 1")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        // The window still shows item 1 as current, so the question is answered with Yes, and the
        // deletion is noticed only when the item is to be closed.
        env.prompter.answers << Answer::Yes;
        w->bterledigt->click();
        QCOMPARE(env.prompter.last(), QStringLiteral("Der ToDo-Eintrag wurde inzwischen von einem anderen Benutzer gelöscht."));
        // Item 2 is the next row in the list and would be the one hit if the change went to the
        // current position instead of the key.
        QCOMPARE(env.scalar("SELECT Aktiv FROM ToDo WHERE ID = 2").toInt(), 1);
        QVERIFY(env.scalar("SELECT Erledigt FROM ToDo WHERE ID = 2").isNull());
        QCOMPARE(env.scalar("SELECT count(*) FROM ToDo").toInt(), 2);
        QCOMPARE(Data->ToDo->Filtered(), true);
        QCOMPARE(Data->ToDo->state(), Dataset::State::Browse);
        QCOMPARE(listed(), QList<int>{2});
        // The window must go before env, which is destroyed at the end of this function and holds
        // the database the window works on.
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A hand-written main is needed because two test classes run in one program. Both operands of the
// sum are evaluated, so a failure in the first class does not stop the second, and the exit code
// combines both results.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstToDo plain;
    return QTest::qExec(&plain, argc, argv) + lbtest::runOnBothEngines<TstToDoShared>(argc, argv);
}

#include "tst_todo.moc"
