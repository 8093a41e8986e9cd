// Customer numbers typed or changed, on both engines: the number change moves the customer with every row
// that refers to it, all or nothing; and the note files of the history (Windows-1252, CR LF).
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Ptools.h"
#include "core/data/TextFiles.h"
#include "customers/CustomerRules.h"
#include "support/EngineTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

namespace {

// The nine columns that refer to Adr.KDNR.
const char *const kReferences[][2] = {
    {"Projekt", "adrKdnr"},        {"U_Adr_Personen", "ADR_KDNr"},     {"Std", "adrkdnr"},
    {"u_Adr_Verlauf", "Adr_Kdnr"}, {"U_Std_Typen", "AdrKdNr"},         {"U_Adr_stdaufschlag", "adrkdnr"},
    {"U_adr_Stdrabatt", "adrkdnr"}, {"U_Adr_Projektstunden", "Adrkdnr"}, {"ToDo", "ID_Kunde"},
};

} // namespace

// Each case gets its own database from init(), so no case sees the rows of another. The cases
// mostly take a snapshot with holding(), call MoveCustomerNumber once and compare the snapshots,
// which shows at once whether a reference was lost, left behind or taken from another customer.
class TstCustomerNumber : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    // The connection named "nr" that the helpers and the tested functions share. It is valid from
    // init() to cleanup().
    QSqlDatabase m_db;

    // A failed QVERIFY2 returns from this helper, not from the case that called it: the case is
    // marked as failed but its next lines still run.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        QString err;
        QVERIFY2(Db::exec(m_db, sql, params, &err), qPrintable(err));
    }
    int count(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(m_db, sql, params).toInt(); }
    // "table:rows" for every referring column holding `kdnr`.
    QStringList holding(int kdnr) const
    {
        // The entries follow the order of kReferences and name the table, not the customer, so the
        // list of the old number can be compared with the list of the new one. After init()
        // customer 10001 gives "Projekt:1", "U_Adr_Personen:2", "Std:1" and so on, 10002 the same
        // with one contact. Table and column names go into the text because only values can be
        // bound.
        QStringList out;
        for (const auto &r : kReferences)
            out << QStringLiteral("%1:%2").arg(QLatin1String(r[0])).arg(
                count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(r[0]), QLatin1String(r[1])), {kdnr}));
        return out;
    }

