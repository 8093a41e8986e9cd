// Time-entry import rules: reading the lines (fields, dates, times, durations, refusals with their line)
// and storing them as numbered work records in one transaction, on both engines and from two programs.
#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/FileInput.h"
#include "core/data/Progress.h"
#include "core/data/TextFiles.h"
#include "customers/CustomerRules.h"
#include "records/TimeEntryImport.h"
#include "support/EngineTest.h"
#include "support/SystemLocale.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace lb;

namespace {

// Ends each line with CR LF, the last one too. The texts are C strings and stop at a NUL, so the
// case with a NUL builds its bytes itself.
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
    // The description carries the line's number counted from 1, so a stored record can be traced
    // back to its line: manyLines(10) ends with "Zeile 10", which fillsRangeExactly() finds under
    // the last number. The lines end in LF alone, unlike those of lines().
    for (int i = 0; i < count; ++i)
        out += QDate(2024, 3, 1).addDays(i).toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + ";08:00;1,5;Meier;Zeile " +
               QByteArray::number(i + 1) + "\n";
    return out;
}

// The ids have to match the rows that init() inserts, since each employee stands for one state of
// a number range: Employee goes on at 2003, OtherEmployee has too few numbers left for three
// entries, TenNumbers has exactly ten. runChild() uses the same values in the second program.
constexpr int Employee = 1, OtherEmployee = 2, TenNumbers = 4, Kdnr = 10020, Project = 30;

// Input files as others write them, kept byte for byte (tests/files/hostile/README.md).
const QString HostileDir = QStringLiteral(LB_SOURCE_DIR_DEFAULT "/tests/files/hostile/");

// Returns the path so that a call can stand where a path is needed. A file that cannot be written
// ends the whole program, because the cases built on it would otherwise fail for a misleading
// reason. The file is closed on return, before anyone reads it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// What cannot be kept in the repository, made in `dir`: "@null" a link to /dev/zero, "@fifo" a named pipe
// without a writer, "@folder" a folder, "@large" a file one byte over `limit`. Other names are hostile files.
QString inputFile(const QString &name, const QString &dir, qint64 limit)
{
    // mid(1) drops the '@', so "@null" becomes the entry "null" in `dir`.
    const QString path = dir + QLatin1Char('/') + name.mid(1);
    // /dev/zero delivers bytes without end and reports no useful size, so a reader that followed
    // the link and simply read on would never finish.
    if (name == QLatin1String("@null"))
        QFile::link(QStringLiteral("/dev/zero"), path);
    else if (name == QLatin1String("@fifo"))
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    else if (name == QLatin1String("@folder"))
        QDir(dir).mkdir(name.mid(1));
    else if (name == QLatin1String("@large")) {
        // resize() sets the length without writing contents. One byte over is the smallest file
        // that has to be refused; for the 4 MB limit that is 4194305 bytes, the number the import
        // message is expected to name.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(limit + 1))
            qFatal("cannot make %s", qPrintable(path));
    } else
        return HostileDir + name;
    return path;
}

} // namespace

