/*
 * Drives the calendar, time-entry and holiday windows the way a user would and checks the dialog
 * results, messages and stored rows that come out. The dialog tests build the form on the stack,
 * preset its fields, press a button or key, then read the result and public members back. The two
 * holiday tests first need a DataModule in scope, because the window is created without a data
 * argument and works on the module published in the global Data. That window is reached through
 * the global FFeiertage and goes away only when its deferred deletion is processed.
 */
#include "core/data/Data.h"
#include "core/data/Prompter.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/app/Feiertage.h"
#include "core/app/Gettime.h"
#include "core/app/Kalender.h"
#include "core/controls/QtPrompter.h"
#include "support/TestFolder.h"
#include "support/WindowSize.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace lb;

namespace {

// A program folder with the main data module connected, as `Data`.
struct DataModule {
    // Declared before data, so the folder is created first and destroyed last; the database file's
    // folder outlives the module that has it open.
    lbtest::TestFolder folder;
    TData data;
    DataModule()
    {
        QVERIFY(folder.ok());
        // The global and the path are set before Connect, which opens the work database inside the
        // test folder.
        Data = &data;
        data.DBPath = folder.workDb();
        data.Connect();
    }
    ~DataModule()
    {
        data.Disconnect();
        Data = nullptr;
    }
};

} // namespace

class TstDialogs : public QObject {
    Q_OBJECT
private slots:
    void calendarChoice_data();
    void calendarChoice();
    void calendarPresetStays();
    void timeDialog();
    void timeDialogTyping_data();
    void timeDialogTyping();
    void holidayWindow();
    void holidayNamesShowWhole();
    void refusalShownOnceOverTheDialog();
};

// The text in "how" selects the branch in calendarChoice; "escape" has no branch of its own there
// and falls into the final else. Rejected rows expect no date text although a day is selected.
void TstDialogs::calendarChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("OK") << "ok" << int(QDialog::Accepted) << "05.03.2026";
    // QCalendarWidget emits activated on a double click, so the test emits that signal and expects
    // the same outcome as OK.
    QTest::newRow("double click on a day") << "activated" << int(QDialog::Accepted) << "05.03.2026";
    QTest::newRow("Abbruch") << "cancel" << int(QDialog::Rejected) << "";
    QTest::newRow("window closed") << "close" << int(QDialog::Rejected) << "";
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected) << "";
}

void TstDialogs::calendarChoice()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QString, dateText);
    TKalenderform dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Kalender"));
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dlg.BTOK->isDefault());
    // Selected before any way of closing, so an accepted dialog must give 5 March 2026 as
    // "05.03.2026", with day and month padded to two digits.
    dlg.Kalender->setSelectedDate(QDate(2026, 3, 5));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    if (how == QLatin1String("ok"))
        dlg.BTOK->click();
    else if (how == QLatin1String("activated"))
        emit dlg.Kalender->activated(dlg.Kalender->selectedDate());
    else if (how == QLatin1String("cancel"))
        dlg.BTAbbruch->click();
    else if (how == QLatin1String("close"))
        dlg.close();
    else
        QTest::keyClick(&dlg, Qt::Key_Escape);
    // A new QDialog already has the result Rejected, so for the three cancelling rows it is the
    // closed window that proves the action had an effect.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), result);
    QCOMPARE(dlg.DateText, dateText);
}

void TstDialogs::calendarPresetStays()
{
    TKalenderform fresh;
    QCOMPARE(fresh.Kalender->selectedDate(), QDate::currentDate());
    TKalenderform preset;
    // Set before show to prove that showing the form does not put the selection back to today.
    preset.Kalender->setSelectedDate(QDate(2019, 12, 24));
    preset.show();
    QCOMPARE(preset.Kalender->selectedDate(), QDate(2019, 12, 24));
    QVERIFY(preset.Kalender->verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers);
    // German day and month names, weeks from Monday, in both calendars; the time dialog shows today.
    TFgettime times;
    QCOMPARE(times.kalender->selectedDate(), QDate::currentDate());
    for (const QCalendarWidget *c : {fresh.Kalender, times.kalender}) {
        QCOMPARE(c->locale().language(), QLocale::German);
        QCOMPARE(c->firstDayOfWeek(), Qt::Monday);
    }
}

