/*
 * Runs the time and billing rules for work records on one shared Std dataset and compares the
 * resulting fields with worked-out values. Qt Test calls init() and cleanup() around each test
 * function and around each data row, so a row starts with a fixed date, fixed initials and an
 * empty table. The table-driven tests take their input from the matching _data slot. The others
 * walk one record through posting and editing, because the rules act differently on a saved row
 * than on one being edited.
 */
#include "records/WorkRecordRules.h"
#include "support/WorkRecordEnv.h"

#include <QtTest>

using namespace lb;
using wrfixture::at;

class TstRules : public QObject {
    Q_OBJECT
    wrfixture::Env *env = nullptr;


private slots:
    // One database for the suite: every test leaves Std empty again.
    void initTestCase()
    {
        env = new wrfixture::Env;
    }
    void cleanupTestCase()
    {
        delete env;
        env = nullptr;
    }
    void init()
    {
        // Both values are global to the process and stampsAndSaveRule() changes them, so they are
        // set again before each test or row.
        Data->setToday(QDate(2024, 5, 17));
        session().Initials = QStringLiteral("HM");
    }
    void cleanup()
    {
        // A failing QCOMPARE returns from the test at once and skips its closing Cancel(), so the
        // dataset may still be inserting or editing here. The pending record has to be dropped
        // before the table is emptied.
        if (env->std->state() != Dataset::State::Browse)
            env->std->Cancel();
        QVERIFY(Db::exec(env->db(), "DELETE FROM Std"));
        // The DELETE goes straight to the database, past the dataset, which needs the refresh to
        // stop holding the removed rows.
        env->std->Refresh();
    }

    // Qt Test pairs a test with its data by name: rules_data() fills the table, then rules() runs
    // once per row. Renaming one without the other breaks the link.
    void rules_data();
    void rules();
    void minutesWithTolerance_data();
    void minutesWithTolerance();
    void normalizeOnlyWhileEditing();
    void stampsAndSaveRule();
    void hourTypeFlags_data();
    void hourTypeFlags();
};

