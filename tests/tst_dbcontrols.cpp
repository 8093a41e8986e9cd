/*
 * Tests the formatting and parsing of German numbers and dates, then the data-bound controls that
 * build on them. Most control tests open a Dataset on a table, bind controls to its fields with
 * setDataSource, drive them with simulated keys and clicks, and check the dataset's value and
 * state, often also the stored row through a separate query. Messages go to a scripted prompter,
 * which answers questions and keeps the texts for comparison. The fixture is opened before and
 * closed after every test and data row, so edits do not carry over. Several tests need an active
 * window, because entries are read and reported when the focus moves.
 */
#include "core/controls/CaptionLabel.h"
#include "core/controls/DbControls.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "support/ControlsFixture.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lb;
using lbtest::exec;

class TstDbControls : public QObject {
    Q_OBJECT
    lbtest::ControlsFixture fx;
    // Bound to a member of fx, so fx has to stay declared above it.
    QSqlDatabase &db = fx.db;
    // A reference to the pointer itself, so it follows when the fixture puts another prompter in
    // place.
    ScriptedPrompter *&prompts = fx.prompts;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formatValue_data();
    void formatValue();
    void parseGermanNumber_data();
    void parseGermanNumber();
    void parseGermanDate_data();
    void parseGermanDate();

    void editTypingEditsAndPosts();
    void longValueShowsItsBeginning();
    void editNumberFieldFormatsAndRefusesBadText();
    void editShowsDatasetErrorAndRedisplays();
    void controlsDisabledWhileClosedOrEmpty();
    void checkBoxWritesZeroOne();
    void dateAndTimeEdits();
    void dateFieldsShowAWholeDateWhenSqueezed();
    void typedEntry_data();
    void typedEntry();
    void refusedEntryIsReportedAfterTheFocusMoved();
    void ruleRewritingTheFieldKeepsRefusedText();
    void dateFieldReadsAsTyped();
    void refusedFieldOnAnotherPageComesBack();
    void memoAndComboWriteText();
    void lookupComboWritesKey();
    void navigatorButtonsFollowState();
    void navigatorPostRefusesPendingBadText();
    void captionLabelMeasuresAsQLabel();
};

void TstDbControls::initTestCase()
{
    // Runs once ahead of the tests, so that date conversions do not depend on the time zone of the
    // machine.
    lbtest::ControlsFixture::useBerlinTime();
}

void TstDbControls::init()
{
    // Qt Test calls this before every test function and, for those with data, before every row.
    fx.open("ctl");
}

void TstDbControls::cleanup()
{
    fx.close();
}

// --- formatting ------------------------------------------------------------------------------

void TstDbControls::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // A Thursday in early March; day, month, hour and minute all differ, so a mixed-up mask letter
    // shows in the result.
    const QDateTime thu(QDate(2026, 3, 5), QTime(7, 45));
    QTest::newRow("hours grouped") << QVariant(1234.5) << "#,##0.00 h" << "1.234,50 h";
    // As a binary double 2.675 lies slightly below its decimal value, and plain rounding would
    // give 2,67. The expected result goes by the decimal digits; 1.005 in the next row is the same
    // case.
    QTest::newRow("2.675 rounds up") << QVariant(2.675) << "0.00" << "2,68";
    QTest::newRow("1.005 rounds up") << QVariant(1.005) << "0.00" << "1,01";
    // 0.125 is exact in binary and therefore a true tie. It goes away from zero to 0,13, where
    // rounding to even would give 0,12.
    QTest::newRow("0.125 half away") << QVariant(0.125) << "0.00" << "0,13";
    QTest::newRow("-1.5 half away") << QVariant(-1.5) << "0" << "-2";
    QTest::newRow("minutes") << QVariant(45) << "#0 Min" << "45 Min";
    QTest::newRow("millions") << QVariant(1234567.891) << "#,##0.00" << "1.234.567,89";
    // Rounding turns 999.995 into 1000.00, so the grouping has to be worked out after the rounding
    // or the point would be missing.
    QTest::newRow("carry into group") << QVariant(999.995) << "#,##0.00 €" << "1.000,00 €";
    // What rounds to zero loses its minus sign.
    QTest::newRow("negative zero") << QVariant(-0.001) << "#,##0.00" << "0,00";
    QTest::newRow("forced zeros") << QVariant(7) << "000" << "007";
    QTest::newRow("optional decimals") << QVariant(2.5) << "0.##" << "2,5";
    QTest::newRow("optional decimals whole") << QVariant(2.0) << "0.##" << "2";
    // A mask with # alone has no forced digit, so zero leaves just the literal text.
    QTest::newRow("optional digit of zero") << QVariant(0) << "Nr: #" << "Nr: ";
    QTest::newRow("prefix literal") << QVariant(17) << "Nr: #" << "Nr: 17";
    // The section after the first semicolon is for negative values. It gets the magnitude, so the
    // parentheses replace the minus sign.
    QTest::newRow("negative section") << QVariant(-1234) << "#,##0;(#,##0)" << "(1.234)";
    // A third section serves zero; here it is a quoted literal without digits.
    QTest::newRow("zero section") << QVariant(0.0) << "0.00;-0.00;'-'" << "-";
    // This is 2^53 + 1, the first whole number a double cannot hold. Formatting through a double
    // would end in 992.
    QTest::newRow("big integer exact") << QVariant(qlonglong(9007199254740993LL)) << "#,##0" << "9.007.199.254.740.993";
    QTest::newRow("plain float") << QVariant(1234.5) << "" << "1234,5";
    // The sum is 0.30000000000000004 as a double; without a mask the noise in the last digits must
    // not show.
    QTest::newRow("plain sum") << QVariant(0.1 + 0.2) << "" << "0,3";
    QTest::newRow("plain huge") << QVariant(1e20) << "" << "1E20";
    QTest::newRow("plain integer") << QVariant(42) << "" << "42";
    // Numbers that arrive as text are formatted like numbers, with the same rounding as above.
    QTest::newRow("stored number text") << QVariant("2.675") << "0.00" << "2,68";
    // The slash in a mask stands for the date separator, which is a point in German.
    QTest::newRow("date slash") << QVariant(thu) << "dd/mm/yyyy" << "05.03.2026";
    QTest::newRow("date points") << QVariant(thu) << "dd.mm.yyyy" << "05.03.2026";
    QTest::newRow("time") << QVariant(thu) << "hh:mm" << "07:45";
    // The letters mm mean the month after dd and the minutes after hh, both within one mask.
    QTest::newRow("date time") << QVariant(thu) << "dd/mm/yyyy hh:mm" << "05.03.2026 07:45";
    // Three year letters give the full four-digit year.
    QTest::newRow("three-letter year") << QVariant(thu) << "dd/mm/yyy hh:mm" << "05.03.2026 07:45";
    QTest::newRow("short forms") << QVariant(thu) << "d.m.yy" << "5.3.26";
    QTest::newRow("weekday short") << QVariant(QDateTime(QDate(2026, 3, 8), QTime(0, 0))) << "ddd" << "So";
    QTest::newRow("weekday long") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "dddd" << "Donnerstag";
    QTest::newRow("month name") << QVariant(thu) << "d. mmmm yyyy" << "5. März 2026";
    QTest::newRow("quoted literal") << QVariant(thu) << "hh:mm 'Uhr'" << "07:45 Uhr";
    QTest::newRow("stored date text") << QVariant("2026-03-05 07:45:00") << "hh:mm" << "07:45";
    // Without a mask the value decides the form: midnight shows the date alone, another time shows
    // both, and the base date shows the time alone.
    QTest::newRow("default date") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "" << "05.03.2026";
    QTest::newRow("default date time") << QVariant(thu) << "" << "05.03.2026 07:45:00";
    QTest::newRow("default time of day") << QVariant(QDateTime(TimeBaseDate(), QTime(7, 45))) << "" << "07:45:00";
    // Days counted from 30.12.1899: 46204 is 01.07.2026 and .75 of a day is 18:00. The date lies
    // in summer time, so an hour added or lost in the conversion would show.
    QTest::newRow("summer day number") << QVariant(46204.75) << "dd/mm/yyyy hh:mm" << "01.07.2026 18:00";
    // Null gives empty text even with a mask that forces digits.
    QTest::newRow("null") << QVariant() << "#,##0.00" << "";
    QTest::newRow("text") << QVariant("Müller") << "" << "Müller";
}

