#pragma once
// The logged-on user for the whole run: who it is and which rights it holds. The rights are read once
// at logon; a check never shows anything itself unless asked to (checkRight).
#include <QHash>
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

    // Takes the user and reads its rights from the user database (`funktionen_benutzer`). False with
    // `error` set when they cannot be read; the user then holds no right but administrators' own.
    bool logOn(QSqlDatabase userDb, const QString &userName, const QString &initials, const QString &realName,
               int userId, bool admin, QString *error = nullptr);
    void logOff();

    // Administrators hold every right; any other user a right granted by exactly one row.
    bool hasRight(int functionNumber) const;
    // hasRight, and on a refusal the message "%d: Sie haben keine Berechtigung …" through the prompter.
    bool checkRight(int functionNumber) const;

    static QString refusalText(int functionNumber);

    // Rows granting `functionNumber` to `initials`, for a check of another user than the session's.
    static int grantRows(QSqlDatabase userDb, int functionNumber, const QString &initials, QString *error);

private:
    QHash<int, int> m_grants; // function number -> matching rows
};

// The session of this run.
Session &session();

} // namespace lb
