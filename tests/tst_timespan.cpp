/*
 * Drives the dialog behind bttimeClick through a data table and checks what the record holds
 * afterwards: start, end and worked hours. One window environment serves the whole run, and
 * cleanup empties the Std table after each row, so every row creates its own record first. The
 * Runner callback must exist before bttimeClick is called, because it fills in and closes the
 * dialog while that call is still running. It copies the dialog's presets into locals, which are
 * compared once the call has returned.
 */
#include "core/app/Gettime.h"
#include "records/TimeSpan.h"
#include "support/WorkRecordFixture.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>
#include <QtTest>

using namespace lb;
using wrfixture::at;

// The work-record window's "Zeitraum" dialog on a record.
class TstTimeSpan : public QObject {
    Q_OBJECT
    std::unique_ptr<wrfixture::WindowEnvBase> env;


private slots:
    void initTestCase() { env = std::make_unique<wrfixture::WindowEnvBase>(); }
    void cleanupTestCase() { env.reset(); }
    void init() { Data->setToday(QDate(2024, 5, 17)); }
    void cleanup()
    {
        // A row that stopped early can leave the record in edit. Cancel drops that state before
        // the table is emptied, and Refresh is needed because the DELETE bypasses the dataset.
        if (env->std->state() != Dataset::State::Browse)
            env->std->Cancel();
        QVERIFY(Db::exec(env->db(), "DELETE FROM Std"));
        env->std->Refresh();
    }
    void timeSpanDialog_data();
    void timeSpanDialog();
};

void TstTimeSpan::timeSpanDialog_data()
{
    QTest::addColumn<QTime>("von");
    QTest::addColumn<QTime>("bis");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDateTime>("wantStart");
    QTest::addColumn<QDateTime>("wantEnd");
    QTest::addColumn<double>("wantWorked");
    QTest::newRow("22:00 to 02:00: following day") << QTime(22, 0) << QTime(2, 0) << true << at(10, 22, 0)
                                                   << at(11, 2, 0) << 4.0;
    QTest::newRow("22:00 to 01:00: following day") << QTime(22, 0) << QTime(1, 0) << true << at(10, 22, 0)
                                                   << at(11, 1, 0) << 3.0;
    QTest::newRow("equal: same day") << QTime(9, 0) << QTime(9, 0) << true << at(10, 9, 0) << at(10, 9, 0) << 0.0;
    // Both times are adjusted before the hours are computed: 08:10 becomes 08:00 and 09:50 becomes
    // 10:00, giving 2.0 hours instead of 1 hour 40 minutes.
    QTest::newRow("normalised") << QTime(8, 10) << QTime(9, 50) << true << at(10, 8, 0) << at(10, 10, 0) << 2.0;
    // The callback still enters 22:00, 02:00 and 10 May before it cancels, so the expected values
    // are those of the record as created on 3 May.
    QTest::newRow("cancel changes nothing") << QTime(22, 0) << QTime(2, 0) << false << at(3, 8, 0) << at(3, 9, 0) << 1.0;
}

void TstTimeSpan::timeSpanDialog()
{
    QFETCH(QTime, von);
    QFETCH(QTime, bis);
    QFETCH(bool, ok);
    QFETCH(QDateTime, wantStart);
    QFETCH(QDateTime, wantEnd);
    QFETCH(double, wantWorked);
    Dataset &s = *env->std;
    // The record lies on 3 May and the callback picks 10 May, so a day that is not taken over
    // shows up in wantStart and wantEnd.
    env->newRecord(10003, 2, true, at(3, 8, 0), at(3, 9, 0), 1.0);
    QTime presetVon, presetBis;
    QDate presetDay;
    bool noticeHidden = false;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFgettime &>(d);
        presetVon = dlg.zeitvon->time();
        presetBis = dlg.zeitbis->time();
        presetDay = dlg.kalender->selectedDate();
        noticeHidden = dlg.hinweis->isHidden();
        dlg.zeitvon->setTime(von);
        dlg.zeitbis->setTime(bis);
        dlg.kalender->setSelectedDate(QDate(2024, 5, 10));
        wrfixture::click(d, ok ? "Button1" : "Button2");
    });
    QCOMPARE(bttimeClick(s), ok);
    QVERIFY(Fgettime);
    // The pending new row was saved before the dialog opened.
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 1);
    QCOMPARE(presetVon, QTime(8, 0));
    QCOMPARE(presetBis, QTime(9, 0));
    QCOMPARE(presetDay, QDate(2024, 5, 3));
    QVERIFY(noticeHidden);
    QCOMPARE(s.state(), Dataset::State::Browse);
    QCOMPARE(s["Datum"].AsDateTime(), wantStart);
    QCOMPARE(s["DatumEnde"].AsDateTime(), wantEnd);
    QCOMPARE(s["DauerReal"].AsFloat(), wantWorked);
    // Reading the table itself shows that the end was stored and is not just held in the dataset.
    QCOMPARE(DbDate::fromDb(env->scalar("SELECT DatumEnde FROM Std")), wantEnd);
    delete Fgettime;
}

QTEST_MAIN(TstTimeSpan)
#include "tst_timespan.moc"
