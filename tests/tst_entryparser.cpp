/*
 * Pins how typed dates, times, combined entries and numbers are read, and the exact German message
 * given when one is refused. Data functions fill tables of input, expected value and message, and
 * the test of the same name runs once per row and hands the text to the parser under test. Parsers
 * return success as a bool and write the value and the message through pointers, so tests check
 * all three. Dates depend on a fixed current day, 17 May 2026, which keeps results independent of
 * the calendar. The last table reads the same text in two ways to show where the stricter forms
 * differ.
 */
#include "core/data/EntryParser.h"

#include <QtTest>

using namespace lb;

// What a user types into date, time and number fields, read as a whole.
class TstEntryParser : public QObject {
    Q_OBJECT
    const QDate today{2026, 5, 17};

private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so rename both together; a test
    // whose table is not found fails at its first QFETCH.
    void dates_data();
    void dates();
    void times_data();
    void times();
    void dateTimes_data();
    void dateTimes();
    void numbers_data();
    void numbers();
    void wholeNumberRange();
    void maskedAndPlainForms_data();
    void maskedAndPlainForms();
};

void TstEntryParser::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: refused
    QTest::addColumn<QString>("reason");
    // Rows that leave the year out get it from the fixed current day: "3.2." becomes 3 February
    // 2026, although that day has already passed in May.
    const QDate feb3(2026, 2, 3);
    QTest::newRow("day and month") << "3.2." << feb3 << "";
    QTest::newRow("without the last point") << "3.2" << feb3 << "";
    QTest::newRow("full") << "03.02.2026" << feb3 << "";
    QTest::newRow("blanks around") << "  3.2.2026 " << feb3 << "";
    QTest::newRow("two-digit year") << "3.2.26" << feb3 << "";
    // This row and the next hold both sides of the two-digit year split: 49 still goes to the
    // 2000s, 50 goes to the 1900s.
    QTest::newRow("49 is 2049") << "3.2.49" << QDate(2049, 2, 3) << "";
    QTest::newRow("50 is 1950") << "3.2.50" << QDate(1950, 2, 3) << "";
    // Without separators the length decides the split: 030226 is read as 03, 02, 26 and 03022026
    // as 03, 02, 2026. Four digits are refused further down.
    QTest::newRow("six digits") << "030226" << feb3 << "";
    QTest::newRow("eight digits") << "03022026" << feb3 << "";
    QTest::newRow("ISO") << "2026-02-03" << feb3 << "";
    QTest::newRow("leap day") << "29.2.2028" << QDate(2028, 2, 29) << "";
    QTest::newRow("far bound") << "1.1.2200" << QDate(2200, 1, 1) << "";
    // The month is named together with the year that was filled in, since the number of days can
    // depend on it.
    QTest::newRow("31.02.") << "31.02." << QDate() << "'31.02.' ist kein gültiges Datum – der Februar 2026 hat 28 Tage.";
    QTest::newRow("29.2. of a common year") << "29.2.2027" << QDate()
                                            << "'29.2.2027' ist kein gültiges Datum – der Februar 2027 hat 28 Tage.";
    QTest::newRow("31.04.") << "31.4.26" << QDate() << "'31.4.26' ist kein gültiges Datum – der April 2026 hat 30 Tage.";
    // A day below the range gets the same message as one above it, with the length of the month.
    QTest::newRow("day 0") << "0.3.2026" << QDate() << "'0.3.2026' ist kein gültiges Datum – der März 2026 hat 31 Tage.";
    QTest::newRow("month 13") << "1.13.2026" << QDate() << "'1.13.2026' ist kein gültiges Datum – einen Monat 13 gibt es nicht.";
    QTest::newRow("six digits, no such day") << "310226" << QDate()
                                             << "'310226' ist kein gültiges Datum – der Februar 2026 hat 28 Tage.";
    QTest::newRow("three-digit year") << "3.2.226" << QDate()
                                      << "'3.2.226' ist kein gültiges Datum – das Jahr bitte zwei- oder vierstellig eingeben.";
    QTest::newRow("before 1900") << "3.2.1899" << QDate()
                                 << "'3.2.1899' ist kein gültiges Datum – Jahre vor 1900 sind nicht möglich.";
    // A day without a month is unfinished rather than unreadable, so it has its own hint. The
    // quoted input is put in front of this shared ending.
    const QString incomplete = " ist kein vollständiges Datum – bitte Tag und Monat eingeben, z. B. 3.2. oder 03.02.2026.";
    QTest::newRow("day with point") << "3." << QDate() << "'3.'" + incomplete;
    QTest::newRow("day alone") << "3" << QDate() << "'3'" + incomplete;
    const QString unreadable = " ist kein Datum – bitte als TT.MM.JJJJ eingeben, z. B. 03.02.2026.";
    QTest::newRow("text") << "abc" << QDate() << "'abc'" + unreadable;
    // The month part has too many digits to be a month, so the entry counts as unreadable and is
    // not reported as a month that does not exist.
    QTest::newRow("year glued to month") << "5.32026" << QDate() << "'5.32026'" + unreadable;
    QTest::newRow("slashes") << "3/2/2026" << QDate() << "'3/2/2026'" + unreadable;
    QTest::newRow("four digits") << "0302" << QDate() << "'0302'" + unreadable;
    QTest::newRow("a time") << "8:00" << QDate() << "'8:00'" + unreadable;
    // These are Arabic-Indic digits. QChar::isDigit accepts them, so a parser relying on it would
    // take this entry; only 0 to 9 may count.
    QTest::newRow("other digits") << QString::fromUtf8("٣.٢.2026") << QDate() << QString::fromUtf8("'٣.٢.2026'") + unreadable;
    // A lone blank counts as empty: outer blanks are dropped first, and the message then has
    // nothing to quote.
    QTest::newRow("empty") << " " << QDate() << "Bitte ein Datum eingeben.";
}

