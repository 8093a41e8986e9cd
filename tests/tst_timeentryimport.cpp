// Time-entry import rules: reading the lines (fields, dates, times, durations, refusals with their line)
// and storing them as numbered work records in one transaction, on both engines and from two programs.
#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "records/TimeEntryImport.h"
#include "support/EngineTest.h"

#include <QProcess>
#include <QtTest>

using namespace lb;

namespace {

QByteArray lines(std::initializer_list<const char *> ls)
{
    QByteArray out;
    for (const char *l : ls)
        out += QByteArray(l) + "\r\n";
    return out;
}

// `count` entries of 1,5 h on consecutive days from 1 March 2024.
QByteArray manyLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QDate(2024, 3, 1).addDays(i).toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + ";08:00;1,5;Meier;Zeile " +
               QByteArray::number(i + 1) + "\n";
    return out;
}

constexpr int Employee = 1, OtherEmployee = 2, Kdnr = 10020, Project = 30;

} // namespace

// Reading needs no database.
class TstTimeEntryParse : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QByteArray>>("fields");
        QTest::newRow("five") << QByteArray("a;b;c;d;e") << 5 << QList<QByteArray>{"a", "b", "c", "d", "e", "", "", "", ""};
        QTest::newRow("short") << QByteArray("a;b") << 2 << QList<QByteArray>{"a", "b", "", "", "", "", "", "", ""};
        QTest::newRow("eleven") << QByteArray("1;2;3;4;5;6;7;8;9;10;11") << 9
                                << QList<QByteArray>{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        QTest::newRow("trailing separator") << QByteArray("a;") << 2 << QList<QByteArray>{"a", "", "", "", "", "", "", "", ""};
        QTest::newRow("empty") << QByteArray() << 0 << QList<QByteArray>(9);
    }
    void split()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QFETCH(QList<QByteArray>, fields);
        ImportFields f;
        f.fill("alt"); // a longer line read before must leave nothing behind
        QCOMPARE(SplitImportLine(line, ';', f), count);
        QCOMPARE(QList<QByteArray>(f.begin(), f.end()), fields);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("log");
        QTest::newRow("example") << QByteArray("03.02.2009;08:15;1,5;Meier;Wartung") << "2009-02-03 08:15:00"
                                 << "2009-02-03 09:45:00" << 1.5 << "Meier" << "Wartung"
                                 << "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30";
        QTest::newRow("1,5h") << QByteArray("03.02.2009;08:15;1,5h;;") << "2009-02-03 08:15:00" << "2009-02-03 09:45:00"
                              << 1.5 << "" << "" << "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30";
        QTest::newRow("2 h") << QByteArray("03.02.2009;08:15;2 h") << "2009-02-03 08:15:00" << "2009-02-03 10:15:00" << 2.0
                             << "" << "" << "dauer: 2, zeit: 08:15; Stunde: 2, Minute: 0";
        QTest::newRow("not on the quarter") << QByteArray("03.02.2009;8:07;0,25;X;Y") << "2009-02-03 08:07:00"
                                            << "2009-02-03 08:22:00" << 0.25 << "X" << "Y"
                                            << "dauer: 0,25, zeit: 8:07; Stunde: 0, Minute: 15";
        QTest::newRow("quoted and padded") << QByteArray("\" 03.02.2009 \"; 08:15 ;1.5;Meier;Wartung") << "2009-02-03 08:15:00"
                                           << "2009-02-03 09:45:00" << 1.5 << "Meier" << "Wartung"
                                           << "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30";
        // 2.05 h is 7379.999... s in doubles: the end and the log count 2 h 3 min all the same.
        QTest::newRow("2,05") << QByteArray("03.02.2009;08:00;2,05;;") << "2009-02-03 08:00:00" << "2009-02-03 10:03:00"
                              << 2.05 << "" << "" << "dauer: 2,05, zeit: 08:00; Stunde: 2, Minute: 3";
        QTest::newRow("umlauts and quotes") << QByteArray("03.02.2009;08:00;1;M\xC3\xBCller;\"Gr\xC3\xBC\xC3\x9F" "e\" an \xC3\x84rger")
                                            << "2009-02-03 08:00:00" << "2009-02-03 09:00:00" << 1.0
                                            << QString::fromUtf8("MÃ¼ller") // the contact stays as read
                                            << QString::fromUtf8("Grüße an Ärger")
                                            << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
        QTest::newRow("beyond nine fields") << QByteArray("03.02.2009;08:00;1;A;B;6;7;8;9;10;11") << "2009-02-03 08:00:00"
                                            << "2009-02-03 09:00:00" << 1.0 << "A" << "B"
                                            << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
        QTest::newRow("three fields") << QByteArray("03.02.2009;08:00;1") << "2009-02-03 08:00:00" << "2009-02-03 09:00:00"
                                      << 1.0 << "" << "" << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
    }
    void reads()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(double, hours);
        QFETCH(QString, contact);
        QFETCH(QString, description);
        QFETCH(QString, log);
        QList<TimeEntry> entries;
        QString error;
        // A full line first: its fields must not reach a shorter one.
        QVERIFY2(ParseTimeEntries("01.01.2009;07:00;1;Vorher;Vorher;x;x;x;x\n" + line + "\n", &entries, &error), qPrintable(error));
        QCOMPARE(entries.size(), 2);
        const TimeEntry &e = entries[1];
        QCOMPARE(e.line, 2);
        QCOMPARE(DbDate::toDb(e.start), start);
        QCOMPARE(DbDate::toDb(e.end), end);
        QCOMPARE(e.hours, hours);
        QCOMPARE(e.contact, contact);
        QCOMPARE(e.description, description);
        QCOMPARE(TimeEntryLogLine(e), log);
        QCOMPARE(e.raw, line);
    }

    void emptyLinesSkipped()
    {
        QList<TimeEntry> entries;
        QString error;
        QVERIFY(ParseTimeEntries("03.02.2009;08:00;1\r\n\r\n  \n04.02.2009;09:00;2", &entries, &error));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1].line, 4);
        QCOMPARE(DbDate::toDb(entries[1].start), QStringLiteral("2009-02-04 09:00:00"));
    }

    // A line that cannot be read refuses the whole file, naming the line and the field.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        const QByteArray good = "03.02.2009;08:00;1;A;B";
        QTest::newRow("header") << lines({"Datum;Beginn;Dauer;Ansprechpartner;Inhalt", good}) << "Zeile 1, Feld \"Datum\"" << "Datum";
        QTest::newRow("1,5 Std") << lines({good, "03.02.2009;08:00;1,5 Std;A;B"}) << "Zeile 2, Feld \"Dauer\"" << "1.5 Std";
        QTest::newRow("time with a point") << lines({good, good, "03.02.2009;08.15;1;A;B", good, good}) << "Zeile 3, Feld \"Beginn\""
                                           << "08.15";
        QTest::newRow("no such day") << lines({"31.02.2009;08:00;1"}) << "Zeile 1, Feld \"Datum\"" << "31.02.2009";
        QTest::newRow("hour 25") << lines({"03.02.2009;25:00;1"}) << "Zeile 1, Feld \"Beginn\"" << "25:00";
        QTest::newRow("negative") << lines({"03.02.2009;08:00;-1"}) << "Zeile 1, Feld \"Dauer\"" << "-1";
        QTest::newRow("no duration") << lines({"03.02.2009;08:00"}) << "Zeile 1, Feld \"Dauer\"" << "";
    }
    void refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, where);
        QFETCH(QString, what);
        QList<TimeEntry> entries;
        QString error;
        QVERIFY(!ParseTimeEntries(file, &entries, &error));
        QVERIFY2(error.contains(where), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("nicht importiert")), qPrintable(error));
        if (!what.isEmpty())
            QVERIFY2(error.contains(what) || error.contains(QString(what).replace('.', ',')), qPrintable(error));
    }
};

