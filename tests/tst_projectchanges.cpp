// Project changes without a window: a field shared with the work records, a record's AB text, every
// project's net rate, the release and the closing taken back, a project or a work record deleted. Every
// case runs on SQLite and PostgreSQL.
#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Session.h"
#include "projects/ProjectChanges.h"
#include "projects/ProjectRules.h"
#include "records/WorkRecordRules.h"
#include "support/EngineTest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace lb;

namespace {

// These are the ids seed() gives the rows. rates() counts from Netzwerk up to Waise, so the values
// have to stay consecutive and in this order; a few SQL texts below spell out 30 and 33
// themselves.
constexpr int Netzwerk = 30, Leer = 31, Zweiter = 32, Dritter = 33, Waise = 34;

// Project 30 "Netzwerk" of 10020 (rate 95) with work records 1, 2 (closed) and 3; 31 of 10020 without records;
// 32 and 33 (closed) of 10001, which has no rate; 34 of a customer that does not exist. Record 4 is of 32.
void seed(QSqlDatabase db)
{
    // Customer 10001 has no rate, so the net rate run gives its projects 0 and lists it. Customer
    // 99999 of project 34 is left out on purpose: that project is then not counted and keeps its
    // 50.
    QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, Stdnetto) VALUES (10020, 'Netz GmbH', 95), "
                         "(10001, 'Müller & Söhne', NULL)"));
    // The stored rates differ from what the run enters, so that every change shows: 30 goes from 0
    // to 95, 31 from 10 to 95, 32 and 33 from 10 to 0.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, abgerechnet, Stdnetto) VALUES "
                         "(30, 701, 10020, 'Netzwerk', 0, 0), (31, 702, 10020, 'Leer', 0, 10),"
                         "(32, 703, 10001, 'Zweiter', 0, 10), (33, 704, 10001, 'Dritter', 1, 10),"
                         "(34, 705, 99999, 'Waise', 0, 50)"));
    // Rec-Nr 'ALT' sits on a closed record of project 30 and must be overwritten with the others;
    // 'X' belongs to project 32 and must survive. AB is not filled, so it starts as NULL in all
    // four.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Abgerechnet, Recnr) VALUES "
                         "(1, 2001, 10020, 30, 0, NULL), (2, 3001, 10020, 30, 1, 'ALT'), (3, 2002, 10020, 30, 0, NULL),"
                         "(4, 2003, 10001, 32, 0, 'X')"));
}

} // namespace

// Every case gets its own seeded database and a Projekt dataset standing on project 30, built by
// init() and taken down by cleanup(). The cases call the change functions and then read the tables
// with plain SQL over the same connection, not through the dataset, so they compare what was
// stored and not what a buffer holds.
class TstProjectChanges : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;
    // Works on db, so cleanup() destroys it before that connection is closed.
    std::unique_ptr<Dataset> projekt;

    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(db, sql, params); }
    // Table and field names cannot be bound as parameters, so they are put into the text, while
    // the id is bound. NULL comes back as an empty string; where NULL and an empty text must be
    // told apart, a case asks isNull() itself.
    QString column(const char *table, const char *field, int id) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(field), QLatin1String(table)), {id})
            .toString();
    }
    // The field of every record, "|"-joined in the order of their ids.
    QString records(const char *field) const
    {
        // A NULL keeps its place between the bars: the seeded Rec-Nrs give "|ALT||X".
        QStringList out;
        for (int id = 1; id <= 4; ++id)
            out << column("Std", field, id);
        return out.join(QLatin1Char('|'));
    }
    // The net rates of the five projects in the order of their ids; as seeded they read
    // "0|10|10|10|50". Going through double gives both engines the same text for the same number.
    QString rates() const
    {
        QStringList out;
        for (int id = Netzwerk; id <= Waise; ++id)
            out << QString::number(scalar(QStringLiteral("SELECT Stdnetto FROM Projekt WHERE id = ?"), {id}).toDouble());
        return out.join(QLatin1Char('|'));
    }
    // netRates() reads the list from here; netRatesAllOrNothing() puts a folder or an older list
    // in its place before the run.
    QString reportFile() const { return tf->file(QStringLiteral("projektnetto.txt")); }