void TstEntryParser::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QFETCH(QString, reason);
    // A date no row expects, so both a missing write on success and a stray write on refusal show
    // up.
    QDate d(1999, 9, 9);
    QString why;
    QCOMPARE(ParseDateEntry(text, &d, &why, today), expected.isValid());
    QCOMPARE(why, reason);
    QCOMPARE(d, expected.isValid() ? expected : QDate(1999, 9, 9)); // a refusal leaves the value alone
}

void TstEntryParser::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("expected");
    QTest::addColumn<QString>("reason");
    QTest::newRow("h:mm") << "8:05" << QTime(8, 5) << "";
    QTest::newRow("hh:mm") << "21:45" << QTime(21, 45) << "";
    QTest::newRow("22:00") << "22:00" << QTime(22, 0) << "";
    // QTime(0, 0) is valid while a default QTime() is not, so midnight must not be mistaken for a
    // refusal.
    QTest::newRow("midnight") << "0:00" << QTime(0, 0) << "";
    QTest::newRow("with seconds") << "08:05:30" << QTime(8, 5, 30) << "";
    QTest::newRow("point") << "8.05" << QTime(8, 5) << "";
    // One or two digits alone are the hour. With three or four, the last two are the minutes, so
    // 805 gives 8 and 05.
    QTest::newRow("hour") << "8" << QTime(8, 0) << "";
    QTest::newRow("two-digit hour") << "22" << QTime(22, 0) << "";
    QTest::newRow("three digits") << "805" << QTime(8, 5) << "";
    QTest::newRow("four digits") << "0805" << QTime(8, 5) << "";
    const QString range = " ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten von 0 bis 59.";
    QTest::newRow("25:70") << "25:70" << QTime() << "'25:70'" + range;
    QTest::newRow("24:00") << "24:00" << QTime() << "'24:00'" + range;
    QTest::newRow("8:60") << "8:60" << QTime() << "'8:60'" + range;
    // Split like 0805 into 25 and 70, so it is refused for its range and not for its shape.
    QTest::newRow("2570") << "2570" << QTime() << "'2570'" + range;
    QTest::newRow("seconds 61") << "8:05:61" << QTime() << "'8:05:61'" + range;
    const QString incomplete = " ist keine vollständige Uhrzeit – die Minuten bitte zweistellig eingeben, z. B. 08:05.";
    QTest::newRow("8:") << "8:" << QTime() << "'8:'" + incomplete;
    // One minute digit is not completed by guessing, as 8:5 could mean 8:05 or 8:50.
    QTest::newRow("one-digit minutes") << "8:5" << QTime() << "'8:5'" + incomplete;
    QTest::newRow("8:05:") << "8:05:" << QTime() << "'8:05:'" + incomplete;
    const QString unreadable = " ist keine Uhrzeit – bitte als hh:mm eingeben, z. B. 08:05.";
    QTest::newRow("text") << "abc" << QTime() << "'abc'" + unreadable;
    // A point may separate hour and minutes, but the second one at the end makes this unreadable
    // instead of hour 31 out of range.
    QTest::newRow("a date") << "31.02." << QTime() << "'31.02.'" + unreadable;
    QTest::newRow("five digits") << "08050" << QTime() << "'08050'" + unreadable;
    QTest::newRow("three-digit minutes") << "8:050" << QTime() << "'8:050'" + unreadable;
    QTest::newRow("empty") << "" << QTime() << "Bitte eine Uhrzeit eingeben.";
}

