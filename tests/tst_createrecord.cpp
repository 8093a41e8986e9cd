/*
 * Drives the creation of a work record from the dialog input to the stored row, and checks the
 * columns, the number drawn, the remembered customer and project, and the cases that must store
 * nothing. A test typically fills an Input, create() lets a Script answer the modal dialogs with
 * it, and stored() reads the new row back by the dataset's current key. The tests share one
 * environment and its database; init() resets the globals and cleanup() empties Std, so a test
 * does not see the records of the one before. Started with --child, the same executable becomes a
 * separate program creating records in a given database.
 */
#include "core/app/Globals.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "customers/Adressliste.h"
#include "projects/Projektliste.h"
#include "records/CreateWorkRecord.h"
#include "records/Stdneu.h"
#include "records/Stdwindow.h"
#include "support/WorkRecordFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Besides HM, AA and project 30: Otto Ohne (OO, id 4) without a number range.
void seed(QSqlDatabase db)
{
    // Runs for the shared environment and again for the PostgreSQL database of the two-process
    // test, so both hold the same staff and project.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                         "(4, 'Ohne', 'Otto', 'OO', NULL, NULL, 1)"));
}

// What the user does in the new-record dialog and the pickers it opens.
struct Input {
    bool chooseCustomer = false; // "wählen": customer 10020, then the project picker
    int project = 0;             // in that project picker: 0 "Kein Projekt", -1 cancel, else a project id
    QDate date = QDate(2024, 5, 3);
    // Not on a quarter hour: the tests expect a start of 10:07 to be stored as 10:00.
    QTime time = QTime(10, 7);
    int duration = 90;
    // Decides the unit of duration: 2 with hours set ends at 12:00, while 90 without it means
    // minutes and ends at 11:30.
    bool hours = false;
    bool there = false, back = false; // "Hinfahrt", "Rückfahrt"
    QString employee;                 // entry of maBox to choose; empty keeps the preset
    bool ok = true;
};

// Answers the dialogs of one CreateWorkRecord call; `seen` receives the dialog's texts as shown.
struct Script {
    Input in;
    QStringList seen;

    void operator()(QDialog &d)
    {
        // This operator answers whichever dialog is open, told apart by its type. The pickers
        // close themselves by a click and return before the code for the new-record dialog is
        // reached.
        if (auto *c = dynamic_cast<TFAdressliste *>(&d)) {
            QVERIFY(c->QAdressen->Locate(QStringLiteral("KdNr"), 10020));
            wrfixture::click(d, "Button1");
            return;
        }
        if (auto *p = dynamic_cast<TFProjektliste *>(&d)) {
            if (in.project < 0)
                return wrfixture::click(d, "Button2");
            if (in.project == 0)
                p->NP->setChecked(true);
            else
                QVERIFY(p->QProjekte->Locate(QStringLiteral("id"), in.project));
            return wrfixture::click(d, "Button1");
        }
        // A cast to a reference throws std::bad_cast for a dialog of another type, so an
        // unexpected dialog cannot pass unnoticed.
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        // Taken before anything is clicked or set, so the texts show the presets. The last entry
        // is "1" or "0" for whether the project button is enabled.
        seen = QStringList{dlg.sKunde->text(), dlg.sProjekt->text(), dlg.lProjektbeginn->text(),
                           dlg.lProjektende->text(), QString::number(dlg.BProjekt->isEnabled())};
        // The click opens the customer picker and then the project picker, and this same operator
        // is called for them before click() returns. The values below are therefore set after the
        // choice has been made.
        if (in.chooseCustomer)
            dlg.BKunde->click();
        dlg.datum->setDate(in.date);
        dlg.Zeit->setTime(in.time);
        dlg.Stunden->setChecked(in.hours);
        dlg.edmin1->setValue(in.duration);
        dlg.checkanfahrt->setChecked(in.there);
        dlg.checkabfahrt->setChecked(in.back);
        if (!in.employee.isEmpty())
            dlg.maBox->setCurrentText(in.employee);
        wrfixture::click(d, in.ok ? "Button1" : "Button2");
    }
};