void TstDialogs::timeDialog()
{
    TFgettime dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Zeit-Erfassung"));
    // isHidden is true only for a widget hidden itself; isVisible would be false for any child
    // here, as the dialog is not shown yet.
    QVERIFY(dlg.hinweis->isHidden());
    QCOMPARE(dlg.hinweis->text(), QStringLiteral("Zeiten vollständig eingeben!"));
    QVERIFY(dlg.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly));
    // Presets come back on OK.
    dlg.zeitvon->setTime(QTime(8, 15));
    dlg.zeitbis->setTime(QTime(17, 45));
    dlg.kalender->setSelectedDate(QDate(2026, 2, 2));
    dlg.show();
    dlg.Button1->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.zeitvon->time(), QTime(8, 15));
    QCOMPARE(dlg.zeitbis->time(), QTime(17, 45));
    QCOMPARE(dlg.kalender->selectedDate(), QDate(2026, 2, 2));
    // The same dialog is shown again with Accepted left from the first round, so Rejected
    // afterwards can only come from Button2.
    dlg.show();
    dlg.Button2->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

// Times are read as typed, as a whole; OK stays in the dialog while a time is refused.
void TstDialogs::timeDialogTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn"); // else a click on OK
    QTest::addColumn<QTime>("expected"); // invalid: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("21:45") << "21:45" << false << QTime(21, 45) << "";
    QTest::newRow("22:00") << "22:00" << false << QTime(22, 0) << "";
    QTest::newRow("22:00 by Return") << "22:00" << true << QTime(22, 0) << "";
    // The hour may have one digit, and without a colon four digits split in the middle: "0805"
    // gives 8:05.
    QTest::newRow("8:05") << "8:05" << false << QTime(8, 5) << "";
    QTest::newRow("0805") << "0805" << true << QTime(8, 5) << "";
    QTest::newRow("25:70") << "25:70" << false << QTime()
                           << "Von: '25:70' ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten von 0 "
                              "bis 59.";
    QTest::newRow("8: by Return") << "8:" << true << QTime()
                                  << "Von: '8:' ist keine vollständige Uhrzeit – die Minuten bitte zweistellig eingeben, z. B. "
                                     "08:05.";
    QTest::newRow("abc") << "abc" << false << QTime()
                         << "Von: 'abc' ist keine Uhrzeit – bitte als hh:mm eingeben, z. B. 08:05.";
    QTest::newRow("empty") << "" << false << QTime() << "Von: Bitte eine Uhrzeit eingeben.";
}

