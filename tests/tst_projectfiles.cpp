// The project export file pair: text forms, the files byte for byte, reading old files, refusing bad ones
// without storing anything, and the import's one transaction. On both engines.
#include "bench/ProjectRoundTrip.h"
#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Session.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectRules.h"
#include "core/data/Progress.h"
#include "support/EngineTest.h"
#include "support/SystemLocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace lb;
namespace PF = lb::ProjectFiles;

namespace {

// init() opens the connection under this name and cleanup() removes it under the same one.
const QString Conn = QStringLiteral("projectfiles");

// Project 7 (Nr 4711) with a TAB in its title, a description of two paragraphs (CR LF), umlauts and the
// euro sign, no end date; its work records 101 (R-17, Hamburg, 1,25 h and 2,05 h, billable, starting at
// midnight, contents with a bare LF) and 102 (not billable, no end, notes with the euro sign). Record 103
// belongs to project 8, record 104 to no project.
void seed(QSqlDatabase db)
{
    // The two bound texts are the title and the description of project 7. It is marked as closed
    // so that goldenPair() can show the flag is not carried into the import.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beschreibung, Beginn, Ende, Mitarbeiter, erstellt, "
                         "geaendert, erstelltvon, geaendertvon, abgerechnet) VALUES "
                         "(7, 4711, 10020, ?, ?, '2024-03-01 00:00:00', NULL, 1, '2024-02-28 00:00:00', "
                         "'2024-02-29 14:30:00', 'HM', 'AA', 1), "
                         "(8, 4712, 10020, 'Andere', NULL, NULL, NULL, 1, NULL, NULL, 'HM', NULL, 0)",
                     {QStringLiteral("Netz\tplan Müller"), QStringLiteral("Erster Absatz\r\nZweiter Absatz: 5 € für Öl")}));
    // The three bound texts are, in order, the contents of 101, the contents of 102 and the notes
    // of 102. Record 101 has an AB text and is closed, two values the import must not bring back.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Ansprechpartner, Mitarbeiter, Datum, DatumEnde, erstellt, "
                         "geaendert, erstelltvon, geaendertvon, Abrechnen, Inhalt, Notizen, Typ, DauerReal, DauerAbrechnung, "
                         "Recnr, Ort, AB, Abgerechnet) VALUES "
                         "(101, 2001, 10020, 7, 'Frau Weiß', 1, '2024-03-05 00:00:00', '2024-03-05 01:15:00', "
                         "'2024-03-05 00:00:00', '2024-03-06 08:00:00', 'HM', 'HM', 1, ?, NULL, 2, 1.25, 2.05, 'R-17', "
                         "'Hamburg', 'AB-1', 1), "
                         "(102, 2002, 10020, 7, NULL, 2, '2024-03-07 14:30:00', NULL, '2024-03-07 00:00:00', NULL, 'AA', "
                         "NULL, 0, ?, ?, 3, 0.5, NULL, NULL, NULL, NULL, 0), "
                         "(103, 2003, 10020, 8, NULL, 1, '2024-03-08 09:00:00', NULL, NULL, NULL, 'HM', NULL, 1, 'x', NULL, "
                         "2, 1, 1, NULL, NULL, NULL, 0), "
                         "(104, 2004, 10020, 0, NULL, 1, '2024-03-09 09:00:00', NULL, NULL, NULL, 'HM', NULL, 1, 'y', NULL, "
                         "2, 1, 1, NULL, NULL, NULL, 0)",
                     {QStringLiteral("Kabel verlegt\nPatchfeld"), QStringLiteral("Server\r\nneu gestartet"),
                      QStringLiteral("Kosten 5 €")}));
}

// The environment variable wins over the path compiled in, so the tests can run against a source
// folder that lies elsewhere.
QString goldenDir()
{
    return qEnvironmentVariable("LB_SOURCE_DIR", QStringLiteral(LB_SOURCE_DIR_DEFAULT)) +
           QStringLiteral("/tests/golden/projektexport/");
}

// A file that cannot be opened gives a marker text, so a missing file is not taken for an empty
// one; noRecordsAndTwice() relies on that difference.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The file is closed and flushed when f goes out of scope, so the import can read it as soon as
// this returns.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A work-record line of the file format from its 18 fields.
QByteArray recordLine(const QStringList &fields)
{
    // The last field is followed by a TAB as well, so a line of 18 fields has 18 TABs before its
    // CR LF.
    return ToWin1252(fields.join(QLatin1Char('\t')) + QStringLiteral("\t\r\n"));
}

// A record that imports without complaint; cases spoil single fields of it. The list counts from 0
// and the messages from 1: index 4 is "Feld 5 (Datum)", index 10 the billable flag, 13 the type,
// 14 and 15 the real and the billed hours.
QStringList goodRecord(const QString &nr = QStringLiteral("1"))
{
    return {nr, QStringLiteral("10020"), {}, QStringLiteral("1"), QStringLiteral("05.03.2024 09:00:00"),
            QStringLiteral("05.03.2024 10:00:00"), QStringLiteral("05.03.2024"), {}, QStringLiteral("HM"), {},
            QStringLiteral("Wahr"), QStringLiteral("Text"), {}, QStringLiteral("2"), QStringLiteral("1"),
            QStringLiteral("1"), {}, {}};
}

// Eleven fields, each with its TAB: number, customer, title, description, begin, end, employee,
// then the two stamps and their initials. It is plain ASCII, so its bytes are the same in
// Windows-1252 and in UTF-8.
const QByteArray ProjectLine = "4711\t10020\tImport\t\t01.03.2024\t31.03.2024\t1\t28.02.2024\t\tHM\t\t\r\n";

} // namespace

