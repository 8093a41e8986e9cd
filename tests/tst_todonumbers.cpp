// To-do numbers: the counter of the day read as a number, a new item stored with its number in one write
// transaction, and programs drawing at once never taking the same number.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"
#include "core/data/Session.h"
#include "customers/ToDoRules.h"
#include "support/WorkRecordEnv.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace lb;

namespace {

// Passed to the child as text and used again for the expected row count. The highest number
// expected at the end, 400, is 2 * 200 written out, so a change here needs that literal changed
// too. From 1000 items on, the max(Nr) check would fail, since as text 999 sorts above 1000.
constexpr int kEach = 200; // items per program
// The expected numbers spell this day out as 20261214, so the two change together.
const QDate kDay(2026, 12, 14);

// One program: `count` items of `day` through the to-do dataset of the data module.
int runChild(const QString &folder, const QString &dbPath, int count)
{
    // The child is a process of its own and inherits nothing set in the parent's memory, so
    // folder, ini name and initials are set again before connecting.
    SetProgramFolder(folder);
    SetProgramIniName(QStringLiteral("leistungsbogen"));
    session().Initials = QStringLiteral("MA");
    TData data;
    Data = &data;
    data.DBPath = dbPath;
    try {
        data.Connect();
        for (int i = 0; i < count; ++i) {
            NewToDo item;
            item.kdNr = 10001;
            item.created = kDay;
            item.title = QStringLiteral("Aufgabe %1-%2").arg(QCoreApplication::applicationPid()).arg(i);
            AppendNewToDo(*data.ToDo, item, 0, kDay);
            // AppendNewToDo leaves the dataset in Edit state with the row already stored; Post
            // ends that state before the next item is appended.
            data.ToDo->Post();
        }
    } catch (const DbError &e) {
        // The parent searches the error output for this word besides checking the exit code, so
        // both places must keep the same spelling.
        fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    return 0;
}

QString drawIn(QSqlDatabase db, const QDate &day)
{
    // Must be open before the draw, which throws DbError without a write transaction. If it can't
    // be opened, the reason is returned in place of a number and shows up in the failed comparison
    // of draw().
    WriteTransaction tx(db, QStringLiteral("ToDo"));
    if (!tx.ok())
        return QStringLiteral("(keine Transaktion: %1)").arg(tx.error());
    return DrawToDoNumber(db, day);
}

} // namespace

class TstToDoNumbers : public QObject {
    Q_OBJECT
private slots:
    void draw_data();
    void draw();
    void drawNeedsWriteTransaction();
    void newItem();
    void numberIsUnique();
    void programsAtOnce_data();
    void programsAtOnce();
};

void TstToDoNumbers::draw_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of the day") << QStringList{} << kDay << "TD20261214-001";
    QTest::newRow("second") << QStringList{"TD20261214-001"} << kDay << "TD20261214-002";
    QTest::newRow("next day starts again")
        << QStringList{"TD20261214-001", "TD20261214-002"} << kDay.addDays(1) << "TD20261215-001";
    // Both neighbouring days have higher counters, yet the count for the 14th starts at 001.
    QTest::newRow("other days do not count") << QStringList{"TD20261213-050", "TD20261215-007"} << kDay
                                             << "TD20261214-001";
    QTest::newRow("009 to 010") << QStringList{"TD20261214-008", "TD20261214-009"} << kDay << "TD20261214-010";
    // Three digits are the minimum width, not a limit: 999 + 1 gives four digits.
    QTest::newRow("999 to 1000") << QStringList{"TD20261214-998", "TD20261214-999"} << kDay << "TD20261214-1000";
    // Compared as text, 999 would stay the highest and 1000 come again and again.
    QTest::newRow("1000 to 1001") << QStringList{"TD20261214-999", "TD20261214-1000"} << kDay << "TD20261214-1001";
    // As text, 0x9 and zzz sort above 004, but they are no decimal counters. The draw passes over
    // them and over the empty suffix to 004, and 4 + 1 gives 005.
    QTest::newRow("malformed highest skipped")
        << QStringList{"TD20261214-004", "TD20261214-0x9", "TD20261214-zzz", "TD20261214-"} << kDay << "TD20261214-005";
    QTest::newRow("only malformed") << QStringList{"TD20261214-abc"} << kDay << "TD20261214-001";
    // The stored prefix is matched whatever its case, while the new number is written with a
    // capital TD.
    QTest::newRow("letter case of the prefix") << QStringList{"td20261214-041"} << kDay << "TD20261214-042";
}

void TstToDoNumbers::draw()
{
    QFETCH(QStringList, stored);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    wrfixture::Env env;
    for (const QString &nr : stored)
        QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO ToDo (Nr, Aktiv) VALUES (?, 1)"), {nr}));
    QCOMPARE(drawIn(env.db(), day), expected);
}

void TstToDoNumbers::drawNeedsWriteTransaction()
{
    wrfixture::Env env;
    // No WriteTransaction is open on this connection, so the draw has to refuse instead of
    // returning a number another program could take too.
    QVERIFY_THROWS_EXCEPTION(DbError, DrawToDoNumber(env.db(), kDay));
}

