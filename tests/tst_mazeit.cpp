// The employee-time window, its filter dialog and the employee chart.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbGrid.h"
#include "core/controls/EntryEdit.h"
#include "core/controls/Modal.h"
#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Ptools.h"
#include "records/MAzeit.h"
#include "records/MaStatistik.h"
#include "records/MaZeitFilter.h"
#include "records/Stdwindow.h"
#include "reports/PrevForm.h"
#include "reports/PrintSetup.h"
#include "reports/ReportPreview.h"
#include "support/EngineTest.h"
#include "support/ModalRunner.h"
#include "support/StatisticsEnv.h"

#include <QApplication>
#include <QBarSet>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

using namespace lb;
using lbtest::click;

namespace {

// Employees ABC (sorts first), AB and the inactive ZZ; customer 10001. AB's records: 1 this Sunday, 2 last
// Sunday, 3 this Monday (billed, type 3); travel 5 on 2 May at midnight, 4 on 31 May at 14:00, 6 in June.
// ABC's record 7 this week.
void seed(QSqlDatabase db)
{
    // A failed QVERIFY2 returns from this lambda alone, so the statements after it still run. The
    // test is marked as failed and the database error is shown.
    auto run = [&](const char *sql) {
        QString err;
        QVERIFY2(Db::exec(db, QString::fromUtf8(sql), {}, &err), qPrintable(err));
    };
    // The ids are written out because the tests name employees by them: 1 is ABC, 2 is AB, 3 is
    // ZZ.
    run("INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Aaron', 'Bert', 'ABC', 1), "
        "(2, 'Bauer', 'Anna', 'AB', 1), (3, 'Zorn', 'Zeno', 'ZZ', 0)");
    // The umlaut in the name matters to the travel export, which must write it as a single byte.
    run("INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Müller & Söhne')");
    // The values serve particular checks. 1234 + 0.5 real hours need a thousands separator, 2.25 +
    // 1 billed hours give 3.25, and the blanks around Köln must be gone in the export. The times
    // on 19 and 31 May fall after midnight, so a range that ended at the start of its last day
    // would lose them.
    run("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DauerReal, DauerAbrechnung, Abgerechnet, "
        "Ort, km) VALUES "
        "(1, 101, 10001, 0, 2, 2, '2024-05-19 16:00:00', 1234, 2.25, 0, NULL, NULL),"
        "(2, 102, 10001, 0, 2, 2, '2024-05-12 10:00:00', 1, 1, 0, NULL, NULL),"
        "(3, 103, 10001, 0, 2, 3, '2024-05-13 08:00:00', 0.5, 1, 1, NULL, NULL),"
        "(4, 104, 10001, 0, 2, 1, '2024-05-31 14:00:00', 1, 1, 0, '  Köln ', 42),"
        "(5, 105, 10001, 0, 2, 1, '2024-05-02 00:00:00', 1, 1, 0, 'Bonn', 7),"
        "(6, 106, 10001, 0, 2, 1, '2024-06-01 00:00:00', 1, 1, 0, 'Bonn', 9),"
        "(7, 107, 10001, 0, 1, 2, '2024-05-14 09:00:00', 2, 2, 0, NULL, NULL)");
}

// Returns one field of the rows in list order, so comparing the result checks the sorting as well
// as the selection. Travel tests pass "km", where 7, 42 and 9 stand for records 5, 4 and 6.
QList<int> ids(Dataset *ds, const char *field = "id")
{
    QList<int> out;
    const int rows = ds->RecordCount();
    const int f = ds->FieldIndex(QLatin1String(field));
    for (int r = 0; r < rows; ++r)
        out << ds->valueAt(r, f).toInt();
    return out;
}

// Display names as the employee list shows them, such as "Bauer, Anna", in list order.
QStringList names(Dataset *ds)
{
    QStringList out;
    const int f = ds->FieldIndex(QStringLiteral("Mitarbeiter"));
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << ds->valueAt(r, f).toString();
    return out;
}

} // namespace

// Tests the employee-time window against a real database, once for each engine. Most tests call
// open(), which seeds a fresh environment with a fixed today, sets the session and constructs the
// window; they then press its buttons and compare the datasets of the global Data module. Modal
// dialogs are answered by a ModalScript that must exist before the click that opens them, and
// messages are collected by the prompter in env. cleanup() takes the windows down before the
// environment whose data they show.
class TstMAzeit : public lbtest::EngineTest {
    Q_OBJECT
    std::unique_ptr<lbtest::StatisticsEnv> env;
    // Guarded, because a test may destroy the window itself; the pointer is then null and the
    // delete in cleanup() does nothing.
    QPointer<TFMAzeit> w;

