/*
 * Checks the dialog that creates work records, projects, to-dos and hours reports, from its
 * starting values to what OK accepts. A test environment built once from seeded tables serves the
 * whole run, while the tests create their own dialogs and read the results from public members and
 * widgets. Modal steps run through a runner that has to exist before the dialog or picker opens,
 * because the opening call returns only after it closes. Warnings land in the environment's
 * prompter, which is emptied before each test function and data row, so expected message lists can
 * be compared exactly.
 */
#include "core/data/Ptools.h"
#include "customers/Adressliste.h"
#include "projects/Projektliste.h"
#include "records/Stdneu.h"
#include "support/WindowSize.h"
#include "support/WorkRecordFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Besides HM and AA (active) and project 30 in March 2024: Zoe Zander (ZZ) inactive, and projects of
// customer 10020 31 from March 2024 without end and 32 ended in February 2024. Customer 10500 and its
// project 33 carry a name and a title of the usual longest length.
const QString kLongCustomer = QStringLiteral("Rechtsanwälte Zimmermann & Partner mbB");
const QString kLongTitle = QStringLiteral("Einrichtung Arbeitsplätze Werkstatt 2024");

// QVERIFY returns from the function it stands in, so a failed insert marks the test as failed and
// skips the rest of this seed. The fixture call in the middle supplies HM, AA, customer 10020 and
// project 30, on which the tests below rely.
void seed(QSqlDatabase db)
{
    QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (10500, ?)"), {kLongCustomer}));
    QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Projekt (id, Nr, adrKdnr, Titel, abgerechnet) VALUES (33, 1100501, 10500, ?, 0)"),
                     {kLongTitle}));
    wrfixture::seedStaffAndProject(db);
    // Aktiv is 0 here, which is why employeeBox() still expects two entries in the list.
    QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                         "(3, 'Zander', 'Zoe', 'ZZ', 4000, 4999, 0)"));
    // Project 31 has NULL as its end and tests the open upper bound. Project 32 ended before 17
    // May 2024, the date a new dialog starts with, so it is refused without setting a date.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet) VALUES "
                         "(31, 702, 10020, 'Wartung', '2024-03-01 00:00:00', NULL, 0), "
                         "(32, 703, 10020, 'Umzug', '2024-01-10 00:00:00', '2024-02-01 00:00:00', 0)"));
}

// Both texts are compared letter by letter with what the dialog reports, so a change of wording
// there has to be made here too.
const QString kNoCustomer = QStringLiteral("Bitte wählen Sie einen Kunden aus!");
const QString kOutsideProject = QStringLiteral("Das Datum des Leistungsbogens ist ausserhalb des Projekts");

// Answers the customer picker (choose `kdnr`, or cancel with 0) and the project picker (choose project
// `projectId`, "Kein Projekt" with 0, or cancel with -1); counts the project pickers shown.
struct PickerScript {
    int kdnr = 0;
    int projectId = -1;
    int projectPickers = 0;
    // -99 differs from -1, the value a picker reports when no customer is set, so a picker that
    // never opened cannot pass for one opened without a customer.
    int listedFor = -99;
    // Starts as true because the test expects false, which only a project picker that was really
    // shown can set.
    bool customerButtonShown = true;

    // Called with the dialog that is currently open, and tells the two pickers apart by type. One
    // script can therefore answer a customer picker followed by a project picker within a single
    // click.
    void operator()(QDialog &d)
    {
        if (auto *c = dynamic_cast<TFAdressliste *>(&d)) {
            if (kdnr == 0) {
                wrfixture::click(d, "Button2");
                return;
            }
            // The picker's dataset is moved to the wanted row before Button1 confirms it. If the
            // row is missing, QVERIFY returns here and nothing is confirmed.
            QVERIFY(c->QAdressen->Locate(QStringLiteral("KdNr"), kdnr));
            wrfixture::click(d, "Button1");
            return;
        }
        // The cast to a reference throws std::bad_cast for any other dialog, so an unexpected
        // window does not get a made-up answer.
        auto &p = dynamic_cast<TFProjektliste &>(d);
        // Counted before the answer is chosen, so cancelled pickers count as well.
        ++projectPickers;
        listedFor = p.CustomerKdNr;
        // Read before the click below, because isVisible() is false once the picker has closed.
        customerButtonShown = p.btkunde->isVisible();
        if (projectId < 0) {
            wrfixture::click(d, "Button2");
            return;
        }
        // 0 ticks the box for no project, while a positive number is looked up as the project's
        // id, not its Nr: 30 finds the project shown as 701.
        if (projectId == 0)
            p.NP->setChecked(true);
        else
            QVERIFY(p.QProjekte->Locate(QStringLiteral("id"), projectId));
        wrfixture::click(d, "Button1");
    }
};

} // namespace