// Cases come in two groups. The text forms call ToText, FromText and CutTabField directly and need
// no database. The others write files into a temporary folder, run exportProject() or
// importPair(), and compare bytes and table rows with what was there before. Both halves of an
// import go through the same projekt dataset, so its state after a failure is checked too.
class TstProjectFiles : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    QSqlDatabase db;
    // Owned by this class: made in init(), deleted in cleanup(). It is null for the text forms,
    // where deleting it does nothing.
    Dataset *projekt = nullptr;
    // Each init() that opens a database puts a new empty folder here, and the old one is deleted
    // with its files. Cases that list the folder's files depend on starting empty.
    std::unique_ptr<QTemporaryDir> dir;

    QString file(const QString &name) const { return dir->filePath(name); }
    int count(const QString &sql) const { return Db::scalar(db, sql).toInt(); }
    QVariant value(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(db, sql, params); }

    // Exports project `id` as the window does: the project's values from its row.
    PF::ExportResult exportProject(int id, const QString &path)
    {
        // On failure QVERIFY returns without a value, which a function with a result does not
        // allow, so it sits in a lambda of its own.
        [&] { QVERIFY(projekt->Locate(QStringLiteral("id"), id)); }();
        QVariantList values;
        // The values must be in the order of ProjectColumns(), since the list passed on carries no
        // names.
        for (const PF::Column &c : PF::ProjectColumns())
            values << projekt->value(QLatin1String(c.name));
        return PF::ExportProjectFiles(db, values, id, path);
    }
    // Reads both files and stores them; the new project's id.
    qint64 importPair(const QString &path)
    {
        // Both files are read completely before anything is stored, so a bad line in the second
        // one is found while the tables are still untouched.
        const QVariantList project = PF::ReadProjectFile(path, db);
        const QList<QVariantList> records = PF::ReadWorkRecordFile(PF::WorkRecordFileName(path), db);
        return PF::StoreProjectImport(*projekt, project, records);
    }

