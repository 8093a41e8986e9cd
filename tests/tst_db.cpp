#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbInternal.h"
#include "core/data/DbTestOptions.h"
#include "core/data/Prompter.h"
#include "core/data/RowStore.h"
#include "core/data/Ptools.h"
#include "records/WorkRecordNumbering.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace lb;
using Db::Column;
using Db::TableInfo;

namespace {
// Every case below the pure ones runs on both engines.
void addEngines()
{
    QTest::addColumn<bool>("pg");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

#define ENGINE_FOLDER(tf)                                                                                            \
    QFETCH(bool, pg);                                                                                                \
    const Dialect dialect = pg ? Dialect::PostgreSQL : Dialect::SQLite;                                               \
    LBTEST_NEED_SERVER(dialect);                                                                                      \
    lbtest::TestFolder tf(true, dialect);                                                                             \
    QVERIFY2(tf.ok(), qPrintable(tf.error()))

// A second connection that gives up on a held write lock after `ms`.
QSqlDatabase openImpatient(lbtest::TestFolder &tf, const QString &name, int ms)
{
    QString err;
    if (tf.dialect() == Dialect::SQLite) {
        if (!Db::openSqlite(name, tf.workDb(), &err, false, ms))
            qWarning("%s", qPrintable(err));
        return QSqlDatabase::database(name, false);
    }
    QSqlDatabase db = tf.openWork(name);
    Db::exec(db, QStringLiteral("SET lock_timeout = %1").arg(ms));
    return db;
}

bool tableExists(QSqlDatabase db, const QString &table)
{
    return Db::dialect(db) == Dialect::SQLite
               ? Db::scalar(db, "SELECT 1 FROM sqlite_master WHERE name = ?", {table}).isValid()
               : !Db::scalar(db, "SELECT to_regclass(?)", {table.toLower()}).isNull();
}

QString stored(const QVariant &v)
{
    return DbDate::toDb(DbDate::fromDb(v));
}
} // namespace

class TstDb : public QObject {
    Q_OBJECT
private slots:
    void storedForm_data();
    void storedForm();
    void fromDbAcceptsDriverValues();
    void translate_data();
    void translate();
    void openErrors();
    void unsyncedWritesOnlyInTests();
    void holidayAtMidnightFoundByAccessDate_data() { addEngines(); }
    void holidayAtMidnightFoundByAccessDate();
    void writeTransactionTakesLockAtOnce_data() { addEngines(); }
    void writeTransactionTakesLockAtOnce();
    void refusalInGerman_data();
    void refusalInGerman();
    void scriptIsAllOrNothing_data() { addEngines(); }
    void scriptIsAllOrNothing();
    void valuesBoundAlike_data() { addEngines(); }
    void valuesBoundAlike();
    void dialectPieces_data() { addEngines(); }
    void dialectPieces();
    void catalogueAlike_data() { addEngines(); }
    void catalogueAlike();
    void sessionScratchKeepsConnectionsApart_data() { addEngines(); }
    void sessionScratchKeepsConnectionsApart();
    void drawNumber_data();
    void drawNumber();
    void writeTransactionBodyAllOrNothing_data() { addEngines(); }
    void writeTransactionBodyAllOrNothing();
    void preparedStatementsReused_data() { addEngines(); }
    void preparedStatementsReused();
    void rowReaderReadsAsDriver_data();
    void rowReaderReadsAsDriver();
    void rowReaderWalksRows_data();
    void rowReaderWalksRows();
    void rowReaderManyRows_data() { addEngines(); }
    void rowReaderManyRows();
    void rowStoreKeepsValues();
    void streamedReadRefusesOtherStatements_data() { addEngines(); }
    void streamedReadRefusesOtherStatements();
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
    // Impossible days and times are no date; other spellings of the stored form are read too.
    QVERIFY(!DbDate::fromDb(QStringLiteral("2026-02-30 10:00:00")).isValid());
    QVERIFY(!DbDate::fromDb(QStringLiteral("2026-03-05 24:00:00")).isValid());
    QVERIFY(!DbDate::fromDb(QStringLiteral("2026-03-05 1x:00:00")).isValid());
    QCOMPARE(DbDate::fromDb(QStringLiteral("2026-03-05T07:45")), WallClock(QDate(2026, 3, 5), QTime(7, 45)));
    QCOMPARE(DbDate::fromDb(QStringLiteral(" 2026-03-05 07:45:09 ")), WallClock(QDate(2026, 3, 5), QTime(7, 45, 9)));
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
    ENGINE_FOLDER(tf);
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

void TstDb::unsyncedWritesOnlyInTests()
{
    // The program's SQLite connections write WAL and wait for the disk at its checkpoints; the test
    // fixtures' throwaway files do not wait at all.
    lbtest::TestFolder tf;
    QVERIFY2(tf.ok(), qPrintable(tf.error()));
    const QString conn = QStringLiteral("sync");
    const auto setting = [&](bool unsynced) {
        Db::setUnsyncedWrites(unsynced);
        QString err;
        if (!Db::openSqlite(conn, tf.workDb(), &err))
            qWarning("%s", qPrintable(err));
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        return Db::scalar(db, "PRAGMA journal_mode").toString() + QLatin1Char(' ') +
               Db::scalar(db, "PRAGMA synchronous").toString();
    };
    QCOMPARE(setting(false), QStringLiteral("wal 1")); // NORMAL
    QCOMPARE(setting(true), QStringLiteral("wal 0"));  // OFF
    Db::dropConnection(conn);
}

void TstDb::writeTransactionTakesLockAtOnce()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase a = tf.openWork("wa"), b = openImpatient(tf, "wb", 200);
    const qint64 waitsBefore = Db::stats().lockWaits;
    {
        WriteTransaction ta(a, "Feiertage");
        QVERIFY2(ta.ok(), qPrintable(ta.error()));
        // Before any write of A, B must already be kept out.
        QElapsedTimer waited;
        waited.start();
        WriteTransaction tb(b, "Feiertage");
        QVERIFY(!tb.ok());
        QVERIFY2(tb.error().startsWith("Die Datenbank wird gerade von einem anderen Programm geändert."), qPrintable(tb.error()));
        QVERIFY(waited.elapsed() >= 150); // it waited for A before giving up
        if (!pg) // the short-pause waiting is in place
            QVERIFY(Db::stats().lockWaits > waitsBefore);
        // One transaction at a time per connection.
        WriteTransaction nested(a, "Feiertage");
        QVERIFY(!nested.ok());
        QVERIFY(Db::exec(a, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES ('2026-01-01 00:00:00', 'Neujahr')"));
        QVERIFY(ta.commit());
    }
    {
        WriteTransaction tb(b, "Feiertage");
        QVERIFY2(tb.ok(), qPrintable(tb.error()));
        QVERIFY(Db::exec(b, "DELETE FROM Feiertage"));
        // destroyed without commit: rolled back
    }
    QCOMPARE(Db::scalar(a, "SELECT count(*) FROM Feiertage").toInt(), 1);
}

void TstDb::scriptIsAllOrNothing()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("script");
    QString err;
    QVERIFY(!Db::runScript(db, "CREATE TABLE a1 (x INTEGER);\nCREATE TABLE a2 (y INTEGER;\n", &err));
    QVERIFY(!err.isEmpty());
    QVERIFY(!tableExists(db, "a1"));
    QVERIFY(Db::runScript(db, "CREATE TABLE a1 (x INTEGER);\nINSERT INTO a1 VALUES (1);\n", &err));
    QVERIFY(tableExists(db, "a1"));
}

// Yes/no and date-time values go in the same way on both engines, whatever type the caller hands over.
void TstDb::valuesBoundAlike()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("bind");
    QString err;
    QVERIFY2(Db::exec(db, "INSERT INTO Std (Nr, Abrechnen, Anfahrt, Datum, DatumEnde, erstellt) VALUES (?, ?, ?, ?, ?, ?)",
                      {1, true, false, WallClock(QDate(2026, 3, 29), QTime(2, 30)), QDate(2026, 3, 30), QVariant()},
                      &err),
             qPrintable(err));
    QCOMPARE(Db::scalar(db, "SELECT Abrechnen FROM Std").toInt(), 1);
    QCOMPARE(Db::scalar(db, "SELECT Anfahrt FROM Std").toInt(), 0);
    QCOMPARE(stored(Db::scalar(db, "SELECT Datum FROM Std")), QString("2026-03-29 02:30:00"));
    QCOMPARE(stored(Db::scalar(db, "SELECT DatumEnde FROM Std")), QString("2026-03-30 00:00:00"));
    QVERIFY(Db::scalar(db, "SELECT erstellt FROM Std").isNull());
    // Found again by its stored form and by the yes/no word of a Jet condition.
    QCOMPARE(Db::scalar(db, Db::translate("SELECT count(*) FROM Std WHERE Datum = '2026-03-29 02:30:00' AND Abrechnen = true"))
                 .toInt(),
             1);
}

void TstDb::dialectPieces()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("pieces");
    QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, Datum) VALUES (1, '2026-03-05 07:45:00'), (2, '2026-04-01 00:00:00')"));
    QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, VORNAME) VALUES (10001, 'Meier', 'Hans')"));
    QCOMPARE(Db::scalar(db, QString("SELECT count(*) FROM Std WHERE substr(%1, 1, 7) = ?").arg(Db::dateText(db, "Datum")),
                        {"2026-03"})
                 .toInt(),
             1);
    QCOMPARE(Db::scalar(db, QString("SELECT substr(%1, 12, 5) FROM Std WHERE Nr = 1").arg(Db::dateText(db, "Datum"))).toString(),
             QString("07:45"));
    // Columns compare without case; exactEquals respects it; sameText ignores it for computed text too.
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE NAME1 = ?", {"MEIER"}).toInt(), 1);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE " + Db::exactEquals(db, "NAME1"), {"MEIER"}).toInt(), 0);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE " + Db::exactEquals(db, "NAME1"), {"Meier"}).toInt(), 1);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr WHERE " + Db::sameText(db, "VORNAME || ' ' || NAME1"), {"HANS MEIER"})
                 .toInt(),
             1);
    QCOMPARE(Db::scalar(db, "SELECT VORNAME || ' ' || NAME1 FROM Adr").toString(), QString("Hans Meier"));
}