void TstEntryParser::times()
{
    QFETCH(QString, text);
    QFETCH(QTime, expected);
    QFETCH(QString, reason);
    // Starts invalid, and refused rows expect an invalid time, so the last comparison also proves
    // that a refusal wrote nothing.
    QTime t;
    QString why;
    QCOMPARE(ParseTimeEntry(text, &t, &why), expected.isValid());
    QCOMPARE(why, reason);
    QCOMPARE(t, expected);
}

void TstEntryParser::dateTimes_data()
{
    QTest::addColumn<QString>("text");
    // Success needs its own column here: an accepted entry may hold only a date or only a time, so
    // an invalid half does not mean refusal.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("reason");
    const QDate feb3(2026, 2, 3);
    QTest::newRow("date and time") << "03.02.2026 08:05" << true << feb3 << QTime(8, 5) << "";
    QTest::newRow("short date, digit time") << "3.2. 0805" << true << feb3 << QTime(8, 5) << "";
    QTest::newRow("blanks between") << "3.2.26   8:05" << true << feb3 << QTime(8, 5) << "";
    QTest::newRow("date alone") << "3.2.26" << true << feb3 << QTime() << "";
    QTest::newRow("time alone") << "8:05" << true << QDate() << QTime(8, 5) << "";
    // Four digits alone are taken as a time, which fits the date parser refusing them.
    QTest::newRow("digit time alone") << "0805" << true << QDate() << QTime(8, 5) << "";
    QTest::newRow("no such day") << "31.02.2026 08:00" << false << QDate() << QTime()
                                 << "'31.02.2026 08:00' ist kein gültiges Datum – der Februar 2026 hat 28 Tage.";
    // The message quotes the whole entry although only the time is wrong, and the readable date
    // must not reach the result either.
    QTest::newRow("no such time") << "3.2.2026 25:70" << false << QDate() << QTime()
                                  << "'3.2.2026 25:70' ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die "
                                     "Minuten von 0 bis 59.";
    QTest::newRow("time half typed") << "3.2.2026 8:" << false << QDate() << QTime()
                                     << "'3.2.2026 8:' ist keine vollständige Uhrzeit – die Minuten bitte zweistellig "
                                        "eingeben, z. B. 08:05.";
    QTest::newRow("three parts") << "3.2.2026 8:00 Uhr" << false << QDate() << QTime()
                                 << "'3.2.2026 8:00 Uhr' ist kein Datum mit Uhrzeit – bitte als TT.MM.JJJJ hh:mm "
                                    "eingeben, z. B. 03.02.2026 08:05.";
    QTest::newRow("day alone") << "3." << false << QDate() << QTime()
                               << "'3.' ist kein vollständiges Datum – bitte Tag und Monat eingeben, z. B. 3.2. oder "
                                  "03.02.2026.";
}

