// The project window's closing, archiving, hours archive and surcharge commands: what each writes, what
// the window shows afterwards, the rights they check and the main window's unbilled hours.
#include "core/app/Main.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "projects/ProjektAbrechnungDialog.h"
#include "projects/Projekt.h"
#include "projects/Projektwartungstd.h"
#include "support/EngineTest.h"
#include "support/PricedProject.h"
#include "support/WorkRecordFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

constexpr int Netzwerk = 30;

struct Env : wrfixture::RightsEnvBase {
    explicit Env(const QList<int> &rights, Dialect dialect = Dialect::SQLite,
                 const std::function<void(QSqlDatabase)> &seed = pricedproject::seed)
        : wrfixture::RightsEnvBase(seed, dialect)
    {
        Data->TravelTypeId = 1;
        grant(rights);
    }
    ~Env()
    {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<Tfprojektwartungstd *>(t))
                delete t;
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        delete Fmain;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TFprojekt *window()
    {
        if (!ShowProjectById(Netzwerk))
            return nullptr;
        return Fprojekt;
    }
    // A main window that stopped at its start (another copy runs): it shows nothing in its unbilled hours
    // until UpdateOpenHours runs.
    TFmain *mainWindow()
    {
        auto *w = new TFmain({}, [] { return true; });
        prompter.clear();
        return w;
    }
    // "closed|date|by|archived|Recnr|end|hours archived" of project 30.
    QString project() const
    {
        return pricedproject::rowText(db(), QStringLiteral("SELECT abgerechnet, abgerechnetam, abgerechnetvon, Archiviert, "
                                                           "Recnr, Ende, Stundenarchiv FROM Projekt WHERE id = 30"));
    }
    // The ids of the project's records still open.
    QString openRecords() const
    {
        QSqlQuery q;
        Db::exec(db(), QStringLiteral("SELECT id FROM Std WHERE Abgerechnet = 0 ORDER BY id"), {}, nullptr, &q);
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        return ids.join(QLatin1Char(','));
    }
    // "OriginalID rate" of each archived piece of project 30.
    QStringList archive() const
    {
        QSqlQuery q;
        Db::exec(db(), QStringLiteral("SELECT OriginalID, Stundensatz FROM StdArchiv WHERE Projektid = 30 ORDER BY OriginalID, Datum"),
                 {}, nullptr, &q);
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2").arg(q.value(0).toInt()).arg(q.value(1).toDouble());
        return out;
    }
};

QStringList archived(const QString &rate)
{
    QStringList out;
    for (int id : pricedproject::PieceRecords)
        out << QStringLiteral("%1 %2").arg(id).arg(rate);
    return out;
}

const QString Unbilled = QStringLiteral("2 nicht abgerechnete Stunden"); // records 8 and 9, of other projects

} // namespace

class TstClosingCommands : public QObject {
    Q_OBJECT
private slots:
    void closing_data();
    void closing();
    void archiving_data();
    void archiving();
    void newProjectIsStoredFirst_data();
    void newProjectIsStoredFirst();
    void hoursArchive();
    void failedCopy();
    void rights_data();
    void rights();
    void surcharges();
    void unreadList_data();
    void unreadList();
    void projectClosedWithItsRecords_data();
    void projectClosedWithItsRecords();
    void statementBlocks_data();
    void statementBlocks();
    void sessionEndsBeforeCopy_data();
    void sessionEndsBeforeCopy();
};

void TstClosingCommands::closing_data()
{
    QTest::addColumn<bool>("withEnd");
    QTest::addColumn<QString>("project");
    QTest::newRow("with end date") << true << "1|2024-05-17 00:00:00|HM|0||2024-03-31 00:00:00|1";
    QTest::newRow("no end date, Cancel") << false << "0|||0|||1";
}

