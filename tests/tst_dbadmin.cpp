/*
 * Tests compacting, switching and closing the program's database, first on the file through
 * DbAdmin and then through the main window's menu actions. The test program plays two parts:
 * started with --hold and a file it runs runHolder and keeps that database open, and the Holder
 * class starts it this way to act as a foreign user of the file. fillAndThin leaves a file with
 * many free pages so that compacting shows in its size, and stateOf records a file so that a
 * refused run can be shown to have left it alone. The menu tests run inside an Env, whose prompter
 * hands out prepared answers and records what the program said.
 */
#include "core/app/DbAdmin.h"
#include "core/app/Feiertage.h"
#include "core/app/Finfo.h"
#include "core/data/Rights.h"
#include "tst_main/MainFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QSqlQuery>

#include <iostream>
#include <memory>

using namespace lb;
using mainfixture::Env;

namespace {

const QString kQuestion = QStringLiteral("Die Datenbank wird nun geschlossen und komprimiert. Fortfahren?");
const QString kWarning = QStringLiteral("Achtung: Die Änderung der Datenbank wirkt sich auf alle Benutzer aus!");
const QString kRestart = QStringLiteral("Das Programm muß neu gestartet werden, um die Datenquelle zu wechseln!");

// Child mode: another program that has the database open (it has read from it) until its input closes.
int runHolder(const QString &file)
{
    QString err;
    if (!Db::openSqlite(QStringLiteral("holder"), file, &err)) {
        std::cerr << qPrintable(err) << std::endl;
        return 1;
    }
    // SQLite opens a file lazily, so the query is what makes this connection a real user of it.
    Db::scalar(QSqlDatabase::database(QStringLiteral("holder")), QStringLiteral("SELECT count(*) FROM Adr"));
    // The parent waits for this word. std::endl also flushes; text left in the pipe's buffer would
    // let the parent run into its timeout.
    std::cout << "ready" << std::endl;
    std::string line;
    // Blocks with an empty body until the input ends, which Holder::release brings about by
    // closing the write channel.
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// Fingerprint of a file for comparisons before and after. The time is part of it so that a rewrite
// with identical bytes counts as a change too.
struct FileState {
    QByteArray hash;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileState &o) const { return hash == o.hash && size == o.size && modified == o.modified; }
};

FileState stateOf(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QFileInfo fi(file);
    return {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), fi.size(), fi.lastModified()};
}