// Child mode: create `count` work records for the logged-on employee HM, as a second program would.
int runChild(const QString &dbFile, const QString &folder, int count)
{
    SetProgramFolder(folder);
    Registry::SetBaseFolder(folder);
    TData data;
    Data = &data;
    data.DBPath = dbFile;
    TSLogon logon;
    SLogon = &logon;
    logon.Initials = QStringLiteral("HM");
    // No button is clicked here: returning Accepted takes the place of OK. Only the date is set,
    // the rest stays as the dialog presets it. The customer is passed in as 10020, so no picker
    // has to be answered.
    SetModalRunner([](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        dlg.datum->setDate(QDate(2024, 5, 3));
        return int(QDialog::Accepted);
    });
    try {
        data.Connect();
        Dataset uadr(data.LBconnection()), types(data.LBconnection()), std(data.LBconnection());
        uadr.setSql(WorkRecordCustomerSql());
        SetWorkRecordHourTypes(types, 0);
        std.setTableName(QStringLiteral("Std"));
        AddWorkRecordRuleFields(std, data.Adr, &uadr, &types);
        BindWorkRecordRules(std);
        uadr.Open();
        types.Open();
        std.Open();
        // Exit code 2 tells a creation that returned false from a database error, which gives 1.
        // The parent accepts only 0.
        for (int i = 0; i < count; ++i)
            if (!CreateWorkRecord(std, -1, 10020, 0))
                return 2;
        // CreateWorkRecord leaves its record in edit, and the next creation saves it. The last
        // record has no successor, so it is posted here.
        std.Post();
    } catch (const DbError &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

// Tests of CreateWorkRecord and of the shared window, run against one environment that
// initTestCase builds and cleanupTestCase destroys. A successful create() leaves env->std in edit
// on the new record, which stored() and cleanup() rely on.
class TstCreateRecord : public QObject {
    Q_OBJECT
    std::unique_ptr<wrfixture::WindowEnvBase> env;

    // Runs CreateWorkRecord with the presets and the user's input; returns its result.
    bool create(const Input &in, int projectId = -1, int kdnr = -1, int todoId = 0, QStringList *seen = nullptr)
    {
        // Passed to the runner by reference, because the texts collected in seen must end up in
        // this object and not in a copy. If CreateWorkRecord throws, the DbError goes through to
        // the test and *seen stays untouched.
        Script script{in, {}};
        wrfixture::Runner runner(std::ref(script));
        const bool created = CreateWorkRecord(*env->std, projectId, kdnr, todoId);
        if (seen)
            *seen = script.seen;
        return created;
    }
    QVariant stored(const char *column)
    {
        // Reads the database and not the dataset's buffer, so it shows what was really stored
        // while the record is still in edit. A column name cannot be bound as a parameter and goes
        // into the text; the key is bound.
        return env->scalar(QStringLiteral("SELECT %1 FROM Std WHERE id = ?").arg(QLatin1String(column)),
                           {env->std->currentKey()});
    }

private slots:
    void initTestCase() { env = wrfixture::NewRecordDialogEnv(seed); }
    void cleanupTestCase() { env.reset(); }
    void init()
    {
        // The expected values build on these: HM is employee 1 with the range 2000 to 2999,
        // ordinary records get type 2 and travel gets type 1.
        SLogon->Initials = QStringLiteral("HM");
        Data->StandardType = 2;
        Data->TravelTypeId = 1;
        env->prompter.clear();
    }
    void cleanup()
    {
        // The record left in edit must be given up before its row is deleted underneath it; the
        // Refresh then makes the dataset drop the deleted rows.
        if (env->std->state() != Dataset::State::Browse)
            env->std->Cancel();
        QVERIFY(Db::exec(env->db(), "DELETE FROM Std"));
        env->std->Refresh();
        // cancelInsertsNothing checks that this file does not exist, so none may remain from an
        // earlier test.
        QFile::remove(UserIni(QStringLiteral("HM")));
    }

    void noPresetNoProject();
    void durationAndTravel_data();
    void durationAndTravel();
    void numbering_data();
    void numbering();
    void fullRangeRefused();
    void employeeWithoutRange();
    void toDoPreset();
    void projectPickerCancelledStoresNoProject();
    void cancelInsertsNothing();
    void pendingEditsSavedFirst();
    void firstRecordOfAnEmptyTable();
    void twoProcessesDrawDistinctNumbers_data();
    void twoProcessesDrawDistinctNumbers();
};

void TstCreateRecord::noPresetNoProject()
{
    Input in;
    in.chooseCustomer = true;
    QStringList seen;
    QVERIFY(create(in, -1, -1, 0, &seen));
    // Without a project the period shows the wide bounds 1.1.2000 to 1.1.2200, and the project
    // button is disabled as long as no customer is chosen.
    QCOMPARE(seen, (QStringList{"(Kunde wählen)", "(kein Projekt)", "1.1.2000", "1.1.2200", "0"}));
    Dataset &s = *env->std;
    QCOMPARE(s.state(), Dataset::State::Edit);
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 1);
    QCOMPARE(DbDate::fromDb(stored("Datum")), wrfixture::at(3, 10, 0));
    // The default input of 90 minutes runs from 10:00 to 11:30, which gives the 1.5 hours below.
    QCOMPARE(DbDate::fromDb(stored("DatumEnde")), wrfixture::at(3, 11, 30));
    QCOMPARE(stored("DauerReal").toDouble(), 1.5);
    QCOMPARE(stored("DauerAbrechnung").toDouble(), 1.5);
    QCOMPARE(stored("Abrechnen").toInt(), 1);
    QCOMPARE(stored("Anfahrt").toInt(), 0);
    QCOMPARE(stored("Typ").toInt(), 2);
    QCOMPARE(stored("adrkdnr").toInt(), 10020);
    QCOMPARE(stored("ProjektID").toInt(), 0);
    QCOMPARE(stored("TDID").toInt(), 0);
    QCOMPARE(stored("Mitarbeiter").toInt(), 1);
    QCOMPARE(stored("Nr").toInt(), 2000);
    QCOMPARE(stored("erstelltvon").toString(), QStringLiteral("HM"));
    QCOMPARE(stored("geaendertvon").toString(), QStringLiteral("HM"));
    QCOMPARE(DbDate::fromDb(stored("erstellt")), WallClock(QDate(2024, 5, 17)));
    // The dataset itself must show the number too, not just the row in the database.
    QCOMPARE(s["Nr"].AsInteger(), 2000);

    IniFile ini(UserIni(QStringLiteral("HM")));
    // The default -9 differs from both expected values, so a missing entry fails the comparison;
    // with 0 as default, a project never written would pass.
    QCOMPARE(ini.ReadInteger("Leistungsbogen", "kdnr", -9), 10020);
    QCOMPARE(ini.ReadInteger("Leistungsbogen", "Projekt", -9), 0);
}

void TstCreateRecord::durationAndTravel_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("there");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<double>("worked");
    QTest::addColumn<double>("billed");
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("billable");
    // Customer 10020: minimum 0.5 h, cycle 15.
    QTest::newRow("2 hours") << 2 << true << false << false << wrfixture::at(3, 12, 0) << 2.0 << 2.0 << 2 << true;
    // Worked time becomes 0.25 h, from 10:00 to 10:15, and the customer's minimum then raises the
    // billed time to 0.5 h.
    QTest::newRow("7 minutes: quarter hour") << 7 << false << false << false << wrfixture::at(3, 10, 15) << 0.25 << 0.5
                                             << 2 << true;
    // Crosses midnight: from 10:00 to 02:45 the next day is 1005 minutes, or 16.75 h, the next
    // full quarter hour above 999 minutes.
    QTest::newRow("999 minutes") << 999 << false << false << false << wrfixture::at(4, 2, 45) << 16.75 << 16.75 << 2
                                 << true;
    // Half an hour is worked, but 0 is billed: the customer's minimum of 0.5 h does not apply to
    // travel. The type changes from 2 to the travel type 1.
    QTest::newRow("Hinfahrt: travel type, not billed") << 30 << false << true << false << wrfixture::at(3, 10, 30) << 0.5
                                                       << 0.0 << 1 << false;
    QTest::newRow("Rückfahrt: travel type, not billed") << 30 << false << false << true << wrfixture::at(3, 10, 30)
                                                        << 0.5 << 0.0 << 1 << false;
}

