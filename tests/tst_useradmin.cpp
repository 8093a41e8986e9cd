/*
 * Checks how passwords are stored and verified, how users are added, and how rights are granted
 * and revoked, at first through direct calls on a user database. Each of those tests builds its
 * own Env, adds the user hans as a starting point, calls UserAdmin and then reads the tables with
 * plain SQL, so a result is not judged by the return value alone. The password check itself needs
 * no database, just the scramble keys, which have to be set before an old scrambled password is
 * compared. The last test runs the installation tool as a separate process and opens the database
 * it leaves behind to see what was stored.
 */
#include "core/data/Account.h"
#include "core/data/Db.h"
#include "core/data/Passwords.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/UserAdmin.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace lb;

namespace {

// A fresh user database on its own connection.
struct Env {
    // A member, so it is destroyed after the destructor body has run: the database is closed
    // before its folder goes.
    lbtest::TestFolder folder;
    QString conn = QStringLiteral("tst-useradmin");
    Env()
    {
        // The keys are shared by the whole process and not held by the Env. They are set before
        // any test compares a scrambled password.
        SetScrambleKeys(DefaultScrambleKeys());
        QString err;
        // A constructor can't fail a test, so the reason is printed as a warning and the first
        // checked call on the database fails instead.
        if (!Db::openSqlite(conn, folder.userDb(), &err))
            qWarning("%s", qPrintable(err));
    }
    ~Env()
    {
        {
            // The inner block ends the life of this handle. With a handle still around,
            // removeDatabase() warns that the connection is in use.
            QSqlDatabase d = db();
            d.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    // false keeps Qt from opening a closed connection again behind the test's back.
    QSqlDatabase db() const { return QSqlDatabase::database(conn, false); }
    // Returns the number of rows, not a yes or no, because a right stored twice is a state of its
    // own: 0 is not granted, 1 is granted, 2 is a duplicate.
    int rows(const QString &initials, int function) const
    {
        return Db::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM funktionen_benutzer WHERE \"user\" = ? AND funktion = ?"),
                          {initials, function})
            .toInt();
    }
    int users() const { return Db::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM benutzer")).toInt(); }
    QString stored(const QString &login) const
    {
        return Db::scalar(db(), QStringLiteral("SELECT Passwort FROM benutzer WHERE \"user\" = ?"), {login}).toString();
    }
};

// The fields are set by position: login name, full name, initials, account, administrator. The
// refusal rows of addUser_data collide with these values.
UserAdmin::NewUser hans()
{
    return {QStringLiteral("hans"), QStringLiteral("Hans Meier"), QStringLiteral("HM"), QStringLiteral("hmeier"), false};
}

} // namespace

class TstUserAdmin : public QObject {
    Q_OBJECT
private slots:
    void verify_data();
    void verify();
    void hashIsSaltedAndNeverThePassword();
    void addUser_data();
    void addUser();
    void setPassword_data();
    void setPassword();
    void grantKeepsExactlyOneRow();
    void grantAndRevokeRefusals();
    void toolEndToEnd();
};

void TstUserAdmin::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // Made at run time because each hash has its own salt, so the text differs from run to run.
    const QString hash = Passwords::hash(QStringLiteral("Sommer2026"));
    QVERIFY(hash.startsWith(QLatin1String("$argon2id$")));
    // "Sommer" scrambled with 0x5A by hand: S^Z=0x09, o^Z=0x35, m^Z=0x37, e^Z=0x3F, r^Z=0x28.
    const QString legacy = QString::fromLatin1("\x09\x35\x37\x37\x3F\x28");
    QTest::newRow("hash") << hash << "Sommer2026" << true;
    QTest::newRow("hash, case differs") << hash << "sommer2026" << false;
    // Knowing the stored text must not be enough to log in.
    QTest::newRow("hash, typed is the stored text") << hash << hash << false;
    QTest::newRow("legacy") << legacy << "Sommer" << true;
    QTest::newRow("legacy, case differs") << legacy << "SOMMER" << false;
    // Typed text is scrambled before it is compared: 0x09 becomes 0x09 ^ 0x5A = 0x53, an S, which
    // differs from the stored 0x09.
    QTest::newRow("legacy, typed is the stored text") << legacy << legacy << false;
    // '?' scrambles to 'e': a character outside Windows-1252 would become '?' and must not match.
    QTest::newRow("legacy, character outside Windows-1252") << "e" << QStringLiteral("中") << false;
    // The counterpart to the row above: 0x3F ^ 0x5A = 0x65, which is e, so a question mark really
    // typed does match.
    QTest::newRow("legacy, question mark itself") << "e" << "?" << true;
    // A user without a password can't log in with an empty one, although both texts are equal.
    QTest::newRow("nothing stored, nothing typed") << "" << "" << false;
    // A text that starts like a hash but can't be read as one matches nothing, not even its own
    // tail.
    QTest::newRow("malformed hash") << "$argon2id$kaputt" << "kaputt" << false;
}