// Fills the database file with customers and deletes most of them again: a file with much free space.
void fillAndThin(const QString &file)
{
    const QString conn = QStringLiteral("fill");
    {
        QString err;
        QVERIFY2(Db::openSqlite(conn, file, &err), qPrintable(err));
        // The handle lives in the inner block so that it is gone before removeDatabase below; Qt
        // complains about a connection that is removed while a handle still refers to it.
        QSqlDatabase db = QSqlDatabase::database(conn);
        // One transaction around the 3000 inserts, otherwise SQLite would commit every row by
        // itself and the test would be slow.
        QVERIFY(Db::exec(db, QStringLiteral("BEGIN")));
        // Numbers 20000 to 22999, each with a 400-character remark, which makes at least 1.2
        // million characters of text.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, Bemerkung) VALUES (?, ?, ?)"),
                             {20000 + i, QStringLiteral("Kunde %1").arg(i), QString(400, QLatin1Char('x'))}));
        QVERIFY(Db::exec(db, QStringLiteral("COMMIT")));
        // Leaves 20000 to 20010, that is 11 rows. The space of the other 2989 stays in the file as
        // free pages, which compacting can give back.
        QVERIFY(Db::exec(db, QStringLiteral("DELETE FROM Adr WHERE KDNR > 20010")));
        // Moves what is still in the write-ahead log into the main file, so that the file size
        // measured by the tests includes it.
        QVERIFY(Db::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// Another holder of the database file: a second connection of this program, or another program.
class Holder {
public:
    // Does not report failure itself; the caller must check ok() before relying on the file being
    // held.
    Holder(const QString &file, bool otherProgram)
    {
        if (otherProgram) {
            m_proc = std::make_unique<QProcess>();
            // Starts this very test program again; main sees --hold and enters the child mode.
            m_proc->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), file});
            // Holds the test until the child has read from the database. Without the wait the
            // compacting could start before the file is in use.
            m_ok = m_proc->waitForReadyRead(10000) && m_proc->readLine().trimmed() == "ready";
        } else {
            QString err;
            // A count is a valid value even when it is 0, so isValid tells whether the query ran,
            // not whether there are customers.
            m_ok = Db::openSqlite(QStringLiteral("holder"), file, &err) &&
                   Db::scalar(QSqlDatabase::database(QStringLiteral("holder")), QStringLiteral("SELECT count(*) FROM Adr"))
                       .isValid();
        }
    }
    ~Holder() { release(); }
    bool ok() const { return m_ok; }
    // May be called twice: the first call clears m_proc or removes the connection, so the
    // destructor then finds nothing left to do.
    void release()
    {
        if (m_proc) {
            // Ends the child's reading loop, so it leaves by itself and gives the file free.
            m_proc->closeWriteChannel();
            m_proc->waitForFinished(5000);
            m_proc.reset();
        } else if (QSqlDatabase::contains(QStringLiteral("holder"))) {
            // The argument false fetches the connection without opening it again. The temporary
            // handle is gone at the end of the statement, before the connection is removed.
            QSqlDatabase::database(QStringLiteral("holder"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
    }

private:
    std::unique_ptr<QProcess> m_proc;
    bool m_ok = false;
};

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row
// it added.
class TstDbAdmin : public QObject {
    Q_OBJECT
private slots:
    void compactShrinksFileAndKeepsData();
    void compactRefusedWhileFileInUse_data();
    void compactRefusedWhileFileInUse();
    void compactCommand_data();
    void compactCommand();
    void compactNeedsRight();
    void compactStopsWhenWindowStaysOpen();
    void changeDatabase_data();
    void changeDatabase();
    void closeDatabase();
};

void TstDbAdmin::compactShrinksFileAndKeepsData()
{
    lbtest::TestFolder folder;
    QVERIFY(folder.ok());
    fillAndThin(folder.workDb());
    const qint64 before = QFileInfo(folder.workDb()).size();
    QString err;
    QVERIFY2(DbAdmin::Compact(folder.workDb(), &err), qPrintable(err));
    // With 11 of 3000 added rows left, half the old size is a generous limit that does not depend
    // on page size or on the other tables.
    QVERIFY(QFileInfo(folder.workDb()).size() < before / 2);
    QSqlDatabase db = folder.openWork(QStringLiteral("check"));
    // 20000 to 20010 are the rows fillAndThin kept.
    QCOMPARE(Db::scalar(db, QStringLiteral("SELECT count(*) FROM Adr WHERE KDNR >= 20000")).toInt(), 11);
    QCOMPARE(Db::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    db.close();
    // Drops the last reference to the connection, which has to happen before removeDatabase.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TstDbAdmin::compactRefusedWhileFileInUse_data()
{
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("second connection of this program") << false;
    QTest::newRow("another program") << true;
}

void TstDbAdmin::compactRefusedWhileFileInUse()
{
    QFETCH(bool, otherProgram);
    lbtest::TestFolder folder;
    QVERIFY(folder.ok());
    fillAndThin(folder.workDb());
    Holder holder(folder.workDb(), otherProgram);
    QVERIFY(holder.ok());
    // Taken once the holder is in place, so that whatever its opening does to the file is not
    // blamed on Compact.
    const FileState before = stateOf(folder.workDb());
    QTest::qWait(1100); // a changed file would show a later time
    QString err;
    QVERIFY(!DbAdmin::Compact(folder.workDb(), &err));
    QVERIFY2(err.contains(QStringLiteral("wird noch von einem anderen Programm oder Benutzer verwendet")), qPrintable(err));
    QVERIFY(stateOf(folder.workDb()) == before);
    // Free again: it compacts.
    holder.release();
    QVERIFY2(DbAdmin::Compact(folder.workDb(), &err), qPrintable(err));
    // The refused run left the size as it was, so the size recorded before it still serves for
    // comparison.
    QVERIFY(QFileInfo(folder.workDb()).size() < before.size);
}

void TstDbAdmin::compactCommand_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("fileInUse");
    QTest::addColumn<bool>("compacted");
    QTest::newRow("No") << Answer::No << false << false;
    QTest::newRow("Yes") << Answer::Yes << false << true;
    QTest::newRow("Yes, file in use") << Answer::Yes << true << false;
}

void TstDbAdmin::compactCommand()
{
    QFETCH(Answer, answer);
    QFETCH(bool, fileInUse);
    QFETCH(bool, compacted);
    Env env;
    env.addUser(QStringLiteral("AD"), false, {Right::DatabaseAdmin, Right::Holidays});
    fillAndThin(env.folder.workDb());
    TFmain *w = env.start();
    // Opens a child window, so that the test can see the command close it.
    w->Feiertage1->trigger();
    QVERIFY(FFeiertage);
    std::unique_ptr<Holder> holder;
    if (fileInUse) {
        holder = std::make_unique<Holder>(env.folder.workDb(), true);
        QVERIFY(holder->ok());
    }
    const qint64 before = QFileInfo(env.folder.workDb()).size();
    // Recorded after the start of the program and the opening of the window, since both may work
    // on the database.
    const FileState stateBefore = stateOf(env.folder.workDb());
    env.prompter.clear();
    env.prompter.answers << answer;
    w->dbtrunc->trigger();
    // No event loop runs here, so the deletion of closed windows has to be delivered by hand
    // before FFeiertage is checked. The check holds for the answer No as well: the windows go
    // before the question is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The child windows were closed first and stay closed.
    QVERIFY(!FFeiertage);
    QCOMPARE(env.prompter.shown.first().text, kQuestion);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning); // the question carries the warning symbol
    // The question alone, or the question followed by the error when the file is in use.
    QCOMPARE(env.prompter.shown.size(), fileInUse ? 2 : 1);
    if (fileInUse) {
        QCOMPARE(env.prompter.shown.at(1).kind, MsgKind::Error);
        QVERIFY(env.prompter.shown.at(1).text.contains(QStringLiteral("nicht komprimiert")));
        QVERIFY(stateOf(env.folder.workDb()) == stateBefore);
    }
    // Compares in both directions: the file must be smaller in the row "Yes" and must not be
    // smaller in the other two.
    QCOMPARE(QFileInfo(env.folder.workDb()).size() < before, compacted);
    // Afterwards the program works on the database again, without a splash.
    QVERIFY(Data->LBconnection().isOpen());
    QVERIFY(Data->Adr->Active());
    QVERIFY(!Finfo);
}

void TstDbAdmin::compactNeedsRight()
{
    Env env;
    env.addUser(QStringLiteral("HM"), false);
    TFmain *w = env.start();
    env.prompter.clear();
    // Calls the handler directly instead of triggering the menu action, so the check inside it is
    // reached whatever state the action is in.
    w->dbtruncClick();
    QCOMPARE(env.prompter.messages(),
             QStringList{QStringLiteral("65: Sie haben keine Berechtigung für diese Funktion. Bitte wenden Sie sich an "
                                        "Ihren Systemadministrator")});
    QVERIFY(Data->LBconnection().isOpen());
}

void TstDbAdmin::compactStopsWhenWindowStaysOpen()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    // A window whose user cancels closing (unsaved edits) keeps working on the database.
    class Stubborn : public QWidget {
    protected:
        // An ignored close event makes QWidget::close return false, which is how the command
        // learns that the window stays.
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    };
    auto *stubborn = new Stubborn;
    ShowChildWindow(stubborn);
    env.prompter.clear();
    w->dbtrunc->trigger();
    // Not even the question appears: the command gives up before it, and the connection stays
    // open.
    QCOMPARE(env.prompter.messages(), QStringList{});
    QVERIFY(Data->LBconnection().isOpen());
    delete stubborn;
}

void TstDbAdmin::changeDatabase_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the folder, created as a file unless "gibtsnicht"; null: dialog cancelled
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("refusal"); // start of the error shown; empty: none
    QTest::newRow("existing file") << "andere.db" << true << "";
    QTest::newRow("typed name of no file") << "gibtsnicht.db" << false << "";
    QTest::newRow("cancelled") << QString() << false << "";
    QTest::newRow("umlauts and euro sign fit the ini") << "Bücher €.db" << true << "";
    // Ł and ź have no Windows-1252 byte: the ini would hold "?ód?.db".
    QTest::newRow("path the ini cannot hold") << "Łódź/daten.db" << false << "Der Pfad \"";
}

