/*
 * Drives the logon dialog, its password change and the rights check against freshly seeded user
 * databases, with a scripted prompter collecting what the user would see. A test seeds users and
 * rights, builds the dialog, fills its fields, clicks or calls AutoLogon, and then compares dialog
 * state, session, messages and stored password. The database connection has to be in place before
 * a dialog is constructed, because the constructor already looks up the system account. Global
 * pointers and the session are shared with the program code, so set-up order matters. The last
 * test also runs the external installation tool against the same folder.
 */
#include "core/data/Account.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Passwords.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/SData.h"
#include "core/app/Globals.h"
#include "core/app/SLogon.h"
#include "core/data/UserAdmin.h"
#include "projects/Projekt.h"
#include "support/TestFolder.h"
#include "support/WorkRecordFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QStyle>
#include <QtTest>

#include <memory>

using namespace lb;

namespace {

// The placeholder takes the function number, so a refusal for function 20 begins with "20: Sie
// haben keine Berechtigung".
const QString kRefusal = QStringLiteral("%1: Sie haben keine Berechtigung für diese Funktion. Bitte wenden Sie sich an "
                                        "Ihren Systemadministrator");
const QString kWrongPassword = QStringLiteral("Falscher Benutzer oder falsches Passwort!");
const QString kTooShort = QStringLiteral("Passwort ist zu kurz. Änderung wird nicht durchgeführt.");
const QString kDiffer = QStringLiteral("Eingaben stimmen nicht überein. Passwort wird nicht geändert.");
QString unknownUser(const QString &name)
{
    return QStringLiteral("Benutzername %1 ist unbekannt!").arg(name);
}

// "Úber€ok" as an older installation stored it: each Windows-1252 byte XOR 0x5A, read back as
// Windows-1252 (0xDA ^ 0x5A = 0x80 is the euro sign, not a control character).
const QString kLegacyPassword = QStringLiteral("Úber€ok");
// Worked from the password: b is 0x62, and 0x62 ^ 0x5A = 0x38, the digit 8; the euro sign is 0x80,
// which gives 0xDA, shown as Ú; k is 0x6B, which gives 0x31, the digit 1.
const QString kLegacyStored = QStringLiteral("€8?(Ú51");

// A program folder with a fresh user database, SData connected to it, and a scripted prompter.
struct Env {
    // Members are destroyed in reverse order, so the data object goes first, while the prompter
    // and the folder holding its database still exist.
    lbtest::TestFolder folder;
    ScriptedPrompter prompter;
    std::unique_ptr<TSData> data;

    explicit Env(bool withDatabases = true) : folder(withDatabases)
    {
        SetScrambleKeys(DefaultScrambleKeys());
        data = std::make_unique<TSData>();
        // The global receives a plain address and Env keeps ownership. Tests declare their Env
        // before the dialog, so the dialog is destroyed while the address is still valid.
        SData = data.get();
    }
    QSqlDatabase db() const { return data->SecureDB(); }