void TstEntryParser::dateTimes()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, reason);
    DateTimeEntry e;
    QString why;
    QCOMPARE(ParseDateTimeEntry(text, &e, &why, today), ok);
    QCOMPARE(why, reason);
    QCOMPARE(e.date, date);
    QCOMPARE(e.time, time);
}

void TstEntryParser::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("whole"); // also a whole number
    QTest::addColumn<QString>("reason");
    QTest::newRow("decimal comma") << "12,5" << true << 12.5 << false << "";
    QTest::newRow("grouped") << "1.234,5" << true << 1234.5 << false << "";
    // A point followed by three digits groups thousands, so this is one thousand and not 1.0.
    QTest::newRow("thousand") << "1.000" << true << 1000.0 << true << "";
    QTest::newRow("millions") << "-1.234.567" << true << -1234567.0 << true << "";
    // Digits may be missing before the comma but not after it: ",5" is 0.5, while "3," is refused
    // below.
    QTest::newRow("comma first") << ",5" << true << 0.5 << false << "";
    // The value decides whether a number is whole, not the absence of a comma.
    QTest::newRow("whole with zero decimals") << "3,0" << true << 3.0 << true << "";
    QTest::newRow("sign and blanks") << " +7 " << true << 7.0 << true << "";
    // The point is not followed by a group of three, so the message suggests the comma form. With
    // a comma present as well, as in the next row, no suggestion is made.
    QTest::newRow("decimal point") << "12.5" << false << 0.0 << false
                                   << "'12.5' ist keine gültige Zahl – das Dezimalzeichen ist das Komma (12,5).";
    QTest::newRow("bad grouping") << "1.23,4" << false << 0.0 << false << "'1.23,4' ist keine Zahl.";
    QTest::newRow("comma without digits") << "3," << false << 0.0 << false
                                          << "'3,' ist keine vollständige Zahl – nach dem Komma fehlen die Ziffern.";
    QTest::newRow("two commas") << "1,2,3" << false << 0.0 << false << "'1,2,3' ist keine Zahl.";
    QTest::newRow("sign alone") << "-" << false << 0.0 << false << "'-' ist keine Zahl.";
    QTest::newRow("exponent") << "1e5" << false << 0.0 << false << "'1e5' ist keine Zahl.";
    QTest::newRow("text") << "abc" << false << 0.0 << false << "'abc' ist keine Zahl.";
    QTest::newRow("empty") << "" << false << 0.0 << false << "Bitte eine Zahl eingeben.";
}

void TstEntryParser::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(bool, whole);
    QFETCH(QString, reason);
    double d = -1;
    QString why;
    QCOMPARE(ParseNumberEntry(text, &d, &why), ok);
    QCOMPARE(why, reason);
    if (ok)
        QCOMPARE(d, value);
    qint32 n = -1;
    // The same text goes through the integer parser, which must refuse both unreadable numbers and
    // readable ones with a fraction. Its message is compared only for the latter.
    QCOMPARE(ParseIntegerEntry(text, &n, &why), whole);
    if (whole)
        QCOMPARE(double(n), value);
    else if (ok)
        QCOMPARE(why, QStringLiteral("'%1' ist keine ganze Zahl.").arg(text.trimmed()));
}

void TstEntryParser::wholeNumberRange()
{
    // The limits are those of qint32: 2147483647 fits and one more is refused instead of wrapping.
    // The closing check shows that both refusals left the accepted value in place.
    qint32 n = 0;
    QString why;
    QVERIFY(ParseIntegerEntry("2.147.483.647", &n, &why));
    QCOMPARE(n, 2147483647);
    QVERIFY(!ParseIntegerEntry("2.147.483.648", &n, &why));
    QCOMPARE(why, QStringLiteral("'2.147.483.648' ist für dieses Feld zu groß."));
    QVERIFY(!ParseIntegerEntry("-3000000000", &n, &why));
    QCOMPARE(why, QStringLiteral("'-3000000000' ist für dieses Feld zu klein."));
    QCOMPARE(n, 2147483647);
}