void TstUserAdmin::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // This test builds no Env, so it sets the keys itself; the legacy rows depend on them.
    SetScrambleKeys(DefaultScrambleKeys());
    QCOMPARE(Passwords::verify(typed, stored), matches);
}

void TstUserAdmin::hashIsSaltedAndNeverThePassword()
{
    Env env;
    QVERIFY(UserAdmin::addUser(env.db(), hans(), nullptr));
    // Full name and account may be missing; login name and initials may not.
    QVERIFY(UserAdmin::addUser(env.db(), {QStringLiteral("otto"), {}, QStringLiteral("OT"), {}, false}, nullptr));
    const QString pw = QStringLiteral("Geheim!");
    QString err;
    QVERIFY2(UserAdmin::setPassword(env.db(), QStringLiteral("hans"), pw, &err), qPrintable(err));
    QVERIFY2(UserAdmin::setPassword(env.db(), QStringLiteral("otto"), pw, &err), qPrintable(err));
    const QString a = env.stored(QStringLiteral("hans")), b = env.stored(QStringLiteral("otto"));
    // The stored text has to be a hash, neither the password nor its scrambled form, and still
    // verify against the password.
    for (const QString &s : {a, b}) {
        QVERIFY(Passwords::isHash(s));
        QVERIFY(!s.contains(pw));
        QVERIFY(s != Passwords::legacyForm(pw));
        QVERIFY(Passwords::verify(pw, s));
    }
    // Both users have the same password, so equal texts would mean that the salt is missing.
    QVERIFY(a != b);
}

void TstUserAdmin::addUser_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("error"); // empty: added
    QTest::newRow("new user") << "otto" << "OT" << "otto" << "";
    QTest::newRow("without account") << "otto" << "OT" << "" << "";
    QTest::newRow("login name taken") << "hans" << "OT" << "" << "Der Anmeldename hans ist schon vergeben.";
    // Names are compared without regard to case, but the message repeats the spelling that was
    // typed.
    QTest::newRow("login name taken, other case") << "HANS" << "OT" << "" << "Der Anmeldename HANS ist schon vergeben.";
    QTest::newRow("initials taken") << "otto" << "hm" << "" << "Das Kürzel hm ist schon vergeben.";
    QTest::newRow("account taken") << "otto" << "OT" << "hmeier" << "Das Benutzerkonto hmeier gehört schon einem Benutzer.";
    // Blanks alone count as missing.
    QTest::newRow("no login name") << "  " << "OT" << "" << "Der Anmeldename fehlt.";
    QTest::newRow("no initials") << "otto" << "" << "" << "Das Kürzel fehlt.";
    QTest::newRow("initials too long") << "otto" << "ABCDEF" << ""
                                       << "Das Kürzel ist zu lang (höchstens 5 Zeichen).";
    // 21 characters, one more than allowed.
    QTest::newRow("login name too long") << QString(21, QLatin1Char('x')) << "OT" << ""
                                         << "Der Anmeldename ist zu lang (höchstens 20 Zeichen).";
}

void TstUserAdmin::addUser()
{
    QFETCH(QString, login);
    QFETCH(QString, initials);
    QFETCH(QString, account);
    QFETCH(QString, error);
    Env env;
    QVERIFY(UserAdmin::addUser(env.db(), hans(), nullptr));
    QString err;
    const bool ok = UserAdmin::addUser(env.db(), {login, QStringLiteral("Otto Normal"), initials, account, true}, &err);
    QCOMPARE(err, error);
    QCOMPARE(ok, error.isEmpty());
    // A refused user must leave no row behind: just hans remains.
    QCOMPARE(env.users(), ok ? 2 : 1);
    if (ok) {
        QList<UserAdmin::User> found;
        QVERIFY(UserAdmin::usersByLogin(env.db(), login, &found, nullptr));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().initials, initials);
        QCOMPARE(found.first().account, account);
        QVERIFY(found.first().admin);
        // A new user starts without a password; setPassword is a separate step.
        QCOMPARE(UserAdmin::passwordState(found.first().password), UserAdmin::PasswordState::None);
    }
}