// Reading needs no database.
class TstTimeEntryParse : public QObject {
    Q_OBJECT
private slots:
    // `count` is the number of fields the line really has, at most nine, while the field array
    // always has nine places and the unused ones have to be empty.
    void split_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QByteArray>>("fields");
        QTest::newRow("five") << QByteArray("a;b;c;d;e") << 5 << QList<QByteArray>{"a", "b", "c", "d", "e", "", "", "", ""};
        QTest::newRow("short") << QByteArray("a;b") << 2 << QList<QByteArray>{"a", "b", "", "", "", "", "", "", ""};
        // The tenth and eleventh field are dropped and not counted, so a long line cannot write
        // past the nine places.
        QTest::newRow("eleven") << QByteArray("1;2;3;4;5;6;7;8;9;10;11") << 9
                                << QList<QByteArray>{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        // A separator at the end opens one more, empty field: "a;" counts two, whereas the empty
        // line below counts none.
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

    // The end follows from start and hours, 08:15 plus 1.5 h giving 09:45, and the log splits the
    // same duration into hours and minutes. A change to the rounding therefore has to keep the two
    // in step.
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
        // The unit h is accepted directly behind the number or, as in the next row, after a blank,
        // and it no longer appears in the log.
        QTest::newRow("1,5h") << QByteArray("03.02.2009;08:15;1,5h;;") << "2009-02-03 08:15:00" << "2009-02-03 09:45:00"
                              << 1.5 << "" << "" << "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30";
        QTest::newRow("2 h") << QByteArray("03.02.2009;08:15;2 h") << "2009-02-03 08:15:00" << "2009-02-03 10:15:00" << 2.0
                             << "" << "" << "dauer: 2, zeit: 08:15; Stunde: 2, Minute: 0";
        // The start is kept to the minute and not moved to a quarter of an hour: 8:07 plus 0.25 h
        // ends at 8:22. The log repeats the time as it stood in the file, without a leading zero.
        QTest::newRow("not on the quarter") << QByteArray("03.02.2009;8:07;0,25;X;Y") << "2009-02-03 08:07:00"
                                            << "2009-02-03 08:22:00" << 0.25 << "X" << "Y"
                                            << "dauer: 0,25, zeit: 8:07; Stunde: 0, Minute: 15";
        // Quotes and blanks around a field are dropped, and a decimal point is read like a comma;
        // the log shows the comma in either case.
        QTest::newRow("quoted and padded") << QByteArray("\" 03.02.2009 \"; 08:15 ;1.5;Meier;Wartung") << "2009-02-03 08:15:00"
                                           << "2009-02-03 09:45:00" << 1.5 << "Meier" << "Wartung"
                                           << "dauer: 1,5, zeit: 08:15; Stunde: 1, Minute: 30";
        // 2.05 h is 7379.999... s in doubles: the end and the log count 2 h 3 min all the same.
        QTest::newRow("2,05") << QByteArray("03.02.2009;08:00;2,05;;") << "2009-02-03 08:00:00" << "2009-02-03 10:03:00"
                              << 2.05 << "" << "" << "dauer: 2,05, zeit: 08:00; Stunde: 2, Minute: 3";
        // The literal is split before the e because a hex escape takes every hex digit that
        // follows it, and "\x9Fe" would be read as one number. Quotes inside the description are
        // dropped as well.
        QTest::newRow("umlauts and quotes") << QByteArray("03.02.2009;08:00;1;M\xC3\xBCller;\"Gr\xC3\xBC\xC3\x9F" "e\" an \xC3\x84rger")
                                            << "2009-02-03 08:00:00" << "2009-02-03 09:00:00" << 1.0
                                            << QString::fromUtf8("MÃ¼ller") // the contact stays as read
                                            << QString::fromUtf8("Grüße an Ärger")
                                            << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
        // Fields behind the fifth have no influence on the entry, whatever they hold.
        QTest::newRow("beyond nine fields") << QByteArray("03.02.2009;08:00;1;A;B;6;7;8;9;10;11") << "2009-02-03 08:00:00"
                                            << "2009-02-03 09:00:00" << 1.0 << "A" << "B"
                                            << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
        QTest::newRow("three fields") << QByteArray("03.02.2009;08:00;1") << "2009-02-03 08:00:00" << "2009-02-03 09:00:00"
                                      << 1.0 << "" << "" << "dauer: 1, zeit: 08:00; Stunde: 1, Minute: 0";
        // Hours and minutes of one digit, as the cleaning leaves them.
        QTest::newRow("8:5") << QByteArray("03.02.2009;8:5;0,5") << "2009-02-03 08:05:00" << "2009-02-03 08:35:00" << 0.5 << ""
                             << "" << "dauer: 0,5, zeit: 8:5; Stunde: 0, Minute: 30";
        // 24 hours is the longest duration accepted, and the end then falls on the next day: 3
        // February 0:00 becomes 4 February 0:00.
        QTest::newRow("0:0, a whole day") << QByteArray("03.02.2009;0:0;24") << "2009-02-03 00:00:00" << "2009-02-04 00:00:00"
                                          << 24.0 << "" << "" << "dauer: 24, zeit: 0:0; Stunde: 24, Minute: 0";
        // Seconds are accepted in the start time, and a duration of zero is valid and gives an end
        // equal to the start.
        QTest::newRow("seconds, no hours") << QByteArray("03.02.2009;23:59:59;0") << "2009-02-03 23:59:59"
                                           << "2009-02-03 23:59:59" << 0.0 << "" << "" << "dauer: 0, zeit: 23:59:59; Stunde: 0, Minute: 0";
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
        // Line numbers count from 1, so the line under test, behind the full one, is number 2.
        QCOMPARE(e.line, 2);
        QCOMPARE(DbDate::toDb(e.start), start);
        QCOMPARE(DbDate::toDb(e.end), end);
        QCOMPARE(e.hours, hours);
        QCOMPARE(e.contact, contact);
        QCOMPARE(e.description, description);
        QCOMPARE(TimeEntryLogLine(e), log);
        // `raw` is the line before any cleaning, with its quotes, blanks and surplus fields but
        // without the line end.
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
        // `where` is the line and field the message has to name, `what` the value it has to quote.
        // An empty `what` leaves only the place to be checked.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        const QByteArray good = "03.02.2009;08:00;1;A;B";
        QTest::newRow("header") << lines({"Datum;Beginn;Dauer;Ansprechpartner;Inhalt", good}) << "Zeile 1, Feld \"Datum\"" << "Datum";
        // Units other than h are refused. The value is given here with a point, and refused()
        // accepts it in the message with a point or a comma.
        QTest::newRow("1,5 Std") << lines({good, "03.02.2009;08:00;1,5 Std;A;B"}) << "Zeile 2, Feld \"Dauer\"" << "1.5 Std";
        // Two good lines stand before and two after the faulty one, and the file is refused all
        // the same, with the number of the faulty line.
        QTest::newRow("time with a point") << lines({good, good, "03.02.2009;08.15;1;A;B", good, good}) << "Zeile 3, Feld \"Beginn\""
                                           << "08.15";
        // The form is right but the calendar has no such day, so checking digits and points alone
        // would let it through.
        QTest::newRow("no such day") << lines({"31.02.2009;08:00;1"}) << "Zeile 1, Feld \"Datum\"" << "31.02.2009";
        QTest::newRow("hour 25") << lines({"03.02.2009;25:00;1"}) << "Zeile 1, Feld \"Beginn\"" << "25:00";
        QTest::newRow("negative") << lines({"03.02.2009;08:00;-1"}) << "Zeile 1, Feld \"Dauer\"" << "-1";
        // A line with only two fields leaves the duration empty, which is refused and not taken as
        // zero hours; "0" written out is accepted.
        QTest::newRow("no duration") << lines({"03.02.2009;08:00"}) << "Zeile 1, Feld \"Dauer\"" << "";
        QTest::newRow("minute 60") << lines({"03.02.2009;8:60;1"}) << "Zeile 1, Feld \"Beginn\"" << "8:60";
        QTest::newRow("three-digit minutes") << lines({"03.02.2009;8:055;1"}) << "Zeile 1, Feld \"Beginn\"" << "8:055";
        // A point and a comma together are refused. A single point counts as decimal sign, so
        // "1.234" is a little over one hour, as hoursWhateverTheLocale() shows.
        QTest::newRow("thousands point") << lines({"03.02.2009;08:00;1.000,5"}) << "Zeile 1, Feld \"Dauer\"" << "1.000,5";
        QTest::newRow("sign") << lines({"03.02.2009;08:00;+1"}) << "Zeile 1, Feld \"Dauer\"" << "+1";
        // General number conversions accept "inf", so the parser has to rule it out itself before
        // an end time is calculated from it.
        QTest::newRow("infinity") << lines({"03.02.2009;08:00;inf"}) << "Zeile 1, Feld \"Dauer\"" << "inf";
        QTest::newRow("CR only, line 3") << QByteArray("03.02.2009;08:00;1\r03.02.2009;09:00;1\r03.02.2009;9.00;1\r")
                                         << "Zeile 3, Feld \"Beginn\"" << "";
        // A long field is quoted cut short, so the message stays readable.
        QTest::newRow("long date") << lines({QByteArray(5000, '1').prepend("03.02.").constData()}) << "Zeile 1, Feld \"Datum\""
                                   << "'03.02.1111111111111111111111111111111111…' ist kein Datum";
        // constData() points into a temporary array, which lives until the end of the whole
        // statement; lines() has copied the text by then.
        QTest::newRow("long duration") << lines({("03.02.2009;08:00;" + QByteArray(5000, '9')).constData()})
                                       << "Zeile 1, Feld \"Dauer\"" << "'9999999999999999999999999999999999999999…' Stunden";
        // QByteArrayLiteral takes the length from the literal, so the bytes behind the NUL remain
        // part of the file. The NUL is refused in the field where it stands instead of cutting the
        // contact short.
        QTest::newRow("NUL in the contact") << QByteArrayLiteral("03.02.2009;08:00;1;A\0B;C\r\n") << "Zeile 1, Feld \"Ansprechpartner\""
                                            << "Nullzeichen";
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
        // A bound for the whole message, which the two fields of more than 5000 characters would
        // break if they were quoted in full.
        QVERIFY2(error.size() < 200, qPrintable(error));
        // Tries the value as given and then with commas for points, because a duration may be
        // quoted in either form: "1.5 Std" also matches "1,5 Std".
        if (!what.isEmpty())
            QVERIFY2(error.contains(what) || error.contains(QString(what).replace('.', ',')), qPrintable(error));
    }
    // Hours in a file read the same under any locale of the system and of Qt.
    void hoursWhateverTheLocale_data()
    {
        // The two locales differ in their decimal sign, comma against point, so a conversion that
        // followed the locale would misread one of the two spellings in one of the runs.
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
        QTest::newRow("C") << QByteArray("C");
    }
    void hoursWhateverTheLocale()
    {
        QFETCH(QByteArray, locale);
        // Set before the first call of the parser, so that reading the numbers and writing the log
        // both happen under the locale of this row.
        LBTEST_SYSTEM_LOCALE(system, locale);
        QList<TimeEntry> entries;
        QString error;
        // Fractions below a minute reach the end but not the log: 1.234 h is 4442.4 s, that is 1 h
        // 14 min 2 s, so the end is 09:14:02 and the log says minute 14. ",25" shows that the
        // digit before the comma may be missing.
        QVERIFY2(ParseTimeEntries(lines({"03.02.2009;08:00;1,5", "03.02.2009;08:00;1.5", "03.02.2009;08:00;2,05h",
                                         "03.02.2009;08:00;1.234", "03.02.2009;08:00;,25"}),
                                  &entries, &error),
                 qPrintable(error));
        QList<double> hours;
        QStringList logs;
        for (const TimeEntry &e : entries) {
            hours << e.hours;
            logs << TimeEntryLogLine(e) + QLatin1Char(' ') + DbDate::toDb(e.end);
        }
        QCOMPARE(hours, (QList<double>{1.5, 1.5, 2.05, 1.234, 0.25}));
        QCOMPARE(logs, (QStringList{"dauer: 1,5, zeit: 08:00; Stunde: 1, Minute: 30 2009-02-03 09:30:00",
                                    "dauer: 1,5, zeit: 08:00; Stunde: 1, Minute: 30 2009-02-03 09:30:00",
                                    "dauer: 2,05, zeit: 08:00; Stunde: 2, Minute: 3 2009-02-03 10:03:00",
                                    "dauer: 1,234, zeit: 08:00; Stunde: 1, Minute: 14 2009-02-03 09:14:02",
                                    "dauer: 0,25, zeit: 08:00; Stunde: 0, Minute: 15 2009-02-03 08:15:00"}));
        // The thousands point stays refused under both locales, also under the German one, where
        // it would be a usual way to write a number.
        QVERIFY(!ParseTimeEntries(lines({"03.02.2009;08:00;1.000,5"}), &entries, &error));
    }