// The masked time field ("90:00") and the plain number form (factors) read what their fields show; where they
// part from the free fields is pinned here. An empty result is a refusal.
void TstEntryParser::maskedAndPlainForms_data()
{
    // Selects the parser pair: free against masked time, or grouped against plain number.
    QTest::addColumn<bool>("number"); // else a time
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("free");
    QTest::addColumn<QString>("masked"); // ParseMaskedTimeEntry or NumberForm::Plain
    // The underscore is the mask's blank. The masked reader accepts it in place of the first hour
    // digit, but not in the second place or in the minutes.
    QTest::newRow("mask blank first") << false << "_8:00" << "" << "08:00:00";
    QTest::newRow("space first") << false << " 8:00" << "08:00:00" << "08:00:00";
    QTest::newRow("whole") << false << "17:45" << "17:45:00" << "17:45:00";
    QTest::newRow("hour alone") << false << "8" << "08:00:00" << "";
    QTest::newRow("digits") << false << "805" << "08:05:00" << "";
    QTest::newRow("point") << false << "8.05" << "08:05:00" << "";
    QTest::newRow("seconds") << false << "08:05:30" << "08:05:30" << "";
    QTest::newRow("hour incomplete") << false << "1_:00" << "" << "";
    QTest::newRow("minutes incomplete") << false << "8:0_" << "" << "";
    QTest::newRow("mask empty") << false << "__:__" << "" << "";
    QTest::newRow("hour 24") << false << "24:00" << "" << "";
    QTest::newRow("decimal comma") << true << "1,25" << "1.25" << "1.25";
    // The plain form knows no grouping, so it refuses this rather than choosing between 1500 and
    // 1.5.
    QTest::newRow("thousands") << true << "1.500" << "1500" << "";
    QTest::newRow("grouped decimal") << true << "1.234,5" << "1234.5" << "";
    // Here the plain form is the more lenient one: a comma with nothing after it still gives 3.
    QTest::newRow("comma ends") << true << "3," << "" << "3";
    QTest::newRow("decimal point") << true << "1.50" << "" << "";
    QTest::newRow("sign") << true << "-0,5" << "-0.5" << "-0.5";
}

void TstEntryParser::maskedAndPlainForms()
{
    QFETCH(bool, number);
    QFETCH(QString, text);
    QFETCH(QString, free);
    QFETCH(QString, masked);
    QString why;
    const auto read = [&](bool plain) {
        // Cleared on each call so that a message from the first reading cannot pass for one from
        // the second.
        why.clear();
        if (number) {
            double d = 0;
            const bool ok = ParseNumberEntry(text, &d, &why, plain ? NumberForm::Plain : NumberForm::Grouped);
            // QString::number ignores the locale and keeps six significant digits, so expected
            // texts use a point, and a row with a longer number would come out rounded.
            return ok ? QString::number(d) : QString();
        }
        QTime t;
        const bool ok = plain ? ParseMaskedTimeEntry(text, &t, &why) : ParseTimeEntry(text, &t, &why);
        return ok ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
    };
    QCOMPARE(read(false), free);
    // Must stay the second reading, because the check below looks at the message this call leaves
    // behind.
    QCOMPARE(read(true), masked);
    // A refusal says why, quoting the text as the field shows it.
    if (masked.isEmpty())
        QVERIFY2(!why.isEmpty() && (why.startsWith(QLatin1Char('\'') + text + QLatin1Char('\'')) || why.startsWith(QStringLiteral("Bitte"))),
                 qPrintable(why));
}

// Generates main() and runs the slots. The moc file has to be included because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(TstEntryParser)
#include "tst_entryparser.moc"