void TstDbControls::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatValue(value, mask), expected);
}

void TstDbControls::parseGermanNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // With a comma present the points are group separators and are dropped.
    QTest::newRow("grouped") << "1.234,5" << true << 1234.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    // Without a comma the point is taken as the decimal sign. DBEdit is stricter: typedEntry_data
    // expects "12.5" to be refused there.
    QTest::newRow("point without comma") << "12.5" << true << 12.5;
    QTest::newRow("sign and blanks") << " -3,25 " << true << -3.25;
    // The group after the point has two digits instead of three, so the text is refused and not
    // read as 123,4.
    QTest::newRow("bad grouping") << "1.23,4" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("comma only") << "," << false << 0.0;
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TstDbControls::parseGermanNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(ParseGermanNumber(text, &v), ok);
    // The value is compared for accepted text alone; the 0.0 in the refused rows is a filler.
    if (ok)
        QCOMPARE(v, value);
}

void TstDbControls::parseGermanDate_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDateTime stands for text that is refused.
    QTest::addColumn<QDateTime>("expected");
    const QDateTime d(QDate(2026, 3, 5), QTime(0, 0));
    QTest::newRow("short") << "5.3.2026" << d;
    QTest::newRow("padded") << "05.03.2026" << d;
    // Two-digit years are spread over two centuries: 26 becomes 2026, and 75 in the next row
    // becomes 1975.
    QTest::newRow("two-digit year 20xx") << "05.03.26" << d;
    QTest::newRow("two-digit year 19xx") << "05.03.75" << QDateTime(QDate(1975, 3, 5), QTime(0, 0));
    // A missing year means the current one, so the expected date is worked out at run time.
    QTest::newRow("no year") << "5.3." << QDateTime(QDate(QDate::currentDate().year(), 3, 5), QTime(0, 0));
    QTest::newRow("with time") << "05.03.2026 07:45" << QDateTime(QDate(2026, 3, 5), QTime(7, 45));
    // A day that does not exist is refused, not carried over into March.
    QTest::newRow("no such day") << "31.02.2026" << QDateTime();
    QTest::newRow("bad time") << "05.03.2026 25:00" << QDateTime();
    // Without a point between month and year the text is refused, although it could be split into
    // 5.3.2026.
    QTest::newRow("year glued to month") << "5.32026" << QDateTime();
    QTest::newRow("text") << "morgen" << QDateTime();
}

void TstDbControls::parseGermanDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(ParseGermanDate(text), expected);
}

// --- controls --------------------------------------------------------------------------------

// A value wider than its field shows from its first character, on every record.
void TstDbControls::longValueShowsItsBeginning()
{
    // Two records get the long name, so that both the first display and the one after moving on
    // have to deal with text wider than the field.
    exec(db, "UPDATE Adr SET NAME1 = ? WHERE KDNR IN (10001, 10002)", {QString("Sehr lange Firmenbezeichnung GmbH & Co. KG")});
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("KDNR");
    ds.Open();
    DBEdit edit;
    // 60 pixels are far less than the text needs; a field with its cursor at the end would show
    // the tail.
    edit.setFixedWidth(60);
    edit.setDataSource(&ds, "NAME1");
    edit.show();
    QCOMPARE(edit.cursorPosition(), 0);
    ds.Next();
    ds.Edit();
    // The value comes through the dataset and not from the keyboard, so the control refreshes its
    // text and has to put the cursor back at the start.
    ds.setValue("NAME1", QString("Noch eine sehr lange Firmenbezeichnung"));
    QCOMPARE(edit.text(), QString("Noch eine sehr lange Firmenbezeichnung"));
    QCOMPARE(edit.cursorPosition(), 0);
    ds.Cancel();
}

