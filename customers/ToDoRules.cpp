#include "customers/ToDoRules.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Session.h"
#include "core/data/TextWidth.h"

namespace lb {

namespace {
// The counter of a stored number of the day, or -1 when it is not a number.
qint64 counterOf(const QString &number, qsizetype prefixLength)
{
    const QString counter = number.mid(prefixLength);
    if (counter.isEmpty() || counter.size() > 18)
        return -1;
    for (const QChar c : counter)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return counter.toLongLong();
}
} // namespace

QString DrawToDoNumber(QSqlDatabase db, const QDate &today)
{
    if (!Db::inTransaction(db))
        throw DbError(QStringLiteral("Die ToDo-Nummer wird nur in einer Schreib-Transaktion vergeben."));
    const QString prefix = TData::ToDoNumberPrefix(today);
    QSqlQuery q(db);
    QString err;
    // A day holds a handful of items: every number of the day is read and compared as a number.
    if (!Db::run(db, q, QStringLiteral("SELECT Nr FROM ToDo WHERE Nr LIKE ?"), QVariantList{prefix + QLatin1Char('%')},
                 &err))
        throw DbError(QStringLiteral("Die ToDo-Nummern konnten nicht gelesen werden: %1").arg(err));
    qint64 highest = 0;
    while (q.next()) {
        const QString number = q.value(0).toString();
        // LIKE compares without letter case; the counter follows the prefix.
        if (number.size() > prefix.size() && number.startsWith(prefix, Qt::CaseInsensitive))
            highest = std::max(highest, counterOf(number, prefix.size()));
    }
    return prefix + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'));
}

void AppendNewToDo(Dataset &todo, const NewToDo &item, int responsibleId, const QDate &today)
{
    // Refused before the new row exists: nothing is left for a later save.
    CheckTextWidth(todo.connection(), QStringLiteral("ToDo"), QStringLiteral("Titel"), item.title, QStringLiteral("ToDo-Titel"));
    todo.Insert();
    todo[QStringLiteral("Zugewiesen")].SetAsInteger(item.employeeId);
    todo[QStringLiteral("ID_Kunde")].SetAsInteger(item.kdNr);
    // A customer chosen anew whose project choice was then cancelled leaves -1: stored as no project.
    todo[QStringLiteral("ID_Projekt")].SetAsInteger(item.projectId < 0 ? 0 : item.projectId);
    todo[QStringLiteral("erstellt")].SetAsDateTime(WallClock(item.created));
    todo[QStringLiteral("Erstelltvon")].SetAsString(session().Initials);
    todo[QStringLiteral("ID_Status")].SetAsInteger(1);
    todo[QStringLiteral("Verantwortlich")].SetAsInteger(responsibleId);
    todo[QStringLiteral("Aktiv")].SetAsBoolean(true);
    todo[QStringLiteral("Titel")].SetAsString(item.title);
    PostNumberedRow(
        todo, QStringLiteral("ToDo"), [&] { todo[QStringLiteral("Nr")].SetAsString(DrawToDoNumber(todo.connection(), today)); },
        QStringLiteral("Die ToDo-Nummer kann nicht vergeben werden: %1"),
        QStringLiteral("Der ToDo-Eintrag konnte nicht gespeichert werden: %1"));
    todo.Edit();
}

} // namespace lb