// Closing archives the hours first, closes every record and the project; the window shows it and the main
// window's unbilled hours follow, also when the end-date question was cancelled.
void TstClosingCommands::closing()
{
    QFETCH(bool, withEnd);
    QFETCH(QString, project);
    Env env({Right::Billing, Right::HoursArchive});
    if (!withEnd)
        QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Ende = NULL WHERE id = 30"));
    TFmain *main = env.mainWindow();
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(main->spanel->text().isEmpty());
    if (!withEnd)
        env.prompter.answers << Answer::Cancel;
    QVERIFY(w->btAbschluss->isVisibleTo(w));
    QVERIFY(w->Abschlussmenu->actions().contains(w->Abschliessen1));
    w->Abschliessen1->trigger();

    QCOMPARE(env.archive(), archived("85.5"));
    QCOMPARE(env.openRecords(), QStringLiteral("8,9"));
    QCOMPARE(env.project(), project);
    QCOMPARE(main->spanel->text(), Unbilled);
    QCOMPARE(env.prompter.shown.size(), withEnd ? 0 : 1);
    QCOMPARE(FProjektabrechnung->isVisible(), !withEnd);
    // The window shows the new state.
    QVERIFY(w->DBCheckBox1->isChecked());
    QVERIFY(!w->Projektstundenarchivieren2->isEnabled());
    QVERIFY(w->Projektstundenloeschen1->isEnabled());
    QCOMPARE(w->Abschliessen1->isEnabled(), !withEnd);
    QCOMPARE(w->lAbschluss->text(), withEnd ? QStringLiteral("Projekt abgerechnet von HM am 17.05.2024") : QString());
    if (withEnd)
        w->grab().save(QStringLiteral("/tmp/closing_projekt.png"));

    // Once more (from the main menu): the hours are archived already, so none are copied again.
    main->spanel->clear();
    if (!withEnd)
        env.prompter.answers << Answer::Yes;
    w->Abschliessen1Click();
    QCOMPARE(env.archive(), archived("85.5"));
    QCOMPARE(env.project().left(1), QStringLiteral("1"));
    QCOMPARE(main->spanel->text(), Unbilled);
}

void TstClosingCommands::archiving_data()
{
    QTest::addColumn<bool>("closedBefore");
    QTest::newRow("open project") << false;
    QTest::newRow("closed project") << true;
}

// Archiving closes records and project with "Archiviert" and copies no hours; a closed project gets its
// stamps again.
void TstClosingCommands::archiving()
{
    QFETCH(bool, closedBefore);
    Env env({Right::Billing});
    if (closedBefore)
        QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET abgerechnet = 1, abgerechnetam = '2024-01-02 00:00:00', "
                                   "abgerechnetvon = 'AA', Recnr = 'P-1' WHERE id = 30"));
    TFmain *main = env.mainWindow();
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(w->Projektarchivieren1->isEnabled());
    w->Projektarchivieren1->trigger();
    QVERIFY(env.archive().isEmpty());
    QCOMPARE(env.openRecords(), QStringLiteral("8,9"));
    QCOMPARE(env.project(), QStringLiteral("1|2024-05-17 00:00:00|HM|1|%1|2024-03-31 00:00:00|0").arg(closedBefore ? "P-1" : ""));
    QCOMPARE(main->spanel->text(), Unbilled);
    QVERIFY(w->DBCheckBox2->isChecked());
    QVERIFY(!w->Abschliessen1->isEnabled());
    QVERIFY(w->Projektarchivieren1->isEnabled());
}

// A new project is saved before it is closed: its record list is its own, not that of the records
// without a project.
void TstClosingCommands::newProjectIsStoredFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Abschliessen1") << "Abschliessen1";
    QTest::newRow("Projektarchivieren1") << "Projektarchivieren1";
}

void TstClosingCommands::newProjectIsStoredFirst()
{
    QFETCH(QString, command);
    Env env({Right::Billing});
    TFprojekt *w = env.window();
    QVERIFY(w);
    w->Projekt->Append();
    w->Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QStringLiteral("Neu"));
    w->Projekt->FieldByName(QStringLiteral("adrKdnr")).SetAsInteger(10020);
    w->Projekt->FieldByName(QStringLiteral("Ende")).SetAsDateTime(WallClock(QDate(2024, 5, 31)));
    w->findChild<QAction *>(command)->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT abgerechnet FROM Projekt WHERE Titel = 'Neu'")).toInt(), 1);
    QCOMPARE(env.scalar(QStringLiteral("SELECT count(*) FROM StdArchiv")).toInt(), 0);
}