void TstUserAdmin::setPassword_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("5 characters") << "hans" << "abcde" << "";
    // The emoji takes two UTF-16 units, so QString::size() gives 5 for this text. It is refused
    // because characters are counted, and there are 4.
    QTest::newRow("4 characters, one outside the BMP") << "hans" << QStringLiteral("abc😀")
                                                       << "Passwort ist zu kurz. Änderung wird nicht durchgeführt.";
    QTest::newRow("4 characters") << "hans" << "abcd" << "Passwort ist zu kurz. Änderung wird nicht durchgeführt.";
    QTest::newRow("unknown user") << "niemand" << "abcdef" << "Benutzername niemand ist unbekannt!";
    QTest::newRow("login name twice") << "doppelt" << "abcdef" << "Den Anmeldenamen doppelt haben mehrere Benutzer.";
}

void TstUserAdmin::setPassword()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, error);
    Env env;
    QVERIFY(UserAdmin::addUser(env.db(), hans(), nullptr));
    // Inserted by SQL because addUser refuses a login name already taken. The password x is a
    // marker for the last check.
    for (const char *i : {"D1", "D2"})
        QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO benutzer (\"user\", Initialien, Passwort) VALUES ('doppelt', ?, 'x')"),
                         {QLatin1String(i)}));
    QString err;
    QCOMPARE(UserAdmin::setPassword(env.db(), login, password, &err), error.isEmpty());
    QCOMPARE(err, error);
    const QString stored = env.stored(QStringLiteral("hans"));
    // hans may have the new password just when the call succeeded and was meant for him. In the
    // other rows nothing is stored for him, and an empty stored text doesn't verify.
    QCOMPARE(Passwords::verify(password, stored), error.isEmpty() && login == QLatin1String("hans"));
    // Both rows still hold x, so the refusal of an ambiguous login name changed neither of them.
    QCOMPARE(Db::scalar(env.db(), QStringLiteral("SELECT COUNT(*) FROM benutzer WHERE Passwort = 'x'")).toInt(), 2);
}

void TstUserAdmin::grantKeepsExactlyOneRow()
{
    Env env;
    QVERIFY(UserAdmin::addUser(env.db(), hans(), nullptr));
    QString err;
    QVERIFY2(UserAdmin::grant(env.db(), QStringLiteral("HM"), {Right::NewWorkRecord, Right::PrintWorkRecord}, &err),
             qPrintable(err));
    // Granting a right already held succeeds and adds no second row.
    QVERIFY(UserAdmin::grant(env.db(), QStringLiteral("HM"), {Right::NewWorkRecord}, &err));
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::NewWorkRecord), 1);
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::PrintWorkRecord), 1);

    // A right stored twice by an older tool does not hold; granting it again repairs it.
    for (int i = 0; i < 2; ++i)
        QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES ('HM', 17)")));
    // Maps each function number to how often it is stored, which is how a duplicate becomes
    // visible: 17 gives 2 here.
    QMap<int, int> stored;
    QVERIFY(UserAdmin::storedRights(env.db(), QStringLiteral("HM"), &stored, nullptr));
    QCOMPARE(stored.value(Right::DeleteAnyWorkRecord), 2);
    QVERIFY(UserAdmin::grant(env.db(), QStringLiteral("HM"), {Right::DeleteAnyWorkRecord}, &err));
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::DeleteAnyWorkRecord), 1);

    // Unlike grant, revoke accepts a number that is unknown, here 999, and still removes the
    // others in the list.
    QVERIFY(UserAdmin::revoke(env.db(), QStringLiteral("HM"), {Right::NewWorkRecord, 999}, &err));
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::NewWorkRecord), 0);
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::PrintWorkRecord), 1);
}

void TstUserAdmin::grantAndRevokeRefusals()
{
    Env env;
    QVERIFY(UserAdmin::addUser(env.db(), hans(), nullptr));
    QString err;
    // All or nothing: the known number of a list with an unknown one is not granted either.
    QVERIFY(!UserAdmin::grant(env.db(), QStringLiteral("HM"), {Right::NewWorkRecord, 999}, &err));
    QCOMPARE(err, QStringLiteral("Die Funktionsnummer 999 ist unbekannt."));
    QCOMPARE(env.rows(QStringLiteral("HM"), Right::NewWorkRecord), 0);
    QVERIFY(!UserAdmin::grant(env.db(), QStringLiteral("XY"), {Right::NewWorkRecord}, &err));
    QCOMPARE(err, QStringLiteral("Kein Benutzer hat das Kürzel XY."));
    QCOMPARE(env.rows(QStringLiteral("XY"), Right::NewWorkRecord), 0);
    // An empty list is refused rather than counted as a success with nothing to do.
    QVERIFY(!UserAdmin::revoke(env.db(), QStringLiteral("HM"), {}, &err));
}

