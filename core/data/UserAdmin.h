#pragma once
// Reading and maintaining the user database: users, their passwords and their rights.
// Used by the logon and by the installation tool; every typed value is a bound parameter.
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace lb::UserAdmin {

constexpr int MinPasswordLength = 5;
// Column widths of benutzer.
constexpr int MaxLogin = 20;
constexpr int MaxRealName = 50;
constexpr int MaxInitials = 5;
constexpr int MaxAccount = 25;

struct User {
    int id = 0;
    QString login;    // benutzer."user"
    QString realName; // RealName
    QString initials; // Initialien
    QString account;  // NTUser: the system account of the automatic logon
    QString password; // Passwort as stored: hash, scrambled value of an older installation, or empty
    bool admin = false;
};

struct NewUser {
    QString login, realName, initials, account;
    bool admin = false;
};

// At least MinPasswordLength characters.
bool longEnough(const QString &password);

enum class PasswordState { None, Legacy, Hash };
PasswordState passwordState(const QString &stored);

// Users whose login name equals `login` (the database compares without regard to letter case).
bool usersByLogin(QSqlDatabase db, const QString &login, QList<User> *out, QString *error);
// Users whose system account is exactly `account` (account names are case-sensitive).
bool usersByAccount(QSqlDatabase db, const QString &account, QList<User> *out, QString *error);
bool allUsers(QSqlDatabase db, QList<User> *out, QString *error);

// Adds a user without password. Refuses empty or too long values, and a login name, initials or
// (non-empty) account another user already has: each of them identifies one user.
bool addUser(QSqlDatabase db, const NewUser &user, QString *error);

// Stores a new password of the one user with that login name as a hash.
bool setPassword(QSqlDatabase db, const QString &login, const QString &password, QString *error);

// Grants each function number to the user with these initials: afterwards exactly one row holds it
// (a duplicate would refuse the right). Unknown initials or function numbers are refused.
bool grant(QSqlDatabase db, const QString &initials, const QList<int> &functions, QString *error);
// Removes every row of these initials and function numbers (any number).
bool revoke(QSqlDatabase db, const QString &initials, const QList<int> &functions, QString *error);

// Rows per function number stored for these initials (only a count of 1 grants).
bool storedRights(QSqlDatabase db, const QString &initials, QMap<int, int> *out, QString *error);

} // namespace lb::UserAdmin