// Each row runs one rule on a new record: "normalize" (NormalizeTimes), "billed" (ComputeBilledDuration)
// or "dauer" (the duration entry), and checks the times, worked and billed hours and the shown minutes.
void TstRules::rules_data()
{
    // The values of a row are streamed in the order of these columns and must have exactly their
    // types, hence 0.0 and not 0 for hours.
    QTest::addColumn<QString>("rule");
    // The customer number selects the rounding: 10001 has cycle 15 and minimum 1.0, 10002 cycle
    // 10, 10003 cycle 0, 10004 is deactivated and 10005 has cycle 5. 99999 does not exist.
    QTest::addColumn<int>("kdnr");
    // Type 2 is the standard type and takes the customer's minimum; type 3 is minute-exact and
    // gets only floor and cycle.
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("billable");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<double>("worked");
    QTest::addColumn<QDateTime>("wantStart");
    QTest::addColumn<QDateTime>("wantEnd");
    QTest::addColumn<double>("wantWorked");
    QTest::addColumn<double>("wantBilled");
    QTest::addColumn<int>("wantMinutes");

    // An invalid date-time in wantStart tells rules() to skip the comparison of start and end.
    const QDateTime none;
    // Times: start down, end up to the quarter hour; seconds count for nothing.
    QTest::newRow("09:07:40-10:01:10") << "normalize" << 10001 << 2 << true << at(3, 9, 7, 40) << at(3, 10, 1, 10) << 0.0
                                       << at(3, 9, 0) << at(3, 10, 15) << 1.25 << 1.25 << 75;
    // Rounding up may cross midnight: 23:50 becomes 00:00 on the 6th, so the date has to move
    // along with the time.
    QTest::newRow("end 23:50 on the 5th") << "normalize" << 10001 << 2 << true << at(5, 22, 0) << at(5, 23, 50) << 0.0
                                          << at(5, 22, 0) << at(6, 0, 0) << 2.0 << 2.0 << 120;
    QTest::newRow("end 23:45 stays") << "normalize" << 10001 << 2 << true << at(5, 22, 0) << at(5, 23, 45) << 0.0
                                     << at(5, 22, 0) << at(5, 23, 45) << 1.75 << 1.75 << 105;
    // The end lies before the start here. The expected end is the start plus the 1.0 h already on
    // the record, 23:00, and not 01:00 on the next day.
    QTest::newRow("end 01:00 typed before 22:00") << "normalize" << 10001 << 2 << true << at(5, 22, 0) << at(5, 1, 0)
                                                  << 1.0 << at(5, 22, 0) << at(5, 23, 0) << 1.0 << 1.0 << 60;
    // Zero worked hours still bill the smallest amount as long as the record is billable: 60
    // minutes with the minimum, 15 with the floor alone, 20 when the floor of 15 meets cycle 10.
    QTest::newRow("equal start and end: minimum") << "normalize" << 10001 << 2 << true << at(3, 10, 0) << at(3, 10, 0)
                                                  << 0.0 << at(3, 10, 0) << at(3, 10, 0) << 0.0 << 1.0 << 60;
    QTest::newRow("equal start and end: minute-exact") << "normalize" << 10001 << 3 << true << at(3, 10, 0) << at(3, 10, 0)
                                                       << 0.0 << at(3, 10, 0) << at(3, 10, 0) << 0.0 << 0.25 << 15;
    QTest::newRow("equal start and end: cycle 10") << "normalize" << 10002 << 2 << true << at(3, 10, 0) << at(3, 10, 0)
                                                   << 0.0 << at(3, 10, 0) << at(3, 10, 0) << 0.0 << 20 / 60.0 << 20;
    QTest::newRow("equal start and end: not billable") << "normalize" << 10001 << 2 << false << at(3, 10, 0)
                                                       << at(3, 10, 0) << 0.0 << at(3, 10, 0) << at(3, 10, 0) << 0.0
                                                       << 0.0 << 0;

    // Duration entry: the end moves (a negative value moves the start), then the times are normalised.
    QTest::newRow("0,57 h from 08:00") << "dauer" << 10001 << 2 << true << at(3, 8, 0) << at(3, 8, 0) << 0.57
                                       << at(3, 8, 0) << at(3, 8, 45) << 0.75 << 1.0 << 60;
    // 1.1 h is 66 minutes, so the end goes to 09:06 and then up to 09:15. Cycle 0 leaves the
    // resulting 1.25 h as they are.
    QTest::newRow("1,1 h from 08:00") << "dauer" << 10003 << 2 << true << at(3, 8, 0) << at(3, 8, 0) << 1.1
                                      << at(3, 8, 0) << at(3, 9, 15) << 1.25 << 1.25 << 75;
    QTest::newRow("-1 h with end 17:00") << "dauer" << 10003 << 2 << true << at(3, 9, 0) << at(3, 17, 0) << -1.0
                                         << at(3, 16, 0) << at(3, 17, 0) << 1.0 << 1.0 << 60;
    QTest::newRow("-0,5 h with end 12:00") << "dauer" << 10003 << 2 << true << at(3, 9, 0) << at(3, 12, 0) << -0.5
                                           << at(3, 11, 30) << at(3, 12, 0) << 0.5 << 0.5 << 30;

    // Billed hours (cycle 15, minimum 1.0, standard type) as worked out by hand.
    QTest::newRow("0,25 -> minimum 1,0") << "billed" << 10001 << 2 << true << none << none << 0.25 << none << none << 0.25
                                         << 1.0 << 60;
    QTest::newRow("1,25 stays") << "billed" << 10001 << 2 << true << none << none << 1.25 << none << none << 1.25
                                << 1.25 << 75;
    QTest::newRow("1,3 -> 78 min -> 90") << "billed" << 10001 << 2 << true << none << none << 1.3 << none << none << 1.3
                                         << 1.5 << 90;
    QTest::newRow("minute-exact 0,1 -> 0,25") << "billed" << 10001 << 3 << true << none << none << 0.1 << none << none
                                              << 0.1 << 0.25 << 15;
    QTest::newRow("minute-exact 0,6 -> 36 min -> 45") << "billed" << 10001 << 3 << true << none << none << 0.6 << none
                                                      << none << 0.6 << 0.75 << 45;
    // 15 minutes go up to the next multiple of 10. The divisor is 60.0 because 20 / 60 would be an
    // integer division giving 0.
    QTest::newRow("cycle 10: 0,25 -> 20 min") << "billed" << 10002 << 2 << true << none << none << 0.25 << none << none
                                              << 0.25 << 20 / 60.0 << 20;
    QTest::newRow("not billable") << "billed" << 10001 << 2 << false << none << none << 5.0 << none << none << 5.0 << 0.0
                                  << 0;
    // The shared customer table hides deactivated customers: no minimum, only floor and cycle.
    QTest::newRow("deactivated customer: no minimum") << "billed" << 10004 << 2 << true << none << none << 0.5 << none
                                                      << none << 0.5 << 0.5 << 30;
    QTest::newRow("deactivated customer: floor and cycle") << "billed" << 10004 << 2 << true << none << none << 0.1
                                                           << none << none << 0.1 << 0.25 << 15;
    // The hours keep their fraction while the shown minutes are whole: 0.57 h is 34.2 minutes,
    // shown as 34.
    QTest::newRow("cycle 0: hours unrounded") << "billed" << 10003 << 2 << true << none << none << 0.57 << none << none
                                              << 0.57 << 0.57 << 34;
    QTest::newRow("cycle 0: floor") << "billed" << 10003 << 2 << true << none << none << 0.1 << none << none << 0.1
                                    << 0.25 << 15;
    QTest::newRow("unknown customer: floor only") << "billed" << 99999 << 2 << true << none << none << 0.1 << none
                                                  << none << 0.1 << 0.25 << 15;
    // Binary floating point: 2.05 h is 123 minutes, not 122.99999...
    QTest::newRow("cycle 0: 2,05 h shows 123 min") << "billed" << 10003 << 2 << true << none << none << 2.05 << none
                                                   << none << 2.05 << 2.05 << 123;
    // 123 minutes go up to 125. The rows below repeat this with 246, 492 and 969 minutes; the last
    // one, 495, is already a multiple of 5 and must not gain another cycle.
    QTest::newRow("cycle 5: 2,05 h -> 125 min") << "billed" << 10005 << 2 << true << none << none << 2.05 << none
                                                << none << 2.05 << 125 / 60.0 << 125;
    QTest::newRow("cycle 5: 4,10 h -> 246 -> 250 min") << "billed" << 10005 << 2 << true << none << none << 4.10 << none
                                                       << none << 4.10 << 250 / 60.0 << 250;
    QTest::newRow("cycle 5: 8,20 h -> 495 min") << "billed" << 10005 << 2 << true << none << none << 8.20 << none
                                                << none << 8.20 << 495 / 60.0 << 495;
    QTest::newRow("cycle 5: 16,15 h -> 970 min") << "billed" << 10005 << 2 << true << none << none << 16.15 << none
                                                 << none << 16.15 << 970 / 60.0 << 970;
    QTest::newRow("cycle 5: 8,25 h stays") << "billed" << 10005 << 2 << true << none << none << 8.25 << none << none
                                           << 8.25 << 8.25 << 495;
}

