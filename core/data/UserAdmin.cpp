/*
 * Reads and changes the users in benutzer and their rights in funktionen_benutzer. The three user
 * lookups share selectUsers and differ only in the clause they append. addUser, grant and revoke
 * each work inside one WriteTransaction and commit last, so every early return leaves the
 * transaction uncommitted. Rights are tied to a user by initials, not by id or login name.
 * Failures come back as false with the text in `error`.
 */
#include "core/data/UserAdmin.h"

#include "core/data/Db.h"
#include "core/data/Passwords.h"
#include "core/data/Rights.h"

#include <QSqlQuery>

namespace lb::UserAdmin {

namespace {

// selectUsers reads these columns by position (0 to 6), so a change of their order or number has
// to be made there as well.
const char kSelectUsers[] = "SELECT id, \"user\", RealName, Initialien, NTUser, Passwort, Admin FROM benutzer";

// Returns false in every case, so a caller can set the message and leave in one expression, as in
// `tx.commit() || fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// `where` is appended directly to the SELECT and therefore has to begin with a blank. `out` is
// emptied first, so after a failed query it holds no users from an earlier call.
bool selectUsers(QSqlDatabase db, const QString &where, const QVariantList &params, QList<User> *out, QString *error)
{
    out->clear();
    QSqlQuery q;
    if (!Db::exec(db, QLatin1String(kSelectUsers) + where, params, error, &q))
        return false;
    while (q.next()) {
        User u;
        u.id = q.value(0).toInt();
        u.login = q.value(1).toString();
        u.realName = q.value(2).toString();
        u.initials = q.value(3).toString();
        u.account = q.value(4).toString();
        u.password = q.value(5).toString();
        u.admin = q.value(6).toInt() != 0;
        out->append(u);
    }
    return true;
}

// Number of users whose column equals the value, in the database's comparison.
bool countWhere(QSqlDatabase db, const char *column, const QString &value, int *count, QString *error)
{
    const QVariant v = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM benutzer WHERE %1 = ?").arg(QLatin1String(column)),
                                  {value}, error);
    if (!v.isValid())
        return false;
    *count = v.toInt();
    return true;
}

// `what` begins the German sentence and so carries its article. The length is counted in UTF-16
// units, where a character outside the basic plane takes two.
bool checkText(const QString &value, const QString &what, int max, bool required, QString *error)
{
    if (required && value.isEmpty())
        return fail(error, QStringLiteral("%1 fehlt.").arg(what));
    if (value.size() > max)
        return fail(error, QStringLiteral("%1 ist zu lang (höchstens %2 Zeichen).").arg(what).arg(max));
    return true;
}

// The whole list is checked before grant opens its transaction, so one unknown number refuses the
// call with nothing written.
bool checkFunctions(const QList<int> &functions, QString *error)
{
    if (functions.isEmpty())
        return fail(error, QStringLiteral("Keine Funktionsnummer angegeben."));
    for (int f : functions)
        if (!Right::isKnown(f))
            return fail(error, QStringLiteral("Die Funktionsnummer %1 ist unbekannt.").arg(f));
    return true;
}

} // namespace

bool longEnough(const QString &password)
{
    // Counted in code points: four emoji are 8 UTF-16 units but only 4 characters, and so too
    // short for the minimum of 5.
    return password.toUcs4().size() >= MinPasswordLength;
}

PasswordState passwordState(const QString &stored)
{
    if (stored.isEmpty())
        return PasswordState::None;
    // Any non-empty value that Passwords::isHash does not recognise counts as Legacy.
    return Passwords::isHash(stored) ? PasswordState::Hash : PasswordState::Legacy;
}

bool usersByLogin(QSqlDatabase db, const QString &login, QList<User> *out, QString *error)
{
    return selectUsers(db, QStringLiteral(" WHERE \"user\" = ?"), {login}, out, error);
}

bool usersByAccount(QSqlDatabase db, const QString &account, QList<User> *out, QString *error)
{
    if (!selectUsers(db, QStringLiteral(" WHERE NTUser = ?"), {account}, out, error))
        return false;
    // The database may also return accounts that differ only in letter case. This comparison in
    // the program keeps the exact matches.
    out->removeIf([&](const User &u) { return u.account != account; });
    return true;
}

bool allUsers(QSqlDatabase db, QList<User> *out, QString *error)
{
    return selectUsers(db, QStringLiteral(" ORDER BY \"user\""), {}, out, error);
}