    // The password goes into the column exactly as given: a hash, a scrambled text, an empty
    // string or NULL. No check for an existing login is made here, which lets a test store the
    // same name twice. A failing QVERIFY2 marks the test as failed but returns only from this
    // helper.
    void addUser(const QString &login, const QString &initials, const QString &account, const QVariant &password,
                 bool admin = false)
    {
        QString err;
        QVERIFY2(Db::exec(db(),
                          QStringLiteral("INSERT INTO benutzer (\"user\", RealName, Initialien, NTUser, Passwort, Admin) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          {login, QStringLiteral("Name von ") + login, initials, account, password, admin ? 1 : 0}, &err),
                 qPrintable(err));
    }
    // Rights are tied to the user's initials, not to the login name. Calling this twice with the
    // same arguments is how a test gets a right stored twice.
    void addRight(const QString &initials, int function)
    {
        QVERIFY(Db::exec(db(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                         {initials, function}));
    }
    // Reads the column directly, without passing through the password code, so a test can tell an
    // untouched scrambled value from a new hash.
    QString storedPassword(const QString &login) const
    {
        return Db::scalar(db(), QStringLiteral("SELECT Passwort FROM benutzer WHERE \"user\" = ?"), {login}).toString();
    }
};

// The installation tool run beside the program, as the administrator changes a user's rights.
void lbinstall(const QString &folder, const QStringList &args)
{
    QProcess p;
    // LB_PROGRAM_DIR must name the directory that holds the tool; when it is unset the variable
    // reads as empty and the path becomes "/lbinstall".
    p.start(qEnvironmentVariable("LB_PROGRAM_DIR") + QStringLiteral("/lbinstall"),
            QStringList{QStringLiteral("--folder"), folder} + args);
    // This is also false when the tool could not be started or is still running after 60 seconds.
    QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
    // The exit code only means something after a normal exit, so both are tested; the tool's own
    // output becomes the failure text.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row, building its own folder and dialog each
// time.
class TstLogon : public QObject {
    Q_OBJECT
private slots:
    void hasRight_data();
    void hasRight();
    void silentCheckClearsFlagForNextCheck();
    void dialogLogon_data();
    void dialogLogon();
    void wrongPasswordEmptiesPassAndAllowsRetry();
    void cancelAborts();
    void passwordChange_data();
    void passwordChange();
    void passwordChangeNeedsRightPassword();
    void failureInOkKeepsDialogOpen();
    void autoLogon_data();
    void autoLogon();
    void userDatabaseUnusable_data();
    void userDatabaseUnusable();
    void components();
    void rightChangedWhileRunning_data();
    void rightChangedWhileRunning();
};

// The expected rule is that an administrator is granted regardless of rows, and another user only
// with exactly one matching row. Two rows therefore refuse just as none does: "stored twice" has
// rows = 2 and granted = false.
void TstLogon::hasRight_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("refusalShown");
    QTest::newRow("admin, no row") << true << 0 << false << true << false;
    QTest::newRow("admin, stored twice") << true << 2 << false << true << false;
    QTest::newRow("one row") << false << 1 << false << true << false;
    QTest::newRow("no row") << false << 0 << false << false << true;
    QTest::newRow("stored twice") << false << 2 << false << false << true;
    QTest::newRow("no row, silent") << false << 0 << true << false << false;
    QTest::newRow("one row, silent") << false << 1 << true << true << false;
}

void TstLogon::hasRight()
{
    QFETCH(bool, admin);
    QFETCH(int, rows);
    QFETCH(bool, silent);
    QFETCH(bool, granted);
    QFETCH(bool, refusalShown);
    Env env;
    QVERIFY(env.folder.ok());
    env.addUser(QStringLiteral("hans"), QStringLiteral("HM"), QString(), QString(), admin);
    for (int i = 0; i < rows; ++i)
        env.addRight(QStringLiteral("HM"), Right::NewWorkRecord);
    // Rows of another user or another function never count.
    env.addRight(QStringLiteral("XY"), Right::NewWorkRecord);
    env.addRight(QStringLiteral("HM"), Right::DeleteAnyWorkRecord);

    TSLogon logon;
    logon.Benutzer->setText(QStringLiteral("hans"));
    // AutoLogon takes the user named in the field and asks for no password, which makes it a short
    // way to get a logged-on session.
    logon.AutoLogon();
    QVERIFY(!logon.Aborted);
    QCOMPARE(logon.IsAdmin(), admin);
    // Drops anything shown so far, so that the comparison below sees only the messages of the
    // rights check.
    env.prompter.clear();

    logon.SuppressMessage = silent;
    QCOMPARE(logon.HasRight(Right::NewWorkRecord, logon.Initials), granted);
    // The flag has to be down after the check whatever its outcome, including the rows where the
    // right is granted and there was nothing to suppress.
    QCOMPARE(logon.SuppressMessage, false);
    const QStringList expected = refusalShown ? QStringList{kRefusal.arg(Right::NewWorkRecord)} : QStringList{};
    QCOMPARE(env.prompter.messages(), expected);
    if (refusalShown)
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
}

// Suppression lasts for one check. The same refused right is asked for twice: the first call is
// silent, the second shows the refusal although nobody touched the flag in between.
void TstLogon::silentCheckClearsFlagForNextCheck()
{
    Env env;
    env.addUser(QStringLiteral("hans"), QStringLiteral("HM"), QString(), QString());
    TSLogon logon;
    logon.Benutzer->setText(QStringLiteral("hans"));
    logon.AutoLogon();
    env.prompter.clear();

    logon.SuppressMessage = true;
    QVERIFY(!logon.HasRight(Right::Billing, logon.Initials));
    QVERIFY(env.prompter.shown.isEmpty());
    QVERIFY(!logon.HasRight(Right::Billing, logon.Initials));
    // The number is written out here, so this line also fixes the value of Right::Billing, which
    // appears in the text the user reads.
    QCOMPARE(env.prompter.messages(), QStringList{kRefusal.arg(20)});
}

// The dialog shown, the OK button clicked: what closes it, what keeps it open.
void TstLogon::dialogLogon_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("stillOpen");
    // Compared only when the dialog has closed; rows that stay open carry 0 as a filler.
    QTest::addColumn<int>("result");
    // Not the same as "closed": an unknown or empty name leaves the dialog open with Aborted set,
    // while a wrong password leaves it open with Aborted cleared.
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("initials"); // of the user logged on, empty when none
    const int ok = QDialog::Accepted, cancel = QDialog::Rejected;
    QTest::newRow("hash, right") << "hans" << "Geheim1" << false << ok << false << QStringList{} << "HM";
    QTest::newRow("hash, case differs") << "hans" << "geheim1" << true << 0 << false << QStringList{kWrongPassword}
                                        << "";
    QTest::newRow("legacy, right") << "otto" << kLegacyPassword << false << ok << false << QStringList{} << "OT";
    QTest::newRow("legacy, case differs") << "otto" << QStringLiteral("úber€ok") << true << 0 << false
                                          << QStringList{kWrongPassword} << "";
    // Typing the text found in the database must fail, otherwise reading the table would be enough
    // to log on.
    QTest::newRow("legacy, its stored form") << "otto" << kLegacyStored << true << 0 << false
                                             << QStringList{kWrongPassword} << "";
    QTest::newRow("unknown user") << "niemand" << "Geheim1" << true << 0 << true << QStringList{unknownUser("niemand")}
                                  << "";
    // An ambiguous login name closes the dialog as rejected without any message, unlike an unknown
    // name, which is reported and can be corrected.
    QTest::newRow("login name twice") << "doppelt" << "" << false << cancel << true << QStringList{} << "";
    QTest::newRow("no name typed") << "" << "" << true << 0 << true
                                   << QStringList{QStringLiteral("Bitte geben Sie Ihren Benutzernamen ein.")} << "";
    // An empty entry does not match a missing password, so an account without a password cannot be
    // entered through the dialog.
    QTest::newRow("no password stored, none typed") << "leer" << "" << true << 0 << false
                                                    << QStringList{kWrongPassword} << "";
}

void TstLogon::dialogLogon()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, stillOpen);
    QFETCH(int, result);
    QFETCH(bool, aborted);
    QFETCH(QStringList, messages);
    QFETCH(QString, initials);
    Env env;
    // Hans has a hashed password and otto a scrambled one, so both stored forms go through the
    // same dialog path.
    env.addUser(QStringLiteral("hans"), QStringLiteral("HM"), QString(), Passwords::hash(QStringLiteral("Geheim1")));
    env.addUser(QStringLiteral("otto"), QStringLiteral("OT"), QString(), kLegacyStored);
    env.addUser(QStringLiteral("doppelt"), QStringLiteral("D1"), QString(), QString());
    env.addUser(QStringLiteral("doppelt"), QStringLiteral("D2"), QString(), QString());
    // A null QVariant is stored as NULL, not as an empty string.
    env.addUser(QStringLiteral("leer"), QStringLiteral("LE"), QString(), QVariant());