void TstDbControls::editTypingEditsAndPosts()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBEdit edit;
    edit.setDataSource(&ds, "NAME1");
    QCOMPARE(edit.maxLength(), 60); // VARCHAR(60)
    QCOMPARE(edit.text(), QString("Meier"));

    edit.setFocus();
    edit.selectAll();
    // The first key puts the dataset into Edit. A text field writes along with every key, unlike
    // number and date fields, which wait until the entry is finished.
    QTest::keyClicks(&edit, "Krueger");
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(ds.value("NAME1").toString(), QString("Krueger"));
    ds.Post(); // a post from elsewhere sees what was typed
    QCOMPARE(Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Krueger"));

    ds.Next();
    QCOMPARE(edit.text(), QString("Bauer"));

    DBEdit plz;
    plz.setDataSource(&ds, "PLZ");
    QCOMPARE(plz.maxLength(), 8);
    // Nine digits for a field of eight: the length limit taken from the column stops the last one.
    QTest::keyClicks(&plz, "123456789");
    QCOMPARE(ds.value("PLZ").toString(), QString("12345678"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QVERIFY(ds.value("NAME1").isNull()); // empty text stores null
    // Undoes both pending changes of the record, the emptied name and the typed postcode, and both
    // controls follow.
    ds.Cancel();
    QCOMPARE(edit.text(), QString("Bauer"));
    QCOMPARE(plz.text(), QString());
}

void TstDbControls::editNumberFieldFormatsAndRefusesBadText()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.00");
    QWidget window;
    DBEdit other(&window), price(&window); // the first one takes the focus
    price.setDataSource(&ds, "kmpreis");
    other.setDataSource(&ds, "ORT");
    window.show();
    // Focus changes work reliably in an active window only, and the switch between display and
    // edit form hangs on them.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(price.text(), QString("1.234,50")); // display mask while not edited

    price.setFocus();
    QCOMPARE(price.text(), QString("1234,5")); // plain form to edit
    price.selectAll();
    QTest::keyClicks(&price, "2,75");
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(ds.value("kmpreis").toDouble(), 1234.5); // read once the user is done
    // Return finishes the entry, and this is where the text is read and written to the dataset.
    QTest::keyClick(&price, Qt::Key_Return);
    QCOMPARE(ds.value("kmpreis").toDouble(), 2.75);

    price.selectAll();
    QTest::keyClicks(&price, "zwei");
    QVERIFY(prompts->shown.isEmpty()); // nothing said while typing
    // The return value tells the caller not to go on, for example not to post. The refusal also
    // produces exactly one message.
    QVERIFY(!price.commit());
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown[0].kind, MsgKind::Error);
    QCOMPARE(prompts->last(), QString("Preis: 'zwei' ist keine Zahl.")); // the field's display label
    QCOMPARE(ds.value("kmpreis").toDouble(), 2.75);
    QCOMPARE(price.text(), QString("zwei")); // kept to be mended
    // Mends the refused text first; leaving the field with "zwei" would bring a further message.
    price.selectAll();
    QTest::keyClicks(&price, "2,75");

    other.setFocus();
    QCOMPARE(price.text(), QString("2,75"));
    ds.Post();
    QCOMPARE(price.text(), QString("2,75"));
    // A new mask reaches the control with the next refresh: the same 2.75 then shows three
    // decimals.
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.000");
    ds.Refresh();
    QCOMPARE(price.text(), QString("2,750"));
}

void TstDbControls::editShowsDatasetErrorAndRedisplays()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    // Stands for a rule that forbids editing by throwing. The control has to catch the error, show
    // it through the prompter and take back the typed character.
    ds.BeforeEdit = [](Dataset &) { throw DbError("Der Datensatz ist gesperrt."); };
    ds.Open();
    DBEdit edit;
    edit.setDataSource(&ds, "NAME1");
    QTest::keyClicks(&edit, "x");
    QCOMPARE(prompts->messages(), QStringList{"Der Datensatz ist gesperrt."});
    // The exception came before the change of state, so nothing is left to cancel.
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(edit.text(), QString("Meier"));
}

void TstDbControls::controlsDisabledWhileClosedOrEmpty()
{
    Dataset ds(db);
    ds.setTableName("Feiertage");
    // A condition no row meets, so the dataset can be open and still be empty.
    ds.setFilter("1 = 0");
    ds.setFiltered(true);
    DBEdit edit;
    DBCheckBox check;
    edit.setDataSource(&ds, "Beschreibung");
    check.setDataSource(&ds, "ID");
    QVERIFY(!edit.isEnabled());
    ds.Open();
    QVERIFY(!edit.isEnabled()); // open, but no row
    QVERIFY(!check.isEnabled());
    // The new record counts as a row to work on, so the controls wake up before anything is
    // stored.
    ds.Insert();
    QVERIFY(edit.isEnabled());
    QTest::keyClicks(&edit, "Tag der Einheit");
    ds.Post();
    ds.Close();
    QVERIFY(!edit.isEnabled());
    QCOMPARE(edit.text(), QString());

    // A control the window disabled stays disabled when rows come again.
    ds.setFiltered(false);
    ds.Open();
    QVERIFY(edit.isEnabled());
    // The window's own choice is kept apart from the state of the dataset; closing and opening
    // again must not undo it.
    edit.setEnabled(false);
    ds.Close();
    ds.Open();
    QVERIFY(!edit.isEnabled());
    // Disabled does not mean empty: the control still shows the current record.
    QCOMPARE(edit.text(), QString("Neujahr"));
}

void TstDbControls::checkBoxWritesZeroOne()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBCheckBox box;
    box.setDataSource(&ds, "deaktiviert");
    QVERIFY(!box.isChecked());
    box.click();
    QVERIFY(box.isChecked());
    QCOMPARE(ds.state(), Dataset::State::Edit);
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT deaktiviert FROM Adr WHERE KDNR = 10001").toInt(), 1);
    // The dataset went back to Browse with the post, so this click has to start a new edit by
    // itself.
    box.click();
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT deaktiviert FROM Adr WHERE KDNR = 10001").toInt(), 0);

    box.setReadOnly(true);
    // With the box read-only the click changes neither the tick nor the state of the dataset.
    box.click();
    QVERIFY(!box.isChecked());
    QCOMPARE(ds.state(), Dataset::State::Browse);
}