// What a table holds reads alike on both engines; only the integers' range is the engine's.
void TstDb::catalogueAlike()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("catalogue");
    const TableInfo adr = Db::tableInfo(db, "Adr");
    QCOMPARE(adr.key.toUpper(), QString("KDNR")); // a unique index serves as key
    struct Expected {
        const char *name;
        Column::Type type;
        int width;
    };
    for (const Expected &e : {Expected{"KDNR", Column::Type::Integer, 0}, Expected{"NAME1", Column::Type::Text, 60},
                              Expected{"BEMERKUNG", Column::Type::Text, 0}, Expected{"ANGELEGT", Column::Type::DateTime, 0},
                              Expected{"kunde", Column::Type::YesNo, 0}, Expected{"kmpreis", Column::Type::Float, 0}}) {
        const Column *c = adr.column(e.name);
        QVERIFY2(c, e.name);
        QVERIFY2(c->type == e.type, e.name);
        QCOMPARE(c->width, e.width);
    }
    QCOMPARE(adr.column("KDNR")->maximum, pg ? qint64(2147483647) : std::numeric_limits<qint64>::max());
    QCOMPARE(Db::tableInfo(db, "Feiertage").key.toUpper(), QString("ID"));
    QVERIFY_THROWS_EXCEPTION(DbError, Db::tableInfo(db, "gibtsnicht"));
    QVERIFY_THROWS_EXCEPTION(DbError, Db::tableInfo(db, "Adr\" OR 1=1 --"));

    // A new row gives back its counter; a name is quoted in the spelling the engine keeps.
    QVariant id;
    QString err;
    QVERIFY2(Db::insertRow(db, "Feiertage", {"Tag", "Beschreibung"}, {"2026-05-01 00:00:00", "Maifeiertag"}, "ID", &id, &err),
             qPrintable(err));
    QCOMPARE(Db::scalar(db, QString("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(Db::identifier(db, "Beschreibung"), Db::identifier(db, "Feiertage"),
                                     Db::identifier(db, "ID")),
                        {id})
                 .toString(),
             QString("Maifeiertag"));
    QVERIFY(Db::insertRow(db, "Feiertage", {}, {}, "ID", &id, &err)); // defaults only
    QCOMPARE(id.toLongLong(), Db::scalar(db, "SELECT max(ID) FROM Feiertage").toLongLong());
    QVERIFY(!Db::insertRow(db, "gibtsnicht", {"x"}, {1}, "ID", &id, &err));
    QVERIFY(!err.isEmpty());
}

