// The installation tool as a process: what it writes into a program folder is what the program can use.
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

namespace {

// Outcome of one tool call. The code stays at -1 for a process that did not start, crashed or ran
// past the time limit, so it never equals the 0 or 1 the tests expect.
struct Run {
    int code = -1;
    QString output; // standard output and error
};

// Runs the tool to its end and blocks meanwhile. The folder option goes first, then the caller's
// arguments; any input is sent to standard input.
Run lbinstall(const QString &folder, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/lbinstall"),
            QStringList{QStringLiteral("--folder"), folder} + args);
    p.write(input);
    // Ends the tool's standard input, so a read there meets end of file instead of waiting until
    // the timeout.
    p.closeWriteChannel();
    // Also false when the process could not be started; the error string then takes the place of
    // the tool's output.
    if (!p.waitForFinished(60000))
        return {-1, p.errorString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Reads one value through a connection of its own, opened and removed within the call, so the
// fixed name is free again for the next one. A database that does not open gives an invalid
// QVariant.
QVariant scalar(const QString &file, const QString &sql, const QVariantList &params)
{
    const QString conn = QStringLiteral("tst-lbinstall");
    QVariant v;
    {
        QString err;
        if (Db::openSqlite(conn, file, &err))
            v = Db::scalar(QSqlDatabase::database(conn), sql, params, &err);
        // The false keeps Qt from opening the connection again just to have it closed.
        QSqlDatabase::database(conn, false).close();
    }
    // Stands outside the block because Qt wants no QSqlDatabase object of this connection alive
    // when it is removed.
    QSqlDatabase::removeDatabase(conn);
    return v;
}

} // namespace

// Two kinds of folder are used: most checks set up a fresh one, while the user commands of all
// rows share m_installed, so those rows must not depend on its other users.
class TstLbinstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initials_data();
    void initials();
    void pathsTheProgramIniCannotHold_data();
    void pathsTheProgramIniCannotHold();

private:
    QTemporaryDir m_dir;
    QString m_installed; // a folder set up once, for the user commands
    int m_folders = 0;
    // Gives a path and creates nothing, so a test can check whether the tool made the folder. The
    // counter keeps names apart: the first call gives "1-lb".
    QString newFolder(const QString &name = {})
    {
        const QString base = name.isEmpty() ? QStringLiteral("lb") : name;
        return m_dir.filePath(QStringLiteral("%1-%2").arg(++m_folders).arg(base));
    }
};

void TstLbinstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/lbinstall")).isExecutable(),
             "lbinstall is built with the tests");
    // A failure here stops the whole run. The administrator is AD, initials that no row of
    // initials() uses, so adding a user there meets no duplicate.
    m_installed = newFolder();
    const Run r = lbinstall(m_installed, {QStringLiteral("--initials"), QStringLiteral("AD")});
    QVERIFY2(r.code == 0, qPrintable(r.output));
}

// One check of initials for the tool (set-up and every user command) and the program's user ini.
void TstLbinstall::initials_data()
{
    QTest::addColumn<QString>("initials");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("asArgument"); // a NUL cannot stand in a command line
    QTest::newRow("letters") << "HM" << true << true;
    QTest::newRow("umlaut") << QStringLiteral("JÖ") << true << true;
    QTest::newRow("five with a dot and a hyphen") << "A.B-C" << true << true;
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("six") << "ABCDEF" << false << true;
    QTest::newRow("parent folder") << "../x" << false << true;
    QTest::newRow("two dots") << ".." << false << true;
    QTest::newRow("slash") << "a/b" << false << true;
    QTest::newRow("backslash") << "a\\b" << false << true;
    QTest::newRow("colon") << "a:b" << false << true;
    QTest::newRow("tab") << "a\tb" << false << true;
    QTest::newRow("newline") << "a\nb" << false << true;
    QTest::newRow("outer blank") << " AB" << false << true;
    // The explicit length keeps all three characters; without it the string would end at the NUL.
    QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << false << false;
}