// Qt Test calls the private slots by name: initTestCase() once at the start, init() before each
// test function and each of its data rows, and a slot ending in _data to supply the rows for its
// namesake. A new test has to be declared among these slots to run.
class TstStdneu : public QObject {
    Q_OBJECT
    std::unique_ptr<wrfixture::WindowEnvBase> env;

    // Runs `dlg` through the modal runner with `date`, presses OK and tells whether it closed with OK;
    // `stillOpen` receives whether the dialog stayed open after OK.
    bool pressOk(TFStdneu &dlg, const QDate &date, bool *stillOpen = nullptr)
    {
        // The actions run while ExecModal() below is blocking. The visibility is taken directly
        // after the click, since the dialog is no longer open when ExecModal() returns, whatever
        // OK decided.
        wrfixture::Runner runner([&](QDialog &) {
            // An invalid date, passed as {}, leaves the picker's own date in place.
            if (date.isValid())
                dlg.datum->setDate(date);
            dlg.Button1->click();
            if (stillOpen)
                *stillOpen = dlg.isVisible();
        });
        return ExecModal(dlg) == QDialog::Accepted;
    }

private slots:
    void initTestCase() { env = wrfixture::NewRecordDialogEnv(seed); }
    void cleanupTestCase() { env.reset(); }
    void init()
    {
        // employeeBox() logs on with other initials, so HM is restored here for the tests and rows
        // that follow.
        SLogon->Initials = QStringLiteral("HM");
        env->prompter.clear();
    }

    void creationDefaults();
    void employeeBox_data();
    void employeeBox();
    void durationUnitRemembered();
    void okChecks_data();
    void okChecks();
    void customerThenNoProject();
    void customerPickerCancelled();
    void projectPickerCancelledLeavesMinusOne();
    void projectChosen_data();
    void projectChosen();
    void monthlyBilling();
    void roles_data();
    void roles();
    void hoursReportRefusesEndedProject();
    void usualContentFits_data();
    void usualContentFits();
};

void TstStdneu::creationDefaults()
{
    TFStdneu dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Leistungsbogen anlegen"));
    // Date and time are not set in this test. 17 May 2024, 14:45 is what a new dialog shows in
    // this environment, and later tests count on that date.
    QCOMPARE(dlg.Zeit->time(), QTime(14, 45));
    QCOMPARE(dlg.StartTime(), QTime(14, 45));
    QCOMPARE(dlg.datum->date(), QDate(2024, 5, 17));
    // The two markers differ: -1 stands for no customer, 0 for no project.
    QCOMPARE(dlg.CustomerKdNr, -1);
    QCOMPARE(dlg.ProjectId, 0);
    QCOMPARE(dlg.KeepTitle, false);
    QCOMPARE(dlg.sKunde->text(), QStringLiteral("(Kunde wählen)"));
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("(kein Projekt)"));
    QVERIFY(!dlg.BProjekt->isEnabled());
    // Without a project the bounds are fixed texts without leading zeros, unlike a real project's
    // dates such as 01.03.2024. okChecks() shows that both days still count as inside.
    QCOMPARE(dlg.lProjektbeginn->text(), QStringLiteral("1.1.2000"));
    QCOMPARE(dlg.lProjektende->text(), QStringLiteral("1.1.2200"));
    QCOMPARE(dlg.Titel->text(), QStringLiteral("Stunden ohne Projekt"));
    QCOMPARE(dlg.Ziel->ItemIndex(), 1);
    QCOMPARE(dlg.Typ->ItemIndex(), 1);
    QCOMPARE(dlg.edmin1->minimum(), 1);
    QCOMPARE(dlg.edmin1->maximum(), 999);
    QCOMPARE(dlg.checkanfahrt->text(), QStringLiteral("Hinfahrt"));
    QCOMPARE(dlg.checkabfahrt->text(), QStringLiteral("Rückfahrt"));
    QVERIFY(dlg.findChild<QLineEdit *>(QStringLiteral("edmin")));
}