// Each connection computes its surcharge pieces in its own table; the shared one stays untouched.
void TstDb::sessionScratchKeepsConnectionsApart()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase a = tf.openWork("sa"), b = tf.openWork("sb"), other = tf.openWork("sc");
    QString err;
    QVERIFY2(Db::ensureSessionScratch(a, &err), qPrintable(err));
    QVERIFY2(Db::ensureSessionScratch(b, &err), qPrintable(err));
    const QString insert = "INSERT INTO tmp_stunden (orgstdid, NeuStart, NeuStop, neuReal, neuAbrechnung, Rabatt, Aufschlag) "
                           "VALUES (?, '2026-03-05 08:00:00', '2026-03-05 09:00:00', 1, 1, 1, 1.5)";
    for (int i = 0; i < 3; ++i)
        QVERIFY(Db::exec(a, insert, {100 + i}, &err));
    QVERIFY(Db::exec(b, insert, {200}, &err));
    QVERIFY2(Db::ensureSessionScratch(a, &err), qPrintable(err)); // again: keeps what is there
    QCOMPARE(Db::scalar(a, "SELECT count(*) FROM tmp_stunden").toInt(), 3);
    QCOMPARE(Db::scalar(a, "SELECT min(orgstdid) FROM tmp_stunden").toInt(), 100);
    QCOMPARE(Db::scalar(b, "SELECT count(*) FROM tmp_stunden").toInt(), 1);
    QCOMPARE(Db::scalar(b, "SELECT orgstdid FROM tmp_stunden").toInt(), 200);
    QCOMPARE(Db::scalar(other, "SELECT count(*) FROM tmp_stunden").toInt(), 0);
    // Keys are counted per table; a new computation empties only its own pieces.
    QVERIFY(Db::scalar(a, "SELECT max(ID) FROM tmp_stunden").toInt() >= 3);
    QVERIFY(Db::exec(b, "DELETE FROM tmp_stunden"));
    QCOMPARE(Db::scalar(a, "SELECT count(*) FROM tmp_stunden").toInt(), 3);
    QCOMPARE(stored(Db::scalar(a, "SELECT NeuStop FROM tmp_stunden WHERE orgstdid = 101")), QString("2026-03-05 09:00:00"));
}

void TstDb::drawNumber_data()
{
    QTest::addColumn<bool>("pg");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QList<qint64>>("existing");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("refusal"); // part of the message when no number is handed out
    constexpr qint64 int32Max = 2147483647, int64Max = std::numeric_limits<qint64>::max();
    for (bool pg : {false, true}) {
        const char *e = pg ? "PostgreSQL" : "SQLite";
        QTest::addRow("%s: empty range", e) << pg << 100000LL << 100009LL << QList<qint64>{} << 100000LL << "";
        QTest::addRow("%s: numbers around the range", e)
            << pg << 100000LL << 100009LL << QList<qint64>{99999, 200000, 100004} << 100005LL << "";
        QTest::addRow("%s: last free number", e) << pg << 100000LL << 100009LL << QList<qint64>{100008} << 100009LL << "";
        QTest::addRow("%s: full", e) << pg << 100000LL << 100009LL << QList<qint64>{100000, 100009} << 0LL
                                     << "ausgeschöpft";
        // An empty range counts its highest as 0: the first number is 1, not the start.
        QTest::addRow("%s: empty range from 0", e) << pg << 0LL << 99LL << QList<qint64>{} << 1LL << "";
        QTest::addRow("%s: empty range from below 0", e) << pg << -50LL << 99LL << QList<qint64>{-60} << 1LL << "";
        QTest::addRow("%s: negative number stored", e) << pg << -50LL << 99LL << QList<qint64>{-20, -60} << -19LL << "";
        QTest::addRow("%s: empty range below 1", e) << pg << -10LL << 0LL << QList<qint64>{} << 0LL << "ausgeschöpft";
        QTest::addRow("%s: inverted range", e) << pg << 10LL << 5LL << QList<qint64>{} << 0LL << "ist leer";
        // Std.Nr is INTEGER: 64 bits on SQLite, 32 bits on PostgreSQL.
        QTest::addRow("%s: beyond 32 bits", e) << pg << int32Max - 7 << 3000000000LL << QList<qint64>{int32Max}
                                               << (pg ? 0LL : int32Max + 1) << (pg ? "passt nicht" : "");
        if (!pg) {
            QTest::addRow("%s: stored beyond 32 bits", e)
                << pg << 2000000000LL << 5000000000LL << QList<qint64>{3000000000LL, 1000} << 3000000001LL << "";
            QTest::addRow("%s: 64-bit end", e) << pg << int64Max - 5 << int64Max << QList<qint64>{int64Max} << 0LL
                                               << "ausgeschöpft";
        }
    }
}

void TstDb::drawNumber()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QList<qint64>, existing);
    QFETCH(qint64, expected);
    QFETCH(QString, refusal);
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("draw");
    for (qint64 n : existing)
        QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, Mitarbeiter) VALUES (?, 1)", {n}));
    // The same range as an employee's, where System_MA can hold it.
    const bool fitsEmployee = !pg || (qAbs(from) <= 2147483647 && qAbs(to) <= 2147483647);
    if (fitsEmployee)
        QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                             "(7, 'Muster', 'MU', ?, ?, 1)",
                         {from, to}));
    // Outside a write transaction nothing keeps another program from drawing the same number.
    QVERIFY_THROWS_EXCEPTION(DbError, Db::drawNumber(db, "Std", "Nr", from, to));
    WriteTransaction tx(db, "Std");
    QVERIFY(tx.ok());
    using Draw = std::function<qint64()>;
    QList<Draw> draws{[&] { return Db::drawNumber(db, "Std", "Nr", from, to); }};
    if (fitsEmployee)
        draws << [&] { return DrawWorkRecordNumber(db, 7); };
    for (const Draw &draw : draws) {
        if (refusal.isEmpty()) {
            QCOMPARE(draw(), expected);
            continue;
        }
        try {
            const qint64 n = draw();
            QFAIL(qPrintable(QStringLiteral("the range gave %1").arg(n)));
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
    }
}

