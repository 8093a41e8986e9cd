/*
 * Keeps the one logged-on user of the process and answers right checks with a fresh count query
 * each time, caching no result. hasRight and checkRight both go through grants, which passes the
 * session's connection and initials on to grantRows. logOn has to come first: until then grants
 * returns 0 without a query and both checks refuse.
 */
#include "core/data/Session.h"

#include "core/data/Db.h"
#include "core/data/Prompter.h"

namespace lb {

Session &session()
{
    static Session s;
    return s;
}

bool Session::logOn(QSqlDatabase userDb, const QString &userName, const QString &initials, const QString &realName,
                    int userId, bool admin, QString *error)
{
    UserName = userName;
    Initials = initials;
    RealName = realName;
    UserId = userId;
    Admin = admin;
    LoggedOn = true;
    m_userDb = userDb.connectionName();
    // Rights that cannot be read end the logon now rather than refuse every command later (0 is no
    // function number: the query only shows that the table answers).
    QString err;
    // The fields above must be set before this probe: without LoggedOn, grants would return 0 at
    // once and the logon would pass with no query run.
    if (grants(0, &err) < 0) {
        if (error)
            *error = err;
        return false;
    }
    return true;
}

void Session::logOff()
{
    *this = Session();
}

int Session::grants(int functionNumber, QString *error) const
{
    if (!LoggedOn)
        return 0;
    return grantRows(QSqlDatabase::database(m_userDb, false), functionNumber, Initials, error);
}

bool Session::hasRight(int functionNumber) const
{
    // A failed read (-1) and duplicate rows (2 or more) differ from 1 just as 0 does, so each of
    // them refuses.
    return Admin || grants(functionNumber, nullptr) == 1;
}

bool Session::checkRight(int functionNumber) const
{
    if (Admin)
        return true;
    QString error;
    const int rows = grants(functionNumber, &error);
    // Tested before the count, because -1 also differs from 1 and would otherwise show the refusal
    // text in place of the database's error.
    if (rows < 0)
        prompter().error(error);
    else if (rows != 1)
        prompter().warning(refusalText(functionNumber));
    return rows == 1;
}

QString Session::refusalText(int functionNumber)
{
    return QStringLiteral("%1: Sie haben keine Berechtigung für diese Funktion. Bitte wenden Sie sich an Ihren "
                          "Systemadministrator")
        .arg(functionNumber);
}

int Session::grantRows(QSqlDatabase userDb, int functionNumber, const QString &initials, QString *error)
{
    const QVariant rows =
        Db::scalar(userDb, QStringLiteral("SELECT COUNT(*) FROM funktionen_benutzer WHERE funktion = ? AND \"user\" = ?"),
                   {functionNumber, initials}, error);
    return rows.isValid() ? rows.toInt() : -1;
}

} // namespace lb
