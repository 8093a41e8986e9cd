// The hour types window: new rows, the travel type in ProgramIni, deleting types that are in use, closing.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/data/Ptools.h"
#include "customers/Stdtypen.h"
#include "support/WindowSize.h"
#include "support/WorkRecordFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Type 7 "Wartung" besides the schema's 1 to 3; type 8 "Alt" is used by a work record, type 9 "Archiv" by
// archived hours.
void seed(QSqlDatabase db)
{
    QVERIFY(Db::exec(db, "INSERT INTO U_Std_Typen (id, Bezeichnung, AdrKdNr, Abrechnen) VALUES "
                         "(7, 'Wartung', 0, 1), (8, 'Alt', 10020, 0), (9, 'Archiv', 0, 1)"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, adrkdnr, Typ) VALUES (1, 10020, 8)"));
    QVERIFY(Db::exec(db, "INSERT INTO StdArchiv (OriginalID, Projektid, Typ) VALUES (1, 30, 9)"));
}

// The program ini with a comment, another section and the option that is replaced.
const QByteArray Ini = "; Einstellungen\r\n[db]\r\nmain=lb.db\r\n[Optionen]\r\nAnfahrtid=1\r\nStandardtyp=2\r\n";

QByteArray readIni()
{
    QFile f(ProgramIni());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstStdtypen : public QObject {
    Q_OBJECT
    std::unique_ptr<wrfixture::WindowEnvBase> env;
    TFstdtypen *w = nullptr;

    bool select(int id) { return w->stdtypen->Locate(QStringLiteral("id"), id); }
    int count(const QString &sql) const { return env->scalar(sql).toInt(); }

private slots:
    void initTestCase() { RegisterCustomerWindows(); }
    void init()
    {
        env = std::make_unique<wrfixture::WindowEnvBase>(seed);
        QFile f(ProgramIni());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Ini);
        f.close();
        QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::HourTypes)));
        w = Fstdtypen;
        QVERIFY(w);
    }
    void cleanup()
    {
        if (Fstdtypen) {
            Fstdtypen->stdtypen->Cancel();
            delete Fstdtypen;
        }
        env.reset();
    }

    void window()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Stunden-Typen"));
        QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::HourTypes)));
        QCOMPARE(Fstdtypen.data(), w); // one window
        QCOMPARE(w->stdtypen->RecordCount(), 6); // every type, customer-specific ones too
        const QStringList titles{"Bezeichnung", "Abrechnen", "Anfahrt", "AdrKdNr", "exakt", "Unterschrift", "id"};
        QAbstractItemModel *m = w->DBGrid1->model();
        QCOMPARE(m->columnCount(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(w->DBGrid1->columnWidth(0), 251);
        // The counter column keeps its set width as the least and grows to its title and values.
        QVERIFY(w->DBGrid1->columnWidth(6) >= 29);
        const QString cut = lbtest::columnCut(w->DBGrid1, 6);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // At its first size every column shows whole, beside the scroll bar.
        w->resize(w->sizeHint());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QHeaderView *header = w->DBGrid1->horizontalHeader();
        QVERIFY(header->sectionViewportPosition(6) + header->sectionSize(6) <= w->DBGrid1->viewport()->width());
        QVERIFY(!w->DBGrid1->isReadOnly());
        // The counter takes no typing; the name does.
        for (int c : {0, 6}) {
            w->DBGrid1->setCurrentIndex(m->index(0, c));
            w->DBGrid1->edit(m->index(0, c));
            QCOMPARE(w->DBGrid1->indexWidget(m->index(0, c)) != nullptr, c == 0);
        }
    }

    // A new row is valid for every customer and billable before anything is typed.
    void newRowDefaults()
    {
        w->DBNavigator1->trigger(DBNavigator::Insert);
        QCOMPARE(w->stdtypen->state(), Dataset::State::Insert);
        QCOMPARE(w->stdtypen->value(QStringLiteral("AdrKdNr")).toInt(), 0);
        QVERIFY(w->stdtypen->FieldByName(QStringLiteral("Abrechnen")).AsBoolean());
    }

    // Yes writes the id into the ini, every other byte stays; the running program keeps its travel type.
    // No leaves the file alone.
    void travelType_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Ja") << Answer::Yes;
        QTest::newRow("Nein") << Answer::No;
    }
    void travelType()
    {
        QFETCH(Answer, answer);
        const int running = Data->TravelTypeId;
        QVERIFY(select(7));
        env->prompter.answers << answer;
        w->SpeedButton1->click();
        QCOMPARE(env->prompter.last(), QStringLiteral("Soll dieser Typ als Anfahrt definiert werden?"));
        QByteArray expected = Ini;
        if (answer == Answer::Yes)
            expected.replace("Anfahrtid=1", "Anfahrtid=7");
        QCOMPARE(readIni(), expected);
        QCOMPARE(Data->TravelTypeId, running);
        QCOMPARE(env->scalar(QStringLiteral("SELECT Anfahrt FROM U_Std_Typen WHERE id = 7")).toInt(), 0);
    }

    // A new row is saved first and its own id written; one without a name is refused.
    void travelTypeOfNewRow()
    {
        w->DBNavigator1->trigger(DBNavigator::Insert);
        w->SpeedButton1->click();
        QVERIFY2(env->prompter.last().contains(QStringLiteral("Bezeichnung")), qPrintable(env->prompter.last()));
        QCOMPARE(readIni(), Ini);
        QCOMPARE(w->stdtypen->state(), Dataset::State::Insert);

        w->stdtypen->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Fahrt"));
        w->SpeedButton1->click();
        const int id = env->scalar(QStringLiteral("SELECT id FROM U_Std_Typen WHERE Bezeichnung = 'Fahrt'")).toInt();
        QVERIFY(id > 9);
        QCOMPARE(w->stdtypen->state(), Dataset::State::Browse);
        QCOMPARE(readIni(), QByteArray(Ini).replace("Anfahrtid=1", "Anfahrtid=" + QByteArray::number(id)));
    }

    // Types in use are refused with the reason; an unused one is deleted after the question.
    void deleteType_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("ctrlDel"); // the grid's key instead of the navigator
        QTest::addColumn<QString>("refusal");
        QTest::newRow("Leistungsbogen") << 8 << false << "1 Leistungsbogen";
        QTest::newRow("archivierte Stunden") << 9 << true << "1 archivierten Stundeneintrag";
        QTest::newRow("Anfahrt") << 1 << false << "als Anfahrt";
        QTest::newRow("Standard-Typ") << 2 << true << "Standard-Typ";
        QTest::newRow("unbenutzt") << 7 << false << "";
        QTest::newRow("unbenutzt, Strg+Entf") << 7 << true << "";
    }
    void deleteType()
    {
        QFETCH(int, id);
        QFETCH(bool, ctrlDel);
        QFETCH(QString, refusal);
        QVERIFY(select(id));
        if (ctrlDel) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
            QCoreApplication::sendEvent(w->DBGrid1, &key);
        } else {
            w->DBNavigator1->trigger(DBNavigator::Delete);
        }
        const int left = count(QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id = %1").arg(id));
        if (refusal.isEmpty()) {
            QCOMPARE(env->prompter.messages(), QStringList{QStringLiteral("Datensatz löschen?")});
            QCOMPARE(left, 0);
            QCOMPARE(w->stdtypen->RecordCount(), 5);
        } else {
            QCOMPARE(env->prompter.shown.size(), 1); // refused before the question
            QVERIFY2(env->prompter.last().contains(refusal), qPrintable(env->prompter.last()));
            QCOMPARE(left, 1);
        }
    }

    void deleteAnsweredNo()
    {
        QVERIFY(select(7));
        env->prompter.answers << Answer::No;
        w->DBNavigator1->trigger(DBNavigator::Delete);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 7")), 1);
    }

    // Closing saves without a question, a new row with an empty name too.
    void closeSaves()
    {
        w->DBNavigator1->trigger(DBNavigator::Insert);
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Fstdtypen.isNull());
        QVERIFY(env->prompter.shown.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id > 9 AND AdrKdNr = 0 AND Abrechnen = 1")), 1);
    }
};

QTEST_MAIN(TstStdtypen)
#include "tst_stdtypen.moc"