void TstDb::writeTransactionBodyAllOrNothing()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("body");
    auto store = [&](const QString &text, bool fail) {
        Db::inWriteTransaction(db, "Std", [&] {
            const qint64 nr = Db::drawNumber(db, "Std", "Nr", 1, 99);
            QString err;
            if (!Db::exec(db, "INSERT INTO Std (Nr, Inhalt) VALUES (?, ?)", {nr, text}, &err))
                throw DbError(err);
            if (fail)
                throw DbError("abgebrochen");
        });
    };
    store("eins", false);
    QVERIFY_THROWS_EXCEPTION(DbError, store("zwei", true));
    QVERIFY(!Db::inTransaction(db));
    // A failing statement is reported, not retried, and leaves nothing behind.
    QVERIFY_THROWS_EXCEPTION(DbError, Db::inWriteTransaction(db, "Std", [&] {
        QString err;
        Db::exec(db, "INSERT INTO Std (Nr) VALUES (50)");
        if (!Db::exec(db, "INSERT INTO gibtsnicht VALUES (1)", {}, &err))
            throw DbError(err);
    }));
    store("drei", false);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std").toInt(), 2);
    QCOMPARE(Db::scalar(db, "SELECT Nr FROM Std WHERE Inhalt = 'drei'").toInt(), 2);
}

QTEST_GUILESS_MAIN(TstDb)