void TstDialogs::timeDialogTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QTime, expected);
    QFETCH(QString, message);
    ScriptedPrompter prompts;
    TFgettime dlg;
    // 20:00 occurs in no row, so an accepted time is seen to replace it and a refused one to leave
    // it.
    dlg.zeitvon->setTime(QTime(20, 0));
    dlg.zeitbis->setTime(QTime(23, 0));
    QCOMPARE(dlg.zeitvon->text(), QStringLiteral("20:00"));
    QVERIFY(!dlg.kalender->isDateEditEnabled()); // the calendar's own typing would bypass the rules
    dlg.show();
    // Keyboard focus exists only in an active window; the hasFocus check further down depends on
    // it too.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.zeitvon->setFocus();
    // With the old text selected, typing replaces "20:00" instead of being inserted into it.
    dlg.zeitvon->selectAll();
    // keyClicks sends nothing for an empty text, so the empty row deletes the selection with a
    // key.
    if (typed.isEmpty())
        QTest::keyClick(dlg.zeitvon, Qt::Key_Delete);
    else
        QTest::keyClicks(dlg.zeitvon, typed);
    // Return leaves the focus in the field, while a real mouse click can move it to the button, so
    // both ways of finishing the entry are covered.
    if (byReturn)
        QTest::keyClick(dlg.zeitvon, Qt::Key_Return);
    else
        QTest::mouseClick(dlg.Button1, Qt::LeftButton);

    if (expected.isValid()) {
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.zeitvon->time(), expected);
        QCOMPARE(dlg.zeitbis->time(), QTime(23, 0));
        QVERIFY(prompts.shown.isEmpty());
        return;
    }
    QCOMPARE(prompts.messages(), QStringList{message});
    QVERIFY(dlg.isVisible());
    // Value and text differ after a refusal: for "25:70" the time is still 20:00 while the field
    // shows what was typed, ready to be corrected.
    QCOMPARE(dlg.zeitvon->time(), QTime(20, 0));
    QCOMPARE(dlg.zeitvon->text(), typed);
    QVERIFY(dlg.zeitvon->hasFocus());
    QTest::qWait(20); // leaving the field for the button does not report it a second time
    QCOMPARE(prompts.shown.size(), 1);
    dlg.Button2->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstDialogs::holidayWindow()
{
    DataModule module;
    TData &data = module.data;
    QVERIFY(!data.Feiertage->Active()); // not opened at start-up

    FFeiertage = new TFFeiertage;
    QCOMPARE(FFeiertage->windowTitle(), QStringLiteral("Feiertage"));
    QVERIFY(data.Feiertage->Active());
    QCOMPARE(FFeiertage->DBGrid1->datasetModel()->columnField(0), QStringLiteral("Tag"));
    QCOMPARE(FFeiertage->DBGrid1->datasetModel()->columnField(1), QStringLiteral("Beschreibung"));
    // A holiday typed in and left pending is stored when the window closes.
    data.Feiertage->Append();
    data.Feiertage->FieldByName(QStringLiteral("Tag")).SetAsDateTime(QDateTime(QDate(2026, 12, 25), QTime(0, 0)));
    data.Feiertage->FieldByName(QStringLiteral("Beschreibung")).SetAsString(QStringLiteral("1. Weihnachtstag"));
    QVERIFY(FFeiertage->close());
    // No event loop runs between these statements, so the window's deferred deletion has to be
    // delivered by hand before FFeiertage can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FFeiertage);
    QVERIFY(data.Feiertage->Active()); // stays open
    // Read with a separate query, so the row must have reached the table and not just the
    // dataset's edit buffer.
    QCOMPARE(Db::scalar(data.LBconnection(), QStringLiteral("SELECT Beschreibung FROM Feiertage")).toString(),
             QStringLiteral("1. Weihnachtstag"));

    // Opened again while its dataset is still open.
    FFeiertage = new TFFeiertage;
    QCOMPARE(data.Feiertage->RecordCount(), 1);
    // A new row nobody filled is dropped on closing.
    data.Feiertage->Append();
    QVERIFY(FFeiertage->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Db::scalar(data.LBconnection(), QStringLiteral("SELECT count(*) FROM Feiertage")).toInt(), 1);
}

// At the size the holiday window opens with, dates and the longest usual holiday names show whole.
void TstDialogs::holidayNamesShowWhole()
{
    DataModule module;
    // Inserted before the window is created, so its grid has the three rows when it opens.
    QVERIFY(Db::exec(module.data.LBconnection(), "INSERT INTO Feiertage (Tag, Beschreibung) VALUES "
                                          "('2026-03-08 00:00:00', 'Internationaler Frauentag'), "
                                          "('2026-10-03 00:00:00', 'Tag der Deutschen Einheit'), "
                                          "('2026-11-18 00:00:00', 'Buß- und Bettag')"));
    QMdiArea area;
    FFeiertage = new TFFeiertage;
    lbtest::showAsChild(area, FFeiertage);
    // Checked first, since columns of an empty grid would show nothing cut.
    QCOMPARE(FFeiertage->DBGrid1->model()->rowCount(), 3);
    for (int c = 0; c < 2; ++c) {
        const QString cut = lbtest::columnCut(FFeiertage->DBGrid1, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

// With real message boxes (their own event loop): a click on OK with a refused time says it once, over
// the dialog, and leaves the focus in the field.
void TstDialogs::refusalShownOnceOverTheDialog()
{
    installQtPrompter();
    TFgettime dlg;
    dlg.zeitvon->setTime(QTime(20, 0));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.zeitvon->setFocus();
    dlg.zeitvon->selectAll();
    QTest::keyClicks(dlg.zeitvon, "25:70");
    QStringList shown;
    QList<QWidget *> owners;
    // The message box blocks inside mouseClick with its own loop, so the timer must be running
    // before the click to answer it.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &dlg, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Text and owner are recorded before accept closes the box.
            shown << box->text();
            owners << box->parentWidget();
            box->accept();
        }
    });
    answer.start(10);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    // About ten more timer ticks, so that a second message would be answered and counted too.
    QTest::qWait(100);
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].startsWith("Von: '25:70'"));
    QCOMPARE(owners[0], &dlg);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.focusWidget(), dlg.zeitvon); // focused again once the dialog is active again
    QCOMPARE(dlg.zeitvon->text(), QStringLiteral("25:70"));
}

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
