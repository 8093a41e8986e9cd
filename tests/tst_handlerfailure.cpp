// A database call that fails inside a slot: the handler of a button connected with SafeConnect, or a
// data-aware control, gets a DbError from the dataset. The message is shown, the dataset keeps its
// state, and the program goes on.
#include "core/controls/DbControls.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/EngineTest.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace lb;

// Every case runs on SQLite and on PostgreSQL (see main).
class TstHandlerFailure : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db, other;
    ScriptedPrompter *prompts = nullptr;

    // The event loop still delivers events after the failure.
    static bool loopRuns()
    {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QTest::qWait(20);
        return ran;
    }

public:
    using EngineTest::EngineTest;

private slots:

    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork("handler");
        other = tf->openWork("other");
        QString err;
        QVERIFY2(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Meier'), (10002, 'Bauer')", {}, &err),
                 qPrintable(err));
        prompts = new ScriptedPrompter;
    }

    void cleanup()
    {
        delete prompts;
        prompts = nullptr;
        db = other = QSqlDatabase();
        QSqlDatabase::removeDatabase("handler");
        QSqlDatabase::removeDatabase("other");
        delete tf;
        tf = nullptr;
    }

    // A save button whose post breaks the unique key: the row stays in edit with what was typed.
    void postViolatingConstraint()
    {
        Dataset ds(db);
        ds.setTableName("Adr");
        ds.setIndexFieldNames("KDNR");
        ds.Open();
        QWidget window;
        auto *number = new DBEdit(&window);
        auto *name = new DBEdit(&window);
        auto *save = new QPushButton(QStringLiteral("Speichern"), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(number);
        layout->addWidget(name);
        layout->addWidget(save);
        number->setDataSource(&ds, "KDNR");
        name->setDataSource(&ds, "NAME1");
        SafeConnect(save, &QPushButton::clicked, &window, [&ds] {
            if (CommitControls(&ds))
                ds.Post();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        name->selectAll();
        QTest::keyClicks(name, "Meier-Schulz");
        number->selectAll();
        QTest::keyClicks(number, "10002"); // Bauer's number
        QTest::mouseClick(save, Qt::LeftButton);

        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].kind, MsgKind::Error);
        QVERIFY2(prompts->last().startsWith("Der Datensatz konnte nicht gespeichert werden: Der Wert ist schon vergeben"),
                 qPrintable(prompts->last()));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.value("KDNR").toLongLong(), 10002);
        QCOMPARE(ds.value("NAME1").toString(), QString("Meier-Schulz"));
        QCOMPARE(number->text(), QString("10002"));
        QCOMPARE(name->text(), QString("Meier-Schulz"));
        QCOMPARE(Db::scalar(other, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Meier"));
        QVERIFY(loopRuns());

        // Corrected, the same button stores it.
        number->selectAll();
        QTest::keyClicks(number, "10003");
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(Db::scalar(other, "SELECT NAME1 FROM Adr WHERE KDNR = 10003").toString(), QString("Meier-Schulz"));
        QCOMPARE(Db::scalar(other, "SELECT count(*) FROM Adr").toInt(), 2);
    }

    // The table is dropped by another program: typing, refreshing and saving fail with a message and
    // leave the dataset and its controls as they were.
    void statementOnDroppedTable()
    {
        Dataset ds(db), days(db);
        ds.setTableName("Adr");
        ds.setIndexFieldNames("KDNR");
        ds.BeforeEdit = [](Dataset &d) { d.RefreshRecord(); }; // an edit starts from the stored row
        ds.Open();
        days.setTableName("Feiertage");
        days.Open();
        QWidget window;
        auto *name = new DBEdit(&window);
        auto *refresh = new QPushButton(QStringLiteral("Aktualisieren"), &window);
        auto *save = new QPushButton(QStringLiteral("Speichern"), &window);
        auto *addDay = new QPushButton(QStringLiteral("Feiertag"), &window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(refresh), static_cast<QWidget *>(save),
                           static_cast<QWidget *>(addDay)})
            layout->addWidget(w);
        name->setDataSource(&ds, "NAME1");
        SafeConnect(refresh, &QPushButton::clicked, &window, [&ds] { ds.Refresh(); });
        SafeConnect(save, &QPushButton::clicked, &window, [&ds] {
            ds.Edit();
            ds.setValue("NAME1", "Meier-Schulz");
            ds.Post();
        });
        SafeConnect(addDay, &QPushButton::clicked, &window, [&days] {
            days.Append();
            days.setValue("Tag", "2026-10-03 00:00:00");
            days.setValue("Beschreibung", "Tag der Deutschen Einheit");
            days.Post();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ds.Next();
        QCOMPARE(name->text(), QString("Bauer"));

        QString err;
        QVERIFY2(Db::exec(other, "DROP TABLE Adr", {}, &err), qPrintable(err));

        QTest::keyClicks(name, "x"); // the edit cannot start: the stored row is gone
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].kind, MsgKind::Error);
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(name->text(), QString("Bauer")); // what was shown, not an empty row

        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 2);
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.RecNo(), 2);
        QCOMPARE(ds.value("NAME1").toString(), QString("Bauer"));

        ds.BeforeEdit = nullptr;
        QTest::mouseClick(save, Qt::LeftButton); // the update fails: still in edit with the new value
        QCOMPARE(prompts->shown.size(), 3);
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.value("NAME1").toString(), QString("Meier-Schulz"));
        QCOMPARE(name->text(), QString("Meier-Schulz"));
        QVERIFY(loopRuns());

        // The program goes on: another table takes a row, the failed edit is dropped.
        QTest::mouseClick(addDay, Qt::LeftButton);
        QCOMPARE(prompts->shown.size(), 3);
        QCOMPARE(Db::scalar(other, "SELECT count(*) FROM Feiertage").toInt(), 1);
        ds.Cancel();
        QCOMPARE(name->text(), QString("Bauer"));
        for (const ScriptedPrompter::Entry &e : std::as_const(prompts->shown))
            QVERIFY2(e.text.contains("Eine Tabelle fehlt in der Datenbank"), qPrintable(e.text));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstHandlerFailure>(argc, argv);
}
#include "tst_handlerfailure.moc"