void TstDbControls::dateAndTimeEdits()
{
    exec(db, "INSERT INTO Urlaub (MAid, von, bis) VALUES (1, '2026-07-01 08:30:00', '2026-07-10 00:00:00')");
    Dataset ds(db);
    ds.setTableName("Urlaub");
    ds.Open();
    DBDateEdit from, to;
    DBTimeEdit fromTime, edited;
    from.setDataSource(&ds, "von");
    // A date typed without a time keeps the time of day already stored: typing 2.7.26 over
    // 01.07.2026 08:30 gives 02.07.2026 08:30.
    from.setKeepTime(true);
    to.setDataSource(&ds, "bis");
    fromTime.setDataSource(&ds, "von");
    // The counterpart for the time field: typing 9:15 replaces the time and leaves the day alone.
    // Both controls are bound to the same field "von", so each must respect the other's part.
    fromTime.setKeepDate(true);
    edited.setDataSource(&ds, "bearbeitet");
    QCOMPARE(from.text(), QString("01.07.2026 08:30"));
    QCOMPARE(to.text(), QString("10.07.2026"));
    QCOMPARE(fromTime.text(), QString("08:30"));

    from.selectAll();
    QTest::keyClicks(&from, "2.7.26");
    QVERIFY(from.commit());
    QCOMPARE(ds.value("von").toString(), QString("2026-07-02 08:30:00")); // time kept
    QCOMPARE(from.text(), QString("02.07.2026 08:30")); // as it was read
    fromTime.selectAll();
    QTest::keyClicks(&fromTime, "9:15");
    QVERIFY(fromTime.commit());
    QCOMPARE(ds.value("von").toString(), QString("2026-07-02 09:15:00")); // date kept
    // Without setKeepDate a time is stored on the base day 1899-12-30.
    QTest::keyClicks(&edited, "7:45");
    QVERIFY(edited.commit());
    QCOMPARE(ds.value("bearbeitet").toString(), QString("1899-12-30 07:45:00")); // time of day
    to.selectAll();
    // Emptying a field that is not required is a proper entry and stores null.
    QTest::keyClick(&to, Qt::Key_Backspace);
    QVERIFY(to.commit());
    QVERIFY(ds.value("bis").isNull());
    // The refused date leaves the field null as it was, and the text stays in the control.
    QTest::keyClicks(&to, "31.2.2026");
    QVERIFY(!to.commit());
    QVERIFY(prompts->last().contains("kein gültiges Datum"));
    QVERIFY(ds.value("bis").isNull());
    QCOMPARE(to.text(), QString("31.2.2026"));
    to.setRequired(true);
    to.selectAll();
    QTest::keyClick(&to, Qt::Key_Backspace);
    QVERIFY(!to.commit());
    QCOMPARE(prompts->last(), QString("bis: Bitte ein Datum eingeben.")); // no label: the field's name
    // The text is still empty; what was refused a moment ago is accepted once the field is no
    // longer required.
    to.setRequired(false);
    QVERIFY(to.commit());
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT von FROM Urlaub").toString(), QString("2026-07-02 09:15:00"));
    QVERIFY(Db::scalar(db, "SELECT bis FROM Urlaub").isNull());
}

// A work record typed into a small window: the date field is labelled by its buddy, the duration by its
// label property, the others by buddies.
struct EntryWindow {
    Dataset ds;
    QWidget window; // goes first: its handlers may still reach the dataset
    DBEdit *date, *hours, *km;
    DBTimeEdit *time;
    QLineEdit *other;

    explicit EntryWindow(QSqlDatabase db) : ds(db)
    {
        // The single record has a value in each of the four bound fields, so a stray write to one
        // of them would show.
        exec(db, "INSERT INTO Std (Datum, DauerReal, km, von) VALUES "
                 "('2026-02-03 08:00:00', 1.5, 12, '1899-12-30 07:45:00')");
        ds.setTableName("Std");
        ds.Open();
        auto *g = new QGridLayout(&window);
        date = new DBEdit(&window);
        time = new DBTimeEdit(&window);
        hours = new DBEdit(&window);
        km = new DBEdit(&window);
        other = new QLineEdit(&window);
        // With a buddy the label's text can serve as the field's name in messages, without the &
        // and the closing colon: "&Datum Beginn:" appears there as "Datum Beginn".
        auto caption = [&](const char *text, QWidget *buddy, int row) {
            auto *l = new QLabel(QString::fromUtf8(text), &window);
            if (buddy)
                l->setBuddy(buddy);
            g->addWidget(l, row, 0);
        };
        caption("&Datum Beginn:", date, 0);
        caption("Von", time, 1);
        // No buddy here, so the name in the messages has to come from setLabel below.
        caption("Dauer", nullptr, 2);
        caption("gefahrene KM", km, 3);
        hours->setLabel("Dauer (real)");
        const QList<QWidget *> edits{date, time, hours, km, other};
        for (int i = 0; i < edits.size(); ++i)
            g->addWidget(edits[i], i, 1);
        // Bound after the dataset was opened, so the controls show the record at once.
        date->setDataSource(&ds, "Datum");
        time->setDataSource(&ds, "von");
        hours->setDataSource(&ds, "DauerReal");
        km->setDataSource(&ds, "km");
        window.show();
    }

    DBEdit *edit(const QString &field) const
    {
        // Names other than the first three end at km, so a misspelt field name in a data row would
        // test the wrong control.
        return field == "Datum" ? date : field == "von" ? time : field == "DauerReal" ? hours : km;
    }

    // A copy of every field of the current record. Comparing it before and after finds changes in
    // columns the test did not mean to touch.
    QVariantList row() const
    {
        QVariantList out;
        for (int i = 0; i < ds.FieldCount(); ++i)
            out << ds.value(ds.fieldDef(i).name);
        return out;
    }
};

