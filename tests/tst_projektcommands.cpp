// Commands of the project window on single fields: the following month, today's end, the invoice number for
// the project and its work records, the AB text, the list's order, the customer change and the net rates.
#include "core/data/Codec.h"
#include "core/data/Progress.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "customers/Adressliste.h"
#include "projects/Projekt.h"
#include "projects/Projektliste.h"
#include "support/EngineTest.h"
#include "support/WorkRecordFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace lb;

namespace {

// The seed, the SQL in the tests and the trigger condition for project 33 repeat these ids as
// numbers, so they have to be changed together.
constexpr int Netzwerk = 30, Leer = 31, Zweiter = 32, Dritter = 33, Waise = 34;

// Project 30 "Netzwerk" of 10020 (Nr 701, March 2024, from the fixture) with work records 1 (Müller), 2 (Adler,
// closed) and 3 (Müller); 31 of 10020 without records; 32 and 33 of 10001, which has no rate; 34 of a customer
// that does not exist. Record 4 belongs to project 32; a to-do item is linked to project 30, which HM created.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    // The seeded rates 10 and 50 differ from what the customers give, 95 or none, so the net rate
    // tests can tell an updated project from an untouched one. Project 33 is closed to show that
    // closed projects are included.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet, Stdnetto) VALUES "
                         "(31, 702, 10020, 'Leer', '2024-04-01 00:00:00', NULL, 0, 10),"
                         "(32, 703, 10001, 'Zweiter', '2024-04-01 00:00:00', NULL, 0, 10),"
                         "(33, 704, 10001, 'Dritter', '2024-04-01 00:00:00', NULL, 1, 10),"
                         "(34, 705, 99999, 'Waise', '2024-04-01 00:00:00', NULL, 0, 50)"));
    // The dates run 3, 1, 2 and the durations 1, 2, 3, so sorting by one cannot pass for sorting
    // by the other. Record 2 is closed and has texts of its own, and record 4 shows whether
    // another project is affected.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DauerAbrechnung, Abgerechnet, "
                         "RecNr, AB, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-02 09:00:00', 1, 0, NULL, NULL, 'HM'),"
                         "(2, 3001, 10020, 30, 2, 2, '2024-03-03 09:00:00', 2, 1, 'ALT', 'alt', 'AA'),"
                         "(3, 2002, 10020, 30, 1, 2, '2024-03-01 09:00:00', 3, 0, NULL, NULL, 'HM'),"
                         "(4, 2003, 10001, 32, 1, 2, '2024-04-02 09:00:00', 1, 0, 'X', NULL, 'HM')"));
    QVERIFY(Db::exec(db, "INSERT INTO ToDo (Nr, ID_Kunde, ID_Projekt, Titel, Aktiv) VALUES ('TD240501-001', 10020, 30, 'Drucker', 1)"));
    QVERIFY(Db::exec(db, "UPDATE Projekt SET erstelltvon = 'HM' WHERE id = 30"));
    QVERIFY(Db::exec(db, "UPDATE Adr SET Stdnetto = 95 WHERE KDNR = 10020"));
    // The name has a letter outside ASCII, so netRates can check the encoding of the text file as
    // well as its content.
    QVERIFY(Db::exec(db, "UPDATE Adr SET NAME1 = 'Müller & Söhne', Stdnetto = NULL WHERE KDNR = 10001"));
}

// Records the text each input box offers.
struct OfferingPrompter : ScriptedPrompter {
    QStringList offered;
    bool askText(const QString &caption, const QString &prompt, QString &value, bool password) override
    {
        // value carries the offered text in and the answer out, so it has to be recorded before
        // the base class puts the scripted answer into it.
        offered << value;
        return ScriptedPrompter::askText(caption, prompt, value, password);
    }
};

struct WindowEnv : wrfixture::WindowEnvBase {
    std::unique_ptr<TSData> sdata;
    // The tests of this file queue answers in input.texts and read the messages from input.shown,
    // not from the base's prompter, because they also check what the input boxes offered.
    OfferingPrompter input;