    TSLogon logon;
    // show() returns at once, unlike exec(), so the click below runs the OK logic synchronously
    // and the test can inspect the dialog right after it.
    logon.show();
    logon.Benutzer->setText(login);
    logon.Pass->setText(password);
    logon.OKbutton->click();

    QCOMPARE(logon.isVisible(), stillOpen);
    if (!stillOpen)
        QCOMPARE(logon.result(), result);
    QCOMPARE(logon.Aborted, aborted);
    QCOMPARE(env.prompter.messages(), messages);
    QCOMPARE(logon.Initials, initials);
    // The dialog's own fields and the global session must agree: either both describe the user or
    // neither does.
    QCOMPARE(session().LoggedOn, !initials.isEmpty());
    if (!initials.isEmpty()) {
        QCOMPARE(logon.UserName, login);
        QCOMPARE(logon.RealName, QStringLiteral("Name von ") + login);
        QVERIFY(logon.UserId > 0);
    } else {
        QVERIFY(logon.UserName.isEmpty() && logon.RealName.isEmpty() && logon.UserId == 0);
    }
    // Nothing is written by a logon without password change.
    QCOMPARE(env.storedPassword(QStringLiteral("otto")), kLegacyStored);
}

// While the dialog stays open after a wrong password, the session holds nobody: not the user typed, not
// an administrator's rights.
void TstLogon::wrongPasswordEmptiesPassAndAllowsRetry()
{
    Env env;
    // An administrator is used so that the checks after the failed attempt would notice rights
    // granted too early.
    env.addUser(QStringLiteral("hans"), QStringLiteral("HM"), QString(), Passwords::hash(QStringLiteral("Geheim1")),
                true);
    TSLogon logon;
    logon.show();
    logon.Benutzer->setText(QStringLiteral("Hans")); // names compare without regard to case
    logon.Pass->setText(QStringLiteral("falsch"));
    logon.OKbutton->click();
    QVERIFY(logon.isVisible());
    // The rejected password is cleared and the cursor put back there, so the next attempt starts
    // with an empty field.
    QCOMPARE(logon.Pass->text(), QString());
    QCOMPARE(logon.focusWidget(), logon.Pass);
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
    // Held by reference, because the same variable is read again after the successful logon; a
    // copy would still show nobody logged on.
    const Session &s = session();
    QVERIFY(!s.LoggedOn);
    QVERIFY(s.Initials.isEmpty() && s.UserName.isEmpty() && s.UserId == 0);
    QVERIFY(!s.Admin && !logon.IsAdmin());
    QVERIFY(!s.hasRight(Right::DatabaseAdmin));

    logon.Pass->setText(QStringLiteral("Geheim1"));
    logon.OKbutton->click();
    QVERIFY(!logon.isVisible());
    QCOMPARE(logon.result(), int(QDialog::Accepted));
    QVERIFY(!logon.Aborted);
    QCOMPARE(logon.Initials, QStringLiteral("HM"));
    QVERIFY(s.LoggedOn && s.Admin);
}

void TstLogon::cancelAborts()
{
    Env env;
    // Escape and the cancel button must end alike, each tried on a new dialog because the first
    // one is already closed.
    for (bool escape : {false, true}) {
        TSLogon logon;
        logon.show();
        if (escape)
            QTest::keyClick(&logon, Qt::Key_Escape);
        else
            logon.Button2->click();
        QVERIFY(!logon.isVisible());
        QCOMPARE(logon.result(), int(QDialog::Rejected));
        QVERIFY(logon.Aborted);
    }
    QVERIFY(env.prompter.shown.isEmpty());
}

// The shortest accepted password has 5 characters, counted as characters and not bytes: "äöüß€" is
// 5 characters but 11 bytes in UTF-8.
void TstLogon::passwordChange_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("5 characters") << "abcde" << "abcde" << QStringList{};
    QTest::newRow("5 characters with umlauts") << "äöüß€" << "äöüß€" << QStringList{};
    QTest::newRow("4 characters") << "abcd" << "abcd" << QStringList{kTooShort};
    // A password that is too short does not end the checking; the repetition is compared as well,
    // and both messages appear in this order.
    QTest::newRow("4 characters, repetition differs") << "abcd" << "abce" << QStringList{kTooShort, kDiffer};
    QTest::newRow("repetition differs in case") << "abcdef" << "abcdeF" << QStringList{kDiffer};
}