// Stored at once with today's number, whatever date the dialog gave; a project choice left open is none.
void TstToDoNumbers::newItem()
{
    wrfixture::Env env;
    // An inactive item still occupies its number: the new one must get 002, not 001 again.
    QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO ToDo (Nr, Aktiv) VALUES ('TD20261214-001', 0)")));
    session().Initials = QStringLiteral("HM");
    NewToDo item;
    item.kdNr = 10020;
    item.projectId = -1;
    item.employeeId = 2;
    // Differs from kDay on purpose: the number has to carry the 14th, while the column erstellt
    // keeps the 1st.
    item.created = QDate(2026, 12, 1);
    item.title = QStringLiteral("Drucker prüfen");
    Dataset &todo = *Data->ToDo;
    AppendNewToDo(todo, item, 1, kDay);
    QCOMPARE(todo.state(), Dataset::State::Edit);
    const QVariant id = todo.currentKey();
    // Read with a query of its own while the dataset is still in Edit state, which shows that the
    // row was stored before any Post. If no row is found, the list stays empty.
    const QVariantList row = [&] {
        QSqlQuery q(env.db());
        q.exec(QStringLiteral("SELECT Nr, Zugewiesen, ID_Kunde, ID_Projekt, erstellt, Erstelltvon, ID_Status, "
                              "Verantwortlich, Aktiv, Titel FROM ToDo WHERE ID = %1").arg(id.toInt()));
        RowValues v(q);
        QVariantList out;
        if (q.next())
            for (int i = 0; i < v.count(); ++i)
                out << v.value(i);
        return out;
    }();
    // Guards the indexes below: QCOMPARE leaves the test here if the row is missing.
    QCOMPARE(row.size(), 10);
    QCOMPARE(row[0].toString(), QStringLiteral("TD20261214-002"));
    QCOMPARE(row[1].toInt(), 2);
    QCOMPARE(row[2].toInt(), 10020);
    // The open choice of -1 is stored as 0.
    QCOMPARE(row[3].toInt(), 0);
    QCOMPARE(DbDate::fromDb(row[4]), WallClock(QDate(2026, 12, 1)));
    QCOMPARE(row[5].toString(), QStringLiteral("HM"));
    QCOMPARE(row[6].toInt(), 1);
    QCOMPARE(row[7].toInt(), 1);
    QCOMPARE(row[8].toInt(), 1);
    QCOMPARE(row[9].toString(), QStringLiteral("Drucker prüfen"));
    todo.Cancel();
}

// A number stored twice by something else than the draw is refused by the database.
void TstToDoNumbers::numberIsUnique()
{
    wrfixture::Env env;
    QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO ToDo (Nr, Aktiv) VALUES ('TD20261214-001', 1)")));
    QString err;
    // The same statement again must fail. Just the presence of an error text is checked, not its
    // wording.
    QVERIFY(!Db::exec(env.db(), QStringLiteral("INSERT INTO ToDo (Nr, Aktiv) VALUES ('TD20261214-001', 1)"), {}, &err));
    QVERIFY(!err.isEmpty());
}

void TstToDoNumbers::programsAtOnce_data()
{
    QTest::addColumn<bool>("pg");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void TstToDoNumbers::programsAtOnce()
{
    QFETCH(bool, pg);
    const Dialect dialect = pg ? Dialect::PostgreSQL : Dialect::SQLite;
    LBTEST_NEED_SERVER(dialect);
    lbtest::TestFolder tf(true, dialect);
    QVERIFY2(tf.ok(), qPrintable(tf.error()));
    QList<QProcess *> procs;
    for (int i = 0; i < 2; ++i) {
        // Owned by the test object, so the processes are deleted with it even when a check below
        // returns early.
        auto *p = new QProcess(this);
        // Starts this same executable again. The four arguments and the program name make the argc
        // of 5 that main() tests for. Both children are started before either is waited for, so
        // their draws can overlap.
        p->start(QCoreApplication::applicationFilePath(), {"--child", tf.path(), tf.workDb(), QString::number(kEach)});
        procs << p;
    }
    QStringList errors;
    for (QProcess *p : procs) {
        QVERIFY(p->waitForFinished(300000));
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        // Errors are collected, not checked at once, so that a failure report holds the output of
        // both programs.
        if (p->exitCode() != 0 || err.contains(QLatin1String("Fehler")))
            errors << err;
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QSqlDatabase db = tf.openWork(QStringLiteral("check"));
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ToDo").toInt(), 2 * kEach);
    // As many distinct numbers as rows means none was taken twice. Together with the lowest 001
    // and the highest 400, it also means that none of the 400 was left out.
    QCOMPARE(Db::scalar(db, "SELECT count(DISTINCT Nr) FROM ToDo").toInt(), 2 * kEach);
    QCOMPARE(Db::scalar(db, "SELECT min(Nr) FROM ToDo").toString(), QStringLiteral("TD20261214-001"));
    QCOMPARE(Db::scalar(db, "SELECT max(Nr) FROM ToDo").toString(), QStringLiteral("TD20261214-400"));
}

int main(int argc, char **argv)
{
    // The child call is recognised before QTest sees the arguments, as QTest would reject them.
    // Each branch creates its own QCoreApplication first, which Qt needs for applicationFilePath()
    // and for loading database drivers.
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TstToDoNumbers t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_todonumbers.moc"