void TstCreateRecord::durationAndTravel()
{
    QFETCH(int, duration);
    QFETCH(bool, hours);
    QFETCH(bool, there);
    QFETCH(bool, back);
    QFETCH(QDateTime, end);
    QFETCH(double, worked);
    QFETCH(double, billed);
    QFETCH(int, typ);
    QFETCH(bool, billable);
    Input in;
    in.duration = duration;
    in.hours = hours;
    in.there = there;
    in.back = back;
    QVERIFY(create(in, -1, 10020));
    QCOMPARE(DbDate::fromDb(stored("Datum")), wrfixture::at(3, 10, 0));
    QCOMPARE(DbDate::fromDb(stored("DatumEnde")), end);
    QCOMPARE(stored("DauerReal").toDouble(), worked);
    QCOMPARE(stored("DauerAbrechnung").toDouble(), billed);
    QCOMPARE(stored("Typ").toInt(), typ);
    QCOMPARE(stored("Abrechnen").toInt() != 0, billable);
    // Stays 0 even with "Hinfahrt" ticked; travel shows in the type of the record instead.
    QCOMPARE(stored("Anfahrt").toInt(), 0);
}

void TstCreateRecord::numbering_data()
{
    QTest::addColumn<QString>("existing"); // values (Nr, Mitarbeiter) already stored
    QTest::addColumn<QString>("employee");
    QTest::addColumn<int>("nr");
    QTest::addColumn<int>("employeeId");
    QTest::newRow("empty range gives its start") << "" << "" << 2000 << 1;
    // Of these, only 2041 and 2005 lie within 2000 to 2999, so 3500, 9999 and 1999 are ignored.
    // The next number is the highest in the range plus one, 2042; the gap after 2005 is not
    // filled.
    QTest::newRow("2041 gives 2042 despite higher numbers") << "(2041, 1), (2005, 1), (3500, 2), (9999, 1), (1999, 1)"
                                                            << "" << 2042 << 1;
    // What counts is the number, not whose record it is: 2500 belongs to employee 2 but lies in
    // the range of employee 1, so 2501 follows.
    QTest::newRow("a number of the range by another employee counts") << "(2500, 2)" << "" << 2501 << 1;
    // HM is logged on, yet 3007 in Anna Adler's range decides and gives 3008; 2041 plays no part.
    QTest::newRow("the chosen employee's range, not the user's") << "(2041, 1), (3007, 2)" << "Anna Adler" << 3008 << 2;
}