// A window narrower than its fields keeps every date whole, not its end ("2026").
void TstDbControls::dateFieldsShowAWholeDateWhenSqueezed()
{
    exec(db, "INSERT INTO Urlaub (MAid, von, bis) VALUES (1, '2026-08-28 00:00:00', '2026-12-28 00:00:00')");
    Dataset ds(db);
    ds.setTableName("Urlaub");
    ds.Open();
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *bound = new DBDateEdit;
    bound->setDataSource(&ds, "von");
    auto *plain = new DateField;
    plain->setDate(QDate(2026, 12, 28));
    auto *popup = new DateField;
    popup->setCalendarPopup(true);
    popup->setDate(QDate(2026, 12, 28));
    // An ordinary line edit in the same row can shrink, in contrast to the three date fields.
    auto *name = new QLineEdit(QStringLiteral("Ein langer Text, der sich kürzen lassen muss"));
    for (QWidget *w : {static_cast<QWidget *>(bound), static_cast<QWidget *>(plain), static_cast<QWidget *>(popup), static_cast<QWidget *>(name)})
        row->addWidget(w);
    // Far too narrow for three dates; the layout has to respect the minimum widths the fields ask
    // for.
    window.resize(60, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QLineEdit *field : {static_cast<QLineEdit *>(bound), static_cast<QLineEdit *>(plain), static_cast<QLineEdit *>(popup)}) {
        QVERIFY(field->text().endsWith(QStringLiteral(".2026")));
        // The cursor at the end, the text's beginning still at the left edge: nothing scrolled out.
        field->setCursorPosition(int(field->text().size()));
        // QLineEdit works out its scroll position while painting, so without this the next check
        // would look at an old one.
        field->repaint();
        // The character at the left edge must be the first one; in a scrolled field the position
        // would be greater than 0.
        QCOMPARE(field->cursorPositionAt(QPoint(4, field->height() / 2)), 0);
    }
}

void TstDbControls::typedEntry_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QVariant>("stored"); // accepted: the field's value after
    QTest::addColumn<QString>("message"); // refused: the message; empty when accepted

    const QVariant null;
    const QString year = QString::number(QDate::currentDate().year());
    // Adds a row whose text is accepted: not required, with the value to be stored and no message.
    auto ok = [&](const char *name, const char *field, const char *typed, const QVariant &stored) {
        QTest::newRow(name) << field << QString::fromUtf8(typed) << false << stored << QString();
    };
    // Adds a row whose text is refused; the empty stored value is not looked at in that case.
    auto no = [&](const char *name, const char *field, const char *typed, const char *message, bool required = false) {
        QTest::newRow(name) << field << QString::fromUtf8(typed) << required << QVariant() << QString::fromUtf8(message);
    };
    // A date-time field typed as in the work-record window.
    ok("date and time", "Datum", "03.02.2026 09:15", "2026-02-03 09:15:00");
    // A date alone in this field sets the time to midnight, as the control does not keep the old
    // 08:00.
    ok("short date", "Datum", "4.2.26", "2026-02-04 00:00:00");
    ok("no year", "Datum", "5.3.", QVariant(year + "-03-05 00:00:00"));
    // The other way round the day is kept: 10:30 lands on 03.02.2026, the day of the record.
    ok("time alone keeps the day", "Datum", "10:30", "2026-02-03 10:30:00");
    ok("empty date", "Datum", "", null);
    // February has 28 or 29 days depending on the current year, so the message is put together at
    // run time.
    no("31.02.", "Datum", "31.02.",
       qPrintable("Datum Beginn: '31.02.' ist kein gültiges Datum – der Februar " + year + " hat " +
                  QString::number(QDate(QDate::currentDate().year(), 2, 1).daysInMonth()) + " Tage."));
    no("31.02. with time", "Datum", "31.02.2026 08:00",
       "Datum Beginn: '31.02.2026 08:00' ist kein gültiges Datum – der Februar 2026 hat 28 Tage.");
    no("25:70 in a date", "Datum", "25:70",
       "Datum Beginn: '25:70' ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten von 0 bis 59.");
    no("abc date", "Datum", "abc", "Datum Beginn: 'abc' ist kein Datum – bitte als TT.MM.JJJJ eingeben, z. B. 03.02.2026.");
    no("day alone", "Datum", "3.",
       "Datum Beginn: '3.' ist kein vollständiges Datum – bitte Tag und Monat eingeben, z. B. 3.2. oder 03.02.2026.");
    no("hour alone", "Datum", "8:",
       "Datum Beginn: '8:' ist keine vollständige Uhrzeit – die Minuten bitte zweistellig eingeben, z. B. 08:05.");
    no("empty required date", "Datum", "", "Datum Beginn: Bitte ein Datum eingeben.", true);
    // A time of day.
    ok("time", "von", "8:05", "1899-12-30 08:05:00");
    // Without a colon four digits are read as hours and minutes, and two digits as hours, so 22
    // means 22:00.
    ok("time digits", "von", "2145", "1899-12-30 21:45:00");
    ok("time hours", "von", "22", "1899-12-30 22:00:00");
    ok("empty time", "von", "", null);
    no("25:70", "von", "25:70",
       "Von: '25:70' ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten von 0 bis 59.");
    no("8:", "von", "8:", "Von: '8:' ist keine vollständige Uhrzeit – die Minuten bitte zweistellig eingeben, z. B. 08:05.");
    no("abc time", "von", "abc", "Von: 'abc' ist keine Uhrzeit – bitte als hh:mm eingeben, z. B. 08:05.");
    // A time field does not try to read a date, so the message asks for hh:mm and says nothing
    // about February.
    no("date in a time", "von", "31.02.", "Von: '31.02.' ist keine Uhrzeit – bitte als hh:mm eingeben, z. B. 08:05.");
    // Numbers with the decimal comma.
    ok("decimal comma", "DauerReal", "2,75", 2.75);
    ok("grouped", "DauerReal", "1.234,5", 1234.5);
    ok("empty number", "DauerReal", "", QVariant());
    // The point is refused with a hint, since it is the group separator here and "12.5" is no
    // valid grouping.
    no("decimal point", "DauerReal", "12.5",
       "Dauer (real): '12.5' ist keine gültige Zahl – das Dezimalzeichen ist das Komma (12,5).");
    no("comma without digits", "DauerReal", "3,",
       "Dauer (real): '3,' ist keine vollständige Zahl – nach dem Komma fehlen die Ziffern.");
    no("abc number", "DauerReal", "abc", "Dauer (real): 'abc' ist keine Zahl.");
    // A blank counts as empty and gets the message for a missing entry, not the one for bad text.
    no("empty required number", "DauerReal", " ", "Dauer (real): Bitte eine Zahl eingeben.", true);
    ok("whole number", "km", "46", qlonglong(46));
    // With the point as group separator this is one thousand, not 1.
    ok("thousands", "km", "1.000", qlonglong(1000));
    no("fraction in a whole number", "km", "1,5", "gefahrene KM: '1,5' ist keine ganze Zahl.");
}