    // The dialog's log shows a large file's first lines, each cut short, and says how many more there are.
    void logBounded()
    {
        // Builds LogLines + 10 lines ended by CR, the first of them 100000 characters long, to go
        // over both bounds at once: the number of lines and the length of a line.
        QByteArray file = QByteArray(100000, 'x') + "\r";
        for (int i = 2; i <= LogLines + 10; ++i)
            file += "Zeile " + QByteArray::number(i) + "\r";
        const QStringList shown = TimeEntryFileView(file).split(QLatin1Char('\n'));
        // LogLines lines of the file and one more that tells how many were left out.
        QCOMPARE(shown.size(), LogLines + 1);
        QCOMPARE(shown[0], QString(LogLineChars, QLatin1Char('x')) + QStringLiteral(" …"));
        QCOMPARE(shown[1], QStringLiteral("Zeile 2"));
        QCOMPARE(shown[LogLines - 1], QStringLiteral("Zeile %1").arg(LogLines));
        // the ten lines after and the empty piece after the last CR
        QCOMPARE(shown.last(), QStringLiteral("… und 11 weitere Zeilen, die hier nicht gezeigt werden."));
        // a small file stands as it is, whatever its line ends
        QCOMPARE(TimeEntryFileView("a;1\rb;2\r\nc;3\n\xE4"), QString::fromUtf8("a;1\nb;2\nc;3\nä"));
    }
};