// A bound statement run again is taken from the connection's prepared ones: it reads what is stored now,
// follows a changed table, holds nothing while idle, and starts over on a reopened connection.
void TstDb::preparedStatementsReused()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("reuse"), other = tf.openWork("reuse2");
    QString err;
    QVERIFY2(Db::exec(db, "CREATE TABLE r1 (id INTEGER PRIMARY KEY, x INTEGER)", {}, &err), qPrintable(err));
    QVERIFY(Db::exec(db, "INSERT INTO r1 (id, x) VALUES (1, 10), (2, 20)"));
    const QString byId = "SELECT * FROM r1 WHERE id = ?";
    auto columnsAndX = [&](int id) {
        QSqlQuery q(db);
        QString e;
        if (!Db::run(db, q, byId, {id}, &e) || !q.next())
            return QString("failed: ") + e;
        const QString got = QString("%1 %2").arg(q.record().count()).arg(q.value(1).toInt());
        Db::recycle(db, std::move(q));
        return got;
    };
    QCOMPARE(columnsAndX(1), QString("2 10"));
    QCOMPARE(columnsAndX(2), QString("2 20"));
    // Written on another connection in between: read as stored now.
    QVERIFY(Db::exec(other, "UPDATE r1 SET x = 21 WHERE id = 2"));
    QCOMPARE(columnsAndX(2), QString("2 21"));
    // A column added through the program: the statement reads it (PostgreSQL would refuse the old plan).
    QVERIFY2(Db::exec(db, "ALTER TABLE r1 ADD COLUMN y INTEGER", {}, &err), qPrintable(err));
    QCOMPARE(columnsAndX(2), QString("3 21"));
    // Added past the program, on another connection: read with the new column, by the statement kept
    // and by a new one (SQLite's driver took a row of the old width for one compiled before).
    QSqlQuery raw(other);
    QVERIFY2(raw.exec("ALTER TABLE r1 ADD COLUMN z INTEGER"), qPrintable(raw.lastError().text()));
    QCOMPARE(columnsAndX(1), QString("4 10"));
    QVERIFY2(raw.exec("ALTER TABLE r1 ADD COLUMN w INTEGER"), qPrintable(raw.lastError().text()));
    QSqlQuery fresh;
    QVERIFY(Db::exec(db, "SELECT * FROM r1 WHERE id = 2", {}, nullptr, &fresh));
    QVERIFY(fresh.next());
    QCOMPARE(fresh.record().count(), 5);
    fresh = QSqlQuery();
    QCOMPARE(columnsAndX(2), QString("5 21"));
    // Idle statements hold no lock: the table can be dropped by another connection.
    QVERIFY2(Db::exec(other, "DROP TABLE r1", {}, &err), qPrintable(err));
    QVERIFY(columnsAndX(1).startsWith("failed"));
    QVERIFY(Db::exec(db, "CREATE TABLE r1 (id INTEGER PRIMARY KEY, x INTEGER)"));
    QVERIFY(Db::exec(db, "INSERT INTO r1 (id, x) VALUES (1, 11)"));
    QCOMPARE(columnsAndX(1), QString("2 11"));
    // A failing write through a reused statement fails once and runs nothing twice.
    const QString insert = "INSERT INTO r1 (id, x) VALUES (?, ?)";
    QVERIFY(Db::exec(db, insert, {2, 1}));
    QVERIFY(!Db::exec(db, insert, {2, 2}, &err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM r1").toInt(), 2);
    if (pg) {
        // A reopened session has none of the old prepared statements.
        QVERIFY(Db::reconnect(db, &err));
        QCOMPARE(columnsAndX(1), QString("2 11"));
        QVERIFY(Db::exec(db, insert, {3, 3}, &err));
    }
}

// What the driver itself hands out for a column of the current row; date-times as their stored text, which
// the driver does not give (it moves them into the local zone), as RowValues reads them.
QVariant driverValue(const QSqlQuery &q, int column)
{
    if (q.record().field(column).metaType().id() == QMetaType::QDateTime)
        return RowValues(q).value(column);
    return q.value(column);
}

// Runs the statement on two queries: one read by the driver, one by RowReader (its rows taken from
// the library directly where runRows does so).
bool runBoth(QSqlDatabase db, QSqlQuery &byDriver, QSqlQuery &byReader, const QString &sql, QString *err,
             const QVariantList &values = {}, bool rowsOnly = false)
{
    return Db::run(db, byDriver, sql, values, err) &&
           (rowsOnly ? Db::runRows(db, byReader, sql, values, err) : Db::run(db, byReader, sql, values, err));
}

// Each value read through RowReader, and through RowValues, is the value of the same type the driver hands
// out, for every column type and its edge values.
void TstDb::rowReaderReadsAsDriver_data()
{
    QTest::addColumn<bool>("pg");
    QTest::addColumn<QString>("sqliteType");
    QTest::addColumn<QString>("pgType");
    QTest::addColumn<QVariant>("value");
    struct Case {
        const char *name, *sqliteType, *pgType;
        QVariant value;
    };
    const QVariant null;
    const QList<Case> cases{
        {"integer null", "INTEGER", "INTEGER", null},
        {"integer 0", "INTEGER", "INTEGER", 0},
        {"integer -1", "INTEGER", "INTEGER", -1},
        {"bigint highest", "BIGINT", "BIGINT", std::numeric_limits<qint64>::max()},
        {"bigint lowest", "BIGINT", "BIGINT", std::numeric_limits<qint64>::min()},
        {"real 0.1", "DOUBLE", "DOUBLE PRECISION", 0.1},
        {"real huge", "DOUBLE", "DOUBLE PRECISION", 1.5e308},
        {"real integral", "DOUBLE", "DOUBLE PRECISION", 3.0},
        {"real beyond 2^53", "DOUBLE", "DOUBLE PRECISION", 9007199254740993.0},
        {"real null", "DOUBLE", "DOUBLE PRECISION", null},
        {"text empty", "VARCHAR(50)", "VARCHAR(50)", QString("")},
        {"text null", "VARCHAR(50)", "VARCHAR(50)", null},
        {"text umlauts", "VARCHAR(50)", "VARCHAR(50)", QString("Müller & Söhne, Straße Ä Ö Ü €")},
        {"text beyond the BMP", "TEXT", "TEXT", QString("Stunde 😀 𝄞")},
        {"text of digits", "VARCHAR(20)", "VARCHAR(20)", QString("0042")},
        {"text compared case-blind", "VARCHAR(30)", "CITEXT", QString("Müller")},
        {"text long", "TEXT", "TEXT", QString(5000, QChar(u'ä'))},
        {"date-time stored form", "DATETIME", "TIMESTAMP", QString("2026-03-29 02:30:00")},
        {"date-time time of day", "DATETIME", "TIMESTAMP", QString("1899-12-30 17:45:00")},
        {"date-time null", "DATETIME", "TIMESTAMP", null},
        {"yes", "BOOLEAN", "SMALLINT", 1},
        {"no", "BOOLEAN", "SMALLINT", 0},
        {"exact number", "NUMERIC(12,2)", "NUMERIC(12,2)", 1234567.25},
        {"single precision", "REAL", "REAL", 0.1},
        {"blob", "BLOB", "BYTEA", QByteArray("\x00\xff\x01 ä", 6)},
        {"blob empty", "BLOB", "BYTEA", QByteArray("")},
        {"blob null", "BLOB", "BYTEA", null},
        // SQLite keeps any value in a column without a type.
        {"untyped integer", "", nullptr, 42},
        {"untyped real", "", nullptr, 4.25},
        {"untyped text", "", nullptr, QString("Öl")},
        {"untyped blob", "", nullptr, QByteArray("\x01\x02", 2)},
    };
    for (const bool pg : {false, true})
        for (const Case &c : cases)
            if (!pg || c.pgType)
                QTest::addRow("%s %s", pg ? "PostgreSQL" : "SQLite", c.name)
                    << pg << QString(c.sqliteType) << QString(c.pgType) << c.value;
}

void TstDb::rowReaderReadsAsDriver()
{
    ENGINE_FOLDER(tf);
    QFETCH(QString, sqliteType);
    QFETCH(QString, pgType);
    QFETCH(QVariant, value);
    QSqlDatabase db = tf.openWork("reader");
    QString err;
    QVERIFY2(Db::exec(db, QString("CREATE TABLE rt (id INTEGER PRIMARY KEY, v %1)").arg(pg ? pgType : sqliteType), {},
                      &err),
             qPrintable(err));
    // The first row comes as the driver read it when it ran the statement; the others are read here.
    QVERIFY2(Db::exec(db, "INSERT INTO rt (id, v) VALUES (1, ?), (2, ?), (3, ?)", {value, value, value}, &err),
             qPrintable(err));
    // The column as stored, and computed from it; with a value bound, also read past Qt's run (twice, the
    // second time on the statement kept).
    struct Read {
        QString sql;
        QVariantList values;
        bool rowsOnly;
    };
    const QString bound = "SELECT v AS \"Wert\", id FROM rt WHERE id >= ? ORDER BY id";
    for (const Read &read : {Read{"SELECT v, id FROM rt ORDER BY id", {}, false},
                             Read{"SELECT v, 7 * 1.5, NULL FROM rt ORDER BY id", {}, false}, Read{bound, {1}, true},
                             Read{bound, {1}, true}}) {
        const QString &sql = read.sql;
        QSqlQuery byDriver(db), byReader(db);
        QVERIFY2(runBoth(db, byDriver, byReader, sql, &err, read.values, read.rowsOnly), qPrintable(err));
        const RowValues expected(byDriver);
        RowReader reader(byReader);
        // And as a dataset keeps a statement's rows: put into a store by both, read back.
        RowStore stored;
        stored.reset(expected.count() + 1);
        int rows = 0;
        while (byDriver.next()) {
            QVERIFY(reader.next());
            ++rows;
            QCOMPARE(reader.count(), expected.count());
            const int byReaderRow = stored.addRow(), byValuesRow = stored.addRow();
            for (int i = 0; i < expected.count(); ++i) {
                reader.storeValue(i, stored, byReaderRow);
                expected.storeValue(i, stored, byValuesRow);
            }
            reader.storeValue(expected.count(), stored, byReaderRow); // past the columns: nothing
            QVERIFY(!stored.value(byReaderRow, expected.count()).isValid());
            for (int i = 0; i < expected.count(); ++i) {
                QCOMPARE(reader.name(i), byDriver.record().fieldName(i));
                const QVariant want = driverValue(byDriver, i);
                for (const QVariant &got : {reader.value(i), expected.value(i), stored.value(byReaderRow, i),
                                            stored.value(byValuesRow, i)}) {
                    QCOMPARE(got.metaType(), want.metaType());
                    QCOMPARE(got.isNull(), want.isNull());
                    QCOMPARE(got, want);
                    if (want.metaType().id() == QMetaType::QString)
                        QCOMPARE(got.toString().isNull(), want.toString().isNull());
                    if (want.metaType().id() == QMetaType::QByteArray)
                        QCOMPARE(got.toByteArray().isNull(), want.toByteArray().isNull());
                }
            }
            QVERIFY(!reader.value(expected.count()).isValid());
        }
        QCOMPARE(rows, 3);
        QVERIFY(!reader.next());
        QVERIFY(reader.error().isEmpty());
        Db::recycle(db, std::move(byReader));
    }
    // The value bound straight to the library finds what Qt's binding finds.
    if (!value.isNull()) {
        const QString byValue = "SELECT id FROM rt WHERE v = ? ORDER BY id";
        for (int round = 0; round < 2; ++round) {
            QSqlQuery byDriver(db), byReader(db);
            QVERIFY2(runBoth(db, byDriver, byReader, byValue, &err, {value}, true), qPrintable(err));
            RowReader reader(byReader);
            int rows = 0;
            while (byDriver.next()) {
                QVERIFY(reader.next());
                QCOMPARE(reader.value(0).toInt(), byDriver.value(0).toInt());
                ++rows;
            }
            QVERIFY(!reader.next());
            QCOMPARE(rows, 3);
            Db::recycle(db, std::move(byReader));
        }
    }
}

// Rows come once each, in order, to the end and not again; a statement left half read and a table
// changed by another connection meanwhile are read right.
void TstDb::rowReaderWalksRows_data()
{
    QTest::addColumn<bool>("pg");
    QTest::addColumn<bool>("rowsOnly");
    for (const bool pg : {false, true})
        for (const bool rowsOnly : {false, true})
            QTest::addRow("%s, %s", pg ? "PostgreSQL" : "SQLite", rowsOnly ? "rows alone" : "through Qt") << pg << rowsOnly;
}

void TstDb::rowReaderWalksRows()
{
    ENGINE_FOLDER(tf);
    QFETCH(bool, rowsOnly);
    const auto run = [rowsOnly](QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &values, QString *e) {
        return rowsOnly ? Db::runRows(db, q, sql, values, e) : Db::run(db, q, sql, values, e);
    };
    QSqlDatabase db = tf.openWork("walk"), other = tf.openWork("walk2");
    QString err;
    QVERIFY2(Db::exec(db, "CREATE TABLE rw (id INTEGER PRIMARY KEY, name VARCHAR(20))", {}, &err), qPrintable(err));
    QVERIFY(Db::exec(db, "INSERT INTO rw (id, name) VALUES (1, 'eins'), (2, 'zwei'), (3, 'drei')"));
    const QString sql = "SELECT * FROM rw WHERE id >= ? ORDER BY id";
    auto read = [&](int from, int stopAfter = -1) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString e;
        if (!run(db, q, sql, {from}, &e))
            return QString("failed: ") + e;
        RowReader rows(q);
        QStringList got;
        while ((stopAfter < 0 || got.size() < stopAfter) && rows.next()) {
            QStringList row;
            for (int i = 0; i < rows.count(); ++i)
                row << rows.value(i).toString();
            got << row.join('/');
        }
        if (stopAfter < 0 && rows.next())
            got << "again";
        Db::recycle(db, std::move(q));
        return got.join(' ') + (rows.error().isEmpty() ? QString() : " error: " + rows.error());
    };
    QCOMPARE(read(1), QString("1/eins 2/zwei 3/drei"));
    QCOMPARE(read(4), QString());
    QCOMPARE(read(3), QString("3/drei"));
    QCOMPARE(read(2), QString("2/zwei 3/drei"));
    // Handed back half read, or dropped: nothing of it stays open, another connection writes and this one
    // reads what it wrote.
    auto otherWritesAndIsRead = [&](const QString &name) {
        QVERIFY2(Db::exec(other, "UPDATE rw SET name = ? WHERE id = 2", {name}, &err), qPrintable(err));
        if (!pg) // no reader left holding an old state of the file: the log can be emptied into it
            QCOMPARE(Db::scalar(other, "PRAGMA wal_checkpoint(TRUNCATE)").toInt(), 0);
        QCOMPARE(read(2), "2/" + name + " 3/drei");
    };
    QCOMPARE(read(1, 1), QString("1/eins"));
    otherWritesAndIsRead("Zwei");
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QVERIFY2(run(db, q, sql, {1}, &err), qPrintable(err));
        RowReader rows(q);
        QVERIFY(rows.next());
    }
    otherWritesAndIsRead("zwei");

    // Another connection adds a column while a read is under way: the read ends with the columns it began
    // with, the next reads the new one.
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QVERIFY2(run(db, q, sql, {1}, &err), qPrintable(err));
        RowReader rows(q);
        QVERIFY(rows.next());
        QCOMPARE(rows.count(), 2);
        QSqlQuery raw(other);
        QVERIFY2(raw.exec("ALTER TABLE rw ADD COLUMN note VARCHAR(20)"), qPrintable(raw.lastError().text()));
        QVERIFY(raw.exec("UPDATE rw SET note = 'neu'"));
        QStringList names;
        while (rows.next())
            names << rows.value(1).toString();
        QCOMPARE(names, QStringList({"zwei", "drei"}));
        QCOMPARE(rows.count(), 2);
        Db::recycle(db, std::move(q));
    }
    QCOMPARE(read(2), QString("2/zwei/neu 3/drei/neu"));
}