void TstStdneu::employeeBox_data()
{
    // The index follows the order of the list, the id comes from the table: Anna Adler is entry 0
    // with id 2, Hans Müller entry 1 with id 1.
    QTest::addColumn<QString>("initials");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("employeeId");
    QTest::newRow("logged-on user") << "HM" << 1 << 1;
    QTest::newRow("first by name") << "AA" << 0 << 2;
    QTest::newRow("no match: first by name") << "XY" << 0 << 2;
    QTest::newRow("exact case only") << "hm" << 0 << 2;
    QTest::newRow("inactive employee is not listed") << "ZZ" << 0 << 2;
}

void TstStdneu::employeeBox()
{
    QFETCH(QString, initials);
    QFETCH(int, index);
    QFETCH(int, employeeId);
    // Has to come before the dialog is created, because the constructor picks the employee from
    // the initials.
    SLogon->Initials = initials;
    TFStdneu dlg;
    QCOMPARE(dlg.maBox->count(), 2);
    QCOMPARE(dlg.maBox->itemText(0), QStringLiteral("Anna Adler"));
    QCOMPARE(dlg.maBox->itemText(1), QStringLiteral("Hans Müller"));
    QCOMPARE(dlg.maBox->currentIndex(), index);
    QCOMPARE(dlg.EmployeeId, employeeId);
    // The initials stay those of the logged-on user even when no entry matches. With XY the list
    // falls back to entry 0 and id 2, yet the initials remain XY until another entry is chosen.
    QCOMPARE(dlg.EmployeeInitials, initials);

    // Choosing another entry takes its id and initials.
    dlg.maBox->setCurrentIndex(1 - index);
    // 1 - index always names the other entry, so the selection really changes; setting the same
    // index would emit no change signal. From XY at entry 0 it goes to entry 1, giving id 1 and
    // HM.
    QCOMPARE(dlg.EmployeeId, index == 1 ? 2 : 1);
    QCOMPARE(dlg.EmployeeInitials, index == 1 ? QStringLiteral("AA") : QStringLiteral("HM"));
}

void TstStdneu::durationUnitRemembered()
{
    const QString value = QLatin1String(TFStdneu::DurationInHoursValue);
    // Removes a value left by an earlier dialog, so the first one below starts without a stored
    // unit.
    Registry(QLatin1String(ProgramRegistryKey)).DeleteValue(value);
    {
        TFStdneu dlg;
        QVERIFY(!dlg.Stunden->isChecked());
        QVERIFY(Registry(QLatin1String(ProgramRegistryKey)).ValueExists(value));
        // The default passed is the opposite of the expected result, so a missing value could not
        // pass as a stored false. The check after the block does the same with the defaults
        // reversed.
        QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadBool(value, true), false);
        // OK refuses a dialog without a customer, and this test needs it to close with OK.
        dlg.PresetCustomer(10020);
        QString shownText, shownLabel;
        // The texts are copied out and compared after the dialog has closed, because a failing
        // QCOMPARE inside the lambda would leave only the lambda.
        wrfixture::Runner runner([&](QDialog &) {
            shownText = dlg.edmin->text();
            shownLabel = dlg.lmin->text();
            dlg.Stunden->setChecked(true);
            dlg.Button1->click();
        });
        QCOMPARE(ExecModal(dlg), int(QDialog::Accepted));
        QCOMPARE(shownText, QStringLiteral("15"));
        QCOMPARE(shownLabel, QStringLiteral("Minuten"));
        // Ticking the box does not convert the 15 minutes to 0.25 hours; the duration starts again
        // at one hour.
        QCOMPARE(dlg.DurationHours(), 1.0);
    }
    // The first dialog is already destroyed here, so the unit has outlived it and the next one can
    // start from it.
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadBool(value, false), true);
    TFStdneu next;
    QVERIFY(next.Stunden->isChecked());
    // 7 is a value that showing the dialog must replace, otherwise the 1 expected below would
    // prove nothing.
    next.edmin1->setValue(7);
    next.show(); // every showing starts over with one hour
    QCOMPARE(next.edmin->text(), QStringLiteral("1"));
    QCOMPARE(next.lmin->text(), QStringLiteral("Stunden:"));
    next.Stunden->setChecked(false);
    QCOMPARE(next.edmin->text(), QStringLiteral("15"));
    // Back in minutes the field holds 15 again, and 15 / 60 gives 0.25 hours.
    QCOMPARE(next.DurationHours(), 0.25);
    next.hide();
}