void TstCreateRecord::numbering()
{
    QFETCH(QString, existing);
    QFETCH(QString, employee);
    QFETCH(int, nr);
    QFETCH(int, employeeId);
    // An empty list after VALUES would be invalid SQL. The rows are inserted past the dataset
    // without a Refresh, so the number has to come from the table and not from rows loaded
    // earlier.
    if (!existing.isEmpty())
        QVERIFY(Db::exec(env->db(), "INSERT INTO Std (Nr, Mitarbeiter) VALUES " + existing));
    Input in;
    in.employee = employee;
    QVERIFY(create(in, -1, 10020));
    QCOMPARE(stored("Nr").toInt(), nr);
    QCOMPARE(stored("Mitarbeiter").toInt(), employeeId);
}

void TstCreateRecord::fullRangeRefused()
{
    // 2999 is the last number of HM's range, so the next would be 3000, outside it, although the
    // numbers below 2999 are unused.
    QVERIFY(Db::exec(env->db(), "INSERT INTO Std (Nr, Mitarbeiter) VALUES (2999, 1)"));
    // The second attempt shows that a refusal leaves nothing behind: the dataset is back in
    // Browse, no row was added, and the same message comes again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            create(Input{}, -1, 10020);
            QFAIL("a full range handed out a number");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("2000 bis 2999 ist ausgeschöpft")), qPrintable(e.message()));
        }
        QCOMPARE(env->std->state(), Dataset::State::Browse);
        QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 1);
        QCOMPARE(env->scalar("SELECT max(Nr) FROM Std").toInt(), 2999);
    }
}