// Many rows: texts repeated down a column (shared between rows), a column of distinct texts, and one
// that repeats only at first, each value still the driver's, empty and null kept apart.
void TstDb::rowReaderManyRows()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("many");
    QString err;
    QVERIFY2(Db::exec(db, "CREATE TABLE mr (id INTEGER PRIMARY KEY, kind VARCHAR(20), note VARCHAR(20), late VARCHAR(20))",
                      {}, &err),
             qPrintable(err));
    const QVariantList kinds{QString("Büro"), QString(""), QVariant(), QString("Außendienst"), QString("büro")};
    WriteTransaction tx(db);
    for (int i = 1; i <= 1200; ++i)
        QVERIFY2(Db::exec(db, "INSERT INTO mr (id, kind, note, late) VALUES (?, ?, ?, ?)",
                          {i, kinds[i % kinds.size()], QString("Nr. %1 ä").arg(i),
                           i < 400 ? QString("gleich") : QString("anders %1").arg(i)},
                          &err),
                 qPrintable(err));
    QVERIFY(tx.commit());
    const QString sql = "SELECT id, kind, note, late FROM mr ORDER BY id";
    QSqlQuery byDriver(db), byReader(db);
    QVERIFY2(runBoth(db, byDriver, byReader, sql, &err), qPrintable(err));
    const RowValues expected(byDriver);
    RowReader reader(byReader);
    // Kept as a dataset keeps a statement's rows, texts repeated down a column stored once; read back after.
    RowStore stored;
    stored.reset(expected.count());
    QList<QVariantList> wanted;
    int rows = 0;
    QString lastBuero;
    while (byDriver.next()) {
        QVERIFY(reader.next());
        ++rows;
        const int row = stored.addRow();
        wanted << QVariantList();
        for (int i = 0; i < expected.count(); ++i) {
            reader.storeValue(i, stored, row);
            const QVariant want = driverValue(byDriver, i);
            wanted.last() << want;
            for (const QVariant &got : {reader.value(i), expected.value(i)}) {
                QCOMPARE(got.metaType(), want.metaType());
                QCOMPARE(got, want);
                QCOMPARE(got.toString().isNull(), want.toString().isNull());
            }
        }
        if (reader.value(1).toString() == "Büro") {
            QString buero = reader.value(1).toString();
            if (rows > 300)
                QCOMPARE(buero.constData(), lastBuero.constData()); // one string for every row of a long read
            buero[0] = QChar(u'X'); // a change stays in its own copy
            lastBuero = reader.value(1).toString();
            QCOMPARE(lastBuero, QString("Büro"));
        }
    }
    QCOMPARE(rows, 1200);
    QVERIFY(!reader.next());
    QVERIFY(reader.error().isEmpty());
    stored.finish();
    QCOMPARE(stored.size(), 1200);
    for (int row = 0; row < stored.size(); ++row)
        for (int i = 0; i < stored.columns(); ++i) {
            const QVariant got = stored.value(row, i), &want = wanted[row][i];
            QCOMPARE(got.metaType(), want.metaType());
            QCOMPARE(got, want);
            QCOMPARE(got.toString().isNull(), want.toString().isNull());
        }
}