void TstDbAdmin::changeDatabase()
{
    QFETCH(QString, chosen);
    QFETCH(bool, written);
    QFETCH(QString, refusal);
    Env env;
    env.addUser(QStringLiteral("AD"), false, {Right::DatabaseAdmin});
    if (!chosen.isNull() && !chosen.startsWith(QLatin1String("gibtsnicht"))) {
        // Needed for the row with a subfolder; QFile does not create missing folders.
        QVERIFY(QDir().mkpath(QFileInfo(env.folder.file(chosen)).absolutePath()));
        QFile other(env.folder.file(chosen));
        // An empty file is enough, as the test looks at the ini, the messages and the window.
        QVERIFY(other.open(QIODevice::WriteOnly));
    }
    TFmain *w = env.start();
    w->show();
    env.prompter.clear();
    // The prompter's texts stand in for the path chosen in the dialog; with none queued the dialog
    // counts as cancelled.
    if (!chosen.isNull())
        env.prompter.texts << env.folder.file(chosen);
    w->dbchange->trigger();
    const IniFile ini(ProgramIni());
    // "main" holds the current path and "main1" the one before it. After a change to andere.db,
    // "main" names andere.db and "main1" the work database; without a change "main1" stays empty.
    QCOMPARE(ini.ReadString(QStringLiteral("db"), QStringLiteral("main")),
             written ? env.folder.file(chosen) : env.folder.workDb());
    QCOMPARE(ini.ReadString(QStringLiteral("db"), QStringLiteral("main1")), written ? env.folder.workDb() : QString());
    const QStringList messages = env.prompter.messages();
    if (!refusal.isEmpty()) {
        // Said once, with the path as chosen; nothing changed, so no restart and the program goes on.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.first(), kWarning);
        QVERIFY2(messages.last().startsWith(refusal) && messages.last().contains(env.folder.file(chosen)),
                 qPrintable(messages.last()));
        QCOMPARE(env.prompter.shown.last().kind, MsgKind::Error);
        QFile iniFile(ProgramIni());
        QVERIFY(iniFile.open(QIODevice::ReadOnly));
        // Looks at the raw bytes, where a character that could not be converted would stand as a
        // question mark.
        QVERIFY(!iniFile.readAll().contains('?'));
        QVERIFY(w->isVisible());
    } else {
        // The restart message depends on a name having been given, not on the ini being written:
        // gibtsnicht.db leaves the ini alone and still expects it.
        const QStringList expected = chosen.isNull() ? QStringList{kWarning} : QStringList{kWarning, kRestart};
        QCOMPARE(messages, expected);
        // The program ends unless the dialog was cancelled; it keeps its connection until then.
        QCOMPARE(w->isVisible(), chosen.isNull());
    }
    QVERIFY(Data->LBconnection().isOpen());
}

void TstDbAdmin::closeDatabase()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    w->show();
    // Makes sure the table was active before, so that the checks below show the effect of the
    // command.
    QVERIFY(Data->Adr->Active());
    w->dbclose->trigger();
    QVERIFY(!Data->Adr->Active());
    QVERIFY(!Data->LBconnection().isOpen());
    QVERIFY(w->isVisible()); // the program keeps running
    QCOMPARE(env.prompter.messages(), QStringList{});
}

int main(int argc, char **argv)
{
    // Decided before QApplication and Qt Test see the arguments: the child needs no windows, and
    // qExec does not know --hold.
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return runHolder(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TstDbAdmin t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dbadmin.moc"