void TstCreateRecord::employeeWithoutRange()
{
    Input in;
    // His range is NULL at both ends. The refusal must name his initials and leave the table
    // empty, even though HM, who is logged on, has a range.
    in.employee = QStringLiteral("Otto Ohne");
    try {
        create(in, -1, 10020);
        QFAIL("an employee without range got a number");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("OO ist kein Nummernkreis")), qPrintable(e.message()));
    }
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 0);
}

void TstCreateRecord::toDoPreset()
{
    Input in;
    // Project 30 runs from 1 to 31 March 2024, and the default date of 3 May would lie outside it.
    in.date = QDate(2024, 3, 3);
    QStringList seen;
    QVERIFY(create(in, 30, 10020, 57, &seen));
    QCOMPARE(seen, (QStringList{"10020: Zwanzig", "701: Netzwerk", "01.03.2024", "31.03.2024", "1"}));
    QCOMPARE(stored("TDID").toInt(), 57);
    QCOMPARE(stored("ProjektID").toInt(), 30);
    QCOMPARE(stored("adrkdnr").toInt(), 10020);
    IniFile ini(UserIni(QStringLiteral("HM")));
    QCOMPARE(ini.ReadInteger("Leistungsbogen", "kdnr", -9), 10020);
    QCOMPARE(ini.ReadInteger("Leistungsbogen", "Projekt", -9), 30);
}

void TstCreateRecord::projectPickerCancelledStoresNoProject()
{
    Input in;
    in.chooseCustomer = true;
    in.project = -1;
    // The preset customer 10001 is replaced by 10020 in the picker. Cancelling the project picker
    // afterwards keeps that customer and stores project 0, not the -1 passed in for no preset.
    QVERIFY(create(in, -1, 10001));
    QCOMPARE(stored("adrkdnr").toInt(), 10020);
    QCOMPARE(stored("ProjektID").toInt(), 0);
    QCOMPARE(IniFile(UserIni(QStringLiteral("HM"))).ReadInteger("Leistungsbogen", "Projekt", -9), 0);
}

void TstCreateRecord::cancelInsertsNothing()
{
    Input in;
    in.ok = false;
    QVERIFY(!create(in, -1, 10020));
    QCOMPARE(env->std->state(), Dataset::State::Browse);
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 0);
    // The customer and project are remembered only for a record that was created, so a cancelled
    // dialog must not even create the file.
    QVERIFY(!QFile::exists(UserIni(QStringLiteral("HM"))));
}

void TstCreateRecord::pendingEditsSavedFirst()
{
    QVERIFY(create(Input{}, -1, 10020));
    // Kept now, because the next creation moves the current key to the second record.
    const QVariant first = env->std->currentKey();
    // The new record is left in edit; an unsaved change of it is stored when the next one is inserted.
    (*env->std)["Inhalt"].SetAsString(QStringLiteral("Server eingerichtet"));
    QVERIFY(create(Input{}, -1, 10020));
    QCOMPARE(env->scalar("SELECT Inhalt FROM Std WHERE id = ?", {first}).toString(), QStringLiteral("Server eingerichtet"));
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 2);
    QCOMPARE(stored("Nr").toInt(), 2001);
}

