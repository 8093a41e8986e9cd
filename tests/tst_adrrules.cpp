// Customer rules without windows, on both engines: the floor of new customer numbers, the default surcharge
// windows and their checks, the hour-type use check, the item files.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/EntryParser.h"
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "core/data/TextFiles.h"
#include "customers/CustomerRules.h"
#include "support/EngineTest.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

namespace {

// One stored value: INSERT INTO table (column) VALUES (value).
struct Use {
    // Table and column are pasted into the SQL text, because identifiers cannot be bound. The
    // value goes in as a parameter.
    const char *table, *column;
    int value;
};

} // namespace

// QTest::addColumn and QFETCH carry the list as a metatype. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(QList<Use>)

class TstAdrRules : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    // One folder for the life of the test object. Every init() points the registry at it again, so
    // values written there outlast a single data row, unlike the database.
    QTemporaryDir m_registry;
    ScriptedPrompter *m_prompter = nullptr;

    // Fetched anew at each use and never stored: a handle kept past cleanup() would leave the
    // connection in use when removeDatabase runs.
    QSqlDatabase db() const { return Data->LBconnection(); }
    // QVERIFY2 returns from this helper only. After a failed statement the test is marked failed,
    // but the calling function runs on to its next line.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        QString err;
        QVERIFY2(Db::exec(db(), sql, params, &err), qPrintable(err));
    }
    int count(const QString &sql, const QVariantList &params = {}) const
    {
        return Db::scalar(db(), sql, params).toInt();
    }