void TstRules::rules()
{
    QFETCH(QString, rule);
    QFETCH(int, kdnr);
    QFETCH(int, typ);
    QFETCH(bool, billable);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(double, worked);
    QFETCH(QDateTime, wantStart);
    QFETCH(QDateTime, wantEnd);
    QFETCH(double, wantWorked);
    QFETCH(double, wantBilled);
    QFETCH(int, wantMinutes);

    env->newRecord(kdnr, typ, billable, start, end, worked);
    Dataset &s = *env->std;
    // The strings must match those in rules_data() exactly; anything else ends in the last branch
    // and runs ComputeBilledDuration().
    if (rule == QLatin1String("normalize"))
        NormalizeTimes(s);
    else if (rule == QLatin1String("dauer"))
        editdauerExit(s);
    else
        ComputeBilledDuration(s);

    if (wantStart.isValid()) {
        QCOMPARE(s["Datum"].AsDateTime(), wantStart);
        QCOMPARE(s["DatumEnde"].AsDateTime(), wantEnd);
    }
    // QCOMPARE on doubles allows a tiny relative difference, which values such as 20 / 60.0 need.
    // An expected 0.0 matches only an exact zero.
    QCOMPARE(s["DauerReal"].AsFloat(), wantWorked);
    QCOMPARE(s["DauerAbrechnung"].AsFloat(), wantBilled);
    QCOMPARE(s["DauerAbrechnungMin"].AsInteger(), wantMinutes);
    // Worked hours stay whole hundredths.
    const double hundredths = s["DauerReal"].AsFloat() * 100;
    // The product may miss the whole number by a rounding error, as 0.57 * 100 does, so the test
    // allows a small distance instead of asking for equality.
    QVERIFY(std::fabs(hundredths - std::round(hundredths)) < 1e-6);
    s.Cancel();
}