// An old scrambled password is replaced by a hash when its user changes it at logon; the logon in
// progress still succeeds with the password typed.
void TstLogon::passwordChange()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, repeated);
    QFETCH(QStringList, messages);
    // A row without expected messages is one where the new password must be stored.
    const bool changes = messages.isEmpty();
    Env env;
    env.addUser(QStringLiteral("otto"), QStringLiteral("OT"), QString(), kLegacyStored);

    TSLogon logon;
    int runs = 0;
    // Replaces the step that would show the second dialog. The hook fills in its fields, runs its
    // OK logic directly and hands back the result, so no nested event loop waits for input.
    logon.RunPasswordChange = [&](TSPWchange &dialog) {
        ++runs;
        dialog.passneu->setText(newPassword);
        dialog.passneucheck->setText(repeated);
        dialog.OKbuttonClick();
        return dialog.result();
    };
    logon.show();
    logon.Benutzer->setText(QStringLiteral("otto"));
    logon.Pass->setText(kLegacyPassword);
    logon.Pwchange->setChecked(true);
    logon.OKbutton->click();

    // A refused new password is not asked for again; the dialog is run once in each row.
    QCOMPARE(runs, 1);
    QCOMPARE(env.prompter.messages(), messages);
    for (const auto &e : env.prompter.shown)
        QCOMPARE(e.kind, MsgKind::Error);
    QVERIFY(!logon.isVisible());
    // Holds for the refused rows too: failing to change the password does not undo a logon whose
    // old password was right.
    QCOMPARE(logon.result(), int(QDialog::Accepted));
    QVERIFY(!logon.Aborted);

    const QString stored = env.storedPassword(QStringLiteral("otto"));
    if (changes) {
        QVERIFY(Passwords::isHash(stored));
        QVERIFY(Passwords::verify(newPassword, stored));
        // The old password must stop working, which shows that the new one replaced it and was not
        // merely accepted beside it.
        QVERIFY(!Passwords::verify(kLegacyPassword, stored));
    } else {
        QCOMPARE(stored, kLegacyStored);
    }
}