    explicit WindowEnv(Dialect dialect = Dialect::SQLite) : wrfixture::WindowEnvBase(seed, dialect)
    {
        sdata = std::make_unique<TSData>();
        SData = sdata.get();
        // Right 20 is given from the start, since the AB commands need it; abText takes it away
        // again to see the refusal.
        logOn({20});
    }
    // The window goes first, then the deletions still queued, then the global pointer, because a
    // window may use SData until it is destroyed. Cancel drops what a test such as nextMonth has
    // left in edit.
    ~WindowEnv()
    {
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SData = nullptr;
    }
    // Replaces HM's rights and logs on again. It can be called while a window is open, which is
    // how abText removes the right between two commands.
    void logOn(const QList<int> &rights)
    {
        QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("DELETE FROM funktionen_benutzer")));
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES ('HM', ?)"),
                             {r}));
        QVERIFY(session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
    }
    // Returns the global window, which is null if the project was refused or not found. The
    // warning then names the id in the test log.
    TFprojekt *show(int id)
    {
        if (!ShowProjectById(id))
            qWarning("project %d not shown", id);
        return Fprojekt;
    }
    QVariant project(const char *field, int id) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?").arg(QLatin1String(field)), {id});
    }
    // The values of records 1 to 4 in the order of their ids, with null given as an empty string.
    // The first three belong to project 30 and the fourth to 32, so one comparison shows both what
    // changed and what did not.
    QStringList records(const char *field) const
    {
        QStringList out;
        for (int id = 1; id <= 4; ++id)
            out << scalar(QStringLiteral("SELECT %1 FROM Std WHERE id = ?").arg(QLatin1String(field)), {id}).toString();
        return out;
    }
    // Makes updates of a table fail inside SQLite, for the tests that a command undoes its earlier
    // steps. The default condition 1 hits each updated row; "NEW.id = 33" lets the others through
    // first.
    void failOnUpdate(const char *table, const char *when = "1")
    {
        QVERIFY(Db::exec(db(), QStringLiteral("CREATE TRIGGER fail_%1 BEFORE UPDATE ON %1 WHEN %2 "
                                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                                   .arg(QLatin1String(table), QLatin1String(when))));
    }
};

// Reads the dataset and so shows a pending value, where env.project would show the stored one.
QString shownDate(Dataset *ds, const char *field)
{
    return ds->FieldByName(QLatin1String(field)).AsDateTime().date().toString(Qt::ISODate);
}

// Answers the project picker: the "Kunde" button with customer `kdnr` (0: not pressed), then OK or Abbruch.
std::function<void(QDialog &)> picker(int kdnr, bool ok)
{
    // One script serves two dialogs: pressing "Kunde" in the project list opens the customer list
    // on top of it, and the script is run again for that one. The pointer cast tells them apart;
    // for any dialog that is neither, the reference cast below throws.
    return [=](QDialog &d) {
        if (auto *c = dynamic_cast<TFAdressliste *>(&d)) {
            QVERIFY(c->QAdressen->Locate(QStringLiteral("KdNr"), kdnr));
            return wrfixture::click(d, "Button1");
        }
        auto &p = dynamic_cast<TFProjektliste &>(d);
        QVERIFY(p.btkunde->isVisibleTo(&p));
        // The click returns after the customer list has been answered, so the button pressed below
        // decides about the whole choice. Cancel there discards the customer although he was
        // picked with OK.
        if (kdnr)
            p.btkunde->click();
        wrfixture::click(d, ok ? "Button1" : "Button2");
    };
}

} // namespace

// Apart from onPostgreSQL, which sets up its own, each test builds a WindowEnv, so triggers,
// rights and files one test needs are made by that test and do not depend on the order of the
// slots.
class TstProjektCommands : public QObject {
    Q_OBJECT
private slots:
    void nextMonth_data();
    void nextMonth();
    void nextMonthWithoutDates();
    void today();
    void recNr();
    void recNrAllOrNothing();
    void abText();
    void abRefusedAndEmpty();
    void sortByTitle_data();
    void sortByTitle();
    void changeCustomer_data();
    void changeCustomer();
    void changeCustomerAllOrNothing();
    void refusedSaveKeepsOldValue_data();
    void refusedSaveKeepsOldValue();
    void netRates();
    void netRatesAllOrNothing_data();
    void netRatesAllOrNothing();
    void netRatesCancelled();
    void onPostgreSQL();
};

