#include "core/data/Data.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/app/Feiertage.h"
#include "core/app/Gettime.h"
#include "core/app/Kalender.h"
#include "support/TestFolder.h"
#include "support/WindowSize.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using namespace lb;

namespace {

// A program folder with the main data module connected, as `Data`.
struct DataModule {
    lbtest::TestFolder folder;
    TData data;
    DataModule()
    {
        QVERIFY(folder.ok());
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
    void holidayWindow();
    void holidayNamesShowWhole();
};

void TstDialogs::calendarChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("OK") << "ok" << int(QDialog::Accepted) << "05.03.2026";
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
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), result);
    QCOMPARE(dlg.DateText, dateText);
}

void TstDialogs::calendarPresetStays()
{
    TKalenderform fresh;
    QCOMPARE(fresh.Kalender->selectedDate(), QDate::currentDate());
    TKalenderform preset;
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
    dlg.show();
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FFeiertage);
    QVERIFY(data.Feiertage->Active()); // stays open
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
    QVERIFY(Db::exec(module.data.LBconnection(), "INSERT INTO Feiertage (Tag, Beschreibung) VALUES "
                                          "('2026-03-08 00:00:00', 'Internationaler Frauentag'), "
                                          "('2026-10-03 00:00:00', 'Tag der Deutschen Einheit'), "
                                          "('2026-11-18 00:00:00', 'Buß- und Bettag')"));
    QMdiArea area;
    FFeiertage = new TFFeiertage;
    lbtest::showAsChild(area, FFeiertage);
    QCOMPARE(FFeiertage->DBGrid1->model()->rowCount(), 3);
    for (int c = 0; c < 2; ++c) {
        const QString cut = lbtest::columnCut(FFeiertage->DBGrid1, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
