/*
 * Runs the logon: it looks a user up, checks the password and hands the user to the run's session,
 * and later answers rights questions for that user. In the dialog, okClicked drives the sequence:
 * OKbuttonClick finds the user and sets ModalResult, FormCloseQuery checks the password, and
 * takeUser fills the session. AutoLogon takes the same path without the password check. UserName,
 * AdminFlag and the other references are the session's own fields, so session changes show through
 * them at once. ModalResult decides whether the dialog closes, while Aborted and Failed tell the
 * caller how the logon ended.
 */
#include "core/app/SLogon.h"

#include "core/data/Account.h"
#include "core/data/Db.h"
#include "core/data/Passwords.h"
#include "core/data/Prompter.h"
#include "core/data/SData.h"
#include "core/data/UserAdmin.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"

#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>

namespace lb {

// A QPointer turns null by itself when the dialog is destroyed, so it never dangles.
QPointer<TSLogon> SLogon;

namespace {

// Password edits show ¤ for every character; Qt offers the masking character only through the style.
class MaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x00A4;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The masking character for the password edits of a dialog; the style lives as long as the dialog.
void maskPasswords(QDialog *dialog, std::initializer_list<QLineEdit *> edits)
{
    auto *mask = new MaskStyle;
    // QWidget::setStyle does not take ownership, so without this parent nothing would delete the
    // style.
    mask->setParent(dialog);
    for (QLineEdit *e : edits)
        e->setStyle(mask);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSPWchange::TSPWchange(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    maskPasswords(this, {passneu, passneucheck});

    connect(OKbutton, &QPushButton::clicked, this, &TSPWchange::OKbuttonClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Both checks run independently, so a short password that is also repeated wrongly gives two
// messages. Any failure closes the dialog with Rejected instead of offering another try, and
// changePassword then stores nothing.
void TSPWchange::OKbuttonClick()
{
    bool ok = true;
    if (!UserAdmin::longEnough(passneu->text())) {
        ok = false;
        prompter().error(QStringLiteral("Passwort ist zu kurz. Änderung wird nicht durchgeführt."));
    }
    if (passneu->text() != passneucheck->text()) {
        ok = false;
        prompter().error(QStringLiteral("Eingaben stimmen nicht überein. Passwort wird nicht geändert."));
    }
    done(ok ? Accepted : Rejected);
}

// ---------------------------------------------------------------------------------------------

TSLogon::TSLogon(QWidget *owner)
    : QDialog(owner), UserName(session().UserName), Initials(session().Initials), RealName(session().RealName),
      AdminFlag(session().Admin), UserId(session().UserId)
{
    session().logOff(); // a new logon starts without a user
    setupUi(this);
    // Borderless, drawn as a rounded silver shape in paintEvent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Keeps the corners outside the rounded shape see-through; otherwise the window's rectangle
    // would show behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    maskPasswords(this, {Pass});

    // The OK logic reads the user database.
    SafeConnect(OKbutton, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(Button2, &QPushButton::clicked, this, &TSLogon::Button2Click);

    RunPasswordChange = [](TSPWchange &dialog) { return ExecModal(dialog); };
    // Must follow setupUi, because it writes to the Benutzer and Pass edits.
    FormCreate();
}

void TSLogon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(192, 192, 192));
    // The one-pixel pen is centred on the outline, so the half-pixel inset keeps it inside the
    // widget: at a width of 200 the outline runs from 0.5 to 199.5 and the pen covers 0 to 200.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

QString TSLogon::WindowsUserName()
{
    return lb::WindowsUserName().left(128);
}

QString TSLogon::UserForWindowsLogin(const QString &windowsName)
{
    // An unknown account names nobody, not the users whose account field is empty.
    if (windowsName.isEmpty())
        return {};
    QSqlDatabase db;
    QList<UserAdmin::User> users;
    // A failure here only leaves the name empty; the OK logic reports the unreadable database.
    if (!UserDatabase(&db, nullptr) || !UserAdmin::usersByAccount(db, windowsName, &users, nullptr))
        return {};
    return users.size() == 1 ? users.first().login : QString();
}

void TSLogon::FormCreate()
{
    m_account = WindowsUserName();
    Benutzer->setText(UserForWindowsLogin(m_account));
    if (!Benutzer->text().isEmpty())
        Pass->setFocus();
    SuppressMessage = false;
    Aborted = false;
}

// Leaves Ok with m_found and StoredPassword filled, None when the name is unknown so that the user
// can retry, or Cancel when the logon must end. Ok is provisional here: the typed password has not
// yet decided anything.
void TSLogon::OKbuttonClick()
{
    ModalResult = ModalResultValue::Ok;
    Aborted = false;
    Failed = false;
    m_found = {};
    StoredPassword.clear();
    const QString name = Benutzer->text();
    QSqlDatabase db;
    QString error;
    QList<UserAdmin::User> users;
    if (!UserDatabase(&db, &error) || !UserAdmin::usersByLogin(db, name, &users, &error)) {
        prompter().error(error);
        ModalResult = ModalResultValue::Cancel;
        Aborted = Failed = true;
        return;
    }
    // An empty name names nobody, even when a row without login name exists.
    if (users.isEmpty() || name.isEmpty()) {
        ModalResult = ModalResultValue::None;
        prompter().error(unknownUserText(name));
        Aborted = Failed = true;
        return;
    }
    if (users.size() > 1) {
        ModalResult = ModalResultValue::Cancel;
        Aborted = true;
        return;
    }
    // The user found becomes the session's only once the password is checked (takeUser).
    m_found = users.first();
    StoredPassword = m_found.password;
    // The change needs the current password first. StoredPassword keeps the old value afterwards,
    // which is what FormCloseQuery needs, since Pass still holds the old password too.
    if (Pwchange->isChecked() && Passwords::verify(Pass->text(), StoredPassword))
        changePassword(db);
}

// Needs m_found from a successful OKbuttonClick. The session is emptied again if logOn fails, so
// no half-set user remains.
bool TSLogon::takeUser()
{
    QSqlDatabase db;
    QString error;
    const UserAdmin::User &u = m_found;
    if (UserDatabase(&db, &error) && session().logOn(db, u.login, u.initials, u.realName, u.id, u.admin, &error))
        return true;
    session().logOff();
    prompter().error(error);
    ModalResult = ModalResultValue::Cancel;
    Aborted = Failed = true;
    return false;
}

QString TSLogon::unknownUserText(const QString &name) const
{
    const QString text = QStringLiteral("Benutzername %1 ist unbekannt!");
    if (!name.isEmpty())
        return text.arg(name);
    if (!m_automatic)
        return QStringLiteral("Bitte geben Sie Ihren Benutzernamen ein.");
    // The automatic logon found no single user of this system account: that account is what the
    // administrator enters in the user administration.
    return text.arg(m_account) +
           QStringLiteral("\n\nDem Systemkonto \"%1\" ist kein Benutzer eindeutig zugeordnet. Bitte lassen Sie es in der "
                          "Benutzerverwaltung eintragen, oder starten Sie das Programm mit /SHOWLOGON und melden Sie "
                          "sich mit Benutzername und Passwort an.")
               .arg(m_account);
}

// A cancelled or failed change does not stop the logon; it goes on with the old password.
void TSLogon::changePassword(QSqlDatabase db)
{
    TSPWchange dialog(this);
    if (RunPasswordChange(dialog) != Accepted)
        return;
    QString error;
    if (!UserAdmin::setPassword(db, Benutzer->text(), dialog.passneu->text(), &error))
        prompter().error(error);
}

// Only an Ok result has to pass the password check; a wrong password empties the field and keeps
// the dialog open.
bool TSLogon::FormCloseQuery()
{
    if (ModalResult != ModalResultValue::Ok)
        return true;
    if (Passwords::verify(Pass->text(), StoredPassword))
        return true;
    prompter().warning(QStringLiteral("Falscher Benutzer oder falsches Passwort!"));
    Pass->clear();
    Pass->setFocus();
    return false;
}

void TSLogon::okClicked()
{
    OKbuttonClick();
    switch (ModalResult) {
    case ModalResultValue::Ok:
        if (!FormCloseQuery())
            ModalResult = ModalResultValue::None;
        else
            QDialog::done(takeUser() ? Accepted : Rejected);
        break;
    case ModalResultValue::Cancel:
        QDialog::done(Rejected);
        break;
    case ModalResultValue::None:
        break;
    }
}

void TSLogon::Button2Click()
{
    Aborted = true;
    Failed = false;
    ModalResult = ModalResultValue::Cancel;
    QDialog::done(Rejected);
}

// Escape must set Aborted like the cancel button does. Button2Click closes through QDialog::done,
// so it does not come back here.
void TSLogon::reject()
{
    Button2Click();
}

// Callers read Aborted for the outcome, since no dialog closes here. The rollback resets
// m_automatic on every exit, so a later unknown name gets the dialog's wording again.
void TSLogon::AutoLogon()
{
    const QScopedValueRollback<bool> automatic(m_automatic, true);
    OKbuttonClick();
    // No password: the user of the system account is taken as found.
    if (ModalResult == ModalResultValue::Ok)
        takeUser();
}

bool TSLogon::HasRight(int functionNumber, const QString &user)
{
    bool granted = AdminFlag;
    bool failed = false;
    if (!granted) {
        QSqlDatabase db;
        QString error;
        // Stays -1 when the database cannot be opened, so that counts as a failure and not as a
        // missing right. With 1 row the right is granted; with 0 or 2 it is refused.
        int rows = -1;
        if (UserDatabase(&db, &error))
            rows = Session::grantRows(db, functionNumber, user, &error);
        failed = rows < 0;
        if (failed)
            prompter().error(error);
        granted = rows == 1;
    }
    if (!granted && !failed && !SuppressMessage)
        prompter().warning(Session::refusalText(functionNumber));
    // Reset on every call, even a granted one, so the caller must set it again before each silent
    // check.
    SuppressMessage = false;
    return granted;
}

} // namespace lb