// The new end is the last day of the month after the current end, or after Beginn if there is no
// end. The title runs from the month of Beginn to the new month and takes the year of the new end:
// 2024-12-31 becomes 2025-01-31 with "Dezember - Januar 2025".
void TstProjektCommands::nextMonth_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end"); // empty: none
    QTest::addColumn<QStringList>("ends");   // after each run
    QTest::addColumn<QStringList>("titles");
    // The second run counts from the end the first one set, while the title keeps its first month.
    QTest::newRow("March, twice") << "2024-03-01" << "2024-03-31" << QStringList{"2024-04-30", "2024-05-31"}
                                  << QStringList{"Abrechnung März - April 2024", "Abrechnung März - Mai 2024"};
    QTest::newRow("December") << "2024-12-01" << "2024-12-31" << QStringList{"2025-01-31"}
                              << QStringList{"Abrechnung Dezember - Januar 2025"};
    QTest::newRow("no end date: Beginn") << "2024-06-15" << "" << QStringList{"2024-07-31"}
                                         << QStringList{"Abrechnung Juni - Juli 2024"};
    // 1899-12-30 is the zero date, and like the other date in 1899 below it is treated as no end
    // at all.
    QTest::newRow("zero date as end: Beginn") << "2024-06-15" << "1899-12-30" << QStringList{"2024-07-31"}
                                              << QStringList{"Abrechnung Juni - Juli 2024"};
    // 15 January plus a month would be 15 February; the end goes to the last day instead, the 29th
    // in a leap year and the 28th in the next row.
    QTest::newRow("15 January, leap year") << "2024-01-01" << "2024-01-15" << QStringList{"2024-02-29"}
                                           << QStringList{"Abrechnung Januar - Februar 2024"};
    QTest::newRow("15 January") << "2023-01-01" << "2023-01-15" << QStringList{"2023-02-28"}
                                << QStringList{"Abrechnung Januar - Februar 2023"};
    // Only 1899 stands for no end date; an end entered in an earlier year is an end.
    QTest::newRow("end in 1898") << "2024-06-15" << "1898-12-31" << QStringList{"1899-01-31"}
                                 << QStringList{"Abrechnung Juni - Januar 1899"};
    QTest::newRow("end in 1899: Beginn") << "2024-06-15" << "1899-06-30" << QStringList{"2024-07-31"}
                                         << QStringList{"Abrechnung Juni - Juli 2024"};
    // Without a begin the title names the new month alone.
    QTest::newRow("no begin") << "" << "2024-06-30" << QStringList{"2024-07-31", "2024-08-31"}
                              << QStringList{"Abrechnung Juli 2024", "Abrechnung August 2024"};
}

void TstProjektCommands::nextMonth()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QStringList, ends);
    QFETCH(QStringList, titles);
    WindowEnv env;
    // An empty string becomes a null value, so the column is set to NULL and not to an empty text.
    const auto date = [](const QString &d) { return d.isEmpty() ? QVariant() : QVariant(d + QStringLiteral(" 00:00:00")); };
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Beginn = ?, Ende = ? WHERE id = 30", {date(begin), date(end)}));
    TFprojekt *w = env.show(Netzwerk);
    // Runs the command once per expected end without saving in between, so each run works on the
    // pending values of the one before.
    for (int i = 0; i < ends.size(); ++i) {
        w->NchsterMonat1->trigger();
        QCOMPARE(shownDate(w->Projekt, "Ende"), ends[i]);
        QCOMPARE(w->Projekt->FieldByName(QStringLiteral("Titel")).AsString(), titles[i]);
    }
    // Left in edit, saved by the window's rules.
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    // The database still has the old title, which shows that the command itself did not save.
    QCOMPARE(env.project("Titel", Netzwerk).toString(), QStringLiteral("Netzwerk"));
    QVERIFY(env.input.shown.isEmpty());
}

// Neither begin nor end: nothing to count a month from; said, and the project is left as it is.
void TstProjektCommands::nextMonthWithoutDates()
{
    WindowEnv env;
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Beginn = NULL, Ende = NULL WHERE id = 30"));
    TFprojekt *w = env.show(Netzwerk);
    w->NchsterMonat1->trigger();
    // One message and no edit state: the check for missing dates comes before the project is put
    // into edit.
    QCOMPARE(env.input.shown.size(), 1);
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    QCOMPARE(w->Projekt->FieldByName(QStringLiteral("Titel")).AsString(), QStringLiteral("Netzwerk"));
}

// Unlike the following month, this button saves at once: the end is in the database and the window
// is back in browse. The date is the fixture's 17 May 2024, stored with the time midnight.
void TstProjektCommands::today()
{
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    w->BitBtn1->click();
    QCOMPARE(env.project("Ende", Netzwerk).toString(), QStringLiteral("2024-05-17 00:00:00"));
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
}

