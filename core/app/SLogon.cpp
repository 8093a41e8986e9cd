#include "core/app/SLogon.h"

#include "core/data/Account.h"
#include "core/data/Db.h"
#include "core/data/Passwords.h"
#include "core/data/Prompter.h"
#include "core/data/SData.h"
#include "core/data/UserAdmin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace lb {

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

QLineEdit *passwordEdit(QWidget *parent, const char *name, QStyle *mask)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setStyle(mask);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// "OK" (default) and "Abbruch" right-aligned below the group box.
QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QGroupBox *groupBox(QWidget *parent, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QStringLiteral("GroupBox1"));
    return g;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSPWchange::TSPWchange(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SPWchange"));
    setWindowTitle(QStringLiteral("Kennwort ändern"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto *mask = new MaskStyle;
    mask->setParent(this);

    GroupBox1 = groupBox(this, QStringLiteral("Kennwort ändern"));
    passneu = passwordEdit(GroupBox1, "passneu", mask);
    passneucheck = passwordEdit(GroupBox1, "passneucheck", mask);
    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("neues Kennwort"), GroupBox1), 0, 0);
    grid->addWidget(passneu, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Wiederholung"), GroupBox1), 1, 0);
    grid->addWidget(passneucheck, 1, 1);

    OKbutton = button(this, "OKbutton", QStringLiteral("OK"));
    Button2 = button(this, "Button2", QStringLiteral("Abbruch"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttonRow(OKbutton, Button2));

    connect(OKbutton, &QPushButton::clicked, this, &TSPWchange::OKbuttonClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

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
    setObjectName(QStringLiteral("SLogon"));
    setWindowTitle(QStringLiteral("Sicherheitskontrolle"));
    // Borderless, drawn as a rounded silver shape in paintEvent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *mask = new MaskStyle;
    mask->setParent(this);

    GroupBox1 = groupBox(this, QStringLiteral("Sicherheitskontrolle"));
    Benutzer = new QLineEdit(GroupBox1);
    Benutzer->setObjectName(QStringLiteral("Benutzer"));
    Benutzer->setToolTip(QStringLiteral("Benutzernamen eingeben"));
    Pass = passwordEdit(GroupBox1, "Pass", mask);
    Pass->setToolTip(QStringLiteral("Passwort wechseln"));
    Pwchange = new QCheckBox(QStringLiteral("Passwort ändern"), GroupBox1);
    Pwchange->setObjectName(QStringLiteral("Pwchange"));
    Pwchange->setToolTip(QStringLiteral("Nach erfolgreicher Anmeldung Passwort ändern"));
    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("Benutzer"), GroupBox1), 0, 0);
    grid->addWidget(Benutzer, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kennwort"), GroupBox1), 1, 0);
    grid->addWidget(Pass, 1, 1);
    grid->addWidget(Pwchange, 2, 1);

    OKbutton = button(this, "OKbutton", QStringLiteral("OK"));
    Button2 = button(this, "Button2", QStringLiteral("Abbruch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttonRow(OKbutton, Button2));

    connect(OKbutton, &QPushButton::clicked, this, &TSLogon::okClicked);
    connect(Button2, &QPushButton::clicked, this, &TSLogon::Button2Click);

    RunPasswordChange = [](TSPWchange &dialog) { return dialog.exec(); };
    FormCreate();
}


void TSLogon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(192, 192, 192));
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
    Benutzer->setText(UserForWindowsLogin(WindowsUserName()));
    if (!Benutzer->text().isEmpty())
        Pass->setFocus();
    SuppressMessage = false;
    Aborted = false;
}

void TSLogon::OKbuttonClick()
{
    ModalResult = ModalResultValue::Ok;
    Aborted = false;
    const QString name = Benutzer->text();
    QSqlDatabase db;
    QString error;
    QList<UserAdmin::User> users;
    if (!UserDatabase(&db, &error) || !UserAdmin::usersByLogin(db, name, &users, &error)) {
        prompter().error(error);
        ModalResult = ModalResultValue::Cancel;
        Aborted = true;
        return;
    }
    // An empty name names nobody, even when a row without login name exists.
    if (users.isEmpty() || name.isEmpty()) {
        ModalResult = ModalResultValue::None;
        prompter().error(QStringLiteral("Benutzername %1 ist unbekannt!").arg(name));
        Aborted = true;
        return;
    }
    if (users.size() > 1) {
        ModalResult = ModalResultValue::Cancel;
        Aborted = true;
        return;
    }
    const UserAdmin::User &u = users.first();
    Initials = u.initials;
    UserName = u.login;
    UserId = u.id;
    RealName = u.realName;
    StoredPassword = u.password;
    AdminFlag = u.admin;
    QString rightsError;
    if (!session().logOn(db, u.login, u.initials, u.realName, u.id, u.admin, &rightsError)) {
        prompter().error(rightsError);
        ModalResult = ModalResultValue::Cancel;
        Aborted = true;
        return;
    }
    if (Pwchange->isChecked() && Passwords::verify(Pass->text(), StoredPassword))
        changePassword(db);
}

void TSLogon::changePassword(QSqlDatabase db)
{
    TSPWchange dialog(this);
    if (RunPasswordChange(dialog) != Accepted)
        return;
    QString error;
    if (!UserAdmin::setPassword(db, Benutzer->text(), dialog.passneu->text(), &error))
        prompter().error(error);
}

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
        if (FormCloseQuery())
            QDialog::done(Accepted);
        else
            ModalResult = ModalResultValue::None;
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
    ModalResult = ModalResultValue::Cancel;
    QDialog::done(Rejected);
}

void TSLogon::reject()
{
    Button2Click();
}

void TSLogon::AutoLogon()
{
    OKbuttonClick();
}

bool TSLogon::HasRight(int functionNumber, const QString &user)
{
    const Session &me = session();
    bool granted = AdminFlag;
    bool failed = false;
    if (!granted && me.LoggedOn && user == me.Initials) {
        granted = me.hasRight(functionNumber);
    } else if (!granted) {
        QSqlDatabase db;
        QString error;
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
    SuppressMessage = false;
    return granted;
}

} // namespace lb