// Reading files from outside: regular files only, a link followed, never beyond the limit; the item and
// note files go through it.
class TstFileInput : public QObject {
    Q_OBJECT
private slots:
    // Three outcomes are kept apart: Read, Refused with a message, and Missing without one, so
    // that a caller can treat a file that is not there differently from one it must not read.
    void limited_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome"); // FileRead
        QTest::addColumn<QString>("message");
        // The limit itself is still allowed: 1024 bytes are read, 1025 are refused in the row for
        // one byte over.
        QTest::newRow("exactly the limit") << "voll" << int(FileRead::Read) << "";
        QTest::newRow("link to a file") << "verweis" << int(FileRead::Read) << "";
        QTest::newRow("one byte over") << "@large" << int(FileRead::Refused) << "Bytes groß; Dateien dieser Art werden nur bis 1 KB gelesen";
        QTest::newRow("link to /dev/zero") << "@null" << int(FileRead::Refused) << "keine gewöhnliche Datei";
        QTest::newRow("pipe without writer") << "@fifo" << int(FileRead::Refused) << "keine gewöhnliche Datei";
        QTest::newRow("folder") << "@folder" << int(FileRead::Refused) << "ist ein Ordner";
        QTest::newRow("missing") << "fehlt" << int(FileRead::Missing) << "";
        // A link whose target does not exist counts as a missing file, not as a refused one.
        QTest::newRow("link to nothing") << "insleere" << int(FileRead::Missing) << "";
    }
    void limited()
    {
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // 1024 bytes, which the message for the file one byte larger names as 1 KB.
        constexpr qint64 Limit = 1024;
        QTemporaryDir dir;
        const QString full = writeFile(dir.filePath(QStringLiteral("voll")), QByteArray(Limit, 'a'));
        QFile::link(full, dir.filePath(QStringLiteral("verweis")));
        QFile::link(dir.filePath(QStringLiteral("nirgends")), dir.filePath(QStringLiteral("insleere")));
        // Names with '@' are made by inputFile(). Of the others, "voll" and the two links are set
        // up above, and "fehlt" is deliberately not created.
        const QString path = name.startsWith('@') ? inputFile(name, dir.path(), Limit) : dir.filePath(name);
        QByteArray data;
        QString error;
        // Opening a pipe that has no writer normally blocks, and reading /dev/zero does not end.
        // The time shows that both are turned down by their kind, before any attempt to read them.
        QElapsedTimer t;
        t.start();
        QCOMPARE(int(ReadLimitedFile(path, Limit, &data, &error)), outcome);
        QVERIFY(t.elapsed() < 2000);
        // A refused or missing file leaves no bytes behind, so a caller cannot go on with the
        // beginning of a file that was too large.
        QCOMPARE(data, outcome == int(FileRead::Read) ? QByteArray(Limit, 'a') : QByteArray());
        if (!message.isEmpty()) {
            QVERIFY2(error.contains(message), qPrintable(error));
            // The message has to name the file, so that the user knows which one was refused.
            QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
        }
    }

    // Item and note files take the same road: a link to a device or a pipe is refused at once.
    void itemAndNoteFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("link to /dev/zero") << "@null";
        QTest::newRow("pipe") << "@fifo";
        QTest::newRow("over 1 MB") << "@large";
    }
    void itemAndNoteFiles()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // "@large" is made one byte over TextFileLimit here, the limit that both readers below
        // share.
        const QString path = inputFile(name, dir.path(), TextFileLimit);
        QStringList items;
        QString text, error;
        bool exists = false;
        QVERIFY(!ReadItemFile(path, &items, &error));
        QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
        // Emptied in between; otherwise the message of ReadItemFile() could satisfy the check
        // meant for ReadTextFile().
        error.clear();
        QVERIFY(!ReadTextFile(path, &text, &exists, &error));
        QVERIFY(exists); // so the note window does not overwrite it
        QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
    }

    // A note is not written larger than it can be read back.
    void noteWrittenOnlyWhenReadable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("n1"));
        QString error, read;
        bool exists = false;
        const QString fits = QString(TextFileLimit - 2, QLatin1Char('x')); // with its CR LF: the limit exactly
        QVERIFY2(WriteTextFile(path, fits, &error), qPrintable(error));
        QVERIFY2(ReadTextFile(path, &read, &exists, &error), qPrintable(error));
        QCOMPARE(read, fits);
        // One character more makes limit + 1 bytes with the CR LF. The writer has to count the
        // line end too, or it would produce a note that ReadTextFile() then refuses.
        QVERIFY(!WriteTextFile(path, fits + QLatin1Char('x'), &error));
        QVERIFY2(error.contains(QStringLiteral("1 MB")), qPrintable(error));
        QVERIFY(ReadTextFile(path, &read, &exists, &error));
        QCOMPARE(read, fits); // the old note is kept
    }
};