void TstProjektCommands::recNr()
{
    WindowEnv env;
    // The command is available for a closed project, so the project is closed before the window
    // opens.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET abgerechnet = 1 WHERE id = 30"));
    TFprojekt *w = env.show(Netzwerk);
    QVERIFY(w->Recnr1->isEnabled());
    // 14 characters are more than the records' Rec-Nr holds: refused, never cut, and nothing changes.
    env.input.texts = {QStringLiteral("RE-2024-00017X"), QStringLiteral("RE-2024-17")};
    // The first text is used up by the refusal and the second by the next trigger.
    w->Recnr1->trigger();
    QCOMPARE(env.input.messages(),
             QStringList{QStringLiteral("Das Feld „RecNr“ ist zu lang: höchstens 10 Zeichen, der Text hat 14.")});
    QVERIFY(env.project("Recnr", Netzwerk).isNull());
    QCOMPARE(env.records("RecNr"), (QStringList{"", "ALT", "", "X"}));
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    w->Recnr1->trigger();
    // The box was empty both times, so a refused number is not offered again, unlike the AB text
    // in abRefusedAndEmpty.
    QCOMPARE(env.input.offered, (QStringList{QString(), QString()}));
    QCOMPARE(env.project("Recnr", Netzwerk).toString(), QStringLiteral("RE-2024-17"));
    // Every record of the project, the closed one too; not another project's.
    QCOMPARE(env.records("RecNr"), (QStringList{"RE-2024-17", "RE-2024-17", "RE-2024-17", "X"}));
    // Cancel changes nothing.
    w->Recnr1->trigger();
    QCOMPARE(env.project("Recnr", Netzwerk).toString(), QStringLiteral("RE-2024-17"));
    QCOMPARE(env.input.shown.size(), 1);
}

void TstProjektCommands::recNrAllOrNothing()
{
    WindowEnv env;
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET abgerechnet = 1 WHERE id = 30"));
    // The project and its records are written by one command. With the records failing, the
    // project must not keep the number either.
    env.failOnUpdate("Std");
    TFprojekt *w = env.show(Netzwerk);
    env.input.texts = {QStringLiteral("RE-1")};
    w->Recnr1->trigger();
    QCOMPARE(env.input.shown.size(), 1);
    QVERIFY(env.input.last().contains(QLatin1String("gesperrt")));
    QVERIFY(env.project("Recnr", Netzwerk).isNull());
    QCOMPARE(env.records("RecNr"), (QStringList{"", "ALT", "", "X"}));
    QCOMPARE(w->Projekt->state(), Dataset::State::Browse);
    // The dataset has to be put back too; a number left there would be shown and could be stored
    // with the next save.
    QVERIFY(w->Projekt->FieldByName(QStringLiteral("Recnr")).IsNull());
}

void TstProjektCommands::abText()
{
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    // The AB commands work on the record the list stands on, so each step first moves to the
    // record it means.
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 1));
    env.input.texts = {QStringLiteral("AB-17"), QStringLiteral("AB-18")};
    w->ABeintragen1->trigger();
    QCOMPARE(env.records("AB").first(), QStringLiteral("AB-17"));
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 3));
    w->ABeintragen1->trigger();
    QCOMPARE(env.records("AB"), (QStringList{"AB-17", "alt", "AB-18", ""}));
    // The list is read again: it shows what was stored.
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 3));
    QCOMPARE(w->PrStundenSQL->value(QStringLiteral("ab")).toString(), QStringLiteral("AB-18"));
    // The second box offered the last text entered, not the record's own: record 3 had none, and
    // "AB-17" came from record 1.
    QCOMPARE(env.input.offered, (QStringList{QString(), QStringLiteral("AB-17")}));
    // "AB &Löschen" clears it.
    w->ABLoeschen1->trigger();
    QVERIFY(env.scalar("SELECT AB FROM Std WHERE id = 3").isNull());

    // A new window starts without a last text.
    QVERIFY(CloseProjectWindow());
    // Destroys the old window before a new one is opened, so the last text cannot be carried over
    // by an object that is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = env.show(Netzwerk);
    w->ABeintragen1->trigger(); // cancelled: the queue is empty
    QCOMPARE(env.input.offered.last(), QString());
    QVERIFY(env.input.shown.isEmpty());

    // Right 20 for both.
    env.logOn({});
    // The window is the one opened while HM had right 20, so the refusals show that the right is
    // checked at the time of the command.
    w->ABeintragen1->trigger();
    w->ABLoeschen1->trigger();
    QCOMPARE(env.input.messages(), (QStringList{Session::refusalText(20), Session::refusalText(20)}));
    QCOMPARE(env.records("AB").first(), QStringLiteral("AB-17"));
}

