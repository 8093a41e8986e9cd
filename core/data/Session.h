#pragma once
// The logged-on user for the whole run: who it is and which rights it holds. Each check asks the user
// database, so a right granted or revoked while the program runs counts from the next check on; a check
// never shows anything itself unless asked to (checkRight).
#include <QSqlDatabase>
#include <QString>

namespace lb {

class Session {
public:
    QString UserName;  // login name
    QString Initials;  // equal to System_MA.Kuerzel
    QString RealName;
    int UserId = 0;
    bool Admin = false;
    int EmployeeId = 0; // System_MA.id of the user; 0 when there is none
    bool LoggedOn = false;

    // Takes the user; its rights are asked of `userDb` (`funktionen_benutzer`) from now on. False with
    // `error` set when they cannot be read; the user then holds no right but administrators' own.
    bool logOn(QSqlDatabase userDb, const QString &userName, const QString &initials, const QString &realName,
               int userId, bool admin, QString *error = nullptr);
    void logOff();

    // Administrators hold every right; any other logged-on user a right granted by exactly one row now.
    // A user database that cannot be read grants nothing.
    bool hasRight(int functionNumber) const;
    // hasRight, and on a refusal the message "%d: Sie haben keine Berechtigung …" through the prompter
    // (or the database's error when the rights cannot be read).
    bool checkRight(int functionNumber) const;

    static QString refusalText(int functionNumber);

    // Rows granting `functionNumber` to `initials`, for a check of another user than the session's.
    static int grantRows(QSqlDatabase userDb, int functionNumber, const QString &initials, QString *error);

private:
    QString m_userDb; // connection name of the user database the rights are read from
    // Rows granting `functionNumber` to the session's user; -1 with `error` set when they cannot be read.
    int grants(int functionNumber, QString *error) const;
};

// The session of this run.
Session &session();

} // namespace lb