    // The order matters: the window loads its lists while it is constructed, so the environment,
    // the rights, the initials and the prompter must be in place before that. The default today is
    // a Wednesday, in the week of 13 to 19 May 2024.
    void open(const QDate &today = QDate(2024, 5, 15), bool admin = true, const QString &initials = QStringLiteral("AB"))
    {
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, today, seed);
        session().Admin = admin;
        session().Initials = initials;
        setPrompter(&env->prompter);
        w = new TFMAzeit;
        FMAzeit = w;
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init() { LBTEST_NEED_SERVER(m_dialect); }
    // Also has to work for tests that never made a window or an environment; deleting or resetting
    // a null pointer is harmless.
    void cleanup()
    {
        delete w;
        // Objects released with deleteLater() wait for an event loop, which may not run again
        // before the next test. Sending their events here destroys them while the environment
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Record windows opened by a double click are top-level and do not go with w. They are
        // collected through guarded pointers, so one that disappears while another is deleted
        // becomes null instead of being deleted twice.
        QList<QPointer<QWidget>> left;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<Tfstd *>(t))
                left << t;
        qDeleteAll(left);
        // The hooks set by a test capture its local variables by reference. Those are gone by now,
        // so the hooks must not stay installed for the next test.
        SetModalRunner({});
        SetPrintDialogFunction(nullptr);
        SetPrinterHook(nullptr);
        SetPrinterNamesSource(nullptr);
        // The prompter is a member of env, so the global pointer to it is cleared before env is
        // destroyed.
        setPrompter(nullptr);
        env.reset();
    }

    // First, middle and last day of one week. The three rows share the expected results, so the
    // week must run from Monday to Sunday whichever day is today.
    void opensOnThisWeek_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("Monday") << QDate(2024, 5, 13);
        QTest::newRow("Wednesday") << QDate(2024, 5, 15);
        QTest::newRow("Sunday") << QDate(2024, 5, 19);
    }
    void opensOnThisWeek()
    {
        QFETCH(QDate, today);
        open(today);
        QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen nach Mitarbeiter"));
        // This Sunday in, last Sunday out; newest first.
        QCOMPARE(ids(Data->MATimeB), (QList<int>{1, 3}));
        QCOMPARE(w->FilterFrom, QDate(2024, 5, 13));
        QCOMPARE(w->FilterTo, QDate(2024, 5, 19));
        QCOMPARE(w->StatusPanel[3]->text(), QStringLiteral("Doppelklick öffnet Leistungsbogen"));
        QStringList title;
        // The checks in the script run only if a dialog appears. The counter makes the test fail
        // when the button opens none.
        int shown = 0;
        // The cast to a reference throws if another dialog comes up. The click at the end closes
        // the chart, without which the button's handler would not return.
        lbtest::ModalScript runner([&](QDialog &d) {
            ++shown;
            title = dynamic_cast<TFMaStatistik &>(d).titleLines();
            QCOMPARE(d.windowTitle(), QStringLiteral("Bauer, Anna"));
            click(d, "SpeedButton1");
        });
        w->ToolButton4->click();
        QCOMPARE(shown, 1);
        // The second line is the range of the week filter, the same dates as FilterFrom and
        // FilterTo above.
        QCOMPARE(title, (QStringList{QStringLiteral("Bauer, Anna"), QStringLiteral("13.05.2024 - 19.05.2024")}));
        // The travel list of this month: the month's last day at 14:00 is in.
        QCOMPARE(w->fvon->date(), QDate(2024, 5, 1));
        // Unlike the hours list, the travel list covers the whole month around today. Record 6 on
        // 1 June at midnight is just outside.
        QCOMPARE(w->fbis->date(), QDate(2024, 5, 31));
        QCOMPARE(ids(Data->MAfahrten, "km"), (QList<int>{7, 42}));
        QCOMPARE(w->sMitarbeiter->text(), QStringLiteral("Bauer, Anna"));
        QVERIFY(env->prompter.shown.isEmpty());
    }

    // Maximised, the window gives its extra height to the lists; the tool row and the status line keep theirs.
    void extraHeightToLists()
    {
        open();
        w->resize(1000, 1000);
        w->show();
        // The heights are compared after the window is really on screen, when its layout has been
        // applied.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *tools = w->findChild<QWidget *>(QStringLiteral("ToolBar1"));
        QVERIFY(tools);
        // Being exactly as high as the size hint means that the row took no share of the 1000
        // pixels.
        QCOMPARE(tools->height(), tools->sizeHint().height());
        QCOMPARE(w->Status->height(), w->Status->sizeHint().height());
        QVERIFY(w->PageControl1->height() > 800);
    }

    // Goes through the registered opener, as the main window does, instead of constructing the
    // window directly. A second request must succeed and leave the same window in FMAzeit.
    void openedFromMainWindowOnce()
    {
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, QDate(2024, 5, 15), seed);
        session().Admin = true;
        session().Initials = QStringLiteral("AB");
        RegisterRecordWindows();
        QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::EmployeeTime)));
        // Handing the window to w lets cleanup() delete it if a later check ends the test early.
        w = FMAzeit;
        QVERIFY(w);
        QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::EmployeeTime)));
        QCOMPARE(FMAzeit.data(), w.data());
        // The filter dialog and the chart go with the window.
        QPointer<TFMaZeitFilter> filter = FMaZeitFilter = new TFMaZeitFilter(w);
        // Deleting the window destroys the filter dialog as its child. Both guarded pointers must
        // be null afterwards, so that a later opening does not find a dead window.
        delete w;
        QVERIFY(!filter);
        QVERIFY(!FMAzeit);
    }

    // With the right, the list offers the active employees, or the inactive ZZ too once the box is
    // cleared. Without it, the user's own entry is all that is listed.
    void employeeRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("onlyActive");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("right 70") << true << true << QStringList{"Aaron, Bert", "Bauer, Anna"};
        QTest::newRow("right 70, aktive MA cleared") << true << false << QStringList{"Aaron, Bert", "Bauer, Anna", "Zorn, Zeno"};
        QTest::newRow("without 70") << false << true << QStringList{"Bauer, Anna"};
    }
    void employeeRights()
    {
        QFETCH(bool, admin);
        QFETCH(bool, onlyActive);
        QFETCH(QStringList, listed);
        open(QDate(2024, 5, 15), admin);
        // The window is not shown in this test, so isVisible() would be false for both controls.
        // isVisibleTo() tells whether they would appear together with the window.
        QCOMPARE(w->Magitter->isVisibleTo(w), admin);
        QCOMPARE(w->maAktiv->isVisibleTo(w), admin);
        // The box starts out checked, so one click clears it and reloads the employees.
        if (!onlyActive)
            w->maAktiv->click();
        QCOMPARE(names(Data->MATimeA), listed);
        // Reloading the employees with ZZ among them must keep AB selected, so the hours are still
        // those of AB.
        QCOMPARE(ids(Data->MATimeB), (QList<int>{1, 3}));
    }

    // A user without right 70 whose initials no employee carries has no employee: the lists stay empty
    // instead of listing the records that have no employee (employee 0).
    void userWithoutEmployeeSeesNoRecords()
    {
        // Adds an hours record inside the week and a travel record inside May, both for employee
        // 0. If a missing employee were turned into 0, each list would show one row.
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, QDate(2024, 5, 15), [](QSqlDatabase db) {
            seed(db);
            QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DauerReal, "
                                 "DauerAbrechnung, Abgerechnet, Ort, km) VALUES "
                                 "(8, 108, 10001, 0, 0, 2, '2024-05-14 10:00:00', 1, 1, 0, NULL, NULL),"
                                 "(9, 109, 10001, 0, 0, 1, '2024-05-10 10:00:00', 1, 1, 0, 'Bonn', 5)"));
        });
        // Set by hand because open() seeds without the two extra records.
        session().Admin = false;
        session().Initials = QStringLiteral("QX");
        setPrompter(&env->prompter);
        w = new TFMAzeit;
        FMAzeit = w;
        QVERIFY(Data->MATimeA->IsEmpty());
        QCOMPARE(ids(Data->MATimeB), QList<int>{});
        QCOMPARE(ids(Data->MAfahrten), QList<int>{});
        // setChecked() does not emit clicked(), so the handler is called directly. Switching the
        // sums on must not bring in the records of employee 0 either.
        w->summe->setChecked(true);
        w->summeClick();
        QCOMPARE(ids(Data->MATimeB), QList<int>{});
    }

    // The exact initials win although ABC sorts before AB. Otherwise the first employee whose
    // initials begin with the text is taken, and if there is none, the first in the list.
    void exactInitialsBeforePrefix_data()
    {
        QTest::addColumn<QString>("initials");
        QTest::addColumn<int>("employee");
        QTest::newRow("AB beside ABC") << "AB" << 2;
        QTest::newRow("ABC") << "ABC" << 1;
        QTest::newRow("prefix only") << "A" << 1;
        QTest::newRow("none matches") << "QX" << 1;
    }
    void exactInitialsBeforePrefix()
    {
        QFETCH(QString, initials);
        QFETCH(int, employee);
        open(QDate(2024, 5, 15), true, initials);
        QCOMPARE(Data->MATimeA->value(QStringLiteral("id")).toInt(), employee);
        // Within the week AB has records 1 and 3, ABC has record 7, so the hours list shows which
        // employee was loaded.
        QCOMPARE(ids(Data->MATimeB), employee == 2 ? (QList<int>{1, 3}) : (QList<int>{7}));
        // A click on another employee loads both lists for that one.
        Data->MATimeA->Locate(QStringLiteral("id"), employee == 2 ? 1 : 2);
        // Locate() only moves the dataset to the other employee; the click handler is what loads
        // the lists for it.
        w->MagitterCellClick();
        QCOMPARE(ids(Data->MATimeB), employee == 2 ? (QList<int>{7}) : (QList<int>{1, 3}));
    }

    // The sums cover the two listed records of the week: 1234 + 0.5 real hours and 2.25 + 1 billed
    // hours, formatted with a dot for thousands and a comma for decimals.
    void sums()
    {
        open();
        w->summe->click();
        QCOMPARE(w->StatusPanel[0]->text(), QStringLiteral("2 Einträge"));
        QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("Real: 1.234,50 h"));
        QCOMPARE(w->StatusPanel[2]->text(), QStringLiteral("Abr.: 3,25 h"));
        // Summing walks through the rows, and the list must stand on its first record again
        // afterwards.
        QCOMPARE(Data->MATimeB->RecNo(), 1);
        // The second click switches the sums off. Panel 3 is left out of the loop because it holds
        // the hint or the filter text.
        w->summe->click();
        for (int i = 0; i < 3; ++i)
            QVERIFY(w->StatusPanel[i]->text().isEmpty());
    }

    // The blocks build on each other, since the dialog keeps its settings from one opening to the
    // next. Each block has its own scope so that its script is gone before the next one is
    // installed.
    void filterDialog()
    {
        open();
        const QString weekFilter = Data->MATimeB->Filter();
        int runs = 0;
        // First opening: this week; February 2100 ends on the 28th; a year change gives the whole year; Cancel.
        {
            lbtest::ModalScript runner([&](QDialog &d) {
                ++runs;
                auto &f = dynamic_cast<TFMaZeitFilter &>(d);
                QCOMPARE(f.windowTitle(), QStringLiteral("Filter setzen"));
                QCOMPARE(f.von->date(), QDate(2024, 5, 13));
                QCOMPARE(f.bis->date(), QDate(2024, 5, 19));
                QCOMPARE(f.Monatbox->count(), 12);
                QCOMPARE(f.Monatbox->itemText(2), QStringLiteral("März"));
                QCOMPARE(f.Jahr->minimum(), 2001);
                QCOMPARE(f.Jahr->maximum(), 2100);
                // Changing the year sets both dates at once, without a press on OK. The list
                // itself must not change until OK.
                f.Jahr->setValue(2100);
                QCOMPARE(f.von->date(), QDate(2100, 1, 1));
                QCOMPARE(f.bis->date(), QDate(2100, 12, 31));
                f.Monatbox->setCurrentIndex(1);
                // setCurrentIndex() does not emit activated(), which stands for a choice by the
                // user, so it is sent by hand. Index 1 is February, as the list starts with
                // January at 0.
                emit f.Monatbox->activated(1);
                QCOMPARE(f.von->date(), QDate(2100, 2, 1));
                QCOMPARE(f.bis->date(), QDate(2100, 2, 28));
                click(d, "CancelBtn");
            });
            w->BtFilter->click();
        }
        QCOMPARE(runs, 1);
        // After Cancel, the filter, the hint in the status line and the rows must be exactly those
        // from before the dialog.
        QCOMPARE(Data->MATimeB->Filter(), weekFilter);
        QCOMPARE(w->StatusPanel[3]->text(), QStringLiteral("Doppelklick öffnet Leistungsbogen"));
        QCOMPARE(ids(Data->MATimeB), (QList<int>{1, 3}));

        // Billed records of May; the dialog kept its settings.
        {
            lbtest::ModalScript runner([&](QDialog &d) {
                auto &f = dynamic_cast<TFMaZeitFilter &>(d);
                // Even the year set before Cancel is still there, so a cancelled dialog discards
                // nothing of its own input.
                QCOMPARE(f.Jahr->value(), 2100);
                f.Jahr->setValue(2024);
                f.Monatbox->setCurrentIndex(4);
                emit f.Monatbox->activated(4);
                // Button 1 restricts the list to billed records. Record 3 is the one billed record
                // in the seed, which gives the single row below.
                f.Abrechnung->button(1)->click();
                click(d, "OKBtn");
            });
            w->BtFilter->click();
        }
        QCOMPARE(ids(Data->MATimeB), QList<int>{3});
        QCOMPARE(w->FilterFrom, QDate(2024, 5, 1));
        QCOMPARE(w->FilterTo, QDate(2024, 5, 31));
        // With a filter from the dialog, the status line shows the filter text in place of the
        // double-click hint.
        QCOMPARE(w->StatusPanel[3]->text(), Data->MATimeB->Filter());
        QVERIFY(Data->MATimeB->Filter().startsWith(QLatin1String("abgerechnet=true and ")));
        // Open records of May, to the whole last day.
        {
            lbtest::ModalScript runner([&](QDialog &d) {
                dynamic_cast<TFMaZeitFilter &>(d).Abrechnung->button(2)->click();
                click(d, "OKBtn");
            });
            w->BtFilter->click();
        }
        // Newest first: 31, 19, 12 and 2 May. Record 3 is missing because it is billed, record 6
        // because it is in June; record 4 at 14:00 proves that the last day counts in full.
        QCOMPARE(ids(Data->MATimeB), (QList<int>{4, 1, 2, 5}));

        // "Filter setzen" cleared: every record of the employee, and the chart asks for a filter first.
        {
            lbtest::ModalScript runner([&](QDialog &d) {
                dynamic_cast<TFMaZeitFilter &>(d).SetFilter->setChecked(false);
                click(d, "OKBtn");
            });
            w->BtFilter->click();
        }
        QVERIFY(!Data->MATimeB->Filtered());
        // These are the six records of AB from June back to 2 May. Record 7 belongs to ABC and
        // must stay out even without a time filter.
        QCOMPARE(ids(Data->MATimeB), (QList<int>{6, 4, 1, 3, 2, 5}));
        QStringList dialogs;
        {
            // One click on the chart button brings up two dialogs in turn, so the script tells
            // them apart by type and notes their order.
            lbtest::ModalScript runner([&](QDialog &d) {
                dialogs << d.metaObject()->className();
                if (qobject_cast<TFMaZeitFilter *>(&d))
                    click(d, "CancelBtn");
                else
                    click(d, "SpeedButton1");
            });
            w->ToolButton4->click();
        }
        QCOMPARE(env->prompter.messages(), QStringList{QStringLiteral("Bitte zunächst einen Zeit-Filter setzen.")});
        QCOMPARE(env->prompter.shown.first().kind, MsgKind::Information);
        // The chart opens although the filter dialog was cancelled: the message asks for a filter
        // but does not insist on one.
        QCOMPARE(dialogs, (QStringList{"lb::TFMaZeitFilter", "lb::TFMaStatistik"}));
    }

    void everyHourTypeOffered()
    {
        open();
        QStringList values;
        // The number is padded to three digits, as in "Zeit 007", so that sorting by name gives
        // the same order as sorting by number.
        for (int i = 1; i <= 98; ++i)
            values << QStringLiteral("('Zeit %1', 0)").arg(i, 3, 10, QLatin1Char('0'));
        env->exec(QStringLiteral("INSERT INTO U_Std_Typen (Bezeichnung, AdrKdNr) VALUES ") + values.join(QLatin1Char(',')));
        // The database assigns the ids, so the id of the last type is looked up instead of
        // assumed.
        const int last = Db::scalar(env->db(), QStringLiteral("SELECT id FROM U_Std_Typen WHERE Bezeichnung = 'Zeit 098'")).toInt();
        env->exec(QStringLiteral("UPDATE Std SET Typ = ? WHERE id = 1"), {last});
        lbtest::ModalScript runner([&](QDialog &d) {
            auto &f = dynamic_cast<TFMaZeitFilter &>(d);
            // 98 new types, the entry for all types and three types that were there before make
            // 102, so the last index is 101.
            QCOMPARE(f.typ->count(), 102);
            QCOMPARE(f.typ->itemText(0), QStringLiteral("(alle Typen)"));
            f.typ->setCurrentIndex(101);
            QCOMPARE(f.typ->currentText(), QStringLiteral("Zeit 098"));
            click(d, "OKBtn");
        });
        w->BtFilter->click();
        QCOMPARE(ids(Data->MATimeB), QList<int>{1});
        // The filter must hold the type's id from the table, not its position in the box.
        QVERIFY(Data->MATimeB->Filter().endsWith(QStringLiteral(" and typ=%1").arg(last)));
    }

    // Steps back over the turn of the year, from January 2024 to December 2023, and then forward
    // twice to February, which has 29 days in 2024.
    void travelMonths()
    {
        open();
        w->SetTravelMonth(1, 2024);
        w->SpeedButton1->click();
        QCOMPARE(w->fvon->date(), QDate(2023, 12, 1));
        QCOMPARE(w->fbis->date(), QDate(2023, 12, 31));
        w->SpeedButton2->click();
        w->SpeedButton2->click();
        QCOMPARE(w->fvon->date(), QDate(2024, 2, 1));
        QCOMPARE(w->fbis->date(), QDate(2024, 2, 29));
        QVERIFY(ids(Data->MAfahrten, "km").isEmpty());
        // Typed dates reload the list.
        w->fbis->setDate(QDate(2024, 6, 1));
        // The start is still 1 February, so the range now takes in both May trips and record 6.
        // That one lies at midnight of the end date, which must be included.
        QCOMPARE(ids(Data->MAfahrten, "km"), (QList<int>{7, 42, 9}));
    }

    void travelExport()
    {
        open();
        const QString path = env->folder.file(QStringLiteral("km"));
        // Queues the answer to the question for a file name. It has no extension, and the export
        // adds ".txt".
        env->prompter.texts << path;
        w->SpeedButton4->click();
        // A time of midnight is left out and any other is written after the date. Places are
        // trimmed, and the data lines end in a tab before the line break while the heading does
        // not.
        const QByteArray expected = ToWin1252(QStringLiteral("Datum\tKunde\tOrt\tKM\r\n"
                                                             "02.05.2024\tMüller & Söhne\tBonn\t7\t\r\n"
                                                             "31.05.2024 14:00:00\tMüller & Söhne\tKöln\t42\t\r\n"));
        QCOMPARE(lbtest::StatisticsEnv::fileBytes(path + QStringLiteral(".txt")), expected);
        // Checks the expected bytes themselves: ü must be the single byte FC. If ToWin1252() were
        // wrong, the comparison above could still pass, as both sides might share the mistake.
        QVERIFY(expected.contains("M\xFCller"));
        QVERIFY(env->prompter.shown.isEmpty());
        // A file that cannot be made: the reason is shown, the earlier file stays as it was.
        env->prompter.texts << env->folder.file(QStringLiteral("fehlt/km.txt"));
        w->SpeedButton4->click();
        QCOMPARE(env->prompter.shown.size(), 1);
        QCOMPARE(env->prompter.shown.first().kind, MsgKind::Error);
        QVERIFY(!QFile::exists(env->folder.file(QStringLiteral("fehlt/km.txt"))));

        // The list failed to read once (its template away while the month changed): the export reads it
        // anew, or, while it still cannot be read, says so and writes no file.
        const QString tpl = SqlFolder + QStringLiteral("lb-mafahrten.txt"), away = tpl + QStringLiteral(".weg");
        QVERIFY(QFile::rename(tpl, away));
        env->prompter.clear();
        // Going on to June needs the template, so reading fails with one message and the list
        // stays closed.
        w->SpeedButton2->click();
        QCOMPARE(env->prompter.shown.size(), 1);
        QVERIFY(!Data->MAfahrten->Active());
        env->prompter.texts << env->folder.file(QStringLiteral("km2"));
        w->SpeedButton4->click();
        // The export tried to read the list again and failed, which adds the second message.
        QCOMPARE(env->prompter.shown.size(), 2);
        QVERIFY(!QFile::exists(env->folder.file(QStringLiteral("km2.txt"))));
        QVERIFY(QFile::rename(away, tpl));
        // With the template back in place, returning to May reads the list normally, so the
        // expected text from above applies again.
        w->SpeedButton1->click();
        QVERIFY(Data->MAfahrten->Active());
        // Closing the list leaves it as a failed read would. This time the template is there, so
        // the export has to reopen it and write the full May list.
        Data->MAfahrten->Close();
        env->prompter.texts << env->folder.file(QStringLiteral("km3"));
        w->SpeedButton4->click();
        QCOMPARE(lbtest::StatisticsEnv::fileBytes(env->folder.file(QStringLiteral("km3.txt"))), expected);
    }

    void openRecord_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("right 2") << true;
        QTest::newRow("without right 2") << false;
    }
    void openRecord()
    {
        QFETCH(bool, admin);
        open(QDate(2024, 5, 15), admin);
        // The week's rows are 1 and 3, newest first, so the last one is record 3. Taking a row
        // other than the first shows that the double click opens the current record.
        Data->MATimeB->Last();
        w->DBGrid2DblClick();
        QList<Tfstd *> opened;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<Tfstd *>(t))
                opened << s;
        // Without the right no window may appear, and the message starts with the number of the
        // missing right.
        if (!admin) {
            QVERIFY(opened.isEmpty());
            QCOMPARE(env->prompter.shown.size(), 1);
            QVERIFY(env->prompter.last().startsWith(QLatin1String("2: ")));
            return;
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->std->currentKey().toInt(), 3);
        // The record window stands on record 3 within an unfiltered list; a filter would have cut
        // it down to part of the records.
        QVERIFY(!opened.first()->std->Filtered());
        QVERIFY(env->prompter.shown.isEmpty());
    }

    void reportTitledWithEmployee()
    {
        open();
        QString title;
        QTimer timer;
        // The click does not return until the preview is closed, so the preview has to be examined
        // from a timer that fires in its event loop. pages() is null until there is something to
        // show, in which case the next tick tries again.
        connect(&timer, &QTimer::timeout, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TPrevForm *>(t); f && f->Preview->pages()) {
                    title = f->Preview->pages()->title;
                    f->close();
                }
        });
        timer.start(20);
        w->ToolButton1->click();
        QCOMPARE(title, QStringLiteral("Bauer, Anna"));

        // The list failed to read: said, and no preview of an employee without hours.
        title.clear();
        Data->MATimeB->Close();
        w->ToolButton1->click();
        // Gives the 20 ms timer about three ticks to find a preview that should not be there. The
        // title was cleared before, so it stays empty if none opens.
        QTest::qWait(60);
        QVERIFY(title.isEmpty());
        QCOMPARE(env->prompter.shown.size(), 1);
        QCOMPARE(env->prompter.shown.first().kind, MsgKind::Warning);
    }

    // The scale is raised in tens until it reaches at least 10 above the whole number of the
    // highest bar. For 47.5 that is 57, so 50 becomes 60; for 40.5 it is 50, which still fits; for
    // 995 it is 1005, so the axis ends at 1010. A scale that is already large enough is kept.
    void chartAxis_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("maximum");
        QTest::newRow("no rows") << 50 << 0.0 << 50;
        QTest::newRow("47.5") << 50 << 47.5 << 60;
        QTest::newRow("40") << 50 << 40.0 << 50;
        QTest::newRow("40.5") << 50 << 40.5 << 50;
        QTest::newRow("995") << 50 << 995.0 << 1010;
        QTest::newRow("never lowered") << 300 << 12.0 << 300;
        QTest::newRow("lowered scale raised again") << 10 << 47.5 << 60;
    }
    void chartAxis()
    {
        QFETCH(int, scale);
        QFETCH(double, total);
        QFETCH(int, maximum);
        std::array<double, 12> totals{};
        // The value sits in the seventh month with zeros around it, so looking at the first month
        // alone would miss it.
        totals[6] = total;
        QCOMPARE(ChartAxisMaximum(scale, totals), maximum);
    }

    void chartDrawing()
    {
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, QDate(2024, 5, 15), seed);
        // Employee 9 has no records in the seed, so the sums contain these three rows alone. The
        // last hour of 31 January and midnight of 1 March test the month limits, and the two years
        // test that months are added up regardless of year.
        env->exec(QStringLiteral("INSERT INTO Std (id, Mitarbeiter, Datum, DauerReal, DauerAbrechnung) VALUES "
                                 "(20, 9, '2008-01-10 08:00:00', 2, 1), (21, 9, '2009-01-31 23:00:00', 3, 1.5), "
                                 "(22, 9, '2009-03-01 00:00:00', 995, 0)"));
        Dataset rows(env->db());
        rows.setSql(QStringLiteral("SELECT Datum, DauerReal, DauerAbrechnung FROM Std WHERE Mitarbeiter = 9 ORDER BY Datum"));
        rows.Open();
        // The chart reads from rows through a pointer. Being declared after it, the chart is
        // destroyed first.
        TFMaStatistik chart(&rows);
        QCOMPARE(chart.typ->currentText(), QStringLiteral("Reale Zeit"));
        QCOMPARE(chart.Skala->value(), 50);
        chart.show(); // draws
        // January 2008 and 2009 make one bar; the scale control grows with the highest bar.
        QCOMPARE(chart.totals()[0], 5.0);
        QCOMPARE(chart.totals()[2], 995.0);
        QCOMPARE(chart.bars()->count(), 12);
        QCOMPARE(chart.bars()->color(), QColor(0, 0, 0xFF));
        QCOMPARE(chart.Skala->value(), 1010);
        QCOMPARE(chart.axisY()->max(), 1010.0);
        // Counts in red keep the larger scale.
        chart.typ->setCurrentIndex(0);
        // Sent by hand because setting the index from code does not count as a choice by the user.
        // Index 0 counts records: January has two, where the hours gave 5.
        emit chart.typ->activated(0);
        QCOMPARE(chart.totals()[0], 2.0);
        QCOMPARE(chart.bars()->color(), QColor(0xFF, 0, 0));
        QCOMPARE(chart.axisY()->max(), 1010.0);
        // Billed hours in green; the user lowers the scale, the drawing raises it where a bar needs it.
        chart.typ->setCurrentIndex(2);
        emit chart.typ->activated(2);
        QCOMPARE(chart.bars()->color(), QColor(0, 0x80, 0));
        chart.Skala->setValue(10);
        // January has 1 + 1.5 = 2.5 billed hours. Ten above the whole number is 12, so the 10 just
        // set is raised to 20.
        QCOMPARE(chart.Skala->value(), 20);
        QCOMPARE(chart.axisY()->max(), 20.0);
        // Drawing runs through the whole list and must leave it on its first record.
        QCOMPARE(rows.RecNo(), 1);

        // An empty list: twelve bars of 0 in red whatever is counted (no row chose a colour), the axis at the scale.
        Dataset none(env->db());
        none.setSql(QStringLiteral("SELECT Datum, DauerReal, DauerAbrechnung FROM Std WHERE Mitarbeiter = 99"));
        none.Open();
        TFMaStatistik empty(&none);
        empty.show();
        // The two kinds of hours come first, so their red cannot be left over from counting, which
        // is red anyway.
        for (int kind : {1, 2, 0}) {
            empty.typ->setCurrentIndex(kind);
            emit empty.typ->activated(kind);
            QCOMPARE(empty.bars()->count(), 12);
            QCOMPARE(empty.bars()->sum(), 0.0);
            QCOMPARE(empty.bars()->color(), QColor(0xFF, 0, 0));
            QCOMPARE(empty.axisY()->max(), 50.0);
        }
    }

    void chartPrinting()
    {
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, QDate(2024, 5, 15), seed);
        // This test does not use open(), so it has to connect the prompter itself for the check
        // for messages at the end.
        setPrompter(&env->prompter);
        Dataset rows(env->db());
        rows.setSql(QStringLiteral("SELECT Datum, DauerReal, DauerAbrechnung FROM Std"));
        rows.Open();
        TFMaStatistik chart(&rows);
        chart.show();
        // Supplies a printer name, so the test does not depend on a printer being installed.
        SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
        // Captured by reference: the same dialog function first answers Cancel and later, once
        // this is true, OK.
        bool accept = false;
        QList<QPageLayout::Orientation> inDialog, printed;
        SetPrintDialogFunction([&](QPrinter &p, int, QWidget *) {
            inDialog << p.pageLayout().orientation();
            return accept;
        });
        const QString pdf = env->folder.file(QStringLiteral("chart.pdf"));
        // Called for the real print job. It notes the orientation and sends the output to a PDF
        // file, so nothing reaches a printer.
        SetPrinterHook([&](QPrinter &p, const QString &) {
            printed << p.pageLayout().orientation();
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        });
        chart.SpeedButton2->click(); // cancelled
        // A cancelled dialog must end before the printer hook is reached and before a file is
        // made.
        QVERIFY(printed.isEmpty());
        QVERIFY(!QFile::exists(pdf));
        accept = true;
        chart.SpeedButton2->click();
        chart.SpeedButton2->click();
        // The dialog was given portrait, so landscape is set between the dialog and the print. One
        // cancelled and two accepted dialogs explain three entries in inDialog against two here.
        QCOMPARE(printed, (QList<QPageLayout::Orientation>{QPageLayout::Landscape, QPageLayout::Landscape}));
        // The printer's orientation is back after each print.
        QCOMPARE(inDialog, (QList<QPageLayout::Orientation>(3, QPageLayout::Portrait)));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(env->prompter.shown.isEmpty());
    }
};

// The application object must exist before the first widget is made, and it outlives the runs on
// both engines.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstMAzeit>(argc, argv);
}
#include "tst_mazeit.moc"