// Values put into a row store come back as they went in: type, null, a text's null or empty; texts of
// every length and script, the same text in many rows, a value replaced.
void TstDb::rowStoreKeepsValues()
{
    const QString distant = QString(5000, QChar(u'ä')) + QString("😀");
    const QVariantList values{
        QVariant(), QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<int>()),
        QVariant(QMetaType::fromType<QDateTime>()), QVariant(QMetaType::fromType<double>()), true, false, 0, -1,
        std::numeric_limits<int>::min(), qlonglong(std::numeric_limits<qint64>::max()),
        qlonglong(std::numeric_limits<qint64>::min()), 0.1, -0.0, 1.5e308, QString(), QString(""), QString("Straße"),
        QString("Öl € 😀"), distant, QString(9000, QChar(u'x')), QDate(2026, 3, 29), QByteArray("\x00\xff", 2),
        QTime(7, 45), qulonglong(1) << 63, QVariant::fromValue(float(0.5))};
    RowStore store;
    store.reset(values.size());
    const auto check = [&](int row, int column, const QVariant &want) {
        const QVariant got = store.value(row, column);
        QCOMPARE(got.isValid(), want.isValid());
        QCOMPARE(got.metaType(), want.metaType());
        QCOMPARE(got.isNull(), want.isNull());
        QCOMPARE(got, want);
        if (want.metaType().id() == QMetaType::QString)
            QCOMPARE(got.toString().isNull(), want.toString().isNull());
        if (want.metaType().id() == QMetaType::Double) // -0.0 stays negative
            QCOMPARE(std::signbit(got.toDouble()), std::signbit(want.toDouble()));
    };
    // Enough rows for several pages and for texts to be looked up for sharing.
    constexpr int Rows = 1100;
    for (int r = 0; r < Rows; ++r) {
        QCOMPARE(store.addRow(), r);
        for (int c = 0; c < values.size(); ++c) {
            if (r % 3 == 1 && values[c].metaType().id() == QMetaType::QString && !values[c].toString().isNull()) {
                const QByteArray utf8 = values[c].toString().toUtf8();
                store.setUtf8(r, c, utf8.constData(), utf8.size());
            } else {
                store.set(r, c, values[c]);
            }
        }
    }
    store.finish();
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < values.size(); ++c)
            check(r, c, values[c]);
    QVERIFY(!store.value(Rows, 0).isValid());
    QVERIFY(!store.value(0, int(values.size())).isValid());
    QVERIFY(!store.value(-1, 0).isValid());
    // Replaced in place, the others of its row untouched.
    store.set(7, 17, QString("Müller"));
    store.set(7, 8, QVariant());
    check(7, 17, QString("Müller"));
    check(7, 8, QVariant());
    check(7, 19, distant);
    check(8, 17, values[17]);

    // A column of numbers and one of a few names repeated take about what their values take: no QVariant
    // (32 bytes) nor string (at least 40) a value.
    RowStore list;
    list.reset(3);
    const QByteArray names[] = {"Müller GmbH", "Schmidt & Söhne KG", "Bäckerei Weber"};
    for (int r = 0; r < 100000; ++r) {
        list.addRow();
        list.setInt64(r, 0, r);
        list.setUtf8(r, 1, names[r % 3].constData(), names[r % 3].size());
        const QByteArray note = QByteArray::number(r * 7919);
        list.setUtf8(r, 2, note.constData(), note.size());
    }
    list.finish();
    QCOMPARE(list.value(99999, 1).toString(), QString("Müller GmbH"));
    QCOMPARE(list.value(4242, 2).toString(), QString::number(4242 * 7919));
    QVERIFY2(list.bytes() < 100000 * 40, qPrintable(QString::number(list.bytes())));
}