// Copied once, deleted without a question, copied anew at the rate of that moment (an edit not yet saved
// is saved with it); the unbilled hours are not refreshed by the copy.
void TstClosingCommands::hoursArchive()
{
    Env env({Right::Billing, Right::HoursArchive});
    TFmain *main = env.mainWindow();
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(w->ProjektStundenarchivieren1->isVisible());
    // The tool button's menu holds the first item, the main menu's "Projektabschluss" the second.
    QVERIFY(w->Abschlussmenu->actions().contains(w->ProjektStundenarchivieren1));
    QVERIFY(w->Administration1->actions().contains(w->Projektstundenarchivieren2));
    w->ProjektStundenarchivieren1->trigger();
    QCOMPARE(env.archive(), archived("85.5"));
    QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00|1"));
    QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
    QVERIFY(main->spanel->text().isEmpty());
    QVERIFY(w->DBCheckBox1->isChecked());
    QVERIFY(!w->Projektstundenarchivieren2->isEnabled() && !w->ProjektStundenarchivieren1->isEnabled());
    QVERIFY(w->Projektstundenloeschen1->isEnabled() && w->Projektstundenloeschen2->isEnabled());
    QVERIFY(!w->Wartungsvertrag->isVisibleTo(w));
    w->ProjektStundenarchivieren1Click();
    QCOMPARE(env.archive().size(), 7);

    w->Projektstundenloeschen1->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    QVERIFY(env.archive().isEmpty());
    QVERIFY(!w->DBCheckBox1->isChecked());
    QVERIFY(w->Projektstundenarchivieren2->isEnabled());
    QVERIFY(!w->Projektstundenloeschen2->isEnabled());

    w->Projekt->Edit();
    w->Projekt->FieldByName(QStringLiteral("Stdnetto")).SetAsFloat(90);
    w->Projektstundenarchivieren2->trigger();
    QCOMPARE(env.archive(), archived("90"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT Stdnetto FROM Projekt WHERE id = 30")).toDouble(), 90.0);
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    QVERIFY(main->spanel->text().isEmpty());
    QVERIFY(env.prompter.shown.isEmpty());
}

// A copy that fails on its third row: the message, no row, the flag still unset in the window too.
void TstClosingCommands::failedCopy()
{
    Env env({Right::Billing, Right::HoursArchive});
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(lbtest::refuseStatements(env.db(), QStringLiteral("INSERT"), QStringLiteral("StdArchiv"),
                                     QStringLiteral("(SELECT count(*) FROM StdArchiv) >= 2")));
    w->Projektstundenarchivieren2->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
    QVERIFY(env.prompter.shown.first().text.contains(QLatin1String("Testfehler")));
    QVERIFY(env.archive().isEmpty());
    QCOMPARE(env.project().right(1), QStringLiteral("0"));
    QVERIFY(!w->DBCheckBox1->isChecked());
    QVERIFY(w->Projektstundenarchivieren2->isEnabled());

    // Closing stops there as well: nothing is closed.
    env.prompter.clear();
    w->Abschliessen1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
    QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00|0"));
}

void TstClosingCommands::rights_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<bool>("message"); // the refusal of right 20
    const QList<int> noBilling{Right::Surcharges, Right::HoursArchive}, noSurcharges{Right::Billing, Right::HoursArchive};
    for (const char *c : {"Abschliessen1", "Projektarchivieren1", "Projektstundenarchivieren2", "Projektstundenloeschen1"})
        QTest::newRow(c) << c << noBilling << true;
    for (const char *c : {"btwartung", "Summenberechnen1", "Aufschlagskalkulation1", "Detailsanzeigen1"})
        QTest::newRow(c) << c << noSurcharges << false;
}

// A refused right 20 shows its message, a refused 88 nothing; neither changes anything.
void TstClosingCommands::rights()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, rights);
    QFETCH(bool, message);
    Env env(rights);
    if (command == QLatin1String("Projektstundenloeschen1"))
        QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Stundenarchiv = 1 WHERE id = 30"));
    TFmain *main = env.mainWindow();
    TFprojekt *w = env.window();
    QVERIFY(w);
    if (command == QLatin1String("btwartung")) {
        QVERIFY(w->btwartung->isVisibleTo(w));
        w->btwartung->click();
    } else {
        auto *action = w->findChild<QAction *>(command);
        QVERIFY(action);
        // Enabled as for a user who may: the command checks the right itself.
        action->setEnabled(true);
        action->trigger();
    }
    if (message) {
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
        QCOMPARE(env.prompter.shown.first().text, Session::refusalText(Right::Billing));
    } else {
        QVERIFY(env.prompter.shown.isEmpty());
    }
    QVERIFY(!FProjektabrechnung);
    QCOMPARE(w->SurchargeProjectId, 0);
    QVERIFY(!w->Wartungsvertrag->isVisibleTo(w));
    QVERIFY(!fprojektwartungstd);
    QVERIFY(env.archive().isEmpty());
    QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
    QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00|%1").arg(command == QLatin1String("Projektstundenloeschen1")));
    QVERIFY(main->spanel->text().isEmpty());
}