void TstStdneu::okChecks_data()
{
    // A project of -1 means that none is preset, so the dialog keeps its bounds of 1.1.2000 and
    // 1.1.2200.
    QTest::addColumn<bool>("customer");
    QTest::addColumn<int>("project");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("warnings");
    const QStringList none;
    QTest::newRow("no customer") << false << -1 << QDate(2024, 5, 17) << QStringList{kNoCustomer};
    // Presetting a project does not fill in the customer, so both checks fail. They are reported
    // together, the customer first.
    QTest::newRow("no customer, outside project: both") << false << 30 << QDate(2024, 4, 1)
                                                        << QStringList{kNoCustomer, kOutsideProject};
    // Begin and end both belong to the project: 1 and 31 March 2024 pass, while 29 February and 1
    // April are refused.
    QTest::newRow("last day of project") << true << 30 << QDate(2024, 3, 31) << none;
    QTest::newRow("first day of project") << true << 30 << QDate(2024, 3, 1) << none;
    QTest::newRow("day after project") << true << 30 << QDate(2024, 4, 1) << QStringList{kOutsideProject};
    QTest::newRow("day before project") << true << 30 << QDate(2024, 2, 29) << QStringList{kOutsideProject};
    QTest::newRow("no project: 1.1.2000") << true << -1 << QDate(2000, 1, 1) << none;
    QTest::newRow("no project: 1.1.2200") << true << -1 << QDate(2200, 1, 1) << none;
    QTest::newRow("no project: 31.12.1999") << true << -1 << QDate(1999, 12, 31) << QStringList{kOutsideProject};
    // A missing end lifts the upper bound only; the next row shows that the begin still applies.
    QTest::newRow("project without end: far later") << true << 31 << QDate(2030, 1, 1) << none;
    QTest::newRow("project without end: before begin") << true << 31 << QDate(2024, 2, 1) << QStringList{kOutsideProject};
}

void TstStdneu::okChecks()
{
    QFETCH(bool, customer);
    QFETCH(int, project);
    QFETCH(QDate, date);
    QFETCH(QStringList, warnings);
    TFStdneu dlg;
    if (customer)
        QVERIFY(dlg.PresetCustomer(10020));
    if (project > 0)
        QVERIFY(dlg.PresetProject(project));
    bool stillOpen = false;
    // OK closes the dialog exactly when no warning is expected. With a warning it stays open after
    // the click, which the next check confirms.
    QCOMPARE(pressOk(dlg, date, &stillOpen), warnings.isEmpty());
    QCOMPARE(stillOpen, !warnings.isEmpty());
    QCOMPARE(env->prompter.messages(), warnings);
    for (const auto &entry : std::as_const(env->prompter.shown))
        QCOMPARE(entry.kind, MsgKind::Warning);
}