// A new database has no work record yet: "Anlegen" still opens the window on the new one.
void TstCreateRecord::firstRecordOfAnEmptyTable()
{
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 0);
    // Removes a window left open earlier, so that the call below has to make its own; deleting a
    // null pointer does nothing.
    delete fstd.data();
    // create() is not used because it works on env->std, while here the record is inserted through
    // the dataset of the shared window.
    Script script{Input{}, {}};
    wrfixture::Runner runner(std::ref(script));
    CreateWorkRecordInSharedWindow(-1, 10020, 0);
    QVERIFY(fstd);
    QVERIFY(!fstd->isClosing());
    QCOMPARE(env->scalar("SELECT count(*) FROM Std").toInt(), 1);
    QCOMPARE(fstd->std->FieldByName("adrkdnr").AsInteger(), 10020);
    QCOMPARE(fstd->std->state(), Dataset::State::Edit);
    // The new record is in edit, so it is cancelled before its window goes.
    fstd->std->Cancel();
    delete fstd.data();
}

void TstCreateRecord::twoProcessesDrawDistinctNumbers_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::newRow("SQLite") << Dialect::SQLite;
    QTest::newRow("PostgreSQL") << Dialect::PostgreSQL;
}

// Two programs creating work records for the same employee at the same moment: every number distinct.
void TstCreateRecord::twoProcessesDrawDistinctNumbers()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    std::unique_ptr<lbtest::TestFolder> server;
    QSqlDatabase db = env->db();
    QString workDb = env->folder.workDb();
    // The shared environment supplies the SQLite database. PostgreSQL gets a folder and database
    // of its own, which must be seeded with customers, staff and project before the children
    // start.
    if (dialect == Dialect::PostgreSQL) {
        server = std::make_unique<lbtest::TestFolder>(true, dialect);
        QVERIFY2(server->ok(), qPrintable(server->error()));
        db = server->openWork(QStringLiteral("pgcheck"));
        wrfixture::seedCustomers(db);
        seed(db);
        workDb = server->workDb();
    }
    // Two programs with 40 records use 2000 to 2079, well within HM's range of 1000 numbers. 80
    // distinct numbers with that lowest and highest value also prove there are no gaps.
    const int perProcess = 40;
    QList<QProcess *> procs;
    QList<QTemporaryDir *> folders;
    for (int i = 0; i < 2; ++i) {
        // Each child has its own program and settings folder, so the two share just the database.
        // The folders must last until both have finished.
        folders << new QTemporaryDir;
        auto *p = new QProcess(this);
        // Lets a child's error message appear in the test's own output, since the parent looks at
        // nothing but the exit code.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--child", workDb, folders.last()->path(), QString::number(perProcess)});
        procs << p;
    }
    for (QProcess *p : procs) {
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitCode(), 0);
    }
    qDeleteAll(folders);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std").toInt(), 2 * perProcess);
    QCOMPARE(Db::scalar(db, "SELECT count(DISTINCT Nr) FROM Std").toInt(), 2 * perProcess);
    QCOMPARE(Db::scalar(db, "SELECT min(Nr) FROM Std").toInt(), 2000);
    QCOMPARE(Db::scalar(db, "SELECT max(Nr) FROM Std").toInt(), 2000 + 2 * perProcess - 1);
    // Qt requires that no handle to a connection is left when it is removed, hence the reset of db
    // first. This happens before server is destroyed on return. With SQLite, db belongs to the
    // environment and stays open.
    if (server) {
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("pgcheck"));
    }
}

// The child branch comes first, or a started program would run the tests itself. After --child
// come the database, then the folder, then the count, the order used by the two-process test. Both
// branches need a QApplication because dialogs are created in either.
int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QApplication app(argc, argv);
    TstCreateRecord t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_createrecord.moc"