// The current password is checked before the change is offered. The hook would report success, so
// a run count of 0 proves that it was not reached.
void TstLogon::passwordChangeNeedsRightPassword()
{
    Env env;
    env.addUser(QStringLiteral("otto"), QStringLiteral("OT"), QString(), kLegacyStored);
    TSLogon logon;
    int runs = 0;
    logon.RunPasswordChange = [&](TSPWchange &) {
        ++runs;
        return int(QDialog::Accepted);
    };
    logon.show();
    logon.Benutzer->setText(QStringLiteral("otto"));
    logon.Pass->setText(QStringLiteral("falsch"));
    logon.Pwchange->setChecked(true);
    logon.OKbutton->click();
    QCOMPARE(runs, 0);
    QCOMPARE(env.prompter.messages(), QStringList{kWrongPassword});
    QCOMPARE(env.storedPassword(QStringLiteral("otto")), kLegacyStored);
}

// An error thrown in the OK logic is shown and stops there; the dialog stays open for another try.
void TstLogon::failureInOkKeepsDialogOpen()
{
    Env env;
    env.addUser(QStringLiteral("otto"), QStringLiteral("OT"), QString(), kLegacyStored);
    TSLogon logon;
    // Throws from inside the OK logic, after the password was accepted but before anything is
    // stored.
    logon.RunPasswordChange = [](TSPWchange &) -> int { throw DbError(QStringLiteral("Benutzerdatenbank gesperrt")); };
    logon.show();
    logon.Benutzer->setText(QStringLiteral("otto"));
    logon.Pass->setText(kLegacyPassword);
    logon.Pwchange->setChecked(true);
    logon.OKbutton->click();
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Benutzerdatenbank gesperrt")});
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
    QVERIFY(logon.isVisible());
    QCOMPARE(env.storedPassword(QStringLiteral("otto")), kLegacyStored);
    logon.Pwchange->setChecked(false);
    // The password is not typed again: an error leaves the field filled, unlike a wrong password,
    // which empties it. Only the change box was cleared.
    logon.OKbutton->click();
    QVERIFY(!logon.isVisible());
    QCOMPARE(logon.result(), int(QDialog::Accepted));
}

// Account names are compared with regard to case, unlike login names, and exactly one user must
// carry the account; two matches count as unknown. The table depends on the account running the
// test, so it is read at run time.
void TstLogon::autoLogon_data()
{
    const QString me = TSLogon::WindowsUserName();
    QVERIFY(!me.isEmpty());
    QTest::addColumn<QStringList>("accounts"); // NTUser of the users "u0", "u1", ...
    QTest::addColumn<QString>("expectedLogin"); // empty: unknown-user message and abort
    QTest::newRow("one user with the account") << QStringList{QStringLiteral("someone"), me} << "u1";
    QTest::newRow("no user with the account") << QStringList{QStringLiteral("someone"), QString()} << "";
    QTest::newRow("two users with the account") << QStringList{me, me} << "";
    // For an account name already in capitals this row would be an exact match and expect the
    // wrong outcome, so it is left out.
    if (me.toUpper() != me)
        QTest::newRow("account differs in case") << QStringList{me.toUpper()} << "";
}