// Typed text is read when the user leaves the field: accepted text is stored as typed and announced; refused
// text stays with the focus, a message names the label, and the row keeps every value it had.
void TstDbControls::typedEntry()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, required);
    QFETCH(QVariant, stored);
    QFETCH(QString, message);

    EntryWindow w(db);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    DBEdit *edit = w.edit(field);
    edit->setRequired(required);
    // Counts the announcements of accepted values; a refused entry must not cause one.
    QSignalSpy accepted(edit, &EntryEdit::valueAccepted);
    const QVariantList before = w.row();

    edit->setFocus();
    edit->selectAll();
    // keyClicks with an empty text would press nothing, so the selected text is deleted with a
    // key.
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, typed);
    QCOMPARE(w.row(), before); // nothing written while typing
    QTest::keyClick(edit, Qt::Key_Tab);

    if (message.isEmpty()) {
        QVariantList after = before;
        // Replaces the one expected value in the old record. The comparison thus also shows that
        // the other fields kept theirs.
        after[w.ds.FieldIndex(field)] = stored;
        QCOMPARE(w.row(), after);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!edit->hasFocus());
        QVERIFY(prompts->shown.isEmpty());
        return;
    }
    // The report is queued when the field loses the focus, so the test has to let events run until
    // it arrives.
    QTRY_COMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->last(), message);
    QCOMPARE(w.row(), before);
    QCOMPARE(edit->text(), typed);
    // Tab had moved the focus on; the refusal brought it back.
    QVERIFY(edit->hasFocus());
    QCOMPARE(accepted.size(), 0);
    // Return reads it again: refused again, and the row still as it was.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(prompts->shown.size(), 2);
    QCOMPARE(w.row(), before);
}

// Leaving a refused field with a click on a button: the message comes once the click is done, the click of a
// button that commits (a dialog's OK, "Speichern") reports it itself, and only once.
void TstDbControls::refusedEntryIsReportedAfterTheFocusMoved()
{
    EntryWindow w(db);
    auto *save = new QPushButton("Speichern", &w.window);
    save->show();
    int posted = 0;
    connect(save, &QPushButton::clicked, &w.window, [&] {
        // CommitControls reads the pending entries of the controls bound to this dataset. On false
        // the handler must not post.
        if (CommitControls(&w.ds)) {
            w.ds.Post();
            ++posted;
        }
    });
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.date->setFocus();
    w.date->selectAll();
    QTest::keyClicks(w.date, "31.02.");
    // Two reports compete here: the one queued by leaving the field, and the one from the commit
    // in the button's handler. One message is expected.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(posted, 0);
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY(prompts->last().startsWith("Datum Beginn: '31.02.'"));
    QVERIFY(w.date->hasFocus());
    QTest::qWait(20); // the report queued by leaving the field does not come twice
    QCOMPARE(prompts->shown.size(), 1);

    // Leaving for another field.
    w.other->setFocus();
    QTRY_VERIFY(w.date->hasFocus());
    QCOMPARE(prompts->shown.size(), 2);

    // Another program taking the focus is not leaving the field.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w.date, &away);
    // Gives a queued report the time to appear, so that the unchanged count means something.
    QTest::qWait(20);
    QCOMPARE(prompts->shown.size(), 2);

    w.date->selectAll();
    QTest::keyClicks(w.date, "28.02.2026 08:00");
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(posted, 1);
    QCOMPARE(Db::scalar(db, "SELECT Datum FROM Std").toString(), QString("2026-02-28 08:00:00"));
}

// A window still running its rules on editingFinished (also after a refusal): a rule that writes the value
// the field already had keeps the refused text and its message; a rule that changes the value shows it.
void TstDbControls::ruleRewritingTheFieldKeepsRefusedText()
{
    EntryWindow w(db);
    connect(w.date, &QLineEdit::editingFinished, &w.window, [&] {
        // Runs with the refused text still in the field and writes back the old value, which
        // notifies the control of a change that is none.
        w.ds.Edit();
        w.ds.setValue("Datum", w.ds.value("Datum"));
    });
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.date->setFocus();
    w.date->selectAll();
    QTest::keyClicks(w.date, "31.02.");
    QTest::keyClick(w.date, Qt::Key_Tab);
    QTRY_COMPARE(prompts->shown.size(), 1);
    QCOMPARE(w.date->text(), QString("31.02."));
    QVERIFY(w.date->hasFocus());

    // The dataset is still in Edit from the rule above, so the value can be set directly. A really
    // different value replaces the refused text, and nothing is pending any more.
    w.ds.setValue("Datum", "2026-02-04 08:00:00");
    QCOMPARE(w.date->text(), QString("04.02.2026 08:00"));
    QVERIFY(!w.date->hasPendingInput());
}