public:
    using EngineTest::EngineTest;

private slots:
    // Runs before each data row. The rows must be in the tables before the dataset opens, or
    // Locate would not find project 30.
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork(QStringLiteral("changes"));
        seed(db);
        // The session is shared by the whole process, so it is reset before the initials for this
        // case are set.
        session().logOff();
        session().Initials = QStringLiteral("HM");
        projekt = std::make_unique<Dataset>(db);
        projekt->setTableName(QStringLiteral("Projekt"));
        // Brings in the save rules; the "title" row of sharedFieldAllOrNothing() counts on them to
        // refuse an empty title.
        BindProjectRules(*projekt);
        projekt->Open();
        QVERIFY(projekt->Locate(QStringLiteral("id"), Netzwerk));
    }
    void cleanup()
    {
        // The order matters: first the dataset that uses the connection, then the connection, then
        // the last handle to it. Qt complains when removeDatabase() is called while a QSqlDatabase
        // for that name is still held, hence the assignment of an empty one. The folder goes last,
        // when its database is closed.
        projekt.reset();
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("changes"));
        session().logOff();
        delete tf;
        tf = nullptr;
    }

    void sharedField_data()
    {
        QTest::addColumn<bool>("recNr"); // else the customer
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("records");
        // Records 1 to 3 take the number, the closed one losing its 'ALT', and record 4 keeps its
        // X. The value has exactly 10 characters, the most a record's field takes.
        QTest::newRow("Rec-Nr") << true << "RE-2024-17" << "RE-2024-17|RE-2024-17|RE-2024-17|X";
        // Record 4 belongs to customer 10001 already, so here the first three places prove the
        // change.
        QTest::newRow("Kunde") << false << "10001" << "10001|10001|10001|10001";
    }
    // The project with its pending edits and every one of its records, the closed one too; no other record.
    void sharedField()
    {
        QFETCH(bool, recNr);
        QFETCH(QString, value);
        QFETCH(QString, records);
        projekt->Edit();
        // An unrelated edit that is still pending; it has to be stored together with the shared
        // field.
        projekt->FieldByName(QStringLiteral("Beschreibung")).SetAsString(QStringLiteral("Halle 2"));
        SetProjectFieldWithRecords(*projekt, recNr ? SharedProjectField::RecNr : SharedProjectField::Customer, value);
        QCOMPARE(column("Projekt", recNr ? "Recnr" : "adrKdnr", Netzwerk), value);
        QCOMPARE(column("Projekt", "Beschreibung", Netzwerk), QStringLiteral("Halle 2"));
        // The local variable of the same name hides the helper, hence this->.
        QCOMPARE(this->records(recNr ? "Recnr" : "adrkdnr"), records);
        QCOMPARE(projekt->state(), Dataset::State::Browse);
    }

    void sharedFieldAllOrNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("save rule: no title") << "title" << "Geben Sie einen Titel ein, bevor Sie das Projekt speichern!";
        // The text of this failure comes from the database and may differ between the engines, so
        // an empty message stands for "any error will do".
        QTest::newRow("records refused") << "records" << "";
        QTest::newRow("Rec-Nr too long for the records")
            << "width" << "Das Feld „RecNr“ ist zu lang: höchstens 10 Zeichen, der Text hat 11.";
    }
    // Refused or failed: neither the project nor a record changes, and the edit buffer is as before.
    void sharedFieldAllOrNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        projekt->Edit();
        projekt->FieldByName(QStringLiteral("Beschreibung")).SetAsString(QStringLiteral("Halle 2"));
        if (failure == QLatin1String("title"))
            projekt->FieldByName(QStringLiteral("Titel")).SetAsString(QString());
        // The condition holds for every row, so any update of a work record fails. The project's
        // own update is left alone, and a change stored for it before the failure would show
        // below.
        if (failure == QLatin1String("records"))
            QVERIFY(lbtest::refuseStatements(db, QStringLiteral("UPDATE"), QStringLiteral("Std"), QStringLiteral("1 = 1")));
        const QString before = records("Recnr");
        QString error;
        try {
            // "RE-2024-017" has 11 characters, one more than the value sharedField() stores.
            SetProjectFieldWithRecords(*projekt, SharedProjectField::RecNr,
                                       failure == QLatin1String("width") ? QStringLiteral("RE-2024-017") : QStringLiteral("RE-1"));
        } catch (const DbError &e) {
            error = e.message();
        }
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(error, message);
        QCOMPARE(column("Projekt", "Recnr", Netzwerk), QString());
        QCOMPARE(column("Projekt", "Beschreibung", Netzwerk), QString());
        QCOMPARE(records("Recnr"), before);
        // The dataset stays in edit, so the user can correct the input and save again. The refused
        // number is out of the buffer, while the pending description is still in it.
        QCOMPARE(projekt->state(), Dataset::State::Edit);
        QVERIFY(projekt->FieldByName(QStringLiteral("Recnr")).IsNull());
        QCOMPARE(projekt->FieldByName(QStringLiteral("Beschreibung")).AsString(), QStringLiteral("Halle 2"));
    }

    void abText()
    {
        // Record 2 is closed, and its AB text can be set all the same.
        SetWorkRecordAbText(db, 2, QStringLiteral("AB-17"));
        QCOMPARE(records("AB"), QStringLiteral("|AB-17||"));
        // 11 characters are refused, and the text set before stays.
        QVERIFY_THROWS_EXCEPTION(DbError, SetWorkRecordAbText(db, 2, QStringLiteral("AB-17-12345")));
        QCOMPARE(records("AB"), QStringLiteral("|AB-17||"));
        // A null that still has the string type; it must store NULL and not an empty text, which
        // records() could not tell apart.
        SetWorkRecordAbText(db, 2, QVariant(QMetaType::fromType<QString>()));
        QVERIFY(scalar(QStringLiteral("SELECT AB FROM Std WHERE id = 2")).isNull());
    }

    void netRates_data()
    {
        QTest::addColumn<int>("cancelAt"); // -1: runs to its end
        QTest::addColumn<QString>("rates");
        QTest::addColumn<int>("listed"); // lines of the file
        // 30 and 31 take the 95 of customer 10020, 32 and 33 get 0, and 34 is not touched.
        // Customer 10001 is listed once for each of its two projects.
        QTest::newRow("all") << -1 << "95|95|0|0|50" << 2;
        // The run gets through 30 and 31. What it entered stays, 32 and 33 keep their 10, and
        // since the customer without a rate was not reached, the file has no line.
        QTest::newRow("cancelled after two") << 2 << "95|95|10|10|50" << 0;
    }
    // Each project with a customer gets its customer's rate, none 0; the file names the customers without one.
    void netRates()
    {
        QFETCH(int, cancelAt);
        QFETCH(QString, rates);
        QFETCH(int, listed);
        // Set up before startProgress(), whose progress then reports its steps to script.whats and
        // is cancelled by the script.
        ScriptedProgress script(cancelAt);
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projektnetto eintragen"));
        QStringList entered;
        const NetRateRun run = EnterProjectNetRates(db, reportFile(), *progress, [&](const QString &customer, double rate) {
            entered << customer + QLatin1Char('=') + QString::number(rate);
        });
        // Four of the five projects: 34 has no customer and is not counted.
        QCOMPARE(run.total, 4);
        QCOMPARE(run.done, cancelAt < 0 ? 4 : cancelAt);
        QCOMPARE(run.cancelled(), cancelAt >= 0);
        QCOMPARE(script.whats.first(), QStringLiteral("Projekt 1 von 4: Netz GmbH"));
        // The callback runs once for each project entered, also in a cancelled run.
        QCOMPARE(entered.size(), run.done);
        QCOMPARE(this->rates(), rates);
        QFile file(reportFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One byte per umlaut and CR LF at the end. With listed at 0 the repeated line is empty,
        // so a cancelled run must leave an empty file and not a missing one, since open() has to
        // succeed.
        const QByteArray line = ToWin1252(QStringLiteral("Kein Netto-Stundensatz bei Müller & Söhne")) + "\r\n";
        QCOMPARE(file.readAll(), line.repeated(listed));
    }

    void netRatesAllOrNothing_data()
    {
        QTest::addColumn<bool>("fileFails"); // else the database refuses the last project
        QTest::newRow("file cannot be written") << true;
        QTest::newRow("update refused") << false;
    }
    // A failure leaves every rate, and the file of the run before, as they were.
    void netRatesAllOrNothing()
    {
        QFETCH(bool, fileFails);
        if (fileFails) {
            // A folder of that name makes it impossible to write the file.
            QVERIFY(QDir().mkpath(reportFile()));
        } else {
            QFile old(reportFile());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("vorher\r\n");
            old.close();
            // Refuses project 33, the last in turn, so the rates of 30, 31 and 32 have been
            // entered by then and have to be taken back.
            QVERIFY(lbtest::refuseStatements(db, QStringLiteral("UPDATE"), QStringLiteral("Projekt"), QStringLiteral("NEW.id = 33")));
        }
        const QString before = rates();
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Projektnetto eintragen"));
        QVERIFY_THROWS_EXCEPTION(DbError, EnterProjectNetRates(db, reportFile(), *progress));
        QCOMPARE(rates(), before);
        if (!fileFails) {
            QFile old(reportFile());
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("vorher\r\n"));
        }
    }

    void deleteProject_data()
    {
        QTest::addColumn<bool>("refused"); // the project's row cannot be deleted
        QTest::newRow("deleted") << false;
        QTest::newRow("project refused") << true;
    }
    // The project and its records, closed ones too, go together or not at all; other projects' records stay.
    void deleteProject()
    {
        QFETCH(bool, refused);
        if (refused) {
            // The records can still be deleted, the project cannot. If the two were not one
            // transaction, the count of Std below would be 1 instead of 4.
            QVERIFY(lbtest::refuseStatements(db, QStringLiteral("DELETE"), QStringLiteral("Projekt"), QStringLiteral("1 = 1")));
            QVERIFY_THROWS_EXCEPTION(DbError, DeleteProjectWithRecords(db, Netzwerk));
        } else {
            DeleteProjectWithRecords(db, Netzwerk);
        }
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Projekt WHERE id = 30")).toInt(), refused ? 1 : 0);
        // Three of the four records are of project 30; record 4 stays.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Std")).toInt(), refused ? 4 : 1);
    }

    void releaseAndReopen()
    {
        SetProjectReleased(db, Zweiter, true);
        QCOMPARE(column("Projekt", "freigabe", Zweiter), QStringLiteral("1"));
        SetProjectReleased(db, Zweiter, false);
        QCOMPARE(column("Projekt", "freigabe", Zweiter), QStringLiteral("0"));
        ReopenClosedProject(db, Dritter);
        // Two flags in one number: 10 means abgerechnet is 0 and Projektliste_ausblenden is 1,
        // whereas 11 would mean still closed and 0 not hidden.
        QCOMPARE(scalar(QStringLiteral("SELECT abgerechnet + 10 * Projektliste_ausblenden FROM Projekt WHERE id = 33")).toInt(), 10);
        // The sum shows that no other project was hidden along with it.
        QCOMPARE(scalar(QStringLiteral("SELECT SUM(Projektliste_ausblenden) FROM Projekt")).toInt(), 1);
    }

    void deleteWorkRecord_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("openOnly");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("open") << 1 << true << true;
        QTest::newRow("closed, open ones only") << 2 << true << false;
        QTest::newRow("closed, any") << 2 << false << true;
        // No record has id 9: the function reports false and does not throw.
        QTest::newRow("gone") << 9 << false << false;
    }
    void deleteWorkRecord()
    {
        QFETCH(int, id);
        QFETCH(bool, openOnly);
        QFETCH(bool, deleted);
        QCOMPARE(DeleteWorkRecord(db, id, openOnly), deleted);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Std")).toInt(), deleted ? 3 : 4);
        // Reads as (deleted || id == 9) ? 0 : 1, so the record must remain just in the case where
        // a closed one was kept.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Std WHERE id = ?"), {id}).toInt(), deleted || id == 9 ? 0 : 1);
    }
};

// A core application is enough for Qt's database drivers; no window system is needed. The exit
// code is that of the runs on both engines.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstProjectChanges>(argc, argv);
}

#include "tst_projectchanges.moc"