void TstLogon::autoLogon()
{
    QFETCH(QStringList, accounts);
    QFETCH(QString, expectedLogin);
    Env env;
    // The position in the list gives login and initials: in the first row the system account is at
    // index 1, hence user "u1" with initials "I1".
    for (int i = 0; i < accounts.size(); ++i)
        env.addUser(QStringLiteral("u%1").arg(i), QStringLiteral("I%1").arg(i), accounts.at(i),
                    Passwords::hash(QStringLiteral("irrelevant")));
    // A user with an empty login name must not be taken for the empty name of an unknown account.
    QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO benutzer (\"user\", Initialien, NTUser, Passwort, Admin) "
                                              "VALUES ('', 'NN', '', '', 1)")));

    TSLogon logon;
    // The constructor has already looked up the account and filled in the name; it stays empty
    // when there is no single match.
    QCOMPARE(logon.Benutzer->text(), expectedLogin);
    if (!expectedLogin.isEmpty())
        QCOMPARE(logon.focusWidget(), logon.Pass);
    // No password is entered although the users have one; the match with the system account is
    // sufficient here.
    logon.AutoLogon();
    if (expectedLogin.isEmpty()) {
        QVERIFY(logon.Aborted);
        // Named by the system account that was looked up: that is what the administrator enters.
        QCOMPARE(env.prompter.shown.size(), 1);
        QVERIFY2(env.prompter.last().startsWith(unknownUser(TSLogon::WindowsUserName()) + QLatin1Char('\n')),
                 qPrintable(env.prompter.last()));
        QVERIFY(env.prompter.last().contains(QStringLiteral("/SHOWLOGON")));
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
        // Together with Aborted this marks a failed automatic logon, and the session must hold
        // neither initials nor administrator rights, even though an administrator with an empty
        // name is stored.
        QVERIFY(logon.Failed);
        QVERIFY(logon.Initials.isEmpty());
        QVERIFY(!logon.AdminFlag);
    } else {
        QVERIFY(!logon.Aborted);
        QVERIFY(env.prompter.shown.isEmpty());
        QCOMPARE(logon.UserName, expectedLogin);
        QCOMPARE(logon.Initials, QStringLiteral("I1"));
    }
}

void TstLogon::userDatabaseUnusable_data()
{
    // Null and empty are different cases: QByteArray() means no file is created, QByteArray("")
    // creates one of 0 bytes.
    QTest::addColumn<QByteArray>("content"); // of system/user.db; null: missing
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    // The line has 40 bytes, so the file is 8000 bytes long and cannot be taken for an empty
    // database.
    QTest::newRow("not a database") << QByteArray("Dies ist keine Datenbank, sondern Text.\n").repeated(200);
}

void TstLogon::userDatabaseUnusable()
{
    QFETCH(QByteArray, content);
    lbtest::TestFolder folder(false);
    const QString file = folder.userDb();
    if (!content.isNull()) {
        // The file object ends with this block, which closes and flushes the file before the
        // database code opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Must exist before the data object, whose constructor already reports the unusable database.
    ScriptedPrompter prompter;
    TSData data;
    SData = &data;
    QVERIFY(!data.connected());
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().kind, MsgKind::Error);
    QVERIFY(prompter.last().contains(file));
    prompter.clear();

    TSLogon logon;
    logon.show();
    QVERIFY(logon.Benutzer->text().isEmpty());
    // The failure was reported once at connection; building and showing the dialog does not repeat
    // it.
    QVERIFY(prompter.shown.isEmpty());
    logon.Benutzer->setText(QStringLiteral("hans"));
    logon.OKbutton->click();
    // Without a database another try is pointless, so OK shows the error and closes the dialog,
    // unlike an error thrown while the database is connected.
    QVERIFY(!logon.isVisible());
    QVERIFY(logon.Aborted);
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().kind, MsgKind::Error);
    prompter.clear();

    // A rights check cannot grant; it shows the database error, not a refusal.
    QVERIFY(!logon.HasRight(Right::Customers, QStringLiteral("HM")));
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(!prompter.last().contains(QStringLiteral("keine Berechtigung")));
    // Left as it was: an empty file is not made an empty database.
    QCOMPARE(QFile(file).size(), qint64(content.size()));
    // Needed beside the size check, because a missing file also has size 0; this tells whether one
    // was created.
    QCOMPARE(QFile::exists(file), !content.isNull());
}