void TstDb::refusalInGerman_data()
{
    QTest::addColumn<bool>("pg");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("says");   // the first line the user reads
    QTest::addColumn<QString>("detail"); // in the driver's text on the line "Meldung der Datenbank: "
    for (const bool pg : {false, true}) {
        const char *engine = pg ? "PostgreSQL" : "SQLite";
        QTest::addRow("%s: locked", engine)
            << pg << "locked"
            << "Die Datenbank wird gerade von einem anderen Programm geändert. Bitte speichern Sie in einem Moment noch einmal."
            << (pg ? "lock timeout" : "database is locked");
        QTest::addRow("%s: number taken", engine)
            << pg << "unique" << "Der Wert ist schon vergeben: ein anderer Datensatz hat ihn bereits."
            << (pg ? "duplicate key" : "UNIQUE constraint failed");
    }
}

// A customer saved while another program holds the lock, or under a number another customer has: the user
// reads what happened in German, the driver's English only below it as detail.
void TstDb::refusalInGerman()
{
    ENGINE_FOLDER(tf);
    QFETCH(QString, what);
    QFETCH(QString, says);
    QFETCH(QString, detail);
    QSqlDatabase a = tf.openWork("ra"), b = openImpatient(tf, "rb", 200);
    QVERIFY(Db::exec(a, "INSERT INTO Adr (KDNR, NAME1, deaktiviert) VALUES (1, 'Eins', 0), (2, 'Zwei', 0)"));
    Dataset adr(b);
    adr.setTableName(QStringLiteral("Adr"));
    adr.setIndexFieldNames(QStringLiteral("KDNR"));
    adr.Open();
    QVERIFY(adr.Locate(QStringLiteral("KDNR"), 2));
    adr.Edit();
    std::optional<WriteTransaction> other;
    if (what == QLatin1String("locked")) {
        other.emplace(a, "Adr");
        QVERIFY2(other->ok(), qPrintable(other->error()));
        QVERIFY(Db::exec(a, "UPDATE Adr SET NAME1 = 'Zwei anders' WHERE KDNR = 2"));
        adr.setValue(QStringLiteral("NAME1"), QStringLiteral("Zwo"));
    } else {
        adr.setValue(QStringLiteral("KDNR"), 1);
    }
    ScriptedPrompter prompts;
    try {
        adr.Post();
        QFAIL("saved");
    } catch (const DbError &e) {
        ShowError(e);
    }
    other.reset();
    const QStringList lines = prompts.last().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, qPrintable(prompts.last()));
    QVERIFY2(lines.at(0).contains(says) && !lines.at(0).contains(detail, Qt::CaseInsensitive), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("Meldung der Datenbank: ")) && lines.at(1).contains(detail, Qt::CaseInsensitive),
             qPrintable(prompts.last()));
}

// While a read takes its rows from the server, another statement on its connection would end it early on
// PostgreSQL: every way to run one through Db is refused with an error, the read goes on to its last row,
// and the connection is free again once the read ended, or went without ending.
void TstDb::streamedReadRefusesOtherStatements()
{
    ENGINE_FOLDER(tf);
    QSqlDatabase db = tf.openWork("st"), other = tf.openWork("st2");
    QString err;
    QVERIFY2(Db::exec(db, "CREATE TABLE st (id INTEGER PRIMARY KEY, t VARCHAR(20))", {}, &err), qPrintable(err));
    {
        WriteTransaction tx(db);
        for (int i = 1; i <= 3000; ++i)
            QVERIFY2(Db::exec(db, "INSERT INTO st (id, t) VALUES (?, ?)", {i, QString("Zeile %1").arg(i)}, &err),
                     qPrintable(err));
        QVERIFY(tx.commit());
    }
    Db::setStreamGuardAsserts(false);
    const auto asserting = qScopeGuard([] { Db::setStreamGuardAsserts(true); });
    const QString sql = "SELECT id, t FROM st WHERE id > ? ORDER BY id";
    for (const bool described : {true, false}) {
        QSqlQuery q(db);
        dbi::StreamedRead stream(db);
        QVERIFY2(stream.run(q, sql, {0}, described, &err), qPrintable(err));
        RowReader rows(q);
        int n = 0;
        while (n < 10 && rows.next())
            QCOMPARE(rows.value(0).toInt(), ++n);
        const QList<std::function<bool(QString *)>> meanwhile{
            [&](QString *e) { return Db::exec(db, "SELECT 1", {}, e); },
            [&](QString *e) { return Db::exec(db, "SELECT id FROM st WHERE id = ?", {5}, e); },
            [&](QString *e) {
                QSqlQuery r(db);
                return Db::runRows(db, r, "SELECT t FROM st WHERE id = ?", {5}, e);
            },
            [&](QString *e) { return Db::selectIntegers(db, "SELECT id FROM st", {}, [](qint64) {}, e); },
            [&](QString *e) {
                QSqlQuery r(db);
                dbi::StreamedRead second(db);
                return second.run(r, sql, {0}, true, e);
            },
        };
        for (const auto &statement : meanwhile) {
            QString refused;
            QVERIFY(!statement(&refused));
            QVERIFY(!refused.isEmpty());
        }
        QCOMPARE(Db::scalar(other, "SELECT COUNT(*) FROM st").toInt(), 3000); // another connection is free
        while (rows.next())
            QCOMPARE(rows.value(0).toInt(), ++n);
        QVERIFY2(rows.error().isEmpty(), qPrintable(rows.error()));
        QCOMPARE(n, 3000);
        stream.end(rows);
        QCOMPARE(Db::scalar(db, "SELECT COUNT(*) FROM st").toInt(), 3000);
    }
    {
        // Given up after a few rows (a failure while they were kept): the connection is free, the rest dropped.
        QSqlQuery q(db);
        dbi::StreamedRead stream(db);
        QVERIFY2(stream.run(q, sql, {0}, true, &err), qPrintable(err));
        RowReader rows(q);
        QVERIFY(rows.next());
    }
    QCOMPARE(Db::scalar(db, "SELECT t FROM st WHERE id = ?", {2999}).toString(), QString("Zeile 2999"));
}

#include "tst_db.moc"