// The dialogs' date field: read as typed, never moved to another day; the calendar chooses too.
void TstDbControls::dateFieldReadsAsTyped()
{
    QWidget window;
    auto *label = new QLabel("Datum", &window);
    auto *field = new DateField(&window);
    auto *other = new QLineEdit(&window);
    // The buddy gives the field its name in the messages.
    label->setBuddy(field);
    auto *g = new QGridLayout(&window);
    g->addWidget(label, 0, 0);
    g->addWidget(field, 0, 1);
    g->addWidget(other, 1, 1);
    field->setDate(QDate(2026, 2, 17));
    QCOMPARE(field->text(), QString("17.02.2026"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy changed(field, &DateField::dateChanged);
    QSignalSpy accepted(field, &EntryEdit::valueAccepted);

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "31.02.2026");
    // Reads the pending entries in the window and returns false if one is refused.
    QVERIFY(!CommitEntries(&window));
    QCOMPARE(prompts->last(), QString("Datum: '31.02.2026' ist kein gültiges Datum – der Februar 2026 hat 28 Tage."));
    // The field keeps its last accepted date apart from the text, so a caller does not get a
    // half-typed day.
    QCOMPARE(field->date(), QDate(2026, 2, 17));
    QCOMPARE(field->text(), QString("31.02.2026"));
    QCOMPARE(changed.size(), 0);

    field->selectAll();
    QTest::keyClicks(field, "3.2.26");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->date(), QDate(2026, 2, 3));
    // Accepted text is rewritten in full form: 3.2.26 becomes 03.02.2026, with one change signal
    // for the whole entry and none for the single keys.
    QCOMPARE(field->text(), QString("03.02.2026"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(accepted.size(), 1);

    field->setCalendarPopup(true);
    QTest::keyClick(field, Qt::Key_F4);
    // The calendar is created as a child of the field and found by its object name.
    auto *cal = field->findChild<QCalendarWidget *>("calendar");
    QVERIFY(cal);
    QCOMPARE(cal->selectedDate(), QDate(2026, 2, 3));
    QCOMPARE(cal->firstDayOfWeek(), Qt::Monday);
    // Emits the calendar's signal in place of a mouse click on a day, whose position would depend
    // on the style.
    emit cal->clicked(QDate(2026, 2, 20));
    QCOMPARE(field->date(), QDate(2026, 2, 20));
    QCOMPARE(field->text(), QString("20.02.2026"));
    // Choosing in the calendar counts as an accepted entry, just like Return.
    QCOMPARE(accepted.size(), 2);

    // An invalid date empties the field. As long as the user has typed nothing this is not held
    // against him, even though empty is not allowed yet.
    field->setDate(QDate());
    QVERIFY(CommitEntries(&window)); // nothing typed
    field->setFocus();
    // The blank makes it an entry by the user, and now the missing date is reported.
    QTest::keyClick(field, Qt::Key_Space);
    QVERIFY(!CommitEntries(&window));
    QCOMPARE(prompts->last(), QString("Datum: Bitte ein Datum eingeben."));
    // With empty allowed the same blank is accepted and gives an invalid date.
    field->setAllowEmpty(true);
    QVERIFY(CommitEntries(&window));
    QVERIFY(!field->date().isValid());
}

// A refused field on a page the user switched away from: its page comes back with it.
void TstDbControls::refusedFieldOnAnotherPageComesBack()
{
    QTabWidget tabs;
    auto *first = new QLineEdit;
    auto *page = new QWidget;
    auto *field = new TimeField(page);
    field->setLabel("Beginn");
    tabs.addTab(first, "Leistung");
    tabs.addTab(page, "Zeiten");
    tabs.setCurrentIndex(1);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowActive(&tabs));
    field->setFocus();
    QTest::keyClicks(field, "8:");
    // Hides the field together with its page. It loses the focus, and the queued report first has
    // to bring the page back before the focus can return.
    tabs.setCurrentIndex(0);
    QTRY_COMPARE(prompts->shown.size(), 1);
    QVERIFY(prompts->last().startsWith("Beginn: '8:'"));
    QCOMPARE(tabs.currentIndex(), 1);
    QVERIFY(field->hasFocus());
    // The text is still "8:", so committing refuses it again.
    QVERIFY(!CommitEntries(&tabs));
    // Typed without selecting first: this relies on the refused text being selected when the field
    // comes back, otherwise the keys would be added to "8:".
    QTest::keyClicks(field, "8:15");
    QVERIFY(CommitEntries(&tabs));
    QCOMPARE(field->time(), QTime(8, 15));
}

void TstDbControls::memoAndComboWriteText()
{
    Dataset ds(db);
    ds.setTableName("Urlaub");
    ds.Open();
    ds.Insert();
    DBMemo memo;
    memo.setDataSource(&ds, "bemerkung");
    memo.setFocus();
    // Five characters more than the column holds; both the memo and the dataset must stop at 200.
    QTest::keyClicks(&memo, QString(205, 'a'));
    QCOMPARE(memo.toPlainText().size(), 200); // VARCHAR(200)
    QCOMPARE(ds.value("bemerkung").toString().size(), 200);

    DBComboBox fixed, free;
    fixed.setItems({"Urlaub", "Krankheit", "Schule"});
    fixed.setDataSource(&ds, "grund");
    // The new record has no value yet, so no entry of the list is chosen.
    QCOMPARE(fixed.currentIndex(), -1);
    fixed.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user. The test
    // emits it so that the control writes the value.
    emit fixed.activated(1);
    QCOMPARE(ds.value("grund").toString(), QString("Krankheit"));

    free.setEditable(true);
    free.setDataSource(&ds, "bearbeitetvon");
    // Seven characters typed into the line edit of the editable box; the value in the dataset ends
    // after five.
    QTest::keyClicks(free.lineEdit(), "ABCDEFG");
    QCOMPARE(ds.value("bearbeitetvon").toString(), QString("ABCDE")); // the dataset cuts to the width
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT grund FROM Urlaub").toString(), QString("Krankheit"));
    QCOMPARE(fixed.currentText(), QString("Krankheit"));
}

void TstDbControls::lookupComboWritesKey()
{
    exec(db, "INSERT INTO Urlaub (MAid, idStatus) VALUES (1, 2)");
    Dataset states(db), ds(db);
    states.setTableName("Urlaubstatus");
    states.Open();
    ds.setTableName("Urlaub");
    // StatusText is no column of its own: it takes idStatus, finds the row of the state table with
    // this id and shows its status text.
    ds.addLookupField("StatusText", "idStatus", &states, "id", "status", 20);
    ds.Open();

    DBLookupComboBox byList, byField;
    // Two ways to the same key: byList is bound to idStatus and brings its own list, byField is
    // bound to the look-up field and takes the list from its definition.
    byList.setListSource(&states, "id", "status");
    byList.setDataSource(&ds, "idStatus");
    byField.setDataSource(&ds, "StatusText");
    QCOMPARE(byList.count(), 3);
    QCOMPARE(byList.currentText(), QString("Genehmigt"));
    QCOMPARE(byField.currentText(), QString("Genehmigt"));

    byList.setCurrentIndex(2);
    // As with the plain combo box, the signal stands for the user's choice and triggers the
    // writing.
    emit byList.activated(2);
    QCOMPARE(ds.value("idStatus").toInt(), 3);
    QCOMPARE(byField.currentText(), QString("Abgelehnt")); // follows through the look-up field

    byField.setCurrentIndex(0);
    emit byField.activated(0);
    QCOMPARE(ds.value("idStatus").toInt(), 1); // a look-up field writes its key field
    QCOMPARE(byList.currentText(), QString("Beantragt"));
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT idStatus FROM Urlaub").toInt(), 1);
}

void TstDbControls::navigatorButtonsFollowState()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    DBNavigator nav;
    nav.setDataSource(&ds);
    // The order fixes the meaning of the digits below: the first stands for First, the last for
    // Refresh.
    const QList<DBNavigator::Button> all{DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                         DBNavigator::Last,  DBNavigator::Insert, DBNavigator::Delete,
                                         DBNavigator::Edit,  DBNavigator::Post,   DBNavigator::Cancel,
                                         DBNavigator::Refresh};
    auto enabled = [&] {
        QString s;
        for (auto b : all)
            s += nav.button(b)->isEnabled() ? '1' : '0';
        return s;
    };
    QCOMPARE(nav.button(DBNavigator::Next)->toolTip(), QString("Nächster Datensatz"));
    QCOMPARE(nav.button(DBNavigator::Cancel)->toolTip(), QString("Änderungen verwerfen"));
    //                      FPNLIDEPCR
    QCOMPARE(enabled(), QString("0000000000"));
    ds.Open();
    // On the first record there is nothing before it, so First and Prior are off. Post and Cancel
    // are off because nothing is being edited.
    QCOMPARE(enabled(), QString("0011111001"));
    nav.trigger(DBNavigator::Next);
    QCOMPARE(enabled(), QString("1111111001"));
    nav.trigger(DBNavigator::Edit);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    // While editing, Edit goes off and Post and Cancel come on; moving stays possible.
    QCOMPARE(enabled(), QString("1111110111"));
    nav.trigger(DBNavigator::Cancel);
    nav.trigger(DBNavigator::Last);
    // On the last record Next and Last are off, the mirror image of the state after opening.
    QCOMPARE(enabled(), QString("1100111001"));
    nav.setReadOnly(true);
    // Read-only takes away Insert, Delete and Edit; moving and Refresh remain.
    QCOMPARE(enabled(), QString("1100000001"));
    nav.setReadOnly(false);

    // Delete asks first.
    prompts->answers << Answer::No;
    nav.trigger(DBNavigator::Delete);
    // Answering No leaves all five records in place.
    QCOMPARE(ds.RecordCount(), 5);
    QCOMPARE(prompts->last(), QString("Datensatz löschen?"));
    prompts->answers << Answer::Yes;
    nav.trigger(DBNavigator::Delete);
    QCOMPARE(ds.RecordCount(), 4);

    nav.setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    // Uses isHidden because the navigator itself is not shown in this test; isVisible would be
    // false for every button.
    QVERIFY(nav.button(DBNavigator::Post)->isHidden());
    QVERIFY(!nav.button(DBNavigator::Next)->isHidden());
}