void TstLogon::components()
{
    Env env;
    TSLogon logon;
    QCOMPARE(logon.windowTitle(), QStringLiteral("Sicherheitskontrolle"));
    QVERIFY(logon.windowFlags() & Qt::FramelessWindowHint);
    // Looks the widgets up by object name, so renaming one in the dialog fails here even if the
    // member still exists.
    for (const char *name : {"GroupBox1", "Benutzer", "Pass", "Pwchange", "OKbutton", "Button2"})
        QVERIFY2(logon.findChild<QWidget *>(QLatin1String(name)), name);
    QVERIFY(logon.OKbutton->isDefault());
    // Declared after its parent, so it is destroyed first and removes itself from the parent
    // before that one cleans up its children.
    TSPWchange change(&logon);
    QCOMPARE(change.windowTitle(), QStringLiteral("Kennwort ändern"));
    for (QLineEdit *e : {logon.Pass, change.passneu, change.passneucheck}) {
        QCOMPARE(e->echoMode(), QLineEdit::Password);
        // The style hint gives the masking character as a code point; it is asked for per field,
        // since a style can answer differently for each widget.
        QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), 0x00A4);
    }
    QCOMPARE(logon.Benutzer->echoMode(), QLineEdit::Normal);
}

void TstLogon::rightChangedWhileRunning_data()
{
    QTest::addColumn<bool>("heldAtLogon");
    QTest::newRow("revoked while running") << true;
    QTest::newRow("granted while running") << false;
}

// A right revoked or granted with the installation tool while the program runs counts from the next
// command on: deleting a project (right 15) in the project window.
void TstLogon::rightChangedWhileRunning()
{
    QFETCH(bool, heldAtLogon);
    wrfixture::RightsEnvBase env(wrfixture::seedStaffAndProject);
    QSqlDatabase users = env.sdata->SecureDB();
    QString err;
    // The user is tied to the account running the test, which is what lets the automatic logon
    // below find it.
    QVERIFY2(UserAdmin::addUser(users, {QStringLiteral("hm"), QStringLiteral("Hans Müller"), QStringLiteral("HM"),
                                        TSLogon::WindowsUserName(), false},
                                &err),
             qPrintable(err));
    if (heldAtLogon)
        QVERIFY(UserAdmin::grant(users, QStringLiteral("HM"), {Right::DeleteProject}, &err));
    // The program's logon: the user of the system account, automatically.
    delete SLogon;
    // Built only after the user exists, since the constructor performs the account lookup; the
    // previous global dialog is deleted first because this pointer replaces it.
    SLogon = new TSLogon;
    SLogon->AutoLogon();
    QVERIFY(!SLogon->Aborted);
    QCOMPARE(session().Initials, QStringLiteral("HM"));
    // Queries the table at each call, so it shows whether the project is still there at that
    // moment: 1 or 0.
    const auto projects = [&] { return env.scalar(QStringLiteral("SELECT count(*) FROM Projekt WHERE id = 30")).toInt(); };

    if (heldAtLogon) {
        QVERIFY(ShowProjectById(30));
        // Becomes null by itself when the window is destroyed, so it can be tested after the click
        // without touching freed memory.
        QPointer<TFprojekt> w = Fprojekt;
        QVERIFY(!w->loeschen->isHidden());
        // The right is taken away by another process while the window is open and the user stays
        // logged on, so a set of rights remembered from the logon would give the wrong answer.
        lbinstall(env.folder.path(), {QStringLiteral("revoke"), QStringLiteral("HM"), QStringLiteral("15")});
        env.prompter.clear();
        w->loeschen->click();
        // No event loop is running, so a window scheduled with deleteLater would survive
        // unnoticed; this delivers such deletions now and makes the test of w below meaningful.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(env.prompter.messages(), QStringList{kRefusal.arg(Right::DeleteProject)});
        QCOMPARE(projects(), 1);
        QVERIFY(w);
    } else {
        // The logon took place without this right and is not repeated.
        lbinstall(env.folder.path(), {QStringLiteral("grant"), QStringLiteral("HM"), QStringLiteral("15")});
        QVERIFY(ShowProjectById(30));
        QPointer<TFprojekt> w = Fprojekt;
        QVERIFY(!w->loeschen->isHidden());
        env.prompter.clear();
        // Supplies the reply to the confirmation question; the checks below expect that question
        // as the only message, so no refusal came before it.
        env.prompter.answers = {Answer::Yes};
        w->loeschen->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Question);
        QCOMPARE(projects(), 0);
    }
    // The window is reached through a global pointer, so one still open is cancelled and deleted
    // here and does not carry over into the next row.
    if (Fprojekt) {
        Fprojekt->Projekt->Cancel();
        delete Fprojekt;
    }
}

// Creates the application object the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLogon)
#include "tst_logon.moc"
