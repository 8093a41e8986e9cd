// Project rules without a window: numbering from the leader's range, the title test, the values of a new
// project, the save rule and the work-record list's statement. Every case runs on SQLite and PostgreSQL.
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Session.h"
#include "projects/ProjectRules.h"
#include "support/EngineTest.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lb;

namespace {

// Leaders: HM (id 1, 2000..2999), AA (id 2, 3000..3999), ZZ (id 3, 0..99), VOLL (id 4, 5000..5001, used up),
// OHNE (id 5, no range). Customers 10001 "Eins" (rate 85,5) and 10002 "Zwei" (no rate).
void seed(QSqlDatabase db)
{
    QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                         "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3999, 1), "
                         "(3, 'Zett', 'Zoe', 'ZZ', 0, 99, 1), (4, 'Voll', 'Vera', 'VOLL', 5000, 5001, 1), "
                         "(5, 'Ohne', 'Otto', 'OHNE', NULL, NULL, 1)"));
    // The 85.5 comes back as the expected rate in creationValues; the NULL rate of 10002 feeds its
    // "customer without rate" case, which expects 0.0.
    QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, Stdnetto) VALUES (10001, 'Eins', 85.5), (10002, 'Zwei', NULL)"));
    // These two rows fill the range 5000..5001 of leader 4, so the next number would be 5002. They
    // are also the rows V1 and V2 that pendingEditsOfDeletedProject works on, in this order.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (Nr, adrKdnr, Titel, Mitarbeiter) VALUES (5000, 10002, 'V1', 4), "
                         "(5001, 10002, 'V2', 4)"));
}