private slots:
    // Prepares the database cases in three steps: seed through a connection of its own, open the
    // working connection, open the dataset on it.
    void init()
    {
        // The text forms need no database (making one takes most of a second).
        static const QList<QByteArray> forms{"cutTabField", "writtenForms", "readForms", "locales", "refusedForms"};
        // The list holds names of test functions, not of data rows. A function named here finds db
        // invalid and projekt null and must not use them.
        if (forms.contains(QByteArray(QTest::currentTestFunction())))
            return;
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        dir = std::make_unique<QTemporaryDir>();
        {
            // The inner block ends the life of this handle, so that removeDatabase() after it
            // finds the connection no longer in use.
            QSqlDatabase s = tf->openWork(QStringLiteral("seed"));
            seed(s);
            s.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        db = tf->openWork(Conn);
        // Different from the HM and AA of the seeded rows, so a stamp made by the import can be
        // told from one that was copied.
        session().Initials = QStringLiteral("EM");
        projekt = new Dataset(db);
        projekt->setTableName(QStringLiteral("Projekt"));
        // The title check that errors() expects and the change stamp that goldenPair() reads
        // depend on these rules.
        BindProjectRules(*projekt);
        projekt->Open();
    }
    void cleanup()
    {
        // Also runs after the text forms, where projekt is null and the connection does not exist;
        // both steps then do nothing. Otherwise the dataset has to go before the handle, and the
        // handle before the connection name.
        delete projekt;
        projekt = nullptr;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Conn);
        delete tf;
        tf = nullptr;
        session().Initials.clear();
    }

    void cutTabField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rest");
        QTest::newRow("erstes Feld") << "a\tb\t" << "a" << "b\t";
        QTest::newRow("leeres Feld") << "\tx" << "" << "x";
        // Without a TAB the whole line is the field and nothing is left, so a last field without a
        // closing TAB is not lost.
        QTest::newRow("ohne TAB") << "abc" << "abc" << "";
        QTest::newRow("leer") << "" << "" << "";
    }
    void cutTabField()
    {
        QFETCH(QString, line);
        // Filled beforehand, so the rows with an empty field show that the old content is replaced
        // and not just left alone.
        QString field = QStringLiteral("alt");
        CutTabField(line, field);
        QTEST(field, "field");
        QTEST(line, "rest");
    }

    void writtenForms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // The kind travels as an int, so the enumeration need not be known to Qt's meta type
        // system; the test casts it back.
        const auto k = [](PF::Kind kind) { return int(kind); };
        QTest::newRow("Zahl") << k(PF::Kind::Integer) << QVariant(-42) << "-42";
        // Written as a subtraction because 9223372036854775808 without its sign does not fit a
        // 64-bit literal.
        QTest::newRow("64 Bit") << k(PF::Kind::Integer) << QVariant(Q_INT64_C(-9223372036854775807) - 1)
                                << "-9223372036854775808";
        // A missing whole number is written as 0, while a missing decimal number or date is
        // written as an empty field. After export and import, such a 0 can no longer be told from
        // a real one.
        QTest::newRow("keine Zahl ist 0") << k(PF::Kind::Integer) << QVariant() << "0";
        QTest::newRow("Kommazahl") << k(PF::Kind::Float) << QVariant(1.25) << "1,25";
        QTest::newRow("2,05") << k(PF::Kind::Float) << QVariant(2.05) << "2,05";
        // Without exponent, and with every digit it takes to read the same double back.
        QTest::newRow("1E-6") << k(PF::Kind::Float) << QVariant(1e-6) << "0,000001";
        QTest::newRow("1E15") << k(PF::Kind::Float) << QVariant(1e15) << "1000000000000000";
        QTest::newRow("-1E20") << k(PF::Kind::Float) << QVariant(-1e20) << "-100000000000000000000";
        // The sum is not exactly 0.3. Sixteen digits would read back as a different double, so all
        // 17 are written.
        QTest::newRow("17 Stellen") << k(PF::Kind::Float) << QVariant(0.1 + 0.2) << "0,30000000000000004";
        QTest::newRow("keine Kommazahl") << k(PF::Kind::Float) << QVariant() << "";
        QTest::newRow("Wahr") << k(PF::Kind::Boolean) << QVariant(1) << "Wahr";
        QTest::newRow("Falsch") << k(PF::Kind::Boolean) << QVariant(0) << "Falsch";
        // Midnight is left off, and the reader takes a date alone as midnight again.
        QTest::newRow("Datum") << k(PF::Kind::DateTime) << QVariant("2015-12-31 00:00:00") << "31.12.2015";
        QTest::newRow("Datum mit Zeit") << k(PF::Kind::DateTime) << QVariant("2015-12-31 14:30:00") << "31.12.2015 14:30:00";
        QTest::newRow("kein Datum") << k(PF::Kind::DateTime) << QVariant() << "";
        QTest::newRow("Tag null mit Zeit") << k(PF::Kind::DateTime) << QVariant("1899-12-30 08:00:00") << "30.12.1899 08:00:00";
        // The exception to leaving off midnight: "30.12.1899" alone is read as no date, see
        // readForms_data(), so this day has to carry its time to come back as a value.
        QTest::newRow("Tag null um Mitternacht") << k(PF::Kind::DateTime) << QVariant("1899-12-30 00:00:00")
                                                 << "30.12.1899 00:00:00";
        QTest::newRow("Jahr 800") << k(PF::Kind::DateTime) << QVariant("0800-02-01 00:00:05") << "01.02.0800 00:00:05";
        // CR LF counts as one break and gives one blank, not two.
        QTest::newRow("Text: TAB und Umbruch") << k(PF::Kind::Text) << QVariant("a\tb\r\nc\nd") << "a b c d";
        // In a memo each break, whether CR LF, LF or CR, becomes two backspace characters, which
        // keeps the text on one line and lets the reader restore the break. The TAB becomes a
        // blank, because it would end the field.
        QTest::newRow("Memo: jeder Umbruch") << k(PF::Kind::Memo) << QVariant("a\r\nb\nc\rd\te")
                                             << "a\b\bb\b\bc\b\bd e";
    }
    void writtenForms()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QTEST(PF::ToText(value, PF::Kind(kind)), "text");
    }

    void readForms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        const auto k = [](PF::Kind kind) { return int(kind); };
        QTest::newRow("WAHR") << k(PF::Kind::Boolean) << "WAHR" << QVariant(true);
        QTest::newRow("falsch") << k(PF::Kind::Boolean) << "falsch" << QVariant(false);
        // An empty field is read as null for every kind tested here, not as false or 0. What is
        // stored for it is decided later: oldFiles() shows an empty billable flag stored as no.
        QTest::newRow("leer: kein Wert") << k(PF::Kind::Boolean) << "" << QVariant();
        QTest::newRow("leere Zahl") << k(PF::Kind::Float) << "" << QVariant();
        QTest::newRow("leere ganze Zahl") << k(PF::Kind::Integer) << "" << QVariant();
        QTest::newRow("1,25") << k(PF::Kind::Float) << "1,25" << QVariant(1.25);
        QTest::newRow("0,000001") << k(PF::Kind::Float) << "0,000001" << QVariant(1e-6);
        QTest::newRow("17 Stellen") << k(PF::Kind::Float) << "0,30000000000000004" << QVariant(0.1 + 0.2);
        // With a decimal comma in the text, the point is a thousands mark.
        QTest::newRow("1.234,5") << k(PF::Kind::Float) << "1.234,5" << QVariant(1234.5);
        // Older exports wrote exponents.
        QTest::newRow("1E-6") << k(PF::Kind::Float) << "1E-6" << QVariant(1e-6);
        QTest::newRow("1E15") << k(PF::Kind::Float) << "1E15" << QVariant(1e15);
        QTest::newRow("-2,5E+20") << k(PF::Kind::Float) << "-2,5E+20" << QVariant(-2.5e20);
        QTest::newRow("INF") << k(PF::Kind::Float) << "INF" << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("64 Bit") << k(PF::Kind::Integer) << "9223372036854775807"
                                << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("32 Bit") << k(PF::Kind::Integer) << "-2147483648" << QVariant(Q_INT64_C(-2147483648));
        // The day alone stands for "no date" in old files. The two rows further down show that the
        // same day with a time, even 00:00:00, is a real date.
        QTest::newRow("30.12.1899") << k(PF::Kind::DateTime) << "30.12.1899" << QVariant();
        QTest::newRow("Mitternacht") << k(PF::Kind::DateTime) << "31.12.2015"
                                     << QVariant(WallClock(QDate(2015, 12, 31)));
        QTest::newRow("mit Zeit") << k(PF::Kind::DateTime) << "31.12.2015 14:30:00"
                                  << QVariant(WallClock(QDate(2015, 12, 31), QTime(14, 30)));
        // Days, months and hours of one digit and a time without seconds are accepted, though the
        // export does not write them.
        QTest::newRow("einstellig, ohne Sekunden") << k(PF::Kind::DateTime) << "1.2.2015 8:05"
                                                   << QVariant(WallClock(QDate(2015, 2, 1), QTime(8, 5)));
        QTest::newRow("Tag null mit Zeit") << k(PF::Kind::DateTime) << "30.12.1899 08:00:00"
                                           << QVariant(WallClock(QDate(1899, 12, 30), QTime(8, 0)));
        QTest::newRow("Tag null um Mitternacht") << k(PF::Kind::DateTime) << "30.12.1899 00:00:00"
                                                 << QVariant(WallClock(QDate(1899, 12, 30)));
        QTest::newRow("Jahr 800") << k(PF::Kind::DateTime) << "01.02.0800" << QVariant(WallClock(QDate(800, 2, 1)));
        // Two backspaces become CR LF. A text exported with a bare LF therefore comes back with CR
        // LF, which goldenPair() allows for.
        QTest::newRow("Memo") << k(PF::Kind::Memo) << "a\b\bb" << QVariant("a\r\nb");
    }
    void readForms()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QVariant v;
        QString why;
        // No column limits are passed, so just the form of the text is judged here; refusedForms()
        // adds width and range.
        QVERIFY2(PF::FromText(text, PF::Column{"x", PF::Kind(kind)}, &v, &why), qPrintable(why));
        // Null is compared as a flag, because a null result may have a type that the plain
        // QVariant() of the table lacks.
        QCOMPARE(v.isNull(), value.isNull());
        if (!value.isNull())
            QCOMPARE(v, value);
    }

    // Numbers and dates are written and read the same under a German and the C locale.
    void locales_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("de_DE.UTF-8") << QByteArray("de_DE.UTF-8");
        QTest::newRow("C") << QByteArray("C");
    }
    void locales()
    {
        QFETCH(QByteArray, locale);
        LBTEST_SYSTEM_LOCALE(system, locale);
        QCOMPARE(PF::ToText(1234.25, PF::Kind::Float), QStringLiteral("1234,25"));
        QCOMPARE(PF::ToText(1e-6, PF::Kind::Float), QStringLiteral("0,000001"));
        QCOMPARE(PF::ToText(QStringLiteral("2015-12-31 14:30:00"), PF::Kind::DateTime), QStringLiteral("31.12.2015 14:30:00"));
        const PF::Column hours{"DauerReal", PF::Kind::Float};
        // The point plays two parts: in "1.234,5" it separates thousands, in "12.5", where no
        // comma follows, it is the decimal point. Neither may depend on the locale set above.
        for (const auto &[text, want] : {std::pair{"1,25", 1.25}, {"1.234,5", 1234.5}, {"12.5", 12.5}, {"-2,5E+20", -2.5e20}}) {
            QVariant v;
            QString why;
            QVERIFY2(PF::FromText(QLatin1String(text), hours, &v, &why), qPrintable(why));
            QCOMPARE(v.toDouble(), want);
        }
    }

    // Texts no value of their kind, or too big for their column (here one of 5 characters and 32 bits, as
    // PostgreSQL's): refused with the text.
    void refusedForms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        const auto k = [](PF::Kind kind) { return int(kind); };
        // A well-formed number, but beyond the range of a double; it must be refused, not read as
        // infinity.
        QTest::newRow("Exponent zu groß") << k(PF::Kind::Float) << "1E400" << "„1E400“ ist keine Zahl.";
        QTest::newRow("Exponent ohne Ziffern") << k(PF::Kind::Float) << "1E" << "„1E“ ist keine Zahl.";
        QTest::newRow("Komma in ganzer Zahl") << k(PF::Kind::Integer) << "1,5" << "„1,5“ ist keine ganze Zahl.";
        QTest::newRow("über 64 Bit") << k(PF::Kind::Integer) << "9223372036854775808"
                                     << "„9223372036854775808“ ist keine ganze Zahl.";
        // This fits 64 bits and is a valid whole number, so it fails at the limits of the column
        // and gets a different message from the row above.
        QTest::newRow("über 32 Bit") << k(PF::Kind::Integer) << "2147483648"
                                     << "2147483648 liegt außerhalb des Bereichs von -2147483648 bis 2147483647.";
        QTest::newRow("unter 32 Bit") << k(PF::Kind::Integer) << "-2147483649"
                                      << "-2147483649 liegt außerhalb des Bereichs von -2147483648 bis 2147483647.";
        // Six characters for a width of 5, although QString holds 7 units, because the emoji takes
        // two. The message quotes the whole text, not a shortened one.
        QTest::newRow("6 Zeichen") << k(PF::Kind::Text) << "Ä😀xxyZ" << "„Ä😀xxyZ“ ist länger als 5 Zeichen.";
        // QStringLiteral keeps the length of the text; a plain char literal would end at the zero
        // and pass as "a".
        QTest::newRow("Nullzeichen") << k(PF::Kind::Memo) << QStringLiteral("a\0b")
                                     << "Der Wert enthält ein Nullzeichen (Byte 0); solche Werte werden nicht gespeichert.";
        const QString dateWhy = QStringLiteral("„%1“ ist kein Datum (TT.MM.JJJJ oder TT.MM.JJJJ hh:mm:ss).");
        // Refused for different reasons: a day that does not exist, missing parts, zeros, the
        // order year first, a time alone, a year of two digits and the hour 24. The text also
        // serves as the name of its row.
        for (const char *date : {"31.02.2024", "3.2.", "00.00.0000", "2015-12-31", "12:30", "31.12.15", "31.12.2015 24:00"})
            QTest::newRow(date) << k(PF::Kind::DateTime) << date << dateWhy.arg(QLatin1String(date));
    }
    void refusedForms()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QVariant v;
        QString why;
        // Limits made by hand, so both engines are tested against the same ones and no database is
        // needed.
        Db::Column narrow;
        narrow.width = 5;
        narrow.minimum = std::numeric_limits<qint32>::min();
        narrow.maximum = std::numeric_limits<qint32>::max();
        QVERIFY(!PF::FromText(text, PF::Column{"x", PF::Kind(kind)}, &v, &why, narrow));
        QTEST(why, "why");
    }

    // A text as long as its column is taken whole, one character more is refused naming file, line and
    // field; a character beyond 16 bits counts as one, as the databases count it.
    void columnWidths_data()
    {
        QTest::addColumn<bool>("projectFile");
        // Counted from 1, as in the messages; the test subtracts 1 to find the field in its list.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("width");
        QTest::newRow("Titel") << true << 3 << "Titel" << 50;
        QTest::newRow("Projekt erstelltvon") << true << 10 << "erstelltvon" << 5;
        QTest::newRow("Ansprechpartner") << false << 3 << "Ansprechpartner" << 30;
        QTest::newRow("erstelltvon") << false << 9 << "erstelltvon" << 5;
        QTest::newRow("geaendertvon") << false << 10 << "geaendertvon" << 5;
        QTest::newRow("Recnr") << false << 17 << "Recnr" << 10;
        QTest::newRow("Ort") << false << 18 << "Ort" << 50;
    }
    void columnWidths()
    {
        QFETCH(bool, projectFile);
        QFETCH(int, field);
        QFETCH(QString, column);
        QFETCH(int, width);
        const QString path = file(QStringLiteral("w.txt"));
        for (const int length : {width, width + 1}) {
            // Ä, the emoji and Z are three characters, so length - 3 fillers make exactly length.
            // For width 5 that is "Ä😀xxZ", then "Ä😀xxxZ". The Z at the end would be missing if the
            // text were cut to fit.
            const QString text = QStringLiteral("Ä😀") + QString(length - 3, QLatin1Char('x')) + QStringLiteral("Z");
            // The split leaves the CR LF as the last part, so joining the parts with TABs gives a
            // complete line again.
            QStringList project = QString::fromLatin1(ProjectLine).split(QLatin1Char('\t'));
            QStringList record = goodRecord(QStringLiteral("7"));
            (projectFile ? project : record)[field - 1] = text;
            // UTF-8 without and with a byte-order mark.
            writeBytes(path, project.join(QLatin1Char('\t')).toUtf8());
            // The byte-order mark is put in front by hand, since toUtf8() does not write one.
            writeBytes(file(QStringLiteral("std-w.txt")),
                       "\xEF\xBB\xBF" + (record.join(QLatin1Char('\t')) + QStringLiteral("\t\r\n")).toUtf8());
            // Counted anew in each pass, because the first pass stores a project.
            const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
            if (length == width) {
                // The message of an unexpected refusal is shown as the test's failure, which says
                // more than an exception that leaves the function.
                qint64 id = 0;
                try {
                    id = importPair(path);
                } catch (const DbError &e) {
                    QFAIL(qPrintable(e.message()));
                }
                const QString sql = projectFile ? QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?")
                                                : QStringLiteral("SELECT %1 FROM Std WHERE ProjektID = ?");
                QCOMPARE(value(sql.arg(column), {id}).toString(), text);
                // The pass with the fitting text ends here; what follows is for the text one
                // character too long.
                continue;
            }
            QString message;
            try {
                importPair(path);
            } catch (const DbError &e) {
                message = e.message();
            }
            // The place a user needs to find the error: full path, line, and field by number and
            // name. The end of the message then has to give the width of the column.
            const QString where = QStringLiteral("%1, Zeile 1, Feld %2 (%3): ")
                                      .arg(projectFile ? path : file(QStringLiteral("std-w.txt")))
                                      .arg(field)
                                      .arg(column);
            QVERIFY2(message.startsWith(where) && message.endsWith(QStringLiteral("ist länger als %1 Zeichen.").arg(width)),
                     qPrintable(message));
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects);
        }
    }

    // The pair byte for byte, then imported: equal to the source but for the replacements.
    void goldenPair()
    {
        const QString path = file(QStringLiteral("4711.txt"));
        QCOMPARE(PF::ProposedFileName(4711), QStringLiteral("4711.txt"));
        QCOMPARE(PF::WorkRecordFileName(path), file(QStringLiteral("std-4711.txt")));
        const PF::ExportResult r = exportProject(7, path);
        // Two of the four seeded records: 103 belongs to project 8 and 104 to none.
        QCOMPARE(r.workRecords, 2);
        // The umlauts and the euro sign all have a byte in Windows-1252, so neither file needs
        // UTF-8.
        QCOMPARE(r.utf8Files, QStringList());
        QCOMPARE(r.unreadable, QStringList());
        QCOMPARE(readBytes(path), readBytes(goldenDir() + QStringLiteral("4711.txt")));
        QCOMPARE(readBytes(file(QStringLiteral("std-4711.txt"))), readBytes(goldenDir() + QStringLiteral("std-4711.txt")));

        const qint64 id = importPair(path);
        // The import makes a new project and does not overwrite the one it came from, which is
        // still in the table with the same number.
        QVERIFY(id != 7 && id != 8);
        // After the import the dataset stands on the new project.
        QCOMPARE(projekt->currentKey().toLongLong(), id);
        const auto p = [&](const char *col) {
            return value(QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?").arg(QLatin1String(col)), {id});
        };
        QCOMPARE(p("Nr").toInt(), 4711);
        QCOMPARE(p("Titel").toString(), QStringLiteral("Netz plan Müller")); // the TAB as a blank
        QCOMPARE(p("Beschreibung").toString(), QStringLiteral("Erster Absatz\r\nZweiter Absatz: 5 € für Öl"));
        QCOMPARE(DbDate::fromDb(p("Beginn")), WallClock(QDate(2024, 3, 1)));
        QVERIFY(p("Ende").isNull());
        QCOMPARE(p("abgerechnet").toInt(), 0); // not carried
        // The insert stamp comes from the file, the change stamp is today's and the importing user's.
        QCOMPARE(DbDate::fromDb(p("erstellt")), WallClock(QDate(2024, 2, 28)));
        QCOMPARE(p("erstelltvon").toString(), QStringLiteral("HM"));
        QCOMPARE(DbDate::fromDb(p("geaendert")).date(), QDate::currentDate());
        QCOMPARE(p("geaendertvon").toString(), QStringLiteral("EM"));

        // The records as they were, read back through the same statement; contents with CR LF now.
        const QString cols = QStringLiteral("Nr, adrkdnr, Ansprechpartner, Mitarbeiter, Datum, DatumEnde, erstellt, geaendert, "
                                            "erstelltvon, geaendertvon, Abrechnen, Inhalt, Notizen, Typ, DauerReal, "
                                            "DauerAbrechnung, Recnr, Ort, AB, Abgerechnet");
        QSqlQuery before, after;
        // Sorting by id pairs the rows, since the import stores the records in the order of the
        // file and the export wrote them by id.
        QVERIFY(Db::exec(db, QStringLiteral("SELECT %1 FROM Std WHERE ProjektID = 7 ORDER BY id").arg(cols), {}, nullptr, &before));
        QVERIFY(Db::exec(db, QStringLiteral("SELECT %1 FROM Std WHERE ProjektID = ? ORDER BY id").arg(cols), {id}, nullptr, &after));
        int rows = 0;
        while (before.next()) {
            QVERIFY(after.next());
            const RowValues a(before), b(after);
            // Columns 0 to 17 are the 18 fields of the file and have to match. For a record that
            // includes the change stamp, which is kept here, unlike the project's. Columns 18 and
            // 19, AB and Abgerechnet, are checked separately after the loop.
            for (int c = 0; c < 18; ++c) {
                QVariant want = a.value(c);
                // The bare LF of record 101 became two backspaces in the file and returns as CR
                // LF; the contents of 102 had CR LF from the start.
                if (c == 11 && want.toString() == QStringLiteral("Kabel verlegt\nPatchfeld"))
                    want = QStringLiteral("Kabel verlegt\r\nPatchfeld");
                QCOMPARE(b.value(c).isNull(), want.isNull());
                if (!want.isNull())
                    QCOMPARE(b.value(c).toString(), want.toString());
            }
            // Record 101 has AB-1 and is closed in the source, so these two checks show that the
            // import leaves both behind.
            QVERIFY(b.value(18).isNull()); // AB is not carried
            QCOMPARE(b.value(19).toInt(), 0);
            ++rows;
        }
        // Makes sure the loop compared something; the check after it rules out an extra record in
        // the copy.
        QCOMPARE(rows, 2);
        QVERIFY(!after.next());
    }

    // Files of older exports: the zero date, letter case of the flags, an empty number, an empty yes/no field,
    // a second project line.
    void oldFiles()
    {
        const QString path = file(QStringLiteral("alt.txt"));
        // The zero date stands in the end date and in the insert stamp of the first line, and both
        // have to become NULL. The second line is well formed, so it is skipped for its position
        // and not because it could not be read.
        writeBytes(path, "12\t10020\tAlt\t\t01.03.2024\t30.12.1899\t1\t30.12.1899\t\tHM\t\t\r\n"
                         "13\t10020\tZweite Zeile\t\t\t\t1\t\t\tHM\t\t\r\n");
        QStringList rec = goodRecord();
        rec[10] = QStringLiteral("WAHR");
        rec[15] = QString(); // no billed hours
        QStringList rec2 = goodRecord(QStringLiteral("2"));
        rec2[10] = QStringLiteral("falsch");
        QStringList rec3 = goodRecord(QStringLiteral("3"));
        // Read as null by FromText, yet stored as 0; the query for Nr = 3 below checks that.
        rec3[10] = QString(); // stored as no
        writeBytes(file(QStringLiteral("std-alt.txt")), recordLine(rec) + recordLine(rec2) + recordLine(rec3));
        const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
        const qint64 id = importPair(path);
        // One project more, not two: just the first line was imported.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects + 1);
        QVERIFY(value(QStringLiteral("SELECT Ende FROM Projekt WHERE id = ?"), {id}).isNull());
        QVERIFY(value(QStringLiteral("SELECT erstellt FROM Projekt WHERE id = ?"), {id}).isNull());
        QCOMPARE(value(QStringLiteral("SELECT Titel FROM Projekt WHERE id = ?"), {id}).toString(), QStringLiteral("Alt"));
        QCOMPARE(value(QStringLiteral("SELECT Abrechnen FROM Std WHERE ProjektID = ? AND Nr = 1"), {id}).toInt(), 1);
        QCOMPARE(value(QStringLiteral("SELECT Abrechnen FROM Std WHERE ProjektID = ? AND Nr = 2"), {id}).toInt(), 0);
        QCOMPARE(value(QStringLiteral("SELECT Abrechnen FROM Std WHERE ProjektID = ? AND Nr = 3"), {id}).toInt(), 0);
        QVERIFY(value(QStringLiteral("SELECT DauerAbrechnung FROM Std WHERE ProjektID = ? AND Nr = 1"), {id}).isNull());
    }

    // A bad file stores nothing and says where.
    void errors_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QByteArray>("records"); // empty: no work-record file
        QTest::addColumn<QStringList>("message");
        QByteArray five;
        for (int i = 1; i <= 5; ++i) {
            QStringList rec = goodRecord(QString::number(i));
            if (i == 3)
                rec[4] = QStringLiteral("31.02.2024");
            five += recordLine(rec);
        }
        QStringList badInt = goodRecord();
        badInt[13] = QStringLiteral("zwei");
        QStringList badNumber = goodRecord();
        badNumber[14] = QStringLiteral("1,2,5");
        QTest::newRow("Datum in Zeile 3 von 5") << ProjectLine << five
                                                << QStringList{"std-p.txt, Zeile 3, Feld 5 (Datum)", "31.02."};
        QTest::newRow("ganze Zahl") << ProjectLine << recordLine(badInt) << QStringList{"Zeile 1, Feld 14 (Typ)", "„zwei“"};
        QTest::newRow("Zahl") << ProjectLine << recordLine(badNumber) << QStringList{"Feld 15 (DauerReal)", "„1,2,5“"};
        QTest::newRow("Projektzeile") << QByteArray("x\t10020\tImport\r\n") << recordLine(goodRecord())
                                      << QStringList{"p.txt, Zeile 1:", "nur 3 von 11 Feldern"};
        // The second file is not written at all for this row, so reading fails after the project
        // file was read well.
        QTest::newRow("Leistungsbogen-Datei fehlt") << ProjectLine << QByteArray()
                                                    << QStringList{"std-p.txt", "nicht vorhanden"};
        // Both files can be read here, and the project is refused when it is stored; the row shows
        // that a failure at this late step leaves nothing behind either.
        QTest::newRow("ohne Titel") << QByteArray("4711\t10020\t\t\t\t\t1\t\t\tHM\t\t\r\n") << recordLine(goodRecord())
                                    << QStringList{ProjectText::TitleMissing};
    }
    void errors()
    {
        QFETCH(QByteArray, project);
        QFETCH(QByteArray, records);
        QFETCH(QStringList, message);
        const QString path = file(QStringLiteral("p.txt"));
        writeBytes(path, project);
        if (!records.isEmpty())
            writeBytes(file(QStringLiteral("std-p.txt")), records);
        const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM Std"));
        QString text;
        try {
            importPair(path);
        } catch (const DbError &e) {
            text = e.message();
        }
        // If the import went through, text is empty and the first part is not found, so this loop
        // also catches a refusal that did not happen.
        for (const QString &part : message)
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std")), stored);
        // A refused project must not leave the dataset in an unfinished insert.
        QCOMPARE(projekt->state(), Dataset::State::Browse);
    }

    // A project without work records gives an empty work-record file and comes back without them; the same
    // pair imported twice gives two projects with the same number.
    void noRecordsAndTwice()
    {
        // Record 103 was the only one of project 8.
        QVERIFY(Db::exec(db, "DELETE FROM Std WHERE ProjektID = 8"));
        const QString path = file(QStringLiteral("4712.txt"));
        QCOMPARE(exportProject(8, path).workRecords, 0);
        // The file is there and has no bytes; for a missing one readBytes() would give its marker.
        QCOMPARE(readBytes(file(QStringLiteral("std-4712.txt"))), QByteArray());
        const qint64 a = importPair(path), b = importPair(path);
        QVERIFY(a != b);
        // The seeded project and the two imports. The number is not unique, which is why the ids
        // are compared above.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE Nr = 4712")), 3);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID IN (?, ?)"), {a, b}).toInt(), 0);
    }

    // A work-record file that cannot be replaced keeps the old pair.
    void blockedWorkRecordFile()
    {
        const QString path = file(QStringLiteral("4711.txt"));
        writeBytes(path, "alt\r\n");
        // A folder with the name of the second file: it cannot be replaced, while the project file
        // could be.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("std-4711.txt")));
        QString text;
        try {
            exportProject(7, path);
        } catch (const DbError &e) {
            text = e.message();
        }
        QVERIFY2(text.contains(QStringLiteral("std-4711.txt")) && text.contains(QStringLiteral("unverändert")), qPrintable(text));
        QCOMPARE(readBytes(path), QByteArray("alt\r\n"));
        // The folder itself is not listed. The one name left shows that no partly written file
        // stayed next to the old one.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("4711.txt")});
    }

    // Characters Windows-1252 has no byte for, and 1252 text whose bytes would read as UTF-8, make the export
    // write that file as UTF-8 with a byte-order mark; both come back unchanged. The other file stays 1252.
    void beyondWin1252()
    {
        // Ő has no byte in Windows-1252. The last two letters do, but their bytes C3 BC would be
        // read as the UTF-8 form of ü, so they must come back as two characters.
        QVERIFY(Db::exec(db, "UPDATE Projekt SET Titel = ? WHERE id = 8", {QStringLiteral("Őrség Ã¼")}));
        QVERIFY(Db::exec(db, "UPDATE Std SET Ort = ? WHERE id = 103", {QStringLiteral("Győr 😀")}));
        // The update went past the dataset, and exportProject() takes the project's values from
        // it, so it has to be read again.
        projekt->Refresh();
        const QString path = file(QStringLiteral("4712.txt"));
        PF::ExportResult r = exportProject(8, path);
        QCOMPARE(r.utf8Files, (QStringList{path, file(QStringLiteral("std-4712.txt"))}));
        // The literal is split after BF because a hex escape takes in every hex digit that follows
        // and would swallow the 4712.
        QVERIFY(readBytes(path).startsWith("\xEF\xBB\xBF" "4712\t10020\t\xC5\x90rs\xC3\xA9g \xC3\x83\xC2\xBC\t"));
        QVERIFY(readBytes(file(QStringLiteral("std-4712.txt"))).contains("\tGy\xC5\x91r \xF0\x9F\x98\x80\t"));
        const qint64 id = importPair(path);
        QCOMPARE(value(QStringLiteral("SELECT Titel FROM Projekt WHERE id = ?"), {id}).toString(), QStringLiteral("Őrség Ã¼"));
        QCOMPARE(value(QStringLiteral("SELECT Ort FROM Std WHERE ProjektID = ?"), {id}).toString(), QStringLiteral("Győr 😀"));

        QVERIFY(Db::exec(db, "UPDATE Projekt SET Titel = ? WHERE id = 8", {QStringLiteral("Größe")}));
        projekt->Refresh();
        r = exportProject(8, path);
        // The new title fits Windows-1252, so the project file goes back to it, while the place of
        // record 103 still forces UTF-8 on the other. The choice is made for each file by itself.
        QCOMPARE(r.utf8Files, QStringList{file(QStringLiteral("std-4712.txt"))});
        // One byte each for ö and ß, and no byte-order mark in front. The literal is split because
        // the e would count as a hex digit.
        QVERIFY(readBytes(path).startsWith("4712\t10020\tGr\xF6\xDF" "e\t"));
    }

    // Files as users and other programs bring them, through the functions the import command calls: what
    // is stored, or the message (file, line, field) with nothing stored.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("records"); // -1: refused
        QTest::addColumn<QStringList>("message");
        QTest::addColumn<QString>("probe"); // a value of the new project (? is its id), as text
        QTest::addColumn<QString>("expected");
        const QString inhalt = QStringLiteral("SELECT Inhalt FROM Std WHERE ProjektID = ? ORDER BY id");
        // The probe counts the records whose hours came out as the expected numbers, so 2 means
        // that both lines were read correctly.
        QTest::newRow("Exponenten älterer Exporte") << "exponent.txt" << 2 << QStringList()
            << "SELECT COUNT(*) FROM Std WHERE ProjektID = ? AND DauerReal = 0.000001 AND DauerAbrechnung IN (1.5E20, 1E15)"
            << "2";
        // Sorted backwards, so the first value is that of the last record: the file was split at
        // each CR and its last line was not dropped.
        QTest::newRow("nur CR als Zeilenende") << "cr.txt" << 3 << QStringList()
            << "SELECT Inhalt FROM Std WHERE ProjektID = ? ORDER BY id DESC" << "Drei";
        QTest::newRow("UTF-8 mit BOM") << "bom.txt" << 1 << QStringList()
            << "SELECT Titel FROM Projekt WHERE id = ?" << "Größe Őrs";
        // This row and the next expect the same text from different encodings; the reader has to
        // tell them apart by the bytes, as neither has a byte-order mark.
        QTest::newRow("UTF-8 ohne BOM") << "linux.txt" << 1 << QStringList() << inhalt << "Müller € prüft";
        QTest::newRow("Windows-1252") << "win1252.txt" << 1 << QStringList() << inhalt << "Müller € prüft";
        QTest::newRow("Tag null mit Zeit") << "tagnull.txt" << 1 << QStringList()
            << "SELECT Datum FROM Std WHERE ProjektID = ?" << "1899-12-30 08:00:00";
        QTest::newRow("Titel zu lang") << "lang.txt" << -1
            << QStringList{"lang.txt, Zeile 1, Feld 3 (Titel): ", "ist länger als 50 Zeichen."} << QString() << QString();
        QTest::newRow("Ort zu lang in Zeile 2") << "ortlang.txt" << -1
            << QStringList{"std-ortlang.txt, Zeile 2, Feld 18 (Ort): ", "ist länger als 50 Zeichen."} << QString() << QString();
        QTest::newRow("Zahl mit Einheit") << "zahl.txt" << -1
            << QStringList{"std-zahl.txt, Zeile 1, Feld 15 (DauerReal): „1,5 Std.“ ist keine Zahl."} << QString() << QString();
        QTest::newRow("Nullzeichen") << "nul.txt" << -1
            << QStringList{"std-nul.txt, Zeile 2, Feld 12 (Inhalt): Der Wert enthält ein Nullzeichen (Byte 0)"} << QString()
            << QString();
        QTest::newRow("umbenanntes DOCX") << "docx.txt" << -1 << QStringList{"docx.txt, Zeile 1: die Zeile hat nur"}
                                         << QString() << QString();
        // The same file has a different outcome on each engine: 4294967296 is beyond the 32-bit
        // column of PostgreSQL, while SQLite stores whole numbers of 64 bits.
        if (m_dialect == Dialect::PostgreSQL)
            QTest::newRow("64 Bit auf PostgreSQL") << "int64.txt" << -1
                << QStringList{"std-int64.txt, Zeile 1, Feld 1 (Nr): 4294967296 liegt außerhalb"} << QString() << QString();
        else
            QTest::newRow("64 Bit auf SQLite") << "int64.txt" << 1 << QStringList()
                << "SELECT Nr FROM Std WHERE ProjektID = ?" << "4294967296";
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, records);
        QFETCH(QStringList, message);
        QFETCH(QString, probe);
        const QString folder = qEnvironmentVariable("LB_SOURCE_DIR", QStringLiteral(LB_SOURCE_DIR_DEFAULT)) +
                               QStringLiteral("/tests/files/projectfiles/");
        // A missing file would be reported as a refusal too, so its absence is made a failure of
        // its own.
        QVERIFY(QFile::exists(folder + name));
        const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM Std"));
        QString text;
        qint64 id = 0;
        try {
            id = importPair(folder + name);
        } catch (const DbError &e) {
            text = e.message();
        }
        if (records < 0) {
            for (const QString &part : message)
                QVERIFY2(text.contains(part), qPrintable(text));
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std")), stored);
            return;
        }
        QVERIFY2(text.isEmpty(), qPrintable(text));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID = ?"), {id}).toInt(), records);
        const QVariant v = value(probe, {id});
        // PostgreSQL's driver returns a date as QDateTime and SQLite as the stored text.
        // DbDate::toDb brings the first into the form of the second, so one expected text serves
        // both.
        QTEST(v.metaType().id() == QMetaType::QDateTime ? DbDate::toDb(v.toDateTime()) : v.toString(), "expected");
    }

    // Generated projects of extreme values, exported and imported into a fresh database, come back as they
    // were made; the fixed seed keeps the run the same (projectfiles_bench --property N runs more).
    void propertyRoundTrip()
    {
        // Two databases of its own, apart from the one init() seeded, so that the comparison meets
        // nothing but generated projects.
        lbtest::TestFolder from(true, m_dialect), fresh(true, m_dialect);
        // The error texts of both folders are joined; the one that succeeded adds nothing of use
        // but does no harm to the message.
        QVERIFY2(from.ok() && fresh.ok(), qPrintable(from.error() + fresh.error()));
        {
            QSqlDatabase source = from.openWork(QStringLiteral("from"));
            QSqlDatabase target = fresh.openWork(QStringLiteral("fresh"));
            // Declared after the handle it works on and therefore destroyed before it, when the
            // block ends. The connections can be removed only after that.
            Dataset into(target);
            into.setTableName(QStringLiteral("Projekt"));
            BindProjectRules(into);
            into.Open();
            const roundtrip::Outcome o = roundtrip::run(source, into, dir->path(), 20260101, 24);
            // At most 20 differences are printed, so one systematic error does not flood the log.
            QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.mid(0, 20).join(QLatin1Char('\n'))));
            QCOMPARE(o.projects, 24);
            QCOMPARE(o.imported.size(), 24);
            // These two checks guard the test itself: with hardly any records, or none that need
            // UTF-8, the run would pass without proving much.
            QVERIFY(o.records > 24 * 5);
            QVERIFY(o.utf8Files > 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("from"));
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    }

    // The user cancels in the progress: a project goes with all its work records or not at all. The export
    // keeps the old pair; reading and storing store nothing, also after a first statement of ten records.
    void cancelled_data()
    {
        QTest::addColumn<QString>("phase"); // export, read, store
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("step");  // the first step's text
        QTest::newRow("export after the first record") << "export" << 1 << "Leistungsbogen 1 von 2";
        QTest::newRow("reading after 5 lines") << "read" << 5 << "Zeile 1 von 14";
        // The first statement stores ten records, so a cancel after twelve comes when rows are
        // already in the table and have to be taken back.
        QTest::newRow("storing after 12 records") << "store" << 12 << "Leistungsbogen 1 von 13";
    }
    void cancelled()
    {
        QFETCH(QString, phase);
        QFETCH(int, cancelAt);
        QFETCH(QString, step);
        const QString path = file(QStringLiteral("13.txt"));
        writeBytes(path, "alt\r\n");
        writeBytes(file(QStringLiteral("std-13.txt")), "alt\r\n");
        // For the two import phases the old content is replaced by a good pair of 13 records, so
        // that cancelling is the one thing that can stop the import.
        if (phase != QLatin1String("export")) {
            writeBytes(path, ProjectLine);
            QByteArray lines;
            for (int i = 1; i <= 13; ++i)
                lines += recordLine(goodRecord(QString::number(i)));
            writeBytes(file(QStringLiteral("std-13.txt")), lines); // ends with a line end: 14 lines
        }
        const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM Std"));
        QVERIFY(projekt->Locate(QStringLiteral("id"), 8));
        ScriptedProgress progress(cancelAt);
        bool thrown = false;
        try {
            if (phase == QLatin1String("export")) {
                QVERIFY(projekt->Locate(QStringLiteral("id"), 7));
                QVariantList values;
                for (const PF::Column &c : PF::ProjectColumns())
                    values << projekt->value(QLatin1String(c.name));
                // The temporary progress lives until the end of the whole statement, so the
                // pointer is valid during the export.
                PF::ExportProjectFiles(db, values, 7, path, startProgress(QStringLiteral("Projekt exportieren")).get());
            } else {
                // Read without a progress, so its line does not count towards cancelAt.
                const QVariantList project = PF::ReadProjectFile(path, db);
                const std::unique_ptr<Progress> reading = startProgress(QStringLiteral("Projekt importieren"));
                // In the "store" phase reading gets no progress. The steps counted are then those
                // of storing alone, and the first text is "Leistungsbogen 1 von 13".
                const QList<QVariantList> records =
                    PF::ReadWorkRecordFile(file(QStringLiteral("std-13.txt")), db,
                                           phase == QLatin1String("read") ? reading.get() : nullptr);
                PF::StoreProjectImport(*projekt, project, records, reading.get());
            }
        } catch (const PF::Cancelled &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(progress.cancelled);
        // One text more than steps done: with cancelAt 5, the sixth step has been announced when
        // the cancel takes effect.
        QCOMPARE(progress.whats.size(), cancelAt + 1);
        QCOMPARE(progress.whats.first(), step);
        // A cancelled export must leave the old pair in place. The import phases wrote their own
        // files above, and there the old text must be gone.
        QCOMPARE(readBytes(path).startsWith("alt"), phase == QLatin1String("export"));
        QCOMPARE(readBytes(file(QStringLiteral("std-13.txt"))).startsWith("alt"), phase == QLatin1String("export"));
        // The two names and nothing else: a cancelled export cleans up what it had begun to write.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{QStringLiteral("13.txt"), QStringLiteral("std-13.txt")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std")), stored);
        QCOMPARE(projekt->state(), Dataset::State::Browse);
    }

    // A work record the database refuses (the 13th, after a first statement of ten) leaves neither the
    // project nor any record behind, and the project table where it was.
    void refusedRecordStoresNothing()
    {
        const QString path = file(QStringLiteral("13.txt"));
        writeBytes(path, ProjectLine);
        QByteArray lines;
        for (int i = 1; i <= 13; ++i)
            lines += recordLine(goodRecord(QString::number(i)));
        writeBytes(file(QStringLiteral("std-13.txt")), lines);
        // Records 1 to 12 are accepted and the 13th is refused by the database itself, at a point
        // where the project and the first ten records have already been inserted.
        QVERIFY(lbtest::refuseStatements(db, QStringLiteral("INSERT"), QStringLiteral("Std"), QStringLiteral("NEW.Nr = 13")));
        const int projects = count(QStringLiteral("SELECT COUNT(*) FROM Projekt"));
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM Std"));
        QVERIFY(projekt->Locate(QStringLiteral("id"), 8));
        QString text;
        try {
            importPair(path);
        } catch (const DbError &e) {
            text = e.message();
        }
        // The word from the refusal set up above; it shows that the import failed for this reason
        // and not for some other.
        QVERIFY2(text.contains(QStringLiteral("Testfehler")), qPrintable(text));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Projekt")), projects);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Std")), stored);
        QCOMPARE(projekt->state(), Dataset::State::Browse);
        // The dataset's own count has to agree with the table, so the project that was taken back
        // is gone from its rows as well.
        QCOMPARE(projekt->RecordCount(), projects);
        // Takes the refusal away again, and checks that this works.
        QVERIFY(lbtest::allowStatements(db, QStringLiteral("Std")));
    }
};

// Runs the whole class once for each engine; the Qt application object has to exist before the
// database drivers are loaded.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstProjectFiles>(argc, argv);
}

#include "tst_projectfiles.moc"