// Storing, on each engine.
class TstTimeEntryStore : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    // The connection "imp", opened by init(). Since this member holds a handle to it, cleanup()
    // has to empty it before the connection can be removed.
    QSqlDatabase m_db;
    int count(const QString &sql) const { return Db::scalar(m_db, sql).toInt(); }
    // Only prints a parse error, because QVERIFY returns without a value and so cannot stand in a
    // function that returns one.
    QList<TimeEntry> parse(const QByteArray &text)
    {
        QList<TimeEntry> entries;
        QString error;
        if (!ParseTimeEntries(text, &entries, &error))
            qWarning("%s", qPrintable(error));
        return entries;
    }
    // Where the entries go: customer 10020, project 30 and type 2. The project id also separates
    // imported records from those of init(), which have ProjektID 0.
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
    // range 3000..3002 with 3001 used; employee 3 has none; employee 4 has the ten numbers 4000..4009, unused.
    void init()
    {
        // Runs before every test row, on the engine this object was created for, so each row
        // starts with a new folder and database and numbering begins at the same place again.
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        m_db = tf->openWork(QStringLiteral("imp"));
        QVERIFY(Db::exec(m_db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                               "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3002, 1), "
                               "(3, 'Ohne', 'Otto', 'OO', NULL, NULL, 1), (4, 'Zehn', 'Zora', 'ZZ', 4000, 4009, 1)"));
        // Employee 1 goes on behind the highest number used inside the range, 2002 + 1 = 2003,
        // although 2000 is free. The 3500 lies outside the range and must not influence this. An
        // unused range starts at its first number, as 4000 for employee 4.
        QVERIFY(Db::exec(m_db, "INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter) VALUES (2001, 1, 0, 1), (2002, 1, 0, 1), "
                               "(3500, 1, 0, 2), (3001, 1, 0, 2)"));
    }
    void cleanup()
    {
        // The order matters: Qt complains about removing a connection while a handle to it exists,
        // and the folder with the database goes only after the connection is closed.
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("imp"));
        delete tf;
        tf = nullptr;
    }

    // Compares two stored records column by column. The result of StoreTimeEntries() is the number
    // of the first one, and the others follow without gaps.
    void storesNumberedRecords()
    {
        const QList<TimeEntry> entries = parse(lines({"03.02.2009;08:15;1,5;Meier;Wartung", "04.02.2009;8:07;2,05;;Gr\xC3\xBC\xC3\x9F" "e"}));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(StoreTimeEntries(m_db, entries, target()), 2003);
        QSqlQuery q(m_db);
        // The rows of init() belong to project 0, so the condition leaves just the two imported
        // records.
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
        // The hours are stored twice, as real and as billed duration, and the record is marked as
        // billable. In the second row 8:07 plus 2.05 h, that is 2 h 3 min, gives 10:10. A missing
        // contact, like the creation columns, reads as empty text.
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
        // Employee 2 owns 3000 to 3002, and 3001 is taken, so three entries cannot fit. The
        // message has to name the range, which tells the user what to extend.
        QTest::newRow("two left, three lines") << OtherEmployee << 3 << "3000 bis 3002";
        QTest::newRow("no range") << 3 << 1 << "kein Nummernkreis";
    }
    void refusedWhole()
    {
        QFETCH(int, employee);
        QFETCH(int, lineCount);
        QFETCH(QString, message);
        // Counts the whole table, the rows of init() included, so a record stored under any
        // project or employee would be noticed.
        const int before = count("SELECT count(*) FROM Std");
        try {
            // Has to throw; reaching QFAIL means that the entries were accepted.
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

    // Files as others write them and as an attacker would, each through the import command the dialog
    // runs: what is stored, value by value, or the refusal naming file, line and field with nothing stored.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // empty: imported
        QTest::addColumn<QStringList>("rows"); // Datum|DatumEnde|DauerReal|Ansprechpartner|Inhalt in number order
        // Start, end and hours of an entry from 08:00 to 09:00, shared by the rows in which only
        // contact or description matter.
        const QString line = QStringLiteral("2009-02-03 08:00:00|2009-02-03 09:00:00|1|");
        QTest::newRow("CR only") << "zeiten-cr.txt" << ""
                                 << QStringList{"2009-02-03 08:15:00|2009-02-03 09:45:00|1.5|Meier|Wartung",
                                                "2009-02-04 09:00:00|2009-02-04 11:00:00|2|Meier|Update",
                                                "2009-02-05 10:00:00|2009-02-05 10:30:00|0.5||Test"};
        // The expected texts contain real umlauts: contact and description have to arrive decoded
        // in the database. The third record has no contact, which is allowed.
        QTest::newRow("spreadsheet CSV") << "zeiten-tabelle.csv" << ""
                                         << QStringList{QString::fromUtf8("2009-02-03 08:15:00|2009-02-03 09:45:00|1.5|Herr Müller|Wartung Server"),
                                                        QString::fromUtf8("2009-02-03 10:00:00|2009-02-03 10:45:00|0.75|Frau Weiß|Drucker eingerichtet"),
                                                        QString::fromUtf8("2009-02-04 07:30:00|2009-02-04 15:30:00|8||Umzug Büro, 2. Etage"),
                                                        QString::fromUtf8("2009-02-05 13:00:00|2009-02-05 15:15:00|2.25|Herr Müller|Schulung")};
        // The file mixes its line ends, and all four lines have to come out as separate records,
        // none joined and none lost.
        QTest::newRow("mixed line ends") << "zeiten-gemischt.txt" << ""
                                         << QStringList{"2009-02-03 08:00:00|2009-02-03 09:00:00|1|A|eins",
                                                        "2009-02-04 08:00:00|2009-02-04 09:00:00|1|A|zwei",
                                                        "2009-02-05 08:00:00|2009-02-05 09:00:00|1|A|drei",
                                                        "2009-02-06 08:00:00|2009-02-06 09:00:00|1|A|vier"};
        QTest::newRow("UTF-8 with BOM") << "zeiten-utf8-bom.txt" << ""
                                        << QStringList{line + QString::fromUtf8("Meier|Grüße aus Köln")};
        QTest::newRow("one-digit minutes") << "zeiten-einstellig.txt" << ""
                                           << QStringList{"2009-02-03 08:05:00|2009-02-03 09:05:00|1||a",
                                                          "2009-02-03 09:07:00|2009-02-03 10:07:00|1||b",
                                                          "2009-02-03 07:03:00|2009-02-03 07:33:00|0.5||c"};
        QTest::newRow("24 hours") << "zeiten-24h.txt" << "" << QStringList{"2009-02-03 08:00:00|2009-02-04 08:00:00|24||Bereitschaft"};
        QTest::newRow("contact of its column's width")
            << "zeiten-kontakt-30.txt" << "" << QStringList{line + QString::fromUtf8("Hans-Jürgen Müller-Lüdenscheid|Wartung")};
        // "Wartung " repeated 2500 times makes 20000 characters, which have to be stored uncut,
        // down to the blank at the end.
        QTest::newRow("long description") << "zeiten-lange-beschreibung.txt" << ""
                                          << QStringList{line + QStringLiteral("A|") + QStringLiteral("Wartung ").repeated(2500)};

        // Adds a row that expects a message and no records; the message that is not empty sends
        // hostileFiles() into its refusal branch.
        const auto refused = [](const char *name, const char *file, const QString &message) {
            QTest::newRow(name) << file << message << QStringList();
        };
        refused("UTF-16", "zeiten-utf16.txt", "UTF-16");
        refused("NUL", "zeiten-nul.txt", "Zeile 2, Feld \"Inhalt\": Der Wert enthält ein Nullzeichen");
        // Number conversions usually accept the exponent form, and 1e10 would then be a valid
        // figure. It is refused as not being a duration, before its size comes into question.
        refused("1e10", "zeiten-exponent.txt", "Zeile 1, Feld \"Dauer\": '1e10' ist keine Dauer");
        refused("1E-6", "zeiten-exponent-klein.txt", "Zeile 2, Feld \"Dauer\": '1E-6' ist keine Dauer");
        refused("1e300", "zeiten-1e300.txt", "Zeile 1, Feld \"Dauer\": '1e300' ist keine Dauer");
        refused("99999999 hours", "zeiten-99999999.txt", "Zeile 2, Feld \"Dauer\": '99999999' Stunden sind mehr");
        // Just over the bound: "24" is imported above, "24,01" is not, and the message states the
        // 24 hours.
        refused("24,01 hours", "zeiten-24h01.txt", "Zeile 1, Feld \"Dauer\": '24,01' Stunden sind mehr, als ein Eintrag haben kann (höchstens 24 Stunden)");
        refused("contact one too long", "zeiten-kontakt-31.txt", "Zeile 1, Feld \"Ansprechpartner\"");
        refused("header line", "zeiten-kopfzeile.csv", "Zeile 1, Feld \"Datum\"");
        // A file without any entry is reported to the user instead of passing as an import of
        // nothing.
        refused("blank lines only", "zeiten-leer.txt", "keine Zeiteinträge");
        refused("link to /dev/zero", "@null", "keine gewöhnliche Datei");
        refused("pipe", "@fifo", "keine gewöhnliche Datei");
        // 4 MB are 4194304 bytes and the file has one more, which the message shows with thousands
        // points.
        refused("over 4 MB", "@large", "4.194.305 Bytes groß; Dateien dieser Art werden nur bis 4 MB gelesen");
    }
    void hostileFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        // Names without '@' are taken from the stored input files, the others are made in the
        // folder of this test, which goes in cleanup().
        const QString path = inputFile(file, tf->path(), TimeEntryFileLimit);
        const int before = count("SELECT count(*) FROM Std");
        QElapsedTimer t;
        t.start();
        const TimeEntryFileImport import = ImportTimeEntryFile(m_db, path, target());
        QVERIFY(t.elapsed() < 10000);
        // A file that was refused is not a missing one; the import reports the two separately.
        QVERIFY(!import.missing);
        if (!message.isEmpty()) {
            QVERIFY2(import.message.contains(message), qPrintable(import.message));
            QVERIFY2(import.message.contains(QFileInfo(path).fileName()), qPrintable(import.message));
            QCOMPARE(count("SELECT count(*) FROM Std"), before);
            return;
        }
        QVERIFY2(import.message.isEmpty(), qPrintable(import.message));
        QCOMPARE(import.first, 2003);
        QSqlQuery q(m_db);
        // The conditions on employee and equal durations are checks too: a record that breaks one
        // drops out of the result, and the comparison with the expected rows fails.
        QVERIFY(Db::exec(m_db, "SELECT Nr, Datum, DatumEnde, DauerReal, Ansprechpartner, Inhalt FROM Std WHERE ProjektID = 30 "
                               "AND Mitarbeiter = 1 AND DauerAbrechnung = DauerReal ORDER BY Nr", {}, nullptr, &q));
        QStringList stored;
        qint64 nr = 2003;
        while (q.next()) {
            const RowValues v(q);
            // Expects 2003, 2004 and so on, so the numbers follow the order of the lines and leave
            // no gap.
            QCOMPARE(v.value(0).toLongLong(), nr++);
            QStringList cells;
            for (int i = 1; i < v.count(); ++i)
                cells << v.value(i).toString();
            stored << cells.join('|');
        }
        QCOMPARE(stored, rows);
        // Also catches records that the SELECT above leaves out, such as one stored under another
        // project.
        QCOMPARE(count("SELECT count(*) FROM Std"), before + rows.size());
    }

    // A file with as many entries as the employee's range has numbers fills it; one more is refused whole.
    void fillsRangeExactly_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::newRow("ten into ten") << 10;
        QTest::newRow("eleven into ten") << 11;
    }
    void fillsRangeExactly()
    {
        QFETCH(int, lineCount);
        const QString path = writeFile(tf->file(QStringLiteral("zehn.txt")), manyLines(lineCount));
        const TimeEntryFileImport import = ImportTimeEntryFile(m_db, path, target(TenNumbers));
        // With eleven lines the first ten would fit, but none may be stored: the range is checked
        // for the whole file.
        if (lineCount > 10) {
            QVERIFY2(import.message.contains("4000 bis 4009"), qPrintable(import.message));
            QCOMPARE(count("SELECT count(*) FROM Std WHERE Mitarbeiter = 4"), 0);
            return;
        }
        QVERIFY2(import.message.isEmpty(), qPrintable(import.message));
        QCOMPARE(import.first, 4000);
        QCOMPARE(count("SELECT count(*) FROM Std WHERE Mitarbeiter = 4 AND Nr BETWEEN 4000 AND 4009"), 10);
        // The tenth line gets the last number of the range, so the end of the range is itself
        // used.
        QCOMPARE(Db::scalar(m_db, QStringLiteral("SELECT Inhalt FROM Std WHERE Nr = 4009")).toString(), QStringLiteral("Zeile 10"));
    }

    // The user stops the import between two entries: those before stay stored with their numbers, none
    // after, and the summary says how many of how many. Across a statement block too (8 or 16 entries).
    void cancelKeepsStored_data()
    {
        // `stored` equals `cancelAt`, because the stop takes effect before the entry with that
        // index counted from 0: at 3, the entries 0, 1 and 2 are stored.
        QTest::addColumn<int>("cancelAt"); // -1: runs to its end
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("summary");
        QTest::newRow("before the first") << 0 << 0 << "0 von 20 Einträgen importiert; abgebrochen.";
        QTest::newRow("after three") << 3 << 3 << "3 von 20 Einträgen importiert; abgebrochen.";
        // 9 is one entry into the second block of 8, so the import has to keep part of a block; 16
        // in the next row ends exactly on a border for both block sizes.
        QTest::newRow("inside the second block") << 9 << 9 << "9 von 20 Einträgen importiert; abgebrochen.";
        QTest::newRow("after a whole block") << 16 << 16 << "16 von 20 Einträgen importiert; abgebrochen.";
        QTest::newRow("not cancelled") << -1 << 20 << "20 von 20 Einträgen importiert.";
    }
    void cancelKeepsStored()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, stored);
        QFETCH(QString, summary);
        const QString path = writeFile(tf->file(QStringLiteral("zwanzig.txt")), manyLines(20));
        // Not passed to the import, which finds it by itself, so it has to be constructed before
        // the call and stay alive until the call has returned.
        ScriptedProgress progress(cancelAt);
        QStringList told;
        // The callback collects the entries it is told about; their number has to agree with the
        // records stored, so an entry not stored may not be reported.
        const TimeEntryFileImport import =
            ImportTimeEntryFile(m_db, path, target(), [&](const TimeEntry &e) { told << e.dateText; });
        QVERIFY2(import.message.isEmpty(), qPrintable(import.message));
        QCOMPARE(import.cancelled, cancelAt >= 0);
        // After a cancel, `entries` holds just the stored ones, and the summary takes its first
        // number from there.
        QCOMPARE(int(import.entries.size()), stored);
        QCOMPARE(TimeEntryImportSummary(import), summary);
        QCOMPARE(progress.titles, QStringList{QStringLiteral("Leistungsbogen importieren")});
        // Each entry is announced before it is stored, and the stop comes at an announcement.
        // Cancelling at 3 therefore leaves four announcements and three records, and cancelling at
        // 0 still leaves one, which the next check reads.
        QCOMPARE(int(progress.whats.size()), cancelAt >= 0 ? stored + 1 : 20);
        QCOMPARE(progress.whats.first(), QStringLiteral("Eintrag 1 von 20: 01.03.2024 08:00"));
        QCOMPARE(int(told.size()), stored);
        QCOMPARE(count("SELECT count(*) FROM Std WHERE ProjektID = 30"), stored);
        // With nothing stored there is no first number, and min() and max() would find no rows.
        if (stored > 0) {
            QCOMPARE(import.first, 2003);
            QCOMPARE(count("SELECT min(Nr) FROM Std WHERE ProjektID = 30"), 2003);
            // The first number is 2003, so three records end at 2002 + 3 = 2005, and the record
            // with the highest number has to hold the last line stored.
            QCOMPARE(count("SELECT max(Nr) FROM Std WHERE ProjektID = 30"), 2002 + stored);
            QCOMPARE(Db::scalar(m_db, QStringLiteral("SELECT Inhalt FROM Std WHERE Nr = ?"), {2002 + stored}).toString(),
                     QStringLiteral("Zeile %1").arg(stored));
        }
    }

    // Two programs importing into one employee's range at once draw no number twice.
    void twoProgramsAtOnce()
    {
        // Two real processes with connections of their own, because the collision to be ruled out
        // arises between programs that look for the next free number at the same time.
        const QString file = tf->file(QStringLiteral("zeiten.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(manyLines(300));
        // Closed before the children start, so that the buffered text is in the file when they
        // read it.
        f.close();
        QList<QProcess *> procs;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            // Starts this same program again; main() recognises "--child" and goes to runChild()
            // instead of the tests. Both are started before either is waited for, otherwise they
            // would run one after the other.
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf->workDb(), file});
            procs << p;
        }
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(120000));
            // The child writes its reason to standard error, which becomes the failure text here.
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        QCOMPARE(count("SELECT count(*) FROM Std WHERE ProjektID = 30"), 600);
        // 600 different numbers between 2003 and 2602 also rule out gaps, as 2003 + 600 - 1 =
        // 2602. The range up to 2999 has room for both imports.
        QCOMPARE(count("SELECT count(DISTINCT Nr) FROM Std WHERE ProjektID = 30"), 600);
        QCOMPARE(count("SELECT min(Nr) FROM Std WHERE ProjektID = 30"), 2003);
        QCOMPARE(count("SELECT max(Nr) FROM Std WHERE ProjektID = 30"), 2602);
    }
};