private slots:
    // Runs before every data row, so each row starts with its own TData and connection and cannot
    // see what the row before it stored.
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        QStandardPaths::setTestModeEnabled(true);
        Registry::SetBaseFolder(m_registry.path());
        m_prompter = new ScriptedPrompter;
        Data = new TData;
        // The path has to be set before Connect(), which opens the database.
        Data->DBPath = tf->workDb();
        Data->Connect();
    }
    // Takes down what init() built, the data module first and the folder it worked in last.
    void cleanup()
    {
        // Data goes before removeDatabase: Qt wants no handle or query left on a connection when
        // its name is removed, and the next init() connects under the same name.
        delete Data;
        Data = nullptr;
        QSqlDatabase::removeDatabase(QLatin1String(TData::ConnectionName));
        delete m_prompter;
        m_prompter = nullptr;
        Registry::SetBaseFolder({});
        // Last, because DBPath points at what tf provides and the connection has to be closed by
        // then.
        delete tf;
        tf = nullptr;
    }

    // A new customer's number lies above every number a table still uses, so a deleted customer's
    // records never pass to a new one; below 10000 the numbers start at 10001.
    void newCustomerNumber_data()
    {
        QTest::addColumn<QList<Use>>("uses");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<Use>{} << 10001;
        // One above the highest would be 9999, which lies under the floor, so the floor decides.
        QTest::newRow("highest 9998") << QList<Use>{{"Adr", "KDNR", 9998}} << 10001;
        QTest::newRow("highest 10500") << QList<Use>{{"Adr", "KDNR", 10500}, {"Std", "adrkdnr", 10500}} << 10501;
        // Adr alone would give 10500, the number the project still refers to. Taking the highest
        // over all the tables gives 10501.
        QTest::newRow("deleted 10500 left its project") << QList<Use>{{"Adr", "KDNR", 10499}, {"Projekt", "adrKdnr", 10500}}
                                                        << 10501;
        // Each entry uses 10600 in one referring table while Adr stops at 10010. If the search
        // left that table out, the new number would be 10011 instead of 10601. Column spellings
        // differ from table to table, but unquoted names are case-insensitive on both engines.
        const Use referring[] = {{"U_Adr_Personen", "ADR_KDNr", 10600}, {"u_Adr_Verlauf", "Adr_Kdnr", 10600},
                                 {"U_Adr_stdaufschlag", "adrkdnr", 10600}, {"U_adr_Stdrabatt", "adrkdnr", 10600},
                                 {"U_Adr_Projektstunden", "Adrkdnr", 10600}, {"U_Std_Typen", "AdrKdNr", 10600},
                                 {"Std", "adrkdnr", 10600}, {"ToDo", "ID_Kunde", 10600}};
        // The row bears the table's name, so a failure tells at once which table was not searched.
        for (const Use &u : referring)
            QTest::newRow(u.table) << QList<Use>{{"Adr", "KDNR", 10010}, u} << 10601;
    }
    void newCustomerNumber()
    {
        QFETCH(QList<Use>, uses);
        QFETCH(int, expected);
        for (const Use &u : uses)
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(u.table), QLatin1String(u.column)), {u.value});
        // The rows above went in by SQL, past the dataset. Closing and opening makes it read them
        // before the new record is numbered.
        Data->Adr->Close();
        Data->Adr->Open();
        Data->Adr->Insert();
        QCOMPARE(Data->Adr->value(QStringLiteral("KDNR")).toInt(), expected);
        // No Post() comes before this count, so Insert() itself has already stored the row and
        // thereby taken the number. The expected number is in none of the rows inserted above, so
        // a count of 1 can only be the new customer.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Adr WHERE KDNR = ?"), {expected}), 1);
    }

    void surchargeInput_data()
    {
        QTest::addColumn<QStringList>("typed"); // Geschäftszeit, bis, Abend-Ende, Abend, Nacht & Samstag, Sonntag
        QTest::addColumn<int>("badField");      // -1: accepted
        QTest::addColumn<QString>("shown");     // part of the message
        const QStringList defaults{"08:00", "17:00", "22:00", "1,25", "1,50", "2,00"};
        // Gives a copy of the defaults with one field replaced, so that a refusal can come only
        // from that field or its order against its neighbours.
        auto with = [&](int i, const QString &v) {
            QStringList l = defaults;
            l[i] = v;
            return l;
        };
        QTest::newRow("defaults") << defaults << -1 << QString();
        // The mask's blank counts as a missing leading digit, so this reads as 8:00. A blank in
        // the second place, as in the row "incomplete hour", is refused.
        QTest::newRow("blank first hour digit") << with(0, "_8:00") << -1 << QString();
        // The order checks allow equality: a window may have no length, but it may not run
        // backwards.
        QTest::newRow("equal times") << QStringList{"08:00", "08:00", "08:00", "1", "1,5", "2"} << -1 << QString();
        QTest::newRow("incomplete hour") << with(0, "1_:00") << int(SurchargeField::Begin)
                                         << "\"1_:00\" ist keine gültige Uhrzeit für das Feld \"Geschäftszeit\"";
        QTest::newRow("no time") << with(2, "__:__") << int(SurchargeField::EveningEnd) << "\"Abend-Ende\"";
        QTest::newRow("hour 25") << with(1, "25:00") << int(SurchargeField::End) << "\"25:00\" ist keine gültige Uhrzeit für das Feld \"bis\"";
        QTest::newRow("minute 60") << with(1, "12:60") << int(SurchargeField::End) << "\"bis\"";
        // The comma is the decimal separator, so "1.50" is refused and not read as 1.5 or 150.
        QTest::newRow("point as decimal separator") << with(4, "1.50") << int(SurchargeField::Night)
                                                    << "\"1.50\" ist keine gültige Zahl für das Feld \"Nacht & Samstag\"";
        // Factors take no thousands points: "1.500" would be a factor of 1500.
        QTest::newRow("grouped factor") << with(3, "1.500") << int(SurchargeField::Evening) << "\"1.500\" ist keine gültige Zahl";
        // A comma without digits after it is still a number.
        QTest::newRow("factor ending in a comma") << with(5, "2,") << -1 << QString();
        QTest::newRow("letters") << with(3, "abc") << int(SurchargeField::Evening) << "\"abc\" ist keine gültige Zahl für das Feld \"Abend\"";
        QTest::newRow("empty factor") << with(5, "") << int(SurchargeField::Sunday) << "\"Sonntag\"";
        // Both times are valid by themselves. The later field of the pair is the one reported,
        // here "bis" and not "Geschäftszeit".
        QTest::newRow("bis before Geschäftszeit") << with(1, "07:00") << int(SurchargeField::End)
                                                  << "Die Zeit im Feld \"bis\" (07:00) liegt vor der \"Geschäftszeit\" (08:00).";
        QTest::newRow("Abend-Ende before bis") << with(2, "16:30") << int(SurchargeField::EveningEnd)
                                               << "Das \"Abend-Ende\" (16:30) liegt vor dem Ende der Geschäftszeit";
        // The first bad field is named, in the dialog's order.
        QTest::newRow("two bad") << QStringList{"08:00", "1_:00", "22:00", "x", "1,5", "2"} << int(SurchargeField::End) << "\"bis\"";
    }
    void surchargeInput()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, badField);
        QFETCH(QString, shown);
        SurchargeTerms terms;
        SurchargeField field = SurchargeField::Begin;
        QString message;
        // The entries are passed in the order of the dialog's fields, which is also the order of
        // the columns in "typed".
        const bool ok = ReadSurchargeTerms({typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]}, &terms, &field, &message);
        QCOMPARE(ok, badField < 0);
        // Field and message are compared for refusals only.
        if (ok)
            return;
        QCOMPARE(int(field), badField);
        QVERIFY2(message.contains(shown), qPrintable(message));
    }

    void defaultWindows()
    {
        SurchargeTerms t;
        // Begins with the masked form, a blank for the leading zero, so the 7:30 in the expected
        // rows also depends on the entry parser.
        QVERIFY(ParseMaskedTimeEntry(QStringLiteral(" 7:30"), &t.begin, nullptr));
        t.end = QTime(16, 0);
        t.eveningEnd = QTime(20, 0);
        t.evening = 1.25;
        t.night = 1.5;
        t.sunday = 2;
        const QList<SurchargeWindow> rows = DefaultSurchargeWindows(t);
        QList<SurchargeWindow> expected;
        // Days count from Sunday as 1, so 2 to 6 are Monday to Friday. Each gets four windows
        // without a gap: night up to 7:30, business hours at factor 1, evening to 20:00, night to
        // 23:59.
        for (int day = 2; day <= 6; ++day)
            expected << SurchargeWindow{day, QTime(0, 0), QTime(7, 30), 1.5} << SurchargeWindow{day, QTime(7, 30), QTime(16, 0), 1}
                     << SurchargeWindow{day, QTime(16, 0), QTime(20, 0), 1.25}
                     << SurchargeWindow{day, QTime(20, 0), QTime(23, 59), 1.5};
        // Saturday takes the night factor all day and Sunday its own, Saturday first. Five days of
        // four windows and these two make 22.
        expected << SurchargeWindow{7, QTime(0, 0), QTime(23, 59), 1.5} << SurchargeWindow{1, QTime(0, 0), QTime(23, 59), 2};
        QCOMPARE(rows.size(), 22);
        QVERIFY(rows == expected);
    }

    // The 22 rows go in together or not at all; the delete takes every window of the customer only.
    void windowsStoredAsOne()
    {
        // Times of day are stored as timestamps on 1899-12-30. Customer 10002 is there to show
        // that work on 10001 leaves its window alone.
        exec(QStringLiteral("INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, von, bis, Faktor) VALUES "
                            "(10001, 2, '1899-12-30 00:00:00', '1899-12-30 23:59:00', 1), "
                            "(10002, 2, '1899-12-30 00:00:00', '1899-12-30 23:59:00', 1)"));
        // A store that fails at Saturday's row.
        if (m_dialect == Dialect::SQLite) {
            // ABORT undoes only the statement that failed. The weekday rows inserted before it
            // would stay if the store did not roll back its whole transaction.
            exec(QStringLiteral("CREATE TRIGGER refuse_saturday BEFORE INSERT ON U_Adr_stdaufschlag WHEN NEW.Tag = 7 "
                                "BEGIN SELECT RAISE(ABORT, 'Samstag abgelehnt'); END"));
        } else {
            // PostgreSQL triggers call a function, so that has to exist first. RETURN NEW lets the
            // rows of the other days through.
            exec(QStringLiteral("CREATE FUNCTION refuse_saturday() RETURNS trigger AS $$ BEGIN IF NEW.tag = 7 THEN "
                                "RAISE EXCEPTION 'Samstag abgelehnt'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            exec(QStringLiteral("CREATE TRIGGER refuse_saturday BEFORE INSERT ON U_Adr_stdaufschlag FOR EACH ROW "
                                "EXECUTE FUNCTION refuse_saturday()"));
        }
        SurchargeTerms t{QTime(8, 0), QTime(17, 0), QTime(22, 0), 1.25, 1.5, 2};
        const QString windows = QStringLiteral("SELECT COUNT(*) FROM U_Adr_stdaufschlag WHERE adrkdnr = ?");
        // The windows run Monday to Friday first, so 20 rows have been accepted when Saturday's is
        // refused.
        QVERIFY_THROWS_EXCEPTION(DbError, StoreSurchargeWindows(db(), 10001, DefaultSurchargeWindows(t)));
        // Only the window from the set-up is left: none of the 20 accepted rows stayed, and the
        // old one was not removed either.
        QCOMPARE(count(windows, {10001}), 1);
        QCOMPARE(CountSurchargeWindows(db(), 10001), qint64(1));

        // PostgreSQL wants the table named when a trigger is dropped; SQLite does not take that
        // clause.
        exec(m_dialect == Dialect::SQLite ? QStringLiteral("DROP TRIGGER refuse_saturday")
                                          : QStringLiteral("DROP TRIGGER refuse_saturday ON U_Adr_stdaufschlag"));
        StoreSurchargeWindows(db(), 10001, DefaultSurchargeWindows(t));
        // Storing adds and does not replace: the old window and 22 new ones make 23.
        QCOMPARE(count(windows, {10001}), 23);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Adr_stdaufschlag WHERE adrkdnr = 10001 AND Tag = 4 AND "
                                      "von = '1899-12-30 17:00:00' AND bis = '1899-12-30 22:00:00' AND Faktor = 1.25")),
                 1);
        DeleteSurchargeWindows(db(), 10001);
        QCOMPARE(count(windows, {10001}), 0);
        QCOMPARE(count(windows, {10002}), 1);
    }

    void hourTypeUse_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("archived");
        QTest::addColumn<QString>("message"); // empty: deleted
        QTest::newRow("unused") << 0 << 0 << QString();
        // Singular and plural follow the count, and a kind with count 0 is not mentioned, as the
        // next two rows show.
        QTest::newRow("one work record") << 1 << 0 << "Der Stunden-Typ \"Wartung\" kann nicht gelöscht werden: er wird noch von 1 Leistungsbogen verwendet";
        QTest::newRow("archived hours only") << 0 << 2 << "von 2 archivierten Stundeneinträgen verwendet";
        QTest::newRow("both") << 3 << 1 << "von 3 Leistungsbögen und 1 archivierten Stundeneintrag verwendet";
    }
    void hourTypeUse()
    {
        QFETCH(int, records);
        QFETCH(int, archived);
        QFETCH(QString, message);
        exec(QStringLiteral("INSERT INTO U_Std_Typen (id, Bezeichnung, AdrKdNr) VALUES (50, 'Wartung', 10001), (51, 'Andere', 10001)"));
        for (int i = 0; i < records; ++i)
            exec(QStringLiteral("INSERT INTO Std (Nr, adrkdnr, Typ) VALUES (?, 10001, 50)"), {100 + i});
        for (int i = 0; i < archived; ++i)
            exec(QStringLiteral("INSERT INTO StdArchiv (Projektid, Typ) VALUES (1, 50)"));
        // Records of another type do not count.
        exec(QStringLiteral("INSERT INTO Std (Nr, adrkdnr, Typ) VALUES (999, 10001, 51)"));
        // Counting alone changes nothing. The delete below counts for itself and returns what it
        // found, so its caller can explain a refusal without asking again.
        const HourTypeUse before = CountHourTypeUse(db(), 50);
        QCOMPARE(before.workRecords, qint64(records));
        QCOMPARE(before.archived, qint64(archived));
        const HourTypeUse use = DeleteHourTypeIfUnused(db(), 50);
        // used() is true exactly when the type was kept, so the returned counts also tell whether
        // the delete took place.
        QCOMPARE(use.used(), !message.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 50")), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(HourTypeInUseMessage(QStringLiteral("Wartung"), use).contains(message),
                     qPrintable(HourTypeInUseMessage(QStringLiteral("Wartung"), use)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 51")), 1);
    }

    void deleteCustomer()
    {
        exec(QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins'), (10002, 'Zwei')"));
        exec(QStringLiteral("INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'A'), (10001, 'B'), (10002, 'C')"));
        // Selecting from the contacts gives each of the three one communication entry, whatever
        // ids the engine assigned them.
        exec(QStringLiteral("INSERT INTO U_ADR_Personen_Kommunikation (PersonID, Typ, Text) SELECT id, 1, 'x' FROM U_Adr_Personen"));
        exec(QStringLiteral("INSERT INTO Projekt (Nr, adrKdnr, Titel) VALUES (1, 10001, 'P')"));
        DeleteCustomerAndContacts(db(), 10001);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Adr")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10001")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10002")), 1);
        // Only the contacts and the customer go.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM U_ADR_Personen_Kommunikation")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE adrKdnr = 10001")), 1);
    }
};

// Item files need no database.
class TstItemFile : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("items");
        // The byte FC is ü in Windows-1252 but not valid in UTF-8, so the two encodings can be
        // told apart.
        QTest::newRow("CR LF, Windows-1252") << QByteArray("Telefonat\r\nB\xfcro\r\n") << QStringList{"Telefonat", "Büro"};
        // The literal is split after the mark because "B" is a hex digit and would otherwise be
        // read into the escape before it. The missing line end shows that the last line counts
        // without one.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" "B\xC3\xBCro\nBrief") << QStringList{"Büro", "Brief"};
        QTest::newRow("blanks and empty lines") << QByteArray(" VQT \n\n  \nKolma") << QStringList{"VQT", "Kolma"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, items);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closed before reading, so that the buffered bytes are in the file.
        f.close();
        // The list starts with an old entry to show that reading replaces the content and does not
        // append. The empty file has to clear it too.
        QStringList read{QStringLiteral("alt")};
        QString error;
        QVERIFY(ReadItemFile(path, &read, &error));
        QCOMPARE(read, items);
    }
    void missing()
    {
        QStringList read{QStringLiteral("alt")};
        QString error;
        QVERIFY(!ReadItemFile(QStringLiteral("/nicht/da/notiztyp.txt"), &read, &error));
        QVERIFY2(error.contains(QStringLiteral("notiztyp.txt")) && error.contains(QStringLiteral("fehlt")), qPrintable(error));
        // A failed read leaves the caller's list as it was.
        QCOMPARE(read, QStringList{QStringLiteral("alt")});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstItemFile items;
    // Both parts run, since addition does not stop at the first failure as a logical operator
    // would. The exit code is 0 only if neither reports one.
    return QTest::qExec(&items, argc, argv) + lbtest::runOnBothEngines<TstAdrRules>(argc, argv);
}

#include "tst_adrrules.moc"