void TstStdneu::customerThenNoProject()
{
    TFStdneu dlg;
    // Starts with a project so that the checks below can show it being dropped, along with its
    // dates and title, when a customer is chosen without one.
    QVERIFY(dlg.PresetProject(30));
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("701: Netzwerk"));
    QCOMPARE(dlg.lProjektbeginn->text(), QStringLiteral("01.03.2024"));
    PickerScript script{10020, 0};
    // std::ref makes the runner work on this script itself. With a copy, the counts and values
    // read below would keep their starting values.
    wrfixture::Runner runner(std::ref(script));
    // click() returns after both pickers have been answered, so the results can be checked right
    // away.
    dlg.BKunde->click();
    QCOMPARE(script.projectPickers, 1);
    QCOMPARE(script.listedFor, 10020);
    QVERIFY(!script.customerButtonShown);
    QCOMPARE(dlg.CustomerKdNr, 10020);
    QCOMPARE(dlg.sKunde->text(), QStringLiteral("10020: Zwanzig"));
    QCOMPARE(dlg.sKunde->toolTip(), QStringLiteral("10020: Zwanzig"));
    QVERIFY(dlg.BProjekt->isEnabled());
    // Choosing no project writes a capital K, whereas a new dialog shows "(kein Projekt)".
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("(Kein Projekt)"));
    QCOMPARE(dlg.ProjectId, 0);
    QCOMPARE(dlg.ProjectNr, -1);
    QCOMPARE(dlg.lProjektbeginn->text(), QStringLiteral("1.1.2000"));
    QCOMPARE(dlg.lProjektende->text(), QStringLiteral("1.1.2200"));
    // The title is emptied here and does not return to "Stunden ohne Projekt", the title of a new
    // dialog.
    QCOMPARE(dlg.Titel->text(), QString());
}

void TstStdneu::customerPickerCancelled()
{
    TFStdneu dlg;
    PickerScript script{0, -1};
    wrfixture::Runner runner(std::ref(script));
    dlg.BKunde->click();
    // The project picker follows anyway.
    QCOMPARE(script.projectPickers, 1);
    QCOMPARE(script.listedFor, -1);
    QCOMPARE(dlg.CustomerKdNr, -1);
    // With no customer set, cancelling the project picker leaves 0. After a customer has been
    // chosen, the same cancel gives -1, as the next test shows.
    QCOMPARE(dlg.ProjectId, 0);
    QCOMPARE(dlg.sKunde->text(), QStringLiteral("(Kunde wählen)"));
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("(kein Projekt)"));
}

void TstStdneu::projectPickerCancelledLeavesMinusOne()
{
    TFStdneu dlg;
    PickerScript script{10020, -1};
    {
        // The block ends this runner before pressOk() sets up its own for the dialog.
        wrfixture::Runner runner(std::ref(script));
        dlg.BKunde->click();
    }
    QCOMPARE(dlg.ProjectId, -1);
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("[wählen]"));
    // An open project choice does not stop OK: the customer is set, and the unchanged date of 17
    // May 2024 lies between the default bounds.
    QVERIFY(pressOk(dlg, {}));
}

void TstStdneu::projectChosen_data()
{
    QTest::addColumn<int>("project");
    QTest::addColumn<bool>("keepTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("title");
    QTest::newRow("project") << 30 << false << "701: Netzwerk" << "01.03.2024" << "31.03.2024" << "Netzwerk";
    // "vorher" is the title projectChosen() enters beforehand; here it survives the choice, while
    // the number, title and dates of the project are still taken over.
    QTest::newRow("title kept") << 30 << true << "701: Netzwerk" << "01.03.2024" << "31.03.2024" << "vorher";
    QTest::newRow("no end date: no upper bound") << 31 << false << "702: Wartung" << "01.03.2024" << "" << "Wartung";
}

void TstStdneu::projectChosen()
{
    QFETCH(int, project);
    QFETCH(bool, keepTitle);
    QFETCH(QString, text);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, title);
    TFStdneu dlg;
    // The flag and the old title have to be in place before the project is chosen, as the choice
    // decides whether the title is replaced.
    dlg.KeepTitle = keepTitle;
    dlg.Titel->setText(QStringLiteral("vorher"));
    QVERIFY(dlg.PresetCustomer(10020));
    // click() does nothing on a disabled button, so this has to hold before the picker can open.
    QVERIFY(dlg.BProjekt->isEnabled());
    PickerScript script{10020, project};
    {
        wrfixture::Runner runner(std::ref(script));
        dlg.BProjekt->click();
    }
    QCOMPARE(dlg.ProjectId, project);
    QCOMPARE(dlg.ProjectNr, project == 30 ? 701 : 702);
    QCOMPARE(dlg.sProjekt->text(), text);
    QCOMPARE(dlg.sProjekt->toolTip(), text);
    QCOMPARE(dlg.lProjektbeginn->text(), begin);
    QCOMPARE(dlg.lProjektende->text(), end);
    QCOMPARE(dlg.Titel->text(), title);
}