// "Wartung", its "Summen berechnen" and "Aufschlagskalkulation" of "Summe" compute afresh; "Details
// anzeigen" opens a new details window each time.
void TstClosingCommands::surcharges()
{
    Env env({Right::Billing, Right::Surcharges});
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(!w->Detailsanzeigen1->isEnabled());
    QTest::mouseClick(w->btwartung, Qt::LeftButton, {}, QPoint(8, w->btwartung->height() / 2));
    QCOMPARE(w->SurchargeProjectId, Netzwerk);
    QVERIFY(w->Wartungsvertrag->isVisibleTo(w));
    QVERIFY(w->Detailsanzeigen1->isEnabled());
    const auto pieces = [&] { return env.scalar(QStringLiteral("SELECT count(*) FROM tmp_stunden")).toInt(); };
    QCOMPARE(pieces(), 7);
    w->grab().save(QStringLiteral("/tmp/closing_wartung.png"));

    for (QAction *fresh : {w->Summenberechnen1, w->Aufschlagskalkulation1}) {
        QVERIFY(Db::exec(env.db(), QStringLiteral("DELETE FROM tmp_stunden")));
        fresh->trigger();
        QCOMPARE(pieces(), 7);
    }

    w->Detailsanzeigen1->trigger();
    QPointer<Tfprojektwartungstd> first = fprojektwartungstd.data();
    QVERIFY(first);
    w->Detailsanzeigen1->trigger();
    QVERIFY(fprojektwartungstd && fprojektwartungstd != first);
    QVERIFY(first->isVisible() && fprojektwartungstd->isVisible());
    QCOMPARE(first->qStundenWartung->RecordCount(), 7);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstClosingCommands::unreadList_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("readable"); // the template is back when the user closes
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        for (const char *command : {"Abschliessen1", "Projektarchivieren1"})
            for (bool readable : {true, false})
                QTest::addRow("%s: %s, %s", lbtest::engineName(d), command, readable ? "read again" : "still unreadable")
                    << d << command << readable;
}

// The work-record list failed to read once (its template away while the user sorted it): closing reads
// it anew and closes the records with the project, or, while it still cannot be read, says so and
// closes, archives and copies nothing.
void TstClosingCommands::unreadList()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, command);
    QFETCH(bool, readable);
    LBTEST_NEED_SERVER(dialect);
    Env env({Right::Billing, Right::HoursArchive}, dialect);
    // Hours archived before: the closing goes straight to the list.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Stundenarchiv = 1 WHERE id = 30"));
    TFprojekt *w = env.window();
    QVERIFY(w);
    const QString file = SqlFolder + QLatin1String(TFprojekt::WorkRecordTemplate), away = file + QStringLiteral(".weg");
    QVERIFY(QFile::rename(file, away));
    emit w->DBGrid2->titleClicked(QStringLiteral("Datum"));
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(!w->PrStundenSQL->Active());
    if (readable)
        QVERIFY(QFile::rename(away, file));
    env.prompter.clear();

    w->findChild<QAction *>(command)->trigger();
    if (readable) {
        QVERIFY(env.prompter.shown.isEmpty());
        QCOMPARE(env.openRecords(), QStringLiteral("8,9"));
        QCOMPARE(env.project().left(1), QStringLiteral("1"));
        QVERIFY(w->PrStundenSQL->Active());
        QCOMPARE(w->PrStundenSQL->RecordCount(), 6);
    } else {
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
        QVERIFY2(env.prompter.shown.first().text.startsWith(TFProjektabrechnung::ListUnreadText),
                 qPrintable(env.prompter.shown.first().text));
        QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
        QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00|1"));
        QVERIFY(!FProjektabrechnung);
        QVERIFY(QFile::rename(away, file));
    }
    QVERIFY(env.archive().isEmpty());
}

void TstClosingCommands::projectClosedWithItsRecords_data()
{
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        QTest::addRow("%s", lbtest::engineName(d)) << d;
}

// The project's closing is refused by the database: its records stay open too, and a second try closes both.
void TstClosingCommands::projectClosedWithItsRecords()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    Env env({Right::Billing}, dialect);
    TFprojekt *w = env.window();
    QVERIFY(w);
    QVERIFY(lbtest::refuseStatements(env.db(), QStringLiteral("UPDATE"), QStringLiteral("Projekt"),
                                     QStringLiteral("NEW.abgerechnet = 1")));
    w->Projektarchivieren1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.shown.first().text.contains(QLatin1String("Testfehler")));
    QCOMPARE(env.openRecords(), QStringLiteral("1,2,3,4,7,8,9"));
    QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00|0"));
    QVERIFY(!w->DBCheckBox2->isChecked());

    QVERIFY(lbtest::allowStatements(env.db(), QStringLiteral("Projekt")));
    env.prompter.clear();
    w->Projektarchivieren1->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.openRecords(), QStringLiteral("8,9"));
    QCOMPARE(env.project(), QStringLiteral("1|2024-05-17 00:00:00|HM|1||2024-03-31 00:00:00|0"));
}