void TstRules::minutesWithTolerance_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("wholeMinutes");
    QTest::addColumn<double>("minutesUp");
    QTest::addColumn<double>("rounded");
    QTest::newRow("2,05") << 2.05 << 123 << 123.0 << 2.05;
    // In binary, 4.15 * 60 comes out slightly above 249, and a plain round-up would make it 250.
    QTest::newRow("4,15 is 249 min, not 250") << 4.15 << 249 << 249.0 << 4.15;
    QTest::newRow("16,15") << 16.15 << 969 << 969.0 << 16.15;
    QTest::newRow("0,57: 34,2 min up to 35") << 0.57 << 34 << 35.0 << 0.57;
    QTest::newRow("1,1: 66 min") << 1.1 << 66 << 66.0 << 1.1;
    // Negative minutes are not rounded up, so -34.2 stays, whereas the whole minutes drop the
    // fraction towards zero and give -34.
    QTest::newRow("negative keeps its fraction") << -0.57 << -34 << -34.2 << -0.57;
    // The double nearest to 1.005 lies just below it, so rounding to hundredths without a
    // tolerance would give 1.00.
    QTest::newRow("1,005 rounds half up") << 1.005 << 60 << 61.0 << 1.01;
    QTest::newRow("-1,005 rounds half away from zero") << -1.005 << -60 << -60.3 << -1.01;
    QTest::newRow("7 minutes") << 7 / 60.0 << 7 << 7.0 << 0.12;
}

void TstRules::minutesWithTolerance()
{
    QFETCH(double, hours);
    QFETCH(int, wholeMinutes);
    QFETCH(double, minutesUp);
    QFETCH(double, rounded);
    QCOMPARE(WorkHours::WholeMinutes(hours), wholeMinutes);
    // MinutesUp() takes minutes, unlike the other two functions, which take hours.
    QCOMPARE(WorkHours::MinutesUp(hours * 60), minutesUp);
    QCOMPARE(WorkHours::RoundHours(hours), rounded);
}