void TstStdneu::monthlyBilling()
{
    TFStdneu dlg;
    // The monthly billing box is shown in the project role and hidden in the other three.
    dlg.SetRole(TFStdneu::Role::Project);
    dlg.datum->setDate(QDate(2024, 5, 17));
    // Ticking the box acts at once on the date already set: 17 May becomes 1 May and the title
    // names that month.
    dlg.cbMonat->setChecked(true);
    QCOMPARE(dlg.Titel->text(), QStringLiteral("Abrechnung Mai 2024"));
    QCOMPARE(dlg.datum->date(), QDate(2024, 5, 1));
    // While the box is ticked, a new date is moved to the first of its month as well, so 3 June
    // ends up as 1 June.
    dlg.datum->setDate(QDate(2024, 6, 3));
    QCOMPARE(dlg.Titel->text(), QStringLiteral("Abrechnung Juni 2024"));
    QCOMPARE(dlg.datum->date(), QDate(2024, 6, 1));
    // Unticking changes nothing; the date then stays where it is put.
    dlg.cbMonat->setChecked(false);
    dlg.datum->setDate(QDate(2024, 7, 9));
    QCOMPARE(dlg.Titel->text(), QStringLiteral("Abrechnung Juni 2024"));
    QCOMPARE(dlg.datum->date(), QDate(2024, 7, 9));
}

void TstStdneu::roles_data()
{
    // The role travels as an int and is cast back in roles(). The shown and hidden columns hold
    // object names, and a widget named in neither goes unchecked, such as lProjekt in the work
    // record row.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("titleBox");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("keepTitle");
    QTest::newRow("work record") << int(TFStdneu::Role::WorkRecord) << "Leistungsbogen anlegen"
                                 << QStringList{"datum", "Zeit", "maBox", "edmin1", "lmin", "Stunden", "checkanfahrt",
                                                "checkabfahrt", "sKunde", "BKunde", "sProjekt", "BProjekt"}
                                 << QStringList{"cbMonat", "titelbox", "Druckbox"} << "Bericht-Titel"
                                 << "Stunden ohne Projekt" << false;
    QTest::newRow("project") << int(TFStdneu::Role::Project) << "Projekt anlegen"
                             << QStringList{"datum", "maBox", "sKunde", "BKunde", "titelbox", "cbMonat"}
                             << QStringList{"BProjekt", "sProjekt", "lProjekt", "Zeit", "Stunden", "lmin", "edmin1",
                                            "checkanfahrt", "checkabfahrt", "Druckbox"}
                             << "Projekt-Titel" << "(Neues Projekt)" << false;
    // This role starts with an empty title and KeepTitle set, so choosing a project later does not
    // overwrite what was typed.
    QTest::newRow("to-do") << int(TFStdneu::Role::ToDo) << "ToDo anlegen"
                           << QStringList{"datum", "maBox", "sKunde", "sProjekt", "BProjekt", "titelbox"}
                           << QStringList{"Zeit", "Stunden", "edmin1", "lmin", "checkanfahrt", "checkabfahrt", "cbMonat",
                                          "Druckbox"}
                           << "ToDo-Titel" << "" << true;
    QTest::newRow("hours report") << int(TFStdneu::Role::HoursReport) << "Stunden-Bericht drucken"
                                  << QStringList{"Ziel", "Typ", "sKunde", "sProjekt", "BProjekt", "titelbox"}
                                  << QStringList{"Mitarbeiter", "Zeit", "cbMonat"} << "Bericht-Titel"
                                  << "Stunden ohne Projekt" << false;
}