void TstClosingCommands::statementBlocks_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<int>("records");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        for (int n : {499, 500, 1000})
            QTest::addRow("%s: %d", lbtest::engineName(d), n) << d << n;
}

// A project whose open records fill the closing's statement blocks exactly (or all but one): every one
// of them is closed, and each gets its archived hour.
void TstClosingCommands::statementBlocks()
{
    QFETCH(Dialect, dialect);
    QFETCH(int, records);
    LBTEST_NEED_SERVER(dialect);
    // Project 30's records alone: every one open, a Monday hour inside one window (one piece each).
    const auto seed = [records](QSqlDatabase db) {
        pricedproject::seed(db);
        QVERIFY(Db::exec(db, "DELETE FROM Std WHERE ProjektID = 30"));
        constexpr int Chunk = 250;
        for (int from = 0; from < records; from += Chunk) {
            QStringList rows;
            for (int i = from; i < std::min(records, from + Chunk); ++i)
                rows << QStringLiteral("(%1, %2, 10020, 30, 1, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 1, 1, 0)")
                            .arg(100 + i)
                            .arg(5000 + i);
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                                "DauerReal, DauerAbrechnung, Abrechnen, Abgerechnet) VALUES ") +
                                     rows.join(QLatin1Char(','))));
        }
    };
    Env env({Right::Billing, Right::HoursArchive}, dialect, seed);
    TFprojekt *w = env.window();
    QVERIFY(w);
    QCOMPARE(w->PrStundenSQL->RecordCount(), records);
    w->Abschliessen1->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.openRecords(), QStringLiteral("8,9"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT count(*) FROM Std WHERE ProjektID = 30 AND Abgerechnet = 1 "
                                       "AND Abgerechnetvon = 'HM'"))
                 .toInt(),
             records);
    QCOMPARE(env.scalar(QStringLiteral("SELECT count(*) FROM StdArchiv WHERE Projektid = 30")).toInt(), records);
    QCOMPARE(env.project().left(1), QStringLiteral("1"));
}

void TstClosingCommands::sessionEndsBeforeCopy_data()
{
    QTest::addColumn<bool>("committed"); // the session ends once the pieces are committed, or right after they were written
    QTest::newRow("pieces committed") << true;
    QTest::newRow("pieces written") << false;
}

// PostgreSQL: the server ends the window's session around the surcharge calculation of "Projektstunden
// archivieren". The copy is made from pieces of the session that copies: all of them, and the flag with them.
void TstClosingCommands::sessionEndsBeforeCopy()
{
    QFETCH(bool, committed);
    LBTEST_NEED_SERVER(Dialect::PostgreSQL);
    Env env({Right::Billing, Right::HoursArchive}, Dialect::PostgreSQL);
    TFprojekt *w = env.window();
    QVERIFY(w);
    {
        QSqlDatabase killer = env.folder.openWork(QStringLiteral("killer"));
        QVERIFY(killer.isOpen());
        const int pid = Db::scalar(env.db(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
        bool written = false, ended = false;
        Db::setStatementObserver([&](const QString &sql, const QVariantList &, qint64) {
            if (sql.startsWith(QLatin1String("INSERT INTO tmp_stunden")))
                written = true;
            if (ended || !written || (committed && sql != QLatin1String("COMMIT")))
                return;
            ended = true;
            QSqlQuery q(killer);
            q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
            for (int i = 0; i < 200; ++i) {
                q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid));
                if (q.next() && q.value(0).toInt() == 0)
                    break;
                QThread::msleep(10);
            }
        });
        w->Projektstundenarchivieren2->trigger();
        Db::setStatementObserver(nullptr);
        QVERIFY(ended);
        killer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killer"));
    QVERIFY2(env.prompter.shown.isEmpty(), env.prompter.shown.isEmpty() ? "" : qPrintable(env.prompter.shown.first().text));
    QCOMPARE(env.archive(), archived("85.5"));
    QCOMPARE(env.project().right(1), QStringLiteral("1"));
    QVERIFY(w->DBCheckBox1->isChecked());
}

QTEST_MAIN(TstClosingCommands)
#include "tst_closingcommands.moc"