void TstProjektCommands::abRefusedAndEmpty()
{
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    // 11 characters, one over the limit, then an empty text. An empty entry in the queue is an
    // answer confirmed with OK, while an empty queue means Cancel; the two have different results
    // here.
    env.input.texts = {QStringLiteral("12345678901"), QString()};
    w->ABeintragen1->trigger();
    QCOMPARE(env.input.shown.size(), 1);
    QCOMPARE(int(env.input.shown[0].kind), int(MsgKind::Error));
    QCOMPARE(env.input.shown[0].text, QStringLiteral("Das Feld „AB“ ist zu lang: höchstens 10 Zeichen, der Text hat 11."));
    // Refused as a whole: the record keeps 'alt' and does not get the first ten characters.
    QCOMPARE(env.records("AB")[1], QStringLiteral("alt"));
    // The refused text is offered again to be shortened; an empty one stores null.
    w->ABeintragen1->trigger();
    QCOMPARE(env.input.offered.last(), QStringLiteral("12345678901"));
    QVERIFY(env.scalar("SELECT AB FROM Std WHERE id = 2").isNull());

    // A project without records: nothing changes, nothing is said.
    env.input.clear();
    w = env.show(Leer);
    // A text is queued so that a record would get it if the command went on in spite of the empty
    // list; the count below looks for it.
    env.input.texts = {QStringLiteral("AB")};
    w->ABeintragen1->trigger();
    w->ABLoeschen1->trigger();
    QVERIFY(env.input.shown.isEmpty());
    QCOMPARE(env.scalar("SELECT count(*) FROM Std WHERE AB = 'AB'").toInt(), 0);
}

// field is the column whose title is clicked, sort the order the window keeps for it; the employee
// column is sorted by the joined table's name. The ids are the expected start of the list: by date
// 1, 2 and 3 March belong to records 3, 1 and 2.
void TstProjektCommands::sortByTitle_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("Datum") << "Datum" << "Datum" << QList<int>{3, 1, 2};
    QTest::newRow("Mitarbeitername") << "Mitarbeitername" << "System_MA.Name" << QList<int>{2}; // then Müller's two
    QTest::newRow("dauerabrechnung") << "dauerabrechnung" << "dauerabrechnung" << QList<int>{1, 2, 3};
}

void TstProjektCommands::sortByTitle()
{
    QFETCH(QString, field);
    QFETCH(QString, sort);
    QFETCH(QList<int>, ids);
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    // Sends the signal the grid gives for a click on a column title, so no header position has to
    // be worked out.
    emit w->DBGrid2->titleClicked(field);
    QCOMPARE(w->WorkRecordSort, sort);
    QList<int> listed;
    for (int r = 0; r < w->PrStundenSQL->RecordCount(); ++r)
        listed << w->PrStundenSQL->valueAt(r, w->PrStundenSQL->FieldIndex(QStringLiteral("id"))).toInt();
    // Compares as many rows as the data row names, because the order of Müller's two records among
    // themselves is left open.
    QCOMPARE(listed.mid(0, ids.size()), ids);
}

// The customer changes only when one was chosen and the list was closed with OK; the other two
// rows each leave out one of these.
void TstProjektCommands::changeCustomer_data()
{
    QTest::addColumn<int>("chosen"); // 0: "Kunde" not pressed
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kdnr");
    QTest::newRow("another customer") << 10001 << true << 10001;
    QTest::newRow("OK without choosing") << 0 << true << 10020;
    QTest::newRow("Cancel after choosing") << 10001 << false << 10020;
}

void TstProjektCommands::changeCustomer()
{
    QFETCH(int, chosen);
    QFETCH(bool, ok);
    QFETCH(int, kdnr);
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    {
        // The block ends the runner before the checks, so the script is there for the dialogs of
        // this command and no longer.
        wrfixture::Runner runner(picker(chosen, ok));
        w->Kundewechseln1->trigger();
    }
    QVERIFY(env.input.shown.isEmpty());
    QCOMPARE(env.project("adrKdnr", Netzwerk).toInt(), kdnr);
    // Its records follow, the closed one too; to-do items keep their customer.
    const QString k = QString::number(kdnr);
    // Record 4 already belongs to 10001 and stays as it is in each row; the first three take the
    // project's customer.
    QCOMPARE(env.records("adrkdnr"), (QStringList{k, k, k, "10001"}));
    QCOMPARE(env.scalar("SELECT ID_Kunde FROM ToDo").toInt(), 10020);
    QCOMPARE(w->sKundeName->text(), kdnr == 10001 ? QStringLiteral("Müller & Söhne") : QStringLiteral("Zwanzig"));
}