void TstLbinstall::initials()
{
    QFETCH(QString, initials);
    QFETCH(bool, valid);
    QFETCH(bool, asArgument);
    QString why;
    // The reason must be filled exactly when the initials are refused. The tool's output is
    // searched for the same text below.
    QCOMPARE(ValidInitials(initials, &why), valid);
    QCOMPARE(why.isEmpty(), valid);
    SetProgramFolder(m_dir.path());
    QCOMPARE(UserIni(initials), valid ? ProgramFolder + initials + QStringLiteral(".ini") : QString());
    if (!asArgument)
        return;

    // Set-up of a program folder with these initials for its first administrator.
    const QString folder = newFolder();
    Run r = lbinstall(folder, {QStringLiteral("--initials"), initials});
    if (!valid) {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.output.contains(why), qPrintable(r.output));
        QVERIFY(!QFileInfo::exists(folder)); // nothing made
    } else {
        QVERIFY2(r.code == 0, qPrintable(r.output));
        const QString workDb = folder + QStringLiteral("/daten/leistungsbogen.db");
        const QString userDb = folder + QStringLiteral("/system/user.db");
        // No WHERE clause is needed: the folder is fresh and its first administrator is the only
        // entry expected.
        QCOMPARE(scalar(workDb, QStringLiteral("SELECT Kuerzel FROM System_MA"), {}).toString(), initials);
        QCOMPARE(scalar(userDb, QStringLiteral("SELECT Initialien FROM benutzer"), {}).toString(), initials);
    }

    // The user commands of an installed folder.
    const QString login = QStringLiteral("u%1").arg(m_folders);
    // The order matters: grant and revoke address the user by the initials that add has just
    // stored. Refused initials must fail in all three.
    const QList<QStringList> commands = {
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--login"), login, QStringLiteral("--name"),
         QStringLiteral("Neu"), QStringLiteral("--initials"), initials},
        {QStringLiteral("grant"), initials, QStringLiteral("16")},
        {QStringLiteral("revoke"), initials, QStringLiteral("16")},
    };
    for (const QStringList &command : commands) {
        r = lbinstall(m_installed, command);
        QVERIFY2(r.code == (valid ? 0 : 1), qPrintable(command.first() + QStringLiteral(": ") + r.output));
        if (!valid)
            QVERIFY2(r.output.contains(why), qPrintable(r.output));
    }
    // Counts by login, not by initials, so the same query shows one new user after accepted
    // initials and none after refused ones.
    const int users = scalar(m_installed + QStringLiteral("/system/user.db"),
                             QStringLiteral("SELECT COUNT(*) FROM benutzer WHERE \"user\" = ?"), {login})
                          .toInt();
    QCOMPARE(users, valid ? 1 : 0);
}

// The program ini stays Windows-1252 (Windows peers read it): a database path it cannot hold is refused,
// never written with '?'.
void TstLbinstall::pathsTheProgramIniCannotHold_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("database"); // relative to the test folder; empty: the default below the folder
    QTest::addColumn<bool>("accepted");
    // Windows-1252 has the euro sign and these umlauts, but neither Ł nor Cyrillic letters.
    QTest::newRow("umlauts and euro") << QStringLiteral("Müller € Ä") << QString() << true;
    QTest::newRow("polish and cyrillic") << QStringLiteral("Łódź кир") << QString() << false;
    QTest::newRow("database in such a folder") << "plain" << QStringLiteral("Łódź/lb.db") << false;
    // Together with the row above, this shows that the database path decides, not the name of the
    // program folder.
    QTest::newRow("such a folder, database elsewhere") << QStringLiteral("Łódź кир") << "elsewhere/lb.db" << true;
}

void TstLbinstall::pathsTheProgramIniCannotHold()
{
    QFETCH(QString, folderName);
    QFETCH(QString, database);
    QFETCH(bool, accepted);
    const QString folder = newFolder(folderName);
    // A given database gets a numbered folder of its own, as in "<test
    // folder>/7-lb/elsewhere/lb.db", which does not exist before the tool runs.
    const QString dbFile =
        database.isEmpty() ? folder + QStringLiteral("/daten/leistungsbogen.db") : newFolder() + '/' + database;
    QStringList args{QStringLiteral("--initials"), QStringLiteral("AD")};
    if (!database.isEmpty())
        args << QStringLiteral("--database") << dbFile;
    const Run r = lbinstall(folder, args);
    if (!accepted) {
        QCOMPARE(r.code, 1);
        // The Ł occurs in the paths of both refused rows, so the message must show the path with
        // its letters intact.
        QVERIFY2(r.output.contains(QStringLiteral("nicht speichern kann")) && r.output.contains(QStringLiteral("Ł")),
                 qPrintable(r.output));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/leistungsbogen.ini")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/system/user.db")));
        QVERIFY(!QFileInfo::exists(dbFile));
        return;
    }
    QVERIFY2(r.code == 0, qPrintable(r.output));
    // What the program reads at start-up is the database the tool made.
    const IniFile ini(folder + QStringLiteral("/leistungsbogen.ini"));
    // Reading the value back and comparing the full path would also reveal a single replaced
    // character.
    QCOMPARE(ini.ReadString(QStringLiteral("db"), QStringLiteral("main")), dbFile);
    QVERIFY(QFileInfo::exists(dbFile));
}

QTEST_GUILESS_MAIN(TstLbinstall)
#include "tst_lbinstall.moc"
