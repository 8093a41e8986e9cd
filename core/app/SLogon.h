#pragma once
// The login dialog and, for the whole run, the logged-on user with the rights check.
#include "core/data/Session.h"
#include "core/data/UserAdmin.h"
#include "ui_SPWchange.h"
#include "ui_SLogon.h"

#include <QPointer>
#include <QDialog>
#include <QString>

#include <functional>

class QSqlDatabase;

namespace lb {

// Password change at logon: new password and its repetition.
class TSPWchange : public QDialog, public ::Ui::TSPWchange {
    Q_OBJECT
public:
    explicit TSPWchange(QWidget *owner = nullptr);

    // Both checks, in order; closes with Accepted only when both pass.
    void OKbuttonClick();
};

class TSLogon : public QDialog, public ::Ui::TSLogon {
    Q_OBJECT
public:
    enum class ModalResultValue { None, Ok, Cancel };

    // Builds the dialog and runs FormCreate (the login name of the system account is filled in).
    explicit TSLogon(QWidget *owner = nullptr);

    // The logged-on user, set once the OK logic found the user and the password matched (no password
    // for AutoLogon); the fields are those of the run's session.
    QString StoredPassword; // benutzer.Passwort of the user found, as stored (hash or old scrambled form)
    QString &UserName;
    QString &Initials;
    QString &RealName;
    bool &AdminFlag;
    int &UserId;
    bool SuppressMessage = false; // the next HasRight shows no refusal
    bool Aborted = false;         // logon failed or cancelled: the program ends
    bool Failed = false;          // it ended on an error (unknown user, unreadable user database), not a cancel

    // Result the dialog closes with after the last handler; None keeps it open.
    ModalResultValue ModalResult = ModalResultValue::None;

    // Runs the password-change dialog modally and returns its result; replaceable for tests.
    std::function<int(TSPWchange &)> RunPasswordChange;

    // The rights check: administrators hold every right; others when exactly one row grants it now.
    bool HasRight(int functionNumber, const QString &user);
    bool IsAdmin() const { return AdminFlag; }
    // The OK logic on the dialog that is not shown: the user of the system account, no password.
    void AutoLogon();
    // Login name of the one user whose system account is `windowsName`; empty otherwise.
    QString UserForWindowsLogin(const QString &windowsName);
    // The system account this process runs under (at most 128 characters).
    static QString WindowsUserName();

    void FormCreate();
    void OKbuttonClick();  // the OK logic: looks up the user, may change the password; the session stays empty
    bool FormCloseQuery(); // false keeps the dialog open
    void Button2Click();

    void reject() override; // Escape and closing the window mean "Abbruch"

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_account;      // the system account FormCreate looked up
    UserAdmin::User m_found; // the user the last OK logic found
    bool m_automatic = false; // the OK logic runs for AutoLogon
    void okClicked();
    // The unknown-user message. Without a name the automatic logon names the system account it looked
    // up; the dialog asks for the name.
    QString unknownUserText(const QString &name) const;
    void changePassword(QSqlDatabase db);
    // Makes the user found the session's; on failure shows why and ends the logon.
    bool takeUser();
};

// Created by the main window; lives for the whole run.
extern QPointer<TSLogon> SLogon;

} // namespace lb