void TstRules::normalizeOnlyWhileEditing()
{
    Dataset &s = *env->std;
    // The times are deliberately off the quarter hour: normalising them would give 09:00 to 10:15
    // and 1.25 h, so the checks below would notice it. They also show that Post() leaves the times
    // alone.
    env->newRecord(10001, 2, true, at(3, 9, 7), at(3, 10, 1), 0.9);
    s.Post();
    // Leaving the date edits of an unchanged row changes nothing.
    NormalizeTimes(s);
    QCOMPARE(s.state(), Dataset::State::Browse);
    QCOMPARE(s["Datum"].AsDateTime(), at(3, 9, 7));
    QCOMPARE(s["DauerReal"].AsFloat(), 0.9);
    // The billed-hours rule puts the row into edit itself.
    ComputeBilledDuration(s);
    QCOMPARE(s.state(), Dataset::State::Edit);
    // 0.9 h is 54 minutes, which cycle 15 takes to 60; the minimum of 1.0 h gives the same.
    QCOMPARE(s["DauerAbrechnung"].AsFloat(), 1.0);
    s.Cancel();
}

void TstRules::stampsAndSaveRule()
{
    Dataset &s = *env->std;
    session().Initials = QStringLiteral("AB");
    s.Append();
    // The creation stamps are already set by Append(), before any field is filled in or posted.
    QCOMPARE(s["erstellt"].AsDateTime(), WallClock(QDate(2024, 5, 17)));
    QCOMPARE(s["erstelltvon"].AsString(), QStringLiteral("AB"));
    s["adrkdnr"].SetAsInteger(10001);
    s["Typ"].SetAsInteger(2);
    s["Abrechnen"].SetAsBoolean(true);
    s["DauerReal"].SetAsFloat(0.5);
    s["DauerAbrechnung"].SetAsFloat(0.5); // typed by hand: the save recomputes it
    s.Post();
    // Read by SQL to check what was stored and not just the field in the dataset. The query has no
    // WHERE and relies on this being the only row in Std.
    QCOMPARE(env->scalar("SELECT DauerAbrechnung FROM Std").toDouble(), 1.0);

    // A second user on a later day edits the same row: the change stamps must take the new values
    // while erstelltvon keeps AB.
    Data->setToday(QDate(2024, 6, 1));
    session().Initials = QStringLiteral("CD");
    s.Edit();
    s["Abrechnen"].SetAsBoolean(false);
    s.Post();
    // Only the billable flag was changed; the save alone has to bring the billed hours from 1.0
    // down to 0.0.
    QCOMPARE(env->scalar("SELECT DauerAbrechnung FROM Std").toDouble(), 0.0);
    QCOMPARE(DbDate::fromDb(env->scalar("SELECT geaendert FROM Std")), WallClock(QDate(2024, 6, 1)));
    QCOMPARE(env->scalar("SELECT geaendertvon FROM Std").toString(), QStringLiteral("CD"));
    QCOMPARE(env->scalar("SELECT erstelltvon FROM Std").toString(), QStringLiteral("AB"));
}

void TstRules::hourTypeFlags_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("billable");
    QTest::addColumn<bool>("travel");
    QTest::newRow("travel type") << 1 << true << true;
    QTest::newRow("standard type") << 2 << true << false;
    QTest::newRow("unknown type clears both") << 99 << false << false;
}

void TstRules::hourTypeFlags()
{
    QFETCH(int, typ);
    QFETCH(bool, billable);
    QFETCH(bool, travel);
    Dataset &s = *env->std;
    // Both flags start as the opposite of what is expected, so the test passes only if the rule
    // really sets each of them. For type 99 both start as true and must be cleared.
    env->newRecord(10001, typ, !billable, at(3, 8, 0), at(3, 9, 0), 1.0);
    s["Anfahrt"].SetAsBoolean(!travel);
    s.Post();
    // On a saved row: the rule puts it into edit itself.
    EditTypCloseUp(s);
    QCOMPARE(s.state(), Dataset::State::Edit);
    QCOMPARE(s["Abrechnen"].AsBoolean(), billable);
    QCOMPARE(s["Anfahrt"].AsBoolean(), travel);
    s.Cancel();
}

// Supplies main(), which creates the test object and runs its slots. The moc include after it is
// needed because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TstRules)
#include "tst_rules.moc"