// One program of twoProgramsAtOnce: imports the file for employee 1.
static int runChild(const QString &dbPath, const QString &file)
{
    // Reports by exit code and standard error, the two things the waiting test looks at: 0 once
    // everything is stored, 1 with or without a message otherwise.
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
    // The same values as target() in the store tests, written out because that function is a
    // private member of the test class.
    TimeEntryTarget t;
    t.employeeId = Employee;
    t.kdNr = Kdnr;
    t.projectId = Project;
    t.type = 2;
    // An exception that left main() would end the process without this message, and the test could
    // only report that the child had failed.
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
    // Has to exist before the tests: applicationFilePath() and QProcess in twoProgramsAtOnce()
    // need the application object.
    QCoreApplication app(argc, argv);
    // Checked before anything else, so a child does not start the tests and with them further
    // children. The four arguments are program, "--child", database and file.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstTimeEntryParse parse;
    TstFileInput files;
    // qExec() returns 0 when no test failed, so the sum is 0 only if all three groups pass. The
    // store tests run once for each engine, while parsing and file reading need no database and
    // run once.
    return QTest::qExec(&parse, argc, argv) + QTest::qExec(&files, argc, argv) +
           lbtest::runOnBothEngines<TstTimeEntryStore>(argc, argv);
}
#include "tst_timeentryimport.moc"
