// A new customer whose number cannot be drawn or stored: the number is drawn when the new row starts,
// in a write transaction. When another program holds the lock past the wait, or the commit fails, the
// user is told, the new row is dropped (no row without a number stays behind to be posted later), the
// dataset lists what the database holds, and the next try draws again. Done as the user does it: the
// navigator's "+" and "✓" on the shared customer table, the name typed into a bound edit.
#include "core/controls/DbControls.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/EngineTest.h"

#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {
constexpr int kShortWaitMs = 300;
}

// Every case runs on SQLite and on PostgreSQL (see main).
class TstCustomerDraw : public lbtest::EngineTest {
    Q_OBJECT
    ScriptedPrompter prompts;
    TData *data = nullptr;
    QSqlDatabase other; // a second program on the same database
    DBNavigator *nav = nullptr;
    DBEdit *name = nullptr;

    QSqlDatabase db() const { return data->LBconnection(); }
    QVariant otherScalar(const QString &sql) { return Db::scalar(other, sql); }

    // The customers the dataset lists and those stored are `names`; none lacks a number or a name.
    void listsWhatIsStored(const QStringList &names)
    {
        QStringList listed;
        const int current = data->Adr->RecNo();
        data->Adr->DisableControls();
        for (data->Adr->First(); !data->Adr->Eof(); data->Adr->Next())
            listed << data->Adr->value("NAME1").toString();
        data->Adr->setRecNo(current);
        data->Adr->EnableControls();
        listed.sort(); // a new row stays where it was inserted until the next refresh
        QCOMPARE(listed, names);
        QSqlQuery q;
        QStringList stored;
        QVERIFY(Db::exec(other, "SELECT NAME1 FROM Adr ORDER BY NAME1", {}, nullptr, &q));
        while (q.next())
            stored << q.value(0).toString();
        QCOMPARE(stored, names);
        QCOMPARE(otherScalar("SELECT count(*) FROM Adr WHERE KDNR IS NULL OR NAME1 IS NULL").toInt(), 0);
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        setPrompter(&prompts);
        other = tf->openWork("other");
        QVERIFY(Db::exec(other, "INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Albers'), (10002, 'Bauer')"));
        data = new TData;
        data->DBPath = tf->workDb();
        data->Connect();
        // Another program's lock is waited for this long here, not the program's ten seconds.
        QVERIFY(Db::exec(db(), m_dialect == Dialect::SQLite ? QStringLiteral("PRAGMA busy_timeout = %1").arg(kShortWaitMs)
                                                            : QStringLiteral("SET lock_timeout = %1").arg(kShortWaitMs)));
        nav = new DBNavigator;
        nav->setDataSource(data->Adr);
        name = new DBEdit;
        name->setDataSource(data->Adr, "NAME1");
        data->Adr->Last();
        QCOMPARE(name->text(), QString("Bauer"));
    }
    void cleanup()
    {
        delete name;
        delete nav;
        name = nullptr;
        nav = nullptr;
        delete data;
        data = nullptr;
        QSqlDatabase::removeDatabase(TData::ConnectionName);
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
        setPrompter(nullptr);
        prompts.clear();
        delete tf;
        tf = nullptr;
    }

    void notDrawnOrNotStored_data()
    {
        QTest::addColumn<bool>("lockHeld"); // else the commit after the post fails
        QTest::addColumn<QString>("message");
        QTest::newRow("lock held past the wait") << true << "Die Kundennummer kann nicht vergeben werden";
        QTest::newRow("commit fails") << false << "Die Kundennummer konnte nicht gespeichert werden";
    }
    void notDrawnOrNotStored()
    {
        QFETCH(bool, lockHeld);
        QFETCH(QString, message);
        if (lockHeld) {
            // As another program drawing a number holds it.
            QVERIFY(Db::exec(other, m_dialect == Dialect::SQLite ? "BEGIN IMMEDIATE" : "BEGIN"));
            if (m_dialect == Dialect::PostgreSQL)
                QVERIFY(Db::exec(other, "LOCK TABLE Adr IN SHARE ROW EXCLUSIVE MODE"));
        } else if (m_dialect == Dialect::SQLite) {
            // The transaction ends under the stored row before its commit, as a full disk ends it.
            data->Adr->AfterPost = [this](Dataset &) {
                if (Db::inTransaction(db()))
                    QVERIFY(Db::exec(db(), "ROLLBACK"));
            };
        } else {
            // The server refuses the commit: a check deferred to the end of the transaction fails.
            QVERIFY(Db::exec(other, "CREATE FUNCTION refuse_customer() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$ BEGIN RAISE EXCEPTION 'abgelehnt'; END $$"));
            QVERIFY(Db::exec(other, "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON Adr DEFERRABLE INITIALLY DEFERRED "
                                    "FOR EACH ROW EXECUTE FUNCTION refuse_customer()"));
        }
        const int shownBefore = int(prompts.shown.size());
        nav->button(DBNavigator::Insert)->click();
        QCOMPARE(int(prompts.shown.size()), shownBefore + 1);
        QCOMPARE(prompts.shown.last().kind, MsgKind::Error);
        QVERIFY2(prompts.last().startsWith(message), qPrintable(prompts.last()));
        // No half-made customer: back on the row shown before, nothing pending to post.
        QCOMPARE(data->Adr->state(), Dataset::State::Browse);
        QCOMPARE(name->text(), QString("Bauer"));
        QCOMPARE(data->Adr->value("KDNR").toInt(), 10002);
        QVERIFY(!nav->button(DBNavigator::Post)->isEnabled());
        listsWhatIsStored({"Albers", "Bauer"});

        // The other program is done: the next try draws again and stores what is typed.
        if (lockHeld) {
            QVERIFY(Db::exec(other, "COMMIT"));
        } else {
            data->Adr->AfterPost = nullptr;
            if (m_dialect == Dialect::PostgreSQL)
                QVERIFY(Db::exec(other, "DROP TRIGGER refuse ON Adr"));
        }
        nav->button(DBNavigator::Insert)->click();
        QCOMPARE(int(prompts.shown.size()), shownBefore + 1);
        QCOMPARE(data->Adr->state(), Dataset::State::Edit);
        QCOMPARE(data->Adr->value("KDNR").toInt(), 10003);
        QTest::keyClicks(name, "Clausen");
        nav->button(DBNavigator::Post)->click();
        QCOMPARE(int(prompts.shown.size()), shownBefore + 1);
        QCOMPARE(data->Adr->state(), Dataset::State::Browse);
        QCOMPARE(otherScalar("SELECT NAME1 FROM Adr WHERE KDNR = 10003").toString(), QString("Clausen"));
        listsWhatIsStored({"Albers", "Bauer", "Clausen"});
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstCustomerDraw>(argc, argv);
}
#include "tst_customerdraw.moc"