void TstDbControls::navigatorPostRefusesPendingBadText()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBEdit km, name;
    km.setDataSource(&ds, "km");
    name.setDataSource(&ds, "NAME1");
    DBNavigator nav;
    nav.setDataSource(&ds);
    QTest::keyClick(&name, Qt::Key_End); // a value shows from its start
    // The name is written at once and puts the dataset into Edit, while the number in the next
    // field stays pending.
    QTest::keyClicks(&name, "x");
    QTest::keyClicks(&km, "1,5"); // not a whole number
    // Post makes the bound controls commit first. The bad number stops the posting as a whole,
    // including the good name.
    nav.trigger(DBNavigator::Post);
    QCOMPARE(ds.state(), Dataset::State::Edit); // not posted
    QCOMPARE(prompts->last(), QString("km: '1,5' ist keine ganze Zahl."));
    QCOMPARE(km.text(), QString("1,5"));
    // After the number is mended the same button stores both changes in one go.
    km.selectAll();
    QTest::keyClicks(&km, "2");
    nav.trigger(DBNavigator::Post);
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Meierx"));
    QCOMPARE(Db::scalar(db, "SELECT km FROM Adr WHERE KDNR = 10001").toInt(), 2);
}

// A caption's size hints are those of a plain QLabel in the same state, also after its text, font or
// margin changed, and for a second caption measured from what the first one measured.
void TstDbControls::captionLabelMeasuresAsQLabel()
{
    QWidget window;
    auto *layout = new QGridLayout(&window);
    CaptionLabel caption(QStringLiteral("Datum Beginn"));
    QLabel plain(QStringLiteral("Datum Beginn"));
    layout->addWidget(&caption, 0, 0);
    layout->addWidget(&plain, 1, 0);
    // A QCOMPARE that fails in here leaves the lambda alone; the test is marked as failed but
    // carries on with the next step.
    auto same = [&] {
        QCOMPARE(caption.sizeHint(), plain.sizeHint());
        QCOMPARE(caption.minimumSizeHint(), plain.minimumSizeHint());
    };
    same();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Beyond the hints, the layout must also give both labels the same size in the same column.
    QCOMPARE(caption.size(), plain.size());
    // Each change is made to both labels, so that the plain one stays a valid yardstick.
    for (QLabel *l : {static_cast<QLabel *>(&caption), &plain})
        l->setText(QStringLiteral("Ansprechpartner beim Kunden"));
    same();
    QFont big = caption.font();
    big.setPointSize(big.pointSize() * 2);
    for (QLabel *l : {static_cast<QLabel *>(&caption), &plain})
        l->setFont(big);
    same();
    for (QLabel *l : {static_cast<QLabel *>(&caption), &plain})
        l->setMargin(7);
    same();
    CaptionLabel second(QStringLiteral("Datum Beginn"));
    // The first caption now has another text, a larger font and a margin. None of this may leak
    // into a new caption with the original text, which must measure like a fresh QLabel.
    QCOMPARE(second.sizeHint(), QLabel(QStringLiteral("Datum Beginn")).sizeHint());
}

// Supplies a main function with a QApplication, which the widgets need.
QTEST_MAIN(TstDbControls)
#include "tst_dbcontrols.moc"
