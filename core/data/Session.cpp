#include "core/data/Session.h"

#include "core/data/Db.h"
#include "core/data/Prompter.h"

#include <QSqlQuery>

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
    m_grants.clear();
    QSqlQuery q(userDb);
    QString err;
    if (!Db::run(userDb, q,
                 QStringLiteral("SELECT funktion, COUNT(*) FROM funktionen_benutzer WHERE \"user\" = ? GROUP BY funktion"),
                 {initials}, &err)) {
        if (error)
            *error = err;
        return false;
    }
    while (q.next())
        m_grants.insert(q.value(0).toInt(), q.value(1).toInt());
    return true;
}

void Session::logOff()
{
    *this = Session();
}

bool Session::hasRight(int functionNumber) const
{
    return Admin || m_grants.value(functionNumber) == 1;
}

bool Session::checkRight(int functionNumber) const
{
    if (hasRight(functionNumber))
        return true;
    prompter().warning(refusalText(functionNumber));
    return false;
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
