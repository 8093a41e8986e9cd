#include "core/Db.h"
#include "core/Ptools.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace lb;

class TstDb : public QObject {
    Q_OBJECT
private slots:
    void storedForm_data();
    void storedForm();
    void fromDbAcceptsDriverValues();
    void translate_data();
    void translate();
    void holidayAtMidnightFoundByAccessDate();
    void openErrors();
    void writeTransactionTakesLockAtOnce();
    void scriptIsAllOrNothing();
};

void TstDb::storedForm_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("date-time") << WallClock(QDate(2026, 3, 5), QTime(7, 45, 0)) << "2026-03-05 07:45:00";
    QTest::newRow("midnight") << WallClock(QDate(2026, 12, 31)) << "2026-12-31 00:00:00";
    QTest::newRow("summer-time gap") << WallClock(QDate(2026, 3, 29), QTime(2, 30)) << "2026-03-29 02:30:00";
    QTest::newRow("time of day") << WallClock(QDate(1899, 12, 30), QTime(23, 59, 59)) << "1899-12-30 23:59:59";
}

void TstDb::storedForm()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, stored);
    QCOMPARE(DbDate::toDb(value), stored);
    QCOMPARE(DbDate::fromDb(stored), value);
    QCOMPARE(DbDate::toDb(value.date()), stored.left(10) + " 00:00:00");
    if (value.date() == QDate(1899, 12, 30))
        QCOMPARE(DbDate::timeToDb(value.time()), stored);
}

void TstDb::fromDbAcceptsDriverValues()
{
    const QDateTime dt(QDate(2025, 1, 2), QTime(3, 4, 5));
    QCOMPARE(DbDate::fromDb(QVariant(dt)), WallClock(dt));
    // Wall-clock arithmetic: the night of the spring change still has three hours from 01:00 to 04:00.
    QCOMPARE(DbDate::fromDb("2026-03-29 01:00:00").secsTo(DbDate::fromDb("2026-03-29 04:00:00")), 3 * 3600);
    QCOMPARE(DbDate::fromDb(QVariant(QDate(2025, 1, 2))), WallClock(QDate(2025, 1, 2)));
    QCOMPARE(DbDate::fromDb(QVariant(QStringLiteral("2025-01-02"))), WallClock(QDate(2025, 1, 2)));
    QVERIFY(!DbDate::fromDb(QVariant()).isValid());
    QVERIFY(!DbDate::fromDb(QVariant(QStringLiteral("kein Datum"))).isValid());
    QCOMPARE(DbDate::toDb(QDateTime()), QString());
}

void TstDb::translate_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("jet literal") << "Datum >= #03/05/2026#" << "Datum >= '2026-03-05 00:00:00'";
    QTest::newRow("two literals") << "a between #12/31/2025# and #01/01/2026#"
                                  << "a between '2025-12-31 00:00:00' and '2026-01-01 00:00:00'";
    QTest::newRow("invalid date") << "d = #02/30/2026#" << "d = NULL";
    QTest::newRow("booleans") << "deaktiviert=false and aktiv = TRUE" << "deaktiviert=0 and aktiv = 1";
    QTest::newRow("inside quotes") << "Titel = 'true #03/05/2026#' or x=\"false\""
                                   << "Titel = 'true #03/05/2026#' or x=\"false\"";
    QTest::newRow("doubled quote") << "Titel = 'it''s true' and a=true" << "Titel = 'it''s true' and a=1";
    QTest::newRow("part of a word") << "select istrue, untrue_x, t.false_flag from t" << "select istrue, untrue_x, t.false_flag from t";
}

void TstDb::translate()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Db::translate(in), out);
}

void TstDb::holidayAtMidnightFoundByAccessDate()
{
    lbtest::TestFolder tf;
    QVERIFY2(tf.ok(), qPrintable(tf.error()));
    QSqlDatabase db = tf.openWork(QStringLiteral("holiday"));
    QVERIFY(Db::exec(db, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES (?, ?)",
                     {DbDate::toDb(QDate(2026, 12, 25)), QStringLiteral("1. Weihnachtstag")}));
    const QString sql = Db::translate("SELECT Beschreibung FROM Feiertage WHERE Tag = " +
                                      AccessDate(QDateTime(QDate(2026, 12, 25), QTime(14, 30))));
    QCOMPARE(Db::scalar(db, sql).toString(), QStringLiteral("1. Weihnachtstag"));
    QVERIFY(!Db::scalar(db, Db::translate("SELECT Beschreibung FROM Feiertage WHERE Tag = " +
                                          AccessDate(QDate(2026, 12, 24)))).isValid());
}

void TstDb::openErrors()
{
    QTemporaryDir dir;
    QString err;
    QVERIFY(!Db::openSqlite("e1", dir.filePath("missing.db"), &err));
    QVERIFY(err.contains("nicht gefunden"));
    QVERIFY(!QFile::exists(dir.filePath("missing.db")));
    QFile junk(dir.filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    err.clear();
    QVERIFY(!Db::openSqlite("e2", junk.fileName(), &err));
    QVERIFY(!err.isEmpty());
    QVERIFY(!QSqlDatabase::contains("e2"));
    QVERIFY(!Db::openSqlite("e3", dir.path(), &err));
    QVERIFY(!Db::isOnNetworkFileSystem(dir.path()));
}

void TstDb::writeTransactionTakesLockAtOnce()
{
    lbtest::TestFolder tf;
    QVERIFY2(tf.ok(), qPrintable(tf.error()));
    QString err;
    QVERIFY(Db::openSqlite("wa", tf.workDb(), &err));
    QVERIFY(Db::openSqlite("wb", tf.workDb(), &err, false, 200));
    QSqlDatabase a = QSqlDatabase::database("wa"), b = QSqlDatabase::database("wb");
    {
        WriteTransaction ta(a);
        QVERIFY2(ta.ok(), qPrintable(ta.error()));
        // Before any write of A, B must already be kept out.
        WriteTransaction tb(b);
        QVERIFY(!tb.ok());
        QVERIFY(!tb.error().isEmpty());
        QVERIFY(Db::exec(a, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES ('2026-01-01 00:00:00', 'Neujahr')"));
        QVERIFY(ta.commit());
    }
    {
        WriteTransaction tb(b);
        QVERIFY(tb.ok());
        QVERIFY(Db::exec(b, "DELETE FROM Feiertage"));
        // destroyed without commit: rolled back
    }
    QCOMPARE(Db::scalar(a, "SELECT count(*) FROM Feiertage").toInt(), 1);
}

void TstDb::scriptIsAllOrNothing()
{
    lbtest::TestFolder tf;
    QVERIFY(tf.ok());
    QSqlDatabase db = tf.openWork("script");
    QString err;
    QVERIFY(!Db::runScript(db, "CREATE TABLE a1 (x INTEGER);\nCREATE TABLE a2 (y INTEGER;\n", &err));
    QVERIFY(!err.isEmpty());
    QVERIFY(!Db::scalar(db, "SELECT name FROM sqlite_master WHERE name = 'a1'").isValid());
}

QTEST_GUILESS_MAIN(TstDb)
#include "tst_db.moc"