void TstStdneu::roles()
{
    QFETCH(int, role);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QString, titleBox);
    QFETCH(QString, title);
    QFETCH(bool, keepTitle);
    TFStdneu dlg;
    dlg.SetRole(TFStdneu::Role(role));
    QCOMPARE(dlg.windowTitle(), caption);
    for (const QString &name : shown) {
        auto *w = dlg.findChild<QWidget *>(name);
        // The dialog has not been shown yet, so isVisible() would be false for its widgets.
        // isVisibleTo() tells whether they would appear together with the dialog.
        QVERIFY2(w && w->isVisibleTo(&dlg), qPrintable(name));
    }
    for (const QString &name : hidden) {
        auto *w = dlg.findChild<QWidget *>(name);
        // The widget has to exist to count as hidden, so a misspelled or renamed object name fails
        // and does not slip through.
        QVERIFY2(w && !w->isVisibleTo(&dlg), qPrintable(name));
    }
    QCOMPARE(dlg.titelbox->title(), titleBox);
    QCOMPARE(dlg.Titel->text(), title);
    QCOMPARE(dlg.KeepTitle, keepTitle);
    // The dialog takes the size its role needs: shown, its layout measures the same.
    const QSize set = dlg.size();
    dlg.show();
    // Lets pending show and layout events run, so that the size hint is measured on the finished
    // layout.
    QCoreApplication::processEvents();
    QCOMPARE(set, dlg.sizeHint());
    dlg.hide();
}

void TstStdneu::hoursReportRefusesEndedProject()
{
    TFStdneu dlg;
    dlg.SetRole(TFStdneu::Role::HoursReport);
    QVERIFY(dlg.PresetCustomer(10020));
    // Project 32 ended on 1 February 2024, and the date stays at 17 May 2024 because pressOk() is
    // given none. The customer is set so that the date warning is the only one.
    QVERIFY(dlg.PresetProject(32));
    // The hidden date picker holds today.
    QVERIFY(!pressOk(dlg, {}));
    QCOMPARE(env->prompter.messages(), QStringList{kOutsideProject});
}

void TstStdneu::usualContentFits_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("work record") << int(TFStdneu::Role::WorkRecord);
    QTest::newRow("project") << int(TFStdneu::Role::Project);
    QTest::newRow("to-do") << int(TFStdneu::Role::ToDo);
    QTest::newRow("hours report") << int(TFStdneu::Role::HoursReport);
}

// At the size the dialog takes for its role, a customer name and a project title of about 40 characters show
// whole behind their numbers, also as the title typed in.
void TstStdneu::usualContentFits()
{
    QFETCH(int, role);
    TFStdneu dlg;
    dlg.SetRole(TFStdneu::Role(role));
    QVERIFY(dlg.PresetCustomer(10500));
    QVERIFY(dlg.PresetProject(33));
    // Typed in directly because the starting title depends on the role and the to-do role keeps
    // its own.
    dlg.Titel->setText(kLongTitle);
    dlg.show();
    QCoreApplication::processEvents();
    // Confirms the full content before its width is judged: 45 characters for the customer and 49
    // for the project, numbers included. A shortened text would fit without proving anything.
    QCOMPARE(dlg.sKunde->text(), QStringLiteral("10500: ") + kLongCustomer);
    QCOMPARE(dlg.sProjekt->text(), QStringLiteral("1100501: ") + kLongTitle);
    // Fields the role hides are skipped, such as the project in the project role or the title in
    // the work record.
    for (QLineEdit *field : {dlg.sKunde, dlg.sProjekt, dlg.Titel})
        if (field->isVisible())
            QVERIFY2(lbtest::showsWholeText(field), qPrintable(field->objectName()));
    dlg.hide();
}

// Supplies main() with the application object that widgets need. The moc include below belongs to
// it, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstStdneu)
#include "tst_stdneu.moc"