bool addUser(QSqlDatabase db, const NewUser &user, QString *error)
{
    // Trimmed before any check, so a login of blanks alone is refused as missing, and the
    // uniqueness queries compare the same form that is inserted.
    const NewUser u{user.login.trimmed(), user.realName.trimmed(), user.initials.trimmed(), user.account.trimmed(),
                    user.admin};
    if (!checkText(u.login, QStringLiteral("Der Anmeldename"), MaxLogin, true, error) ||
        !checkText(u.realName, QStringLiteral("Der Name"), MaxRealName, false, error) ||
        !checkText(u.initials, QStringLiteral("Das Kürzel"), MaxInitials, true, error) ||
        !checkText(u.account, QStringLiteral("Das Benutzerkonto"), MaxAccount, false, error))
        return false;

    // Begun before the uniqueness counts, so that they and the insert belong to one transaction.
    WriteTransaction tx(db, QStringLiteral("benutzer"));
    if (!tx.ok())
        return fail(error, tx.error());
    struct Unique {
        const char *column;
        QString value;
        QString taken;
    };
    const Unique unique[] = {
        {"\"user\"", u.login, QStringLiteral("Der Anmeldename %1 ist schon vergeben.").arg(u.login)},
        {"Initialien", u.initials, QStringLiteral("Das Kürzel %1 ist schon vergeben.").arg(u.initials)},
        {"NTUser", u.account, QStringLiteral("Das Benutzerkonto %1 gehört schon einem Benutzer.").arg(u.account)},
    };
    for (const Unique &k : unique) {
        // Only the account can be empty here, as login and initials are required above. Several
        // users may go without one, so an empty account is not tested for uniqueness.
        if (k.value.isEmpty())
            continue;
        int n = 0;
        if (!countWhere(db, k.column, k.value, &n, error))
            return false;
        if (n > 0)
            return fail(error, k.taken);
    }
    // The NULL password reads back as an empty string, which passwordState reports as None until
    // setPassword stores a hash.
    if (!Db::exec(db,
                  QStringLiteral("INSERT INTO benutzer (\"user\", RealName, Initialien, NTUser, Passwort, Admin) "
                                 "VALUES (?, ?, ?, ?, NULL, ?)"),
                  {u.login, u.realName, u.initials, u.account, u.admin ? 1 : 0}, error))
        return false;
    return tx.commit() || fail(error, tx.error());
}

bool setPassword(QSqlDatabase db, const QString &login, const QString &password, QString *error)
{
    if (!longEnough(password))
        return fail(error, QStringLiteral("Passwort ist zu kurz. Änderung wird nicht durchgeführt."));
    int n = 0;
    if (!countWhere(db, "\"user\"", login, &n, error))
        return false;
    // The UPDATE below selects by login name alone, so with two matching users it would give both
    // the same password. Exactly one match is therefore required.
    if (n != 1)
        return fail(error, n == 0 ? QStringLiteral("Benutzername %1 ist unbekannt!").arg(login)
                                  : QStringLiteral("Den Anmeldenamen %1 haben mehrere Benutzer.").arg(login));
    const QString stored = Passwords::hash(password);
    // An empty result means that hashing failed. Storing it would leave the user in the state
    // None, without a password.
    if (stored.isEmpty())
        return fail(error, QStringLiteral("Das Passwort konnte nicht verschlüsselt werden (zu wenig Speicher)."));
    return Db::exec(db, QStringLiteral("UPDATE benutzer SET Passwort = ? WHERE \"user\" = ?"), {stored, login}, error);
}

bool grant(QSqlDatabase db, const QString &initials, const QList<int> &functions, QString *error)
{
    if (!checkFunctions(functions, error))
        return false;
    WriteTransaction tx(db, QStringLiteral("funktionen_benutzer"));
    if (!tx.ok())
        return fail(error, tx.error());
    int users = 0;
    if (!countWhere(db, "Initialien", initials, &users, error))
        return false;
    if (users == 0)
        return fail(error, QStringLiteral("Kein Benutzer hat das Kürzel %1.").arg(initials));
    for (int f : functions) {
        const QVariant rows = Db::scalar(
            db, QStringLiteral("SELECT COUNT(*) FROM funktionen_benutzer WHERE \"user\" = ? AND funktion = ?"),
            {initials, f}, error);
        if (!rows.isValid())
            return false;
        // A count of 1 stays untouched, 0 gets a new row, and 3 become 1 through delete and
        // insert. A number listed twice in `functions` finds its single row on the second pass and
        // is skipped.
        if (rows.toInt() == 1)
            continue;
        // None, or duplicates that refuse the right: leave exactly one row.
        if (!Db::exec(db, QStringLiteral("DELETE FROM funktionen_benutzer WHERE \"user\" = ? AND funktion = ?"),
                      {initials, f}, error) ||
            !Db::exec(db, QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                      {initials, f}, error))
            return false;
    }
    return tx.commit() || fail(error, tx.error());
}

bool revoke(QSqlDatabase db, const QString &initials, const QList<int> &functions, QString *error)
{
    // Any number: rows of numbers the program no longer uses may be cleaned up too.
    if (functions.isEmpty())
        return fail(error, QStringLiteral("Keine Funktionsnummer angegeben."));
    WriteTransaction tx(db, QStringLiteral("funktionen_benutzer"));
    if (!tx.ok())
        return fail(error, tx.error());
    // Deleting where no row matches is no error, so revoking a right that is not held succeeds.
    // The initials are not looked up in benutzer, which lets rows without a matching user be
    // removed too.
    for (int f : functions)
        if (!Db::exec(db, QStringLiteral("DELETE FROM funktionen_benutzer WHERE \"user\" = ? AND funktion = ?"),
                      {initials, f}, error))
            return false;
    return tx.commit() || fail(error, tx.error());
}

bool storedRights(QSqlDatabase db, const QString &initials, QMap<int, int> *out, QString *error)
{
    out->clear();
    QSqlQuery q;
    if (!Db::exec(db,
                  QStringLiteral("SELECT funktion, COUNT(*) FROM funktionen_benutzer WHERE \"user\" = ? "
                                 "GROUP BY funktion ORDER BY funktion"),
                  {initials}, error, &q))
        return false;
    // A number without rows gets no entry in the map. Counts above 1 are passed on as they are, so
    // the caller can see duplicates.
    while (q.next())
        out->insert(q.value(0).toInt(), q.value(1).toInt());
    return true;
}

} // namespace lb::UserAdmin