private slots:
    // Customers Eins 10001 and Zwei 10002; each has one row in every referring table (Eins two contacts), and
    // there is a general hour type (customer 0).
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        m_db = tf->openWork(QStringLiteral("nr"));
        exec("INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins'), (10002, 'Zwei')");
        for (int kdnr : {10001, 10002}) {
            // The project numbers come out as 1 and 2, so the two customers' projects stay apart.
            // The hour sheets below take the customer number itself as their Nr.
            exec("INSERT INTO Projekt (Nr, adrKdnr, Titel) VALUES (?, ?, 'P')", {kdnr - 10000, kdnr});
            exec("INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (?, 'K')", {kdnr});
            exec("INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter, Typ) VALUES (?, ?, 0, 1, 2)", {kdnr, kdnr});
            exec("INSERT INTO u_Adr_Verlauf (Adr_Kdnr, Typ) VALUES (?, 'Besuch')", {kdnr});
            exec("INSERT INTO U_Std_Typen (Bezeichnung, AdrKdNr) VALUES ('Eigen', ?)", {kdnr});
            exec("INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, Faktor) VALUES (?, 1, 2)", {kdnr});
            exec("INSERT INTO U_adr_Stdrabatt (adrkdnr, bis, Faktor) VALUES (?, 100, 0.9)", {kdnr});
            exec("INSERT INTO U_Adr_Projektstunden (Adrkdnr, Anzahl) VALUES (?, 10)", {kdnr});
            exec("INSERT INTO ToDo (Nr, ID_Kunde, Titel) VALUES (?, ?, 'T')", {QStringLiteral("TD-%1").arg(kdnr), kdnr});
        }
        // The second contact makes the snapshots of the two customers differ (2 against 1), so
        // rows that end up with the wrong customer show in the comparison.
        exec("INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'L')");
        // Customer 0 stands for no customer. This row shows whether a move touches hour types that
        // belong to nobody.
        exec("INSERT INTO U_Std_Typen (Bezeichnung, AdrKdNr) VALUES ('Allgemein', 0)");
    }
    void cleanup()
    {
        // The handle is let go before the connection is removed, since Qt warns about a connection
        // still in use. The folder goes last, when nothing here has its database open.
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("nr"));
        delete tf;
        tf = nullptr;
    }

    void movesEveryReference()
    {
        // Both snapshots have to be taken before the move: the first is what 20001 must hold
        // afterwards, the second what the uninvolved customer must keep.
        const QStringList before = holding(10001), other = holding(10002);
        CustomerNumberUse use;
        // The date passed in is the change stamp, so the value expected in GEAENDERT below is
        // fixed and does not depend on the day the test runs.
        QVERIFY(MoveCustomerNumber(m_db, 10001, 20001, WallClock(QDate(2024, 5, 17)), &use));
        QCOMPARE(holding(20001), before);
        QCOMPARE(holding(10001).join(' '), QStringLiteral("Projekt:0 U_Adr_Personen:0 Std:0 u_Adr_Verlauf:0 U_Std_Typen:0 "
                                                          "U_Adr_stdaufschlag:0 U_adr_Stdrabatt:0 U_Adr_Projektstunden:0 ToDo:0"));
        // The neighbour's rows stay as they were, so each update is limited to the old number.
        QCOMPARE(holding(10002), other);
        QCOMPARE(count("SELECT count(*) FROM U_Std_Typen WHERE AdrKdNr = 0 AND Bezeichnung = 'Allgemein'"), 1);
        QCOMPARE(Db::scalar(m_db, "SELECT NAME1 FROM Adr WHERE KDNR = 20001").toString(), QStringLiteral("Eins"));
        QCOMPARE(Db::scalar(m_db, "SELECT GEAENDERT FROM Adr WHERE KDNR = 20001").toString(), QStringLiteral("2024-05-17 00:00:00"));
        // Still two customers: the row itself was renumbered, and no copy stays under 10001.
        QCOMPARE(count("SELECT count(*) FROM Adr"), 2);
    }

    // A taken number, also the customer's own, names its holder and changes nothing.
    void takenNumber_data()
    {
        QTest::addColumn<int>("newNr");
        QTest::addColumn<QString>("holder");
        QTest::newRow("another's") << 10002 << "Zwei";
        QTest::newRow("own") << 10001 << "Eins";
    }
    void takenNumber()
    {
        QFETCH(int, newNr);
        QFETCH(QString, holder);
        const QStringList before = holding(10001);
        CustomerNumberUse use;
        // A taken number is an answer, not an error: the call returns false and fills `use`.
        // Numbers that cannot be valid throw instead, see refused().
        QVERIFY(!MoveCustomerNumber(m_db, 10001, newNr, WallClock(QDate(2024, 5, 17)), &use));
        QVERIFY(use.customer);
        QCOMPARE(use.holder, holder);
        QCOMPARE(holding(10001), before);
        // init() leaves GEAENDERT unset, so a null here means that the refused move did not stamp
        // the customer either.
        QVERIFY(Db::scalar(m_db, "SELECT GEAENDERT FROM Adr WHERE KDNR = 10001").isNull());
    }

    // A deleted customer's rows keep its number taken: the moved customer would own them. Each kind of row
    // alone is enough; the refusal counts what is left.
    void numberOfDeletedCustomer_data()
    {
        QTest::addColumn<QString>("keep"); // the one referring table left under 10002; empty: all of them
        QTest::addColumn<QString>("rows");
        // Eight kinds for nine references: the contact of 10002 is deleted together with the
        // customer. Each count is 1 because init() gives that customer one row per table.
        QTest::newRow("everything") << "" << "1 Projekt, 1 Leistungsbogen, 1 Verlaufseintrag, 1 Stundentyp, 1 Aufschlagszeitraum, "
                                             "1 Rabattstufe, 1 Stundenkontingent, 1 ToDo-Eintrag";
        // One more row for each remaining table, named after it. Their `rows` text stays empty,
        // which makes the case check only the form of the refusal, not the wording for that table.
        for (const auto &r : kReferences)
            if (qstrcmp(r[0], "U_Adr_Personen") != 0) // a customer's contacts go with it
                QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString();
    }
    void numberOfDeletedCustomer()
    {
        QFETCH(QString, keep);
        QFETCH(QString, rows);
        DeleteCustomerAndContacts(m_db, 10002);
        // With "Std" as `keep`, the rows of 10002 go from the other tables and one hour sheet is
        // left. With an empty `keep` nothing more is deleted and all eight kinds remain.
        if (!keep.isEmpty())
            for (const auto &r : kReferences)
                if (keep != QLatin1String(r[0]))
                    exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 10002").arg(QLatin1String(r[0]), QLatin1String(r[1])));
        // Taken after the deletions, so `left` is exactly what the refused move has to leave in
        // place.
        const QStringList before = holding(10001), left = holding(10002);
        CustomerNumberUse use;
        QVERIFY(!MoveCustomerNumber(m_db, 10001, 10002, WallClock(QDate(2024, 5, 17)), &use));
        // False tells this refusal from the one in takenNumber(): no customer has the number, only
        // rows that still refer to it.
        QVERIFY(!use.customer);
        // A single row of a single kind must read like "1 Projekt": the count first, and no comma,
        // because commas separate the kinds.
        if (rows.isEmpty())
            QVERIFY2(use.leftRows.startsWith(QLatin1String("1 ")) && !use.leftRows.contains(','), qPrintable(use.leftRows));
        else
            QCOMPARE(use.leftRows, rows);
        QCOMPARE(holding(10001), before);
        QCOMPARE(holding(10002), left);
        QVERIFY(Db::scalar(m_db, "SELECT GEAENDERT FROM Adr WHERE KDNR = 10001").isNull());
        // Once the rows are gone, the number is free.
        for (const auto &r : kReferences)
            exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 10002").arg(QLatin1String(r[0]), QLatin1String(r[1])));
        // The same call as above now succeeds, so the rows alone were the obstacle. Both contacts
        // of 10001 move along, as `before` includes them.
        QVERIFY(MoveCustomerNumber(m_db, 10001, 10002, WallClock(QDate(2024, 5, 17)), &use));
        QCOMPARE(holding(10002), before);
    }

    // Numbers below 1 or beyond 32 bits are no customer's; a customer that is gone cannot move.
    void refused_data()
    {
        QTest::addColumn<qint64>("oldNr");
        QTest::addColumn<qint64>("newNr");
        QTest::addColumn<QString>("message");
        QTest::newRow("to 0") << qint64(10001) << qint64(0) << "\"0\" ist keine gültige Kundennummer";
        QTest::newRow("to -5") << qint64(10001) << qint64(-5) << "\"-5\" ist keine gültige Kundennummer";
        // MaxCustomerNumber + 1 is 2147483648, the first value past a signed 32-bit integer. The
        // columns here are qint64 so that it reaches the call uncut.
        QTest::newRow("beyond 32 bits") << qint64(10001) << MaxCustomerNumber + 1 << "\"2147483648\" ist keine gültige";
        QTest::newRow("from 0") << qint64(0) << qint64(20001) << "\"0\" ist keine gültige Kundennummer";
        // 10009 is a valid number, but init() stores no such customer. The refusal therefore comes
        // from the missing row, not from the range check.
        QTest::newRow("gone") << qint64(10009) << qint64(20001) << "den Kunden mit der Nummer 10009 gibt es nicht mehr";
    }
    void refused()
    {
        QFETCH(qint64, oldNr);
        QFETCH(qint64, newNr);
        QFETCH(QString, message);
        // Number 0 owns the general hour type. A move from 0 would hand it to customer 20001, and
        // a move to 0 would mix a customer's rows with it, so its snapshot is compared as well.
        const QStringList before = holding(10001), general = holding(0);
        CustomerNumberUse use;
        // Caught by hand because the text of the exception is checked too. QFAIL records the
        // failure and returns, so a call that does not throw cannot reach the comparisons below.
        try {
            MoveCustomerNumber(m_db, oldNr, newNr, WallClock(QDate(2024, 5, 17)), &use);
            QFAIL("not refused");
        } catch (const DbError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
        QCOMPARE(holding(10001), before);
        QCOMPARE(holding(0), general);
        QCOMPARE(count("SELECT count(*) FROM Adr WHERE KDNR = 20001"), 0);
    }

    // The last statement fails: the customer row and the tables before it stay on the old number too.
    void failureInLastStatement()
    {
        // PostgreSQL triggers need a function to call, while SQLite takes the failing statement in
        // the trigger body.
        if (m_dialect == Dialect::PostgreSQL) {
            exec("CREATE FUNCTION lb_test_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'gesperrt'; END $$ LANGUAGE plpgsql");
            exec("CREATE TRIGGER lb_test_fail BEFORE UPDATE ON ToDo FOR EACH ROW EXECUTE FUNCTION lb_test_fail()");
        } else {
            // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. The
            // earlier updates go back only if the transaction is rolled back as well, which is
            // what the case checks.
            exec("CREATE TRIGGER lb_test_fail BEFORE UPDATE ON ToDo BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
        }
        const QStringList before = holding(10001);
        CustomerNumberUse use;
        QVERIFY_THROWS_EXCEPTION(DbError, MoveCustomerNumber(m_db, 10001, 20001, WallClock(QDate(2024, 5, 17)), &use));
        QCOMPARE(holding(10001), before);
        // An entry contains ":0" only when its count is zero, so nine matches mean that no table
        // kept a row under the new number.
        QCOMPARE(holding(20001).filter(QStringLiteral(":0")).size(), 9);
        QCOMPARE(count("SELECT count(*) FROM Adr WHERE KDNR = 10001"), 1);
        QCOMPARE(count("SELECT count(*) FROM Adr WHERE KDNR = 20001"), 0);
        // The connection must be usable again after the exception; a transaction left open would
        // keep its locks and draw later statements into it.
        QVERIFY(!Db::inTransaction(m_db));
    }
};

// The pieces without a database: numbers read from typed text, note files.
class TstTypedNumbersAndNotes : public QObject {
    Q_OBJECT
private slots:
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("plain") << "12345" << qint64(12345);
        QTest::newRow("blanks") << "  15 " << qint64(15);
        QTest::newRow("letters after") << "12a" << qint64(12);
        // Reading stops at the first character that is no digit, here the comma, and nothing is
        // rounded: "65,50" gives 65.
        QTest::newRow("decimals dropped") << "65,50" << qint64(65);
        QTest::newRow("letters") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        // A minus sign is no digit, so nothing is read and the result is 0, which is no valid
        // customer number.
        QTest::newRow("sign") << "-5" << qint64(0);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("largest") << "2147483647" << qint64(2147483647);
        // Too large a value is held at 2147483648 and does not wrap round. It thus stays
        // recognisable as invalid and cannot turn into some other customer's number.
        QTest::newRow("beyond 32 bits") << "99999999999" << MaxCustomerNumber + 1;
        // Thirty digits would overflow 64 bits as well, and the result is the same cap.
        QTest::newRow("very long") << "123456789012345678901234567890" << MaxCustomerNumber + 1;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(LeadingNumber(text), number);
    }

    void noteFilePath()
    {
        // The folder is set first because the path is built from it. Only the text of the path is
        // compared; no file is needed there.
        SetProgramFolder(QStringLiteral("/opt/lb"));
        QCOMPARE(NoteFilePath(1234), QStringLiteral("/opt/lb/notiz/n1234"));
    }

    // Written as Windows-1252 lines ended by CR LF; read back whatever the line ends.
    void noteRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // In Windows-1252 ü is FC, ß is DF and the euro sign is 80. The literal is split after
        // \xDF because the following "e" would otherwise be read as part of the hex escape.
        QTest::newRow("umlauts and euro") << QStringLiteral("Grüße an Jürgen\nPreis 5 €") << QByteArray("Gr\xFC\xDF" "e an J\xFCrgen\r\nPreis 5 \x80\r\n");
        // An empty text is no line at all, so the file has no bytes, not a lone CR LF.
        QTest::newRow("empty") << QString() << QByteArray();
        // "a\n" counts as two lines, "a" and an empty one, and each gets its CR LF. Reading drops
        // only the last line end, so the text comes back unchanged.
        QTest::newRow("empty last line") << QStringLiteral("a\n") << QByteArray("a\r\n\r\n");
        QTest::newRow("empty lines between") << QStringLiteral("a\n\nb") << QByteArray("a\r\n\r\nb\r\n");
    }
    void noteRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notiz/n7"));
        QString error;
        QVERIFY2(WriteTextFile(path, text, &error), qPrintable(error)); // the folder "notiz" is made
        QFile f(path);
        // Opened without the Text flag, so that Qt does not translate CR LF and the bytes are
        // compared as they are on disk.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        QString read;
        bool exists = false;
        QVERIFY(ReadTextFile(path, &read, &exists, &error));
        QVERIFY(exists);
        QCOMPARE(read, text);
    }

    void readLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("LF") << QByteArray("a\nb\n") << "a\nb";
        QTest::newRow("no last line end") << QByteArray("a\r\nb") << "a\nb";
        // The mark EF BB BF makes the file read as UTF-8, where C3 BC is one ü; as Windows-1252 it
        // would be two characters. The mark itself does not appear in the text.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" "B\xC3\xBCro\r\n") << QStringLiteral("Büro");
    }
    void readLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("n1")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out the buffered bytes before the file is read through a second handle.
        f.close();
        QString read, error;
        bool exists = false;
        QVERIFY(ReadTextFile(f.fileName(), &read, &exists, &error));
        QCOMPARE(read, text);
    }

    void missingAndUnwritable()
    {
        QTemporaryDir dir;
        // Both start with the opposite of what is expected, so the checks show that the call sets
        // them. A missing note is no error: the call succeeds with `exists` false and an empty
        // text.
        QString read = QStringLiteral("alt"), error;
        bool exists = true;
        QVERIFY(ReadTextFile(dir.filePath(QStringLiteral("n9")), &read, &exists, &error));
        QVERIFY(!exists);
        QVERIFY(read.isEmpty());

        // Characters the code page lacks are refused, not written as '?'.
        QVERIFY(!WriteTextFile(dir.filePath(QStringLiteral("n9")), QStringLiteral("Pfeil →"), &error));
        QVERIFY2(error.contains(QStringLiteral("Windows-1252")), qPrintable(error));
        // The refusal leaves no file behind, not even an empty one.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("n9"))));

        // The folder cannot be made where a file of that name stands.
        QFile blocker(dir.filePath(QStringLiteral("notiz")));
        // Opening for writing creates the empty file that then blocks the folder name.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!WriteTextFile(dir.filePath(QStringLiteral("notiz/n1")), QStringLiteral("neu"), &error));
        QVERIFY2(error.contains(QStringLiteral("Ordner")) && error.contains(QStringLiteral("kann nicht angelegt werden")),
                 qPrintable(error));
        // Nor the file where a folder of its name stands.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("n2")));
        QVERIFY(!WriteTextFile(dir.filePath(QStringLiteral("n2")), QStringLiteral("neu"), &error));
        QVERIFY2(error.contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(error));
    }
};

// The results are added, so the exit code is 0 only if neither part reports failures. The cases
// without a database run once, outside the loop over the engines.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstTypedNumbersAndNotes plain;
    return QTest::qExec(&plain, argc, argv) + lbtest::runOnBothEngines<TstCustomerNumber>(argc, argv);
}

#include "tst_customernumber.moc"