void TstProjektCommands::changeCustomerAllOrNothing()
{
    WindowEnv env;
    // Fails when the records are to follow the project. The project's own row and the shown
    // dataset must then be back at 10020 as well.
    env.failOnUpdate("Std");
    TFprojekt *w = env.show(Netzwerk);
    {
        wrfixture::Runner runner(picker(10001, true));
        w->Kundewechseln1->trigger();
    }
    QCOMPARE(env.input.shown.size(), 1);
    QCOMPARE(env.project("adrKdnr", Netzwerk).toInt(), 10020);
    QCOMPARE(env.records("adrkdnr"), (QStringList{"10020", "10020", "10020", "10001"}));
    QCOMPARE(w->Projekt->FieldByName(QStringLiteral("adrKdnr")).AsInteger(), 10020);
}

// Eight rows: two engines, two commands and two ways of having no title. In one the title is
// cleared in the window and pending, in the other it is already stored empty.
void TstProjektCommands::refusedSaveKeepsOldValue_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<bool>("recNr");        // else the customer change
    QTest::addColumn<bool>("titleCleared"); // by the user, pending; else stored without title
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        for (bool recNr : {false, true})
            for (bool cleared : {true, false})
                QTest::addRow("%s: %s, %s", lbtest::engineName(d), recNr ? "RecNr hinzufügen" : "Kunde wechseln",
                              cleared ? "title cleared" : "stored without title")
                    << d << recNr << cleared;
}

// The save rule refuses the project (no title): neither the project nor its work records change, and the
// new value does not stay behind in the edit buffer, where the next save would store it for the project alone.
void TstProjektCommands::refusedSaveKeepsOldValue()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, recNr);
    QFETCH(bool, titleCleared);
    LBTEST_NEED_SERVER(dialect);
    WindowEnv env(dialect);
    // The invoice number needs a closed project and the customer change is tried on an open one,
    // so the flag follows the command.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET abgerechnet = ? WHERE id = 30", {recNr ? 1 : 0}));
    if (!titleCleared)
        QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Titel = '' WHERE id = 30"));
    TFprojekt *w = env.show(Netzwerk);
    if (titleCleared) {
        w->Projekt->Edit();
        w->Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QString());
        // A second pending field, whose value shows later that the refused command did not throw
        // away the user's other edits.
        w->Projekt->FieldByName(QStringLiteral("Beschreibung")).SetAsString(QStringLiteral("Halle 2"));
    }
    const char *field = recNr ? "Recnr" : "adrKdnr";
    // Taken as text, so a Recnr that is null compares as an empty string before and after.
    const QString old = env.project(field, Netzwerk).toString();
    const QStringList records = env.records(field);
    if (recNr) {
        env.input.texts = {QStringLiteral("RE-1")};
        w->Recnr1->trigger();
    } else {
        wrfixture::Runner runner(picker(10001, true));
        w->Kundewechseln1->trigger();
    }
    QCOMPARE(env.input.messages(), QStringList{QStringLiteral("Geben Sie einen Titel ein, bevor Sie das Projekt speichern!")});
    QCOMPARE(env.project(field, Netzwerk).toString(), old);
    QCOMPARE(env.records(field), records);
    QCOMPARE(w->Projekt->FieldByName(QLatin1String(field)).AsString(), old);
    // The command leaves the dataset in the state it found: still in edit if the user was editing,
    // in browse if it had opened the edit itself.
    QCOMPARE(w->Projekt->state(), titleCleared ? Dataset::State::Edit : Dataset::State::Browse);
    if (!titleCleared)
        return;
    // The user's own edits are still pending; given a title, the project is saved without the refused value.
    QCOMPARE(w->Projekt->FieldByName(QStringLiteral("Beschreibung")).AsString(), QStringLiteral("Halle 2"));
    w->Projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QStringLiteral("Netzwerk Halle 2"));
    w->Speichern1->trigger();
    QCOMPARE(env.project("Titel", Netzwerk).toString(), QStringLiteral("Netzwerk Halle 2"));
    QCOMPARE(env.project("Beschreibung", Netzwerk).toString(), QStringLiteral("Halle 2"));
    // The save that now succeeds would also write a refused value left in the buffer, so the old
    // value has to be checked once more here.
    QCOMPARE(env.project(field, Netzwerk).toString(), old);
    QCOMPARE(env.records(field), records);
}

