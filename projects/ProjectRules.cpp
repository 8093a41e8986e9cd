#include "projects/ProjectRules.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "records/WorkRecordNumbering.h"

#include <algorithm>

namespace lb {

namespace {

QDate today()
{
    return Data ? Data->Today() : QDate::currentDate();
}

} // namespace

QString ProjectText::TitleUsed(const QString &title)
{
    return QStringLiteral("Der Projekttitel \"%1\" wurde schon vergeben! \n\rProjekt kann nicht angelegt werden.").arg(title);
}

void ProjectRefused::show() const
{
    prompter().message(m_kind, message());
}

bool ProjectTitleMissing(const QString &title)
{
    return title.trimmed().isEmpty();
}

bool SameProjectTitle(const QString &a, const QString &b)
{
    // Case folding covers umlauts and every other letter; SQLite's NOCASE would fold A to Z only.
    return a.toCaseFolded() == b.toCaseFolded();
}

bool ProjectTitleUsed(QSqlDatabase db, int kdNr, const QString &title)
{
    QSqlQuery q(db);
    QString err;
    if (!Db::run(db, q, QStringLiteral("SELECT Titel FROM Projekt WHERE adrKdnr = ?"), QVariantList{kdNr}, &err))
        throw DbError(QStringLiteral("Die Projekttitel des Kunden konnten nicht gelesen werden: %1").arg(err));
    while (q.next())
        if (SameProjectTitle(q.value(0).toString(), title))
            return true;
    return false;
}

QDate ProjectEndDate(const QDate &date, bool monthly)
{
    if (monthly)
        return QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
    return QDate(date.year(), 12, 31);
}

qint64 DrawProjectNumber(QSqlDatabase db, int leaderId)
{
    const EmployeeNumberRange range = ReadEmployeeNumberRange(db, leaderId);
    return Db::drawNumber(db, QStringLiteral("Projekt"), QStringLiteral("Nr"), std::max<qint64>(range.from, 1), range.to);
}

double CustomerHourlyRate(QSqlDatabase db, int kdNr)
{
    QString err;
    const QVariant rate = Db::scalar(db, QStringLiteral("SELECT Stdnetto FROM Adr WHERE KDNR = ?"), {kdNr}, &err);
    if (!err.isEmpty())
        throw DbError(QStringLiteral("Der Stundensatz des Kunden konnte nicht gelesen werden: %1").arg(err));
    return rate.isNull() ? 0.0 : rate.toDouble();
}

const QStringList &ProjectWorkRecordSorts()
{
    static const QStringList sorts{QStringLiteral("Datum,Nr"), QStringLiteral("Datum"), QStringLiteral("Bezeichnung"),
                                   QStringLiteral("System_MA.Name"), QStringLiteral("dauerabrechnung")};
    return sorts;
}

void AppendNewProject(Dataset &projekt, const NewProject &p)
{
    // Refused before anything is drawn or inserted.
    if (ProjectTitleMissing(p.title))
        throw ProjectRefused(ProjectText::TitleMissing, MsgKind::Information);

    projekt.Insert();
    try {
        projekt[QStringLiteral("Mitarbeiter")].SetAsInteger(p.leaderId);
        projekt[QStringLiteral("adrKdnr")].SetAsInteger(p.kdNr);
        projekt[QStringLiteral("Beginn")].SetAsDateTime(WallClock(p.date));
        projekt[QStringLiteral("Stundenarchiv")].SetAsBoolean(false);
        projekt[QStringLiteral("Ende")].SetAsDateTime(WallClock(ProjectEndDate(p.date, p.monthly)));
        projekt[QStringLiteral("abgerechnet")].SetAsBoolean(false);
        projekt[QStringLiteral("Titel")].SetAsString(p.title);
    } catch (...) {
        projekt.Cancel();
        throw;
    }
    QSqlDatabase db = projekt.connection();
    PostNumberedRow(
        projekt, QStringLiteral("Projekt"),
        [&] {
            projekt[QStringLiteral("Nr")].SetValue(DrawProjectNumber(db, p.leaderId));
            // The title as it is stored (cut to the column's width); tested under the same lock as the
            // insert, so a title taken a moment ago by another program is seen.
            if (ProjectTitleUsed(db, p.kdNr, projekt[QStringLiteral("Titel")].AsString()))
                throw ProjectRefused(ProjectText::TitleUsed(p.title), MsgKind::Plain);
            projekt[QStringLiteral("Stdnetto")].SetAsFloat(CustomerHourlyRate(db, p.kdNr));
        },
        QStringLiteral("Die Projektnummer kann nicht vergeben werden: %1"),
        QStringLiteral("Das Projekt konnte nicht gespeichert werden: %1"));
    projekt.Edit();
}

void ProjektAfterInsert(Dataset &projekt)
{
    projekt[QStringLiteral("erstellt")].SetAsDateTime(WallClock(today()));
    projekt[QStringLiteral("erstelltvon")].SetAsString(session().Initials);
}

void ProjektBeforePost(Dataset &projekt)
{
    if (ProjectTitleMissing(projekt[QStringLiteral("Titel")].AsString()))
        throw ProjectRefused(ProjectText::TitleMissing, MsgKind::Information);
    projekt[QStringLiteral("geaendert")].SetAsDateTime(WallClock(today()));
    projekt[QStringLiteral("geaendertvon")].SetAsString(session().Initials);
}

void BindProjectRules(Dataset &projekt)
{
    projekt.AfterInsert = [](Dataset &ds) { ProjektAfterInsert(ds); };
    projekt.BeforePost = [](Dataset &ds) { ProjektBeforePost(ds); };
}

bool ProjectAccessRestricted()
{
    return session().hasRight(Right::RestrictedProjects) && !session().Admin;
}

bool ProjectAccessAllowed(const QString &sicherheit)
{
    if (!ProjectAccessRestricted())
        return true;
    const QString &initials = session().Initials;
    return !initials.isEmpty() && sicherheit.contains(initials, Qt::CaseSensitive);
}

} // namespace lb