// Storing, on each engine.
class TstTimeEntryStore : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    QSqlDatabase m_db;
    int count(const QString &sql) const { return Db::scalar(m_db, sql).toInt(); }
    QList<TimeEntry> parse(const QByteArray &text)
    {
        QList<TimeEntry> entries;
        QString error;
        if (!ParseTimeEntries(text, &entries, &error))
            qWarning("%s", qPrintable(error));
        return entries;
    }
    TimeEntryTarget target(int employee = Employee) const
    {
        TimeEntryTarget t;
        t.employeeId = employee;
        t.kdNr = Kdnr;
        t.projectId = Project;
        t.type = 2;
        return t;
    }

private slots:
    // Employee 1 numbers 2000..2999 with 2001 and 2002 used (and 3500 of another range); employee 2 has the
    // range 3000..3002 with 3001 used; employee 3 has none.
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        m_db = tf->openWork(QStringLiteral("imp"));
        QVERIFY(Db::exec(m_db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                               "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3002, 1), "
                               "(3, 'Ohne', 'Otto', 'OO', NULL, NULL, 1)"));
        QVERIFY(Db::exec(m_db, "INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter) VALUES (2001, 1, 0, 1), (2002, 1, 0, 1), "
                               "(3500, 1, 0, 2), (3001, 1, 0, 2)"));
    }
    void cleanup()
    {
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("imp"));
        delete tf;
        tf = nullptr;
    }

    void storesNumberedRecords()
    {
        const QList<TimeEntry> entries = parse(lines({"03.02.2009;08:15;1,5;Meier;Wartung", "04.02.2009;8:07;2,05;;Gr\xC3\xBC\xC3\x9F" "e"}));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(StoreTimeEntries(m_db, entries, target()), 2003);
        QSqlQuery q(m_db);
        QVERIFY(Db::exec(m_db, "SELECT Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung, "
                               "Abrechnen, Ansprechpartner, Inhalt, erstellt, erstelltvon, Anfahrt, TDID FROM Std "
                               "WHERE ProjektID = 30 ORDER BY Nr", {}, nullptr, &q));
        QStringList rows;
        while (q.next()) {
            const RowValues v(q);
            QStringList cells;
            for (int i = 0; i < v.count(); ++i)
                cells << v.value(i).toString();
            rows << cells.join('|');
        }
        QCOMPARE(rows, (QStringList{
                           "2003|10020|30|1|2|2009-02-03 08:15:00|2009-02-03 09:45:00|1.5|1.5|1|Meier|Wartung|||0|0",
                           QString::fromUtf8("2004|10020|30|1|2|2009-02-04 08:07:00|2009-02-04 10:10:00|2.05|2.05|1||Grüße|||0|0"),
                       }));
    }

    // Nothing is stored when the range cannot take every line or the employee has none.
    void refusedWhole_data()
    {
        QTest::addColumn<int>("employee");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("message");
        QTest::newRow("two left, three lines") << OtherEmployee << 3 << "3000 bis 3002";
        QTest::newRow("no range") << 3 << 1 << "kein Nummernkreis";
    }
    void refusedWhole()
    {
        QFETCH(int, employee);
        QFETCH(int, lineCount);
        QFETCH(QString, message);
        const int before = count("SELECT count(*) FROM Std");
        try {
            StoreTimeEntries(m_db, parse(manyLines(lineCount)), target(employee));
            QFAIL("stored");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(count("SELECT count(*) FROM Std"), before);
    }

    void contactTooLong()
    {
        try {
            StoreTimeEntries(m_db, parse(lines({"03.02.2009;08:00;1;A;B", "03.02.2009;09:00;1;1234567890123456789012345678901;B"})),
                             target());
            QFAIL("stored");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains("Zeile 2, Feld \"Ansprechpartner\""), qPrintable(e.message()));
        }
        QCOMPARE(count("SELECT count(*) FROM Std WHERE ProjektID = 30"), 0);
    }

    // Two programs importing into one employee's range at once draw no number twice.
    void twoProgramsAtOnce()
    {
        const QString file = tf->file(QStringLiteral("zeiten.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(manyLines(300));
        f.close();
        QList<QProcess *> procs;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf->workDb(), file});
            procs << p;
        }
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        QCOMPARE(count("SELECT count(*) FROM Std WHERE ProjektID = 30"), 600);
        QCOMPARE(count("SELECT count(DISTINCT Nr) FROM Std WHERE ProjektID = 30"), 600);
        QCOMPARE(count("SELECT min(Nr) FROM Std WHERE ProjektID = 30"), 2003);
        QCOMPARE(count("SELECT max(Nr) FROM Std WHERE ProjektID = 30"), 2602);
    }
};

// One program of twoProgramsAtOnce: imports the file for employee 1.
static int runChild(const QString &dbPath, const QString &file)
{
    QString error;
    if (!Db::openDatabase(QStringLiteral("child"), dbPath, &error)) {
        fprintf(stderr, "Fehler: %s\n", qPrintable(error));
        return 1;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QList<TimeEntry> entries;
    if (!ParseTimeEntries(f.readAll(), &entries, &error)) {
        fprintf(stderr, "Fehler: %s\n", qPrintable(error));
        return 1;
    }
    TimeEntryTarget t;
    t.employeeId = Employee;
    t.kdNr = Kdnr;
    t.projectId = Project;
    t.type = 2;
    try {
        StoreTimeEntries(QSqlDatabase::database(QStringLiteral("child")), entries, t);
    } catch (const DbError &e) {
        fprintf(stderr, "Fehler: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstTimeEntryParse parse;
    return QTest::qExec(&parse, argc, argv) + lbtest::runOnBothEngines<TstTimeEntryStore>(argc, argv);
}
#include "tst_timeentryimport.moc"