void TstProjektCommands::netRates()
{
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    w->Projektnettoeintragen1->trigger();
    // Five projects exist, but 34 has no customer row and is not counted, which leaves four.
    QCOMPARE(env.input.messages(), QStringList{QStringLiteral("Fertig\n4 von 4 Projekten eingetragen.")});
    QCOMPARE(int(env.input.shown[0].kind), int(MsgKind::Plain));
    QCOMPARE(env.project("Stdnetto", Netzwerk).toDouble(), 95.0);
    QCOMPARE(env.project("Stdnetto", Leer).toDouble(), 95.0);
    // No rate: 0, also for the closed project, and the customer once per project.
    QCOMPARE(env.project("Stdnetto", Zweiter).toDouble(), 0.0);
    QCOMPARE(env.project("Stdnetto", Dritter).toDouble(), 0.0);
    // A project without customer row is not touched.
    QCOMPARE(env.project("Stdnetto", Waise).toDouble(), 50.0);
    QFile file(ProgramFolder + QStringLiteral("projektnetto.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file has one line per project without a rate, in Windows-1252 and ended by CR LF.
    // Projects 32 and 33 belong to the same customer, so the line is expected twice.
    const QByteArray line = ToWin1252(QStringLiteral("Kein Netto-Stundensatz bei Müller & Söhne")) + "\r\n";
    QCOMPARE(file.readAll(), line + line);
    // 0xFC is ü in Windows-1252. The check makes sure that the expected line really holds that
    // single byte and not the two bytes of UTF-8.
    QVERIFY(line.contains('\xfc'));
    // The shown project shows its new rate; the status bar the last one.
    QCOMPARE(w->Projekt->FieldByName(QStringLiteral("Stdnetto")).AsFloat(), 95.0);
    // Project 33 is the last one handled, so the panels show its customer and the rate 0 that was
    // entered for it.
    QCOMPARE(w->Status->findChild<QLabel *>(QStringLiteral("StatusPanel2"))->text(), QStringLiteral("Müller & Söhne"));
    QCOMPARE(w->Status->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("0,00 €"));
}

void TstProjektCommands::netRatesAllOrNothing_data()
{
    QTest::addColumn<bool>("fileFails"); // else the database fails at the last project
    QTest::newRow("file cannot be written") << true;
    QTest::newRow("update fails") << false;
}

void TstProjektCommands::netRatesAllOrNothing()
{
    QFETCH(bool, fileFails);
    WindowEnv env;
    const QString path = ProgramFolder + QStringLiteral("projektnetto.txt");
    if (fileFails) {
        // A directory with the file's name makes opening the file for writing fail, whatever
        // rights the user running the tests has.
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // An older file with known content, to see that a failed run does not replace it.
        old.write("vorher\r\n");
        old.close();
        // Fails at the last of the four projects, after the first three have been updated, so
        // their old rates come back only if the whole run is undone.
        env.failOnUpdate("Projekt", "NEW.id = 33");
    }
    TFprojekt *w = env.show(Netzwerk);
    w->Projektnettoeintragen1->trigger();
    QCOMPARE(env.input.shown.size(), 1);
    QVERIFY(env.input.last() != QStringLiteral("Fertig"));
    for (int id : {Netzwerk, Leer, Zweiter, Dritter})
        QCOMPARE(env.project("Stdnetto", id).toDouble(), id == Netzwerk ? 0.0 : 10.0);
    if (!fileFails) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("vorher\r\n"));
    }
}