// The installation tool parses arguments and reads the password; the work is UserAdmin's.
void TstUserAdmin::toolEndToEnd()
{
    // Without the variable the path is just /lbinstall, which normally doesn't exist, and the test
    // is skipped.
    const QString tool = qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/lbinstall");
    if (!QFileInfo(tool).isExecutable())
        QSKIP("lbinstall is not built");
    lbtest::TestFolder folder(false);
    const QString dir = folder.path() + QStringLiteral("neu");
    // Runs the tool once on the new folder and returns its exit code with both outputs joined.
    // Closing the write channel gives the tool an end of input, so it can't wait for more.
    auto run = [&](const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("--folder"), dir} + args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // Without a command the tool sets up the folder, including the user database opened further
    // down. The commands after it depend on this step.
    auto r = run({});
    QVERIFY2(r.first == 0, qPrintable(r.second));
    r = run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--login"), QStringLiteral("otto"),
             QStringLiteral("--name"), QStringLiteral("Otto Normal"), QStringLiteral("--initials"), QStringLiteral("ON")});
    QVERIFY2(r.first == 0, qPrintable(r.second));
    // The password comes through standard input. The line end is not part of it, as the check
    // against Geheim1 below shows.
    r = run({QStringLiteral("password"), QStringLiteral("otto")}, "Geheim1\n");
    QVERIFY2(r.first == 0, qPrintable(r.second));
    // Four characters are too few. The refusal must also leave Geheim1 in force.
    r = run({QStringLiteral("password"), QStringLiteral("otto")}, "kurz\n");
    QCOMPARE(r.first, 1);
    r = run({QStringLiteral("grant"), QStringLiteral("ON"), QStringLiteral("16"), QStringLiteral("17")});
    QVERIFY2(r.first == 0, qPrintable(r.second));
    r = run({QStringLiteral("revoke"), QStringLiteral("ON"), QStringLiteral("17")});
    QVERIFY2(r.first == 0, qPrintable(r.second));
    // A refused value ends with exit code 1; an unknown command, or an option that doesn't belong
    // to the command, ends with 2.
    QCOMPARE(run({QStringLiteral("grant"), QStringLiteral("ON"), QStringLiteral("x")}).first, 1);
    QCOMPARE(run({QStringLiteral("frobnicate")}).first, 2);
    QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--admin")}).first, 2);

    const QString conn = QStringLiteral("tst-tool");
    {
        QString err;
        QVERIFY2(Db::openSqlite(conn, dir + QStringLiteral("/system/user.db"), &err), qPrintable(err));
        QSqlDatabase db = QSqlDatabase::database(conn);
        QList<UserAdmin::User> users;
        QVERIFY(UserAdmin::usersByLogin(db, QStringLiteral("otto"), &users, nullptr));
        QCOMPARE(users.size(), 1);
        QVERIFY(Passwords::verify(QStringLiteral("Geheim1"), users.first().password));
        QMap<int, int> rights;
        QVERIFY(UserAdmin::storedRights(db, QStringLiteral("ON"), &rights, nullptr));
        // 16 and 17 were granted and 17 revoked, so exactly 16 is left, stored once.
        QCOMPARE(rights, (QMap<int, int>{{Right::NewWorkRecord, 1}}));
        // The folder's first administrator is the account that ran the tool.
        QVERIFY(UserAdmin::usersByAccount(db, WindowsUserName(), &users, nullptr));
        // The list still held otto from the first search. A size of 1 shows that the search
        // replaces its content and doesn't append.
        QCOMPARE(users.size(), 1);
        QVERIFY(users.first().admin);
        db.close();
    }
    // Comes after the block, when the handle db no longer exists.
    QSqlDatabase::removeDatabase(conn);

    r = run({QStringLiteral("list")});
    QCOMPARE(r.first, 0);
    QVERIFY2(r.second.contains(QStringLiteral("16 Leistungsbogen anlegen")), qPrintable(r.second));
    // The list shows users and rights but must not print a stored hash.
    QVERIFY(!r.second.contains(QStringLiteral("$argon2id$")));
}

// Supplies main() with an application object, which the database drivers and QProcess rely on. The
// moc include must follow because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TstUserAdmin)
#include "tst_useradmin.moc"