// One program creating `count` projects led by HM, as a second user would.
int runChild(const QString &dbPath, int count)
{
    TData data;
    data.DBPath = dbPath;
    try {
        data.Connect();
        // There is no login here, so the initials are set by hand; creationValues shows that they
        // end up in erstelltvon and geaendertvon.
        session().Initials = QStringLiteral("HM");
        // Declared inside the try block, so the dataset is gone before `data`, whose connection it
        // uses, is destroyed.
        Dataset projekt(data.LBconnection());
        projekt.setTableName(QStringLiteral("Projekt"));
        BindProjectRules(projekt);
        projekt.Open();
        for (int i = 0; i < count; ++i) {
            NewProject p;
            p.kdNr = 10001;
            p.leaderId = 1;
            p.date = QDate(2025, 3, 5);
            // A customer cannot have the same title twice, and both children create for 10001.
            // Process id plus counter keeps the titles apart: process 4711 names its fourth
            // project "P4711-3".
            p.title = QStringLiteral("P%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
            AppendNewProject(projekt, p);
            // AppendNewProject leaves the new row stored but in edit; Post ends that edit before
            // the next round appends again.
            projekt.Post();
        }
    } catch (const DbError &e) {
        // The parent test forwards the child's error channel, so this text shows up in the test
        // output, and exit code 1 fails the parent's check.
        fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(), so it
// starts from the seeded rows and may change them freely. main() runs the whole class once per
// engine.
class TstProjektRules : public lbtest::EngineTest {
    Q_OBJECT
    std::unique_ptr<TData> data;
    // Uses the connection of `data`, so it is declared after it and must be released before it, as
    // cleanup() does.
    std::unique_ptr<Dataset> projekt;

    // Checks read through the same connection the dataset writes on.
    QSqlDatabase db() const { return data->LBconnection(); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(db(), sql, params); }
    int projects() const { return scalar(QStringLiteral("SELECT count(*) FROM Projekt")).toInt(); }

    // The defaults give a project that is accepted: leader HM, customer "Eins". The date, 5 March,
    // differs on purpose from init()'s today, 7 March, so that start date and creation stamp
    // cannot be confused. Tests compare with the title "Netzwerk" literally.
    NewProject project(int leader = 1, int kdnr = 10001, const QString &title = QStringLiteral("Netzwerk")) const
    {
        NewProject p;
        p.kdNr = kdnr;
        p.leaderId = leader;
        p.date = QDate(2025, 3, 5);
        p.title = title;
        return p;
    }

    // The refusal's message; empty when the project was created.
    QString create(const NewProject &p)
    {
        // On success the new row is still in edit afterwards; a caller that needs Browse has to
        // call Post. An exception that is not a DbError passes through.
        try {
            AppendNewProject(*projekt, p);
        } catch (const DbError &e) {
            return e.message();
        }
        return {};
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        {
            // The inner block destroys this handle before removeDatabase below; Qt warns about a
            // connection that is still in use when a QSqlDatabase copy is alive.
            QSqlDatabase s = tf->openWork(QStringLiteral("seed"));
            seed(s);
            s.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        data = std::make_unique<TData>();
        data->DBPath = tf->workDb();
        // A fixed date makes the stamps erstellt and geaendert predictable; saveRule moves it
        // forward to see geaendert change.
        data->setToday(QDate(2025, 3, 7));
        data->Connect();
        Data = data.get(); // the rules take today's date from the module
        // The session is shared by the whole process, and saveRule leaves "AA" in it, so it is
        // reset before the initials are set.
        session().logOff();
        session().Initials = QStringLiteral("HM");
        projekt = std::make_unique<Dataset>(db());
        projekt->setTableName(QStringLiteral("Projekt"));
        // The rules hang on the dataset itself, which is why a plain Post() in saveRule is refused
        // without going through AppendNewProject.
        BindProjectRules(*projekt);
        projekt->Open();
    }
    void cleanup()
    {
        // The order matters: first the dataset, which uses the connection, then the global
        // pointer, so that it does not point to a destroyed module, then the module, and after
        // that the connection name. The database's folder goes last, when nothing has it open.
        projekt.reset();
        Data = nullptr;
        data.reset();
        QSqlDatabase::removeDatabase(QLatin1String(TData::ConnectionName));
        session().logOff();
        delete tf;
        tf = nullptr;
    }

    void numbering_data()
    {
        QTest::addColumn<QString>("existing"); // "Nr:leader" rows stored before
        QTest::addColumn<int>("leader");
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::addColumn<QString>("message");
        // With no number in the range yet, the start itself is handed out, not start + 1.
        QTest::newRow("empty range: NrKreisvon") << "" << 1 << 2000 << "";
        // Leader 3 has the range 0..99, but 0 is not given out as a project number.
        QTest::newRow("NrKreisvon 0 gives 1") << "" << 3 << 1 << "";
        // Gaps are not filled: 2001 to 2006 are free, yet the next number is 2008.
        QTest::newRow("highest in range + 1") << "2000:1,2007:1" << 1 << 2008 << "";
        // Numbers beyond the range's end and in another leader's range play no part.
        QTest::newRow("above NrKreisbis ignored") << "2005:1,3500:2,4000:1" << 1 << 2006 << "";
        QTest::newRow("other range ignored") << "3999:2" << 1 << 2000 << "";
        // The seeded rows hold 5000 and 5001; 5001 + 1 lies beyond NrKreisbis.
        QTest::newRow("full range refused")
            << "" << 4 << 0 << "Der Nummernkreis 5000 bis 5001 ist ausgeschöpft. Bitte tragen Sie einen neuen Nummernkreis ein.";
        QTest::newRow("leader without range refused")
            << "" << 5 << 0
            << "Für den Mitarbeiter OHNE ist kein Nummernkreis eingetragen. Bitte tragen Sie ihn im Fenster \"Mitarbeiter "
               "bearbeiten\" ein.";
    }
    void numbering()
    {
        QFETCH(QString, existing);
        QFETCH(int, leader);
        QFETCH(int, expected);
        QFETCH(QString, message);
        // "2000:1,2007:1" becomes two rows. Skipping empty parts makes "" mean no rows; otherwise
        // it would yield one empty part without a leader to read.
        for (const QString &row : existing.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = row.split(QLatin1Char(':'));
            // The titles differ ("alt 2000", "alt 2007") and belong to customer 10002, so the
            // title rule cannot interfere with the project created for 10001.
            QVERIFY(Db::exec(db(), "INSERT INTO Projekt (Nr, adrKdnr, Titel, Mitarbeiter) VALUES (?, 10002, ?, ?)",
                             {parts[0].toInt(), QStringLiteral("alt %1").arg(parts[0]), parts[1].toInt()}));
        }
        // The rows above were inserted by SQL, past the open dataset, so it has to reread the
        // table.
        projekt->Refresh();
        const int before = projects();
        // Accepted cases expect an empty message, so this one comparison covers both outcomes.
        QCOMPARE(create(project(leader)), message);
        // 0 can mark a refusal because no case expects it as a number, not even the range that
        // starts at 0.
        if (expected == 0) {
            QCOMPARE(projects(), before);
            QCOMPARE(projekt->state(), Dataset::State::Browse);
            return;
        }
        QCOMPARE(projects(), before + 1);
        // The row is in the table before any Post: creation stores it with its number and then
        // opens it for editing. Hence the number is compared in the dataset and in the table.
        QCOMPARE(projekt->state(), Dataset::State::Edit);
        QCOMPARE(projekt->value("Nr").toInt(), expected);
        QCOMPARE(scalar("SELECT Nr FROM Projekt WHERE id = ?", {projekt->currentKey()}).toInt(), expected);
    }

    // Two programs creating projects in one leader's range at the same moment never take one number.
    void twoProgramsDrawDistinctNumbers()
    {
        // Two times 60 projects fit easily into the range 2000..2999, so no child runs into its
        // end.
        const int perProcess = 60;
        QList<QProcess *> procs;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same test program; the four arguments, program name included, are what
            // main() looks for. Both children are started before the first wait, so that their
            // work overlaps.
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf->workDb(), QString::number(perProcess)});
            procs << p;
        }
        for (QProcess *p : procs) {
            // Waits up to two minutes for each child. An exit code other than 0 means that
            // runChild met a DbError.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QString inRange = QStringLiteral(" FROM Projekt WHERE Mitarbeiter = 1");
        // Taken together the four checks prove an unbroken run: 120 rows, 120 different numbers,
        // lowest 2000, highest 2119. The seeded projects belong to leader 4 and are not counted.
        QCOMPARE(scalar("SELECT count(*)" + inRange).toInt(), 2 * perProcess);
        QCOMPARE(scalar("SELECT count(DISTINCT Nr)" + inRange).toInt(), 2 * perProcess);
        QCOMPARE(scalar("SELECT min(Nr)" + inRange).toInt(), 2000);
        QCOMPARE(scalar("SELECT max(Nr)" + inRange).toInt(), 2000 + 2 * perProcess - 1);
    }

    void title_data()
    {
        QTest::addColumn<int>("kdnr");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // empty: created
        QTest::newRow("same title, other customer") << 10002 << "Müller" << "";
        // title() stores "Müller" first. The new title differs in case alone, including the Ü,
        // which a comparison folding just ASCII letters would miss. The message quotes the title
        // as entered.
        QTest::newRow("same title without case and umlauts")
            << 10001 << "MÜLLER"
            << "Der Projekttitel \"MÜLLER\" wurde schon vergeben! \n\rProjekt kann nicht angelegt werden.";
        // The title column holds 50 characters: a longer title is refused, never cut.
        QTest::newRow("longer than the column") << 10001 << QString(50, QLatin1Char('y')) + "yz"
                                                << "Das Feld „Projekt-Titel“ ist zu lang: höchstens 50 Zeichen, der Text hat 52.";
        QTest::newRow("empty title") << 10001 << "" << "Geben Sie einen Titel ein, bevor Sie das Projekt speichern!";
        // Three spaces count as no title at all.
        QTest::newRow("blank title") << 10001 << "   " << "Geben Sie einen Titel ein, bevor Sie das Projekt speichern!";
    }
    void title()
    {
        QFETCH(int, kdnr);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QVERIFY(create(project(1, 10001, QStringLiteral("Müller"))).isEmpty());
        // Exactly 50 characters are accepted, which sets the limit against the 52 of the refused
        // case. That one is built from "y", so it cannot be refused as a duplicate of this title.
        QVERIFY(create(project(1, 10001, QString(50, QLatin1Char('X')))).isEmpty());
        // Ends the edit, so that Browse after a refusal below means that nothing was left half
        // appended.
        projekt->Post();
        const int before = projects();
        // The two projects above took 2000 and 2001, so this is 2001.
        const qint64 highest = scalar("SELECT max(Nr) FROM Projekt WHERE Mitarbeiter = 1").toLongLong();
        try {
            // Called directly rather than through create(), because the kind of the refusal is
            // checked too, not just its text.
            AppendNewProject(*projekt, project(1, kdnr, title));
            QVERIFY2(message.isEmpty(), "not refused");
        } catch (const ProjectRefused &e) {
            QCOMPARE(e.message(), message);
            // The used-title message is a plain one, the missing title an information.
            QCOMPARE(e.kind(), title.trimmed().isEmpty() ? MsgKind::Information : MsgKind::Plain);
        }
        QCOMPARE(projects(), message.isEmpty() ? before + 1 : before);
        if (!message.isEmpty()) {
            // Nothing drawn, nothing kept: the next project takes the next number.
            QCOMPARE(projekt->state(), Dataset::State::Browse);
            QVERIFY(create(project(1, 10001, QStringLiteral("Neu"))).isEmpty());
            // A number used up by the refused attempt would show here as 2003 instead of 2002.
            QCOMPARE(projekt->value("Nr").toLongLong(), highest + 1);
        }
    }

    void creationValues_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<int>("kdnr");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<double>("rate");
        // A monthly project ends on the last day of its start month, any other on 31 December of
        // its start year.
        QTest::newRow("monthly, December") << QDate(2024, 12, 1) << true << 10001 << QDate(2024, 12, 31) << 85.5;
        QTest::newRow("monthly, February of a leap year") << QDate(2024, 2, 1) << true << 10001 << QDate(2024, 2, 29) << 85.5;
        QTest::newRow("yearly") << QDate(2025, 3, 5) << false << 10001 << QDate(2025, 12, 31) << 85.5;
        QTest::newRow("customer without rate") << QDate(2025, 3, 5) << false << 10002 << QDate(2025, 12, 31) << 0.0;
    }
    void creationValues()
    {
        QFETCH(QDate, date);
        QFETCH(bool, monthly);
        QFETCH(int, kdnr);
        QFETCH(QDate, end);
        QFETCH(double, rate);
        // Leader 2 while HM is logged on: this separates Mitarbeiter, the leader, from
        // erstelltvon, the user who creates.
        NewProject p = project(2, kdnr);
        p.date = date;
        p.monthly = monthly;
        QVERIFY(create(p).isEmpty());
        const QVariant id = projekt->currentKey();
        QSqlQuery q(db());
        // Read from the table without a Post, so the values have to be written by the creation
        // itself. The indexes 0 to 11 below follow the order of this column list; change both
        // together.
        QVERIFY(Db::run(db(), q,
                        "SELECT Beginn, Ende, Stdnetto, Mitarbeiter, adrKdnr, Titel, Stundenarchiv, abgerechnet, erstellt, "
                        "erstelltvon, geaendert, geaendertvon FROM Projekt WHERE id = ?",
                        QVariantList{id}, nullptr));
        QVERIFY(q.next());
        const RowValues v(q);
        QCOMPARE(DbDate::fromDb(v.value(0)), WallClock(date));
        QCOMPARE(DbDate::fromDb(v.value(1)), WallClock(end));
        QCOMPARE(v.value(2).toDouble(), rate);
        QCOMPARE(v.value(3).toInt(), 2);
        QCOMPARE(v.value(4).toInt(), kdnr);
        QCOMPARE(v.value(5).toString(), QStringLiteral("Netzwerk"));
        QCOMPARE(v.value(6).toInt(), 0);
        QCOMPARE(v.value(7).toInt(), 0);
        // The stamp is the module's today, not the project's own start date.
        QCOMPARE(DbDate::fromDb(v.value(8)), WallClock(QDate(2025, 3, 7)));
        QCOMPARE(v.value(9).toString(), QStringLiteral("HM"));
        QCOMPARE(DbDate::fromDb(v.value(10)), WallClock(QDate(2025, 3, 7)));
        QCOMPARE(v.value(11).toString(), QStringLiteral("HM"));
    }

    // A later save without title is refused and keeps the row in edit; with a title it stores and stamps.
    void saveRule()
    {
        QVERIFY(create(project()).isEmpty());
        projekt->Post();
        // Another user and a later day than at creation, so the stamps checked at the end can only
        // come from the second save.
        session().Initials = QStringLiteral("AA");
        data->setToday(QDate(2025, 4, 1));
        projekt->Edit();
        projekt->FieldByName("Titel").SetAsString(QString());
        QVERIFY_THROWS_EXCEPTION(ProjectRefused, projekt->Post());
        QCOMPARE(projekt->state(), Dataset::State::Edit);
        // The refused write did not reach the table.
        QCOMPARE(scalar("SELECT Titel FROM Projekt WHERE id = ?", {projekt->currentKey()}).toString(), QStringLiteral("Netzwerk"));
        // Goes on in the same edit, with no second Edit(), as a user would after the message.
        projekt->FieldByName("Titel").SetAsString(QStringLiteral("Server"));
        projekt->Post();
        QCOMPARE(scalar("SELECT geaendertvon FROM Projekt WHERE id = ?", {projekt->currentKey()}).toString(), QStringLiteral("AA"));
        QCOMPARE(DbDate::fromDb(scalar("SELECT geaendert FROM Projekt WHERE id = ?", {projekt->currentKey()})),
                 WallClock(QDate(2025, 4, 1)));
    }

    // Edits taken back after a refused write whose project another user deleted meanwhile: they do not
    // land on the project now at its place.
    void pendingEditsOfDeletedProject()
    {
        projekt->First();
        QCOMPARE(projekt->value("Titel").toString(), QStringLiteral("V1"));
        const QVariant deleted = projekt->currentKey();
        projekt->Edit();
        projekt->FieldByName("Titel").SetAsString(QStringLiteral("geändert"));
        // Has to be taken before Cancel(), which drops the changed title from the dataset.
        PendingEdits before(*projekt);
        projekt->Cancel();
        {
            // A second connection plays the other user. The block ends its handle before the
            // connection is removed.
            QSqlDatabase other = tf->openWork(QStringLiteral("other"));
            QVERIFY(Db::exec(other, QStringLiteral("DELETE FROM Projekt WHERE id = ?"), {deleted}));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        projekt->Refresh();
        // The edited project is gone and V2 is now the current row. Restoring must then do
        // nothing: no edit is opened and "geändert" does not appear in V2.
        before.restore();
        QCOMPARE(projekt->state(), Dataset::State::Browse);
        QCOMPARE(projekt->value("Titel").toString(), QStringLiteral("V2"));
        QCOMPARE(scalar("SELECT count(*) FROM Projekt WHERE Titel = 'V2'").toInt(), 1);
    }

    // The list holds every work record of the project, also those whose hour type or employee row is
    // missing, under every order it may take.
    void workRecordList_data()
    {
        QTest::addColumn<QString>("order");
        // The rows come from the program's own list of orders, so an order added there is tested
        // without a change here.
        for (const QString &s : ProjectWorkRecordSorts())
            QTest::newRow(qPrintable(s)) << s;
    }
    void workRecordList()
    {
        QFETCH(QString, order);
        // Records 1 to 3 belong to project 7. Record 2 names employee 99 and record 3 hour type
        // 77, neither of which exists; record 4 belongs to project 8 and must stay out.
        QVERIFY(Db::exec(db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DauerAbrechnung, Inhalt) VALUES "
                               "(1, 2001, 10001, 7, 1, 2, '2024-05-02 09:00:00', 1.5, 'eins'), "
                               "(2, 2002, 10001, 7, 99, 2, '2024-05-01 09:00:00', 1, 'ohne Mitarbeiter'), "
                               "(3, 2003, 10001, 7, 2, 77, '2024-05-03 09:00:00', 2, 'ohne Stundentyp'), "
                               "(4, 2004, 10001, 8, 1, 2, '2024-05-03 09:00:00', 2, 'anderes Projekt')"));
        Dataset list(db());
        // The argument carries both filter and order; for the order "Datum" it reads "and
        // projektid=7 order by Datum".
        LoadTemplate(list, QStringLiteral("lb-prstunden.txt"), {QStringLiteral("and projektid=7 order by %1").arg(order)});
        // Fewer than 3 would mean that a missing employee or hour type removes the record from the
        // list.
        QCOMPARE(list.RecordCount(), 3);
        for (const char *field : {"id", "recnr", "ProjektID", "Nr", "erstelltvon", "Datum", "datumende", "Inhalt", "Typ",
                                  "mitarbeiter", "DauerReal", "Bezeichnung", "dauerabrechnung", "ab", "von",
                                  "Mitarbeitername", "abgerechnet", "abgerechnetvon", "abgerechnetam"})
            QVERIFY2(list.FieldIndex(QLatin1String(field)) >= 0, field);
        // Records are looked up by id because their position changes with the order under test.
        QVERIFY(list.Locate("id", 1));
        QCOMPARE(list.value("Mitarbeitername").toString(), QStringLiteral("Hans Müller"));
        QCOMPARE(list.value("Bezeichnung").toString(), QStringLiteral("Arbeitszeit"));
        QVERIFY(list.Locate("id", 2));
        // A missing employee reads as an empty name, whereas a missing hour type, checked next,
        // gives NULL.
        QCOMPARE(list.value("Mitarbeitername").toString(), QString());
        QVERIFY(list.Locate("id", 3));
        QVERIFY(list.value("Bezeichnung").isNull());
        // By date the records run 2 (1 May), 1 (2 May), 3 (3 May). An order beginning with "Datum"
        // therefore has to put the oldest first.
        if (order.startsWith(QLatin1String("Datum"))) {
            list.First();
            QCOMPARE(list.value("id").toInt(), 2);
        }
    }
};

int main(int argc, char **argv)
{
    // Checked before the tests are started, so a child just creates its projects and does not run
    // the suite again.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        // The result becomes the exit code that twoProgramsDrawDistinctNumbers compares with 0.
        return runChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstProjektRules>(argc, argv);
}
#include "tst_projektrules.moc"