// "Abbrechen" after two projects: their rates stay entered and listed, the others keep theirs.
void TstProjektCommands::netRatesCancelled()
{
    WindowEnv env;
    TFprojekt *w = env.show(Netzwerk);
    const double before = env.project("Stdnetto", Zweiter).toDouble();
    // Cancels after two projects. Unlike a failure, which undoes the whole run, a cancelled run
    // keeps what it has entered so far.
    ScriptedProgress progress(2);
    w->Projektnettoeintragen1->trigger();
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Projektnetto eintragen")});
    QCOMPARE(env.input.messages(), QStringList{QStringLiteral("2 von 4 Projekten eingetragen; abgebrochen.")});
    QCOMPARE(env.project("Stdnetto", Netzwerk).toDouble(), 95.0);
    QCOMPARE(env.project("Stdnetto", Leer).toDouble(), 95.0);
    QCOMPARE(env.project("Stdnetto", Zweiter).toDouble(), before);
    // Project 32 would have been given 0, so the comparison above proves that it was left alone
    // only if its old rate was not 0.
    QVERIFY(before != 0.0);
    QFile file(ProgramFolder + QStringLiteral("projektnetto.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The two projects handled, 30 and 31, have a customer with a rate, so the file is written but
    // has no lines.
    QCOMPARE(file.readAll(), QByteArray());
}

// The commands' statements and transactions on the shared server.
void TstProjektCommands::onPostgreSQL()
{
    LBTEST_NEED_SERVER(Dialect::PostgreSQL);
    // Uses the fixture's plain environment and closes project 30 while seeding, because the
    // invoice number command needs a closed project.
    wrfixture::Env server([](QSqlDatabase db) {
        seed(db);
        QVERIFY(Db::exec(db, "UPDATE Projekt SET abgerechnet = 1 WHERE id = 30"));
    }, Dialect::PostgreSQL);
    // Stands in for the rights that WindowEnv would have entered; no logon takes place here.
    session().Admin = true;
    OfferingPrompter prompter;
    QSqlDatabase db = server.db();
    QVERIFY(ShowProjectById(Netzwerk));
    TFprojekt *w = Fprojekt;

    // Used up in this order: a number that is too long, a valid one, an AB text, and an empty text
    // that clears it. Another command with an input box in between would shift the answers.
    prompter.texts = {QStringLiteral("RE-2024-00017X"), QStringLiteral("RE-2024-17"), QStringLiteral("AB-17"), QString()};
    w->Recnr1->trigger(); // refused as on SQLite, not by the server's CHECK
    QVERIFY(Db::scalar(db, "SELECT Recnr FROM Projekt WHERE id = 30").isNull());
    w->Recnr1->trigger();
    QCOMPARE(Db::scalar(db, "SELECT Recnr FROM Projekt WHERE id = 30").toString(), QStringLiteral("RE-2024-17"));
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std WHERE Recnr = 'RE-2024-17'").toInt(), 3);
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    w->ABeintragen1->trigger();
    QCOMPARE(Db::scalar(db, "SELECT AB FROM Std WHERE id = 2").toString(), QStringLiteral("AB-17"));
    // The list is read again after each AB change, so the record is located anew before the next
    // command.
    QVERIFY(w->PrStundenSQL->Locate(QStringLiteral("id"), 2));
    w->ABeintragen1->trigger();
    QVERIFY(Db::scalar(db, "SELECT AB FROM Std WHERE id = 2").isNull());
    {
        wrfixture::Runner runner(picker(10001, true));
        w->Kundewechseln1->trigger();
    }
    // The three records of project 30 have joined record 4, which belonged to 10001 from the
    // start.
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Std WHERE adrkdnr = 10001").toInt(), 4);
    w->Projektnettoeintragen1->trigger();
    QCOMPARE(prompter.messages(), (QStringList{QStringLiteral("Das Feld „RecNr“ ist zu lang: höchstens 10 Zeichen, der Text hat 14."),
                                               QStringLiteral("Fertig\n4 von 4 Projekten eingetragen.")}));
    QCOMPARE(Db::scalar(db, "SELECT Stdnetto FROM Projekt WHERE id = 31").toDouble(), 95.0);
    // Project 30 now belongs to 10001, which has no rate, so it gets 0 here where netRates expects
    // 95.
    QCOMPARE(Db::scalar(db, "SELECT Stdnetto FROM Projekt WHERE id = 30").toDouble(), 0.0);
    QFile file(ProgramFolder + QStringLiteral("projektnetto.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // For the same reason the file has three lines, for projects 30, 32 and 33, instead of two.
    QCOMPARE(file.readAll().count("\r\n"), 3);

    // No WindowEnv cleans up in this test, so the window is cancelled and deleted by hand before
    // server, declared above it, goes out of scope.
    w->Projekt->Cancel();
    delete w;
}

QTEST_MAIN(TstProjektCommands)
#include "tst_projektcommands.moc"
