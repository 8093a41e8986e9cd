#include "projects/ProjectRules.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "core/data/TextWidth.h"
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

PendingEdits::PendingEdits(Dataset &ds) : m_ds(ds)
{
    if (ds.state() == Dataset::State::Insert)
        return;
    m_key = ds.currentKey();
    if (ds.state() != Dataset::State::Edit)
        return;
    m_editing = true;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const FieldDef &d = ds.fieldDef(i);
        if (d.origin == FieldOrigin::Data && d.name.compare(ds.keyField(), Qt::CaseInsensitive) != 0)
            m_values.append({d.name, ds.value(d.name)});
    }
}

void PendingEdits::restore()
{
    if (m_ds.state() == Dataset::State::Insert)
        m_ds.Cancel();
    if (m_ds.state() == Dataset::State::Browse) {
        // A post the rollback took back: the row as it is stored.
        // Deleted meanwhile: its edits go nowhere, least of all onto the row now at its place.
        if (m_key.isValid() && m_ds.currentKey() != m_key && !m_ds.Locate(m_ds.keyField(), m_key))
            return;
        if (!m_ds.IsEmpty())
            m_ds.RefreshRecord();
        if (!m_editing)
            return;
        m_ds.Edit();
    } else if (!m_editing) {
        m_ds.Cancel(); // edit state came with the refused write
        return;
    }
    for (const auto &[name, value] : std::as_const(m_values)) {
        const QVariant now = m_ds.value(name);
        if (now.isNull() != value.isNull() || (!value.isNull() && now.toString() != value.toString()))
            m_ds.setValue(name, value);
    }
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
    if (const QString tooLong = TextWidthError(p.title, projekt.fieldWidth(QStringLiteral("Titel")), QStringLiteral("Projekt-Titel"));
        !tooLong.isEmpty())
        throw ProjectRefused(tooLong, MsgKind::Plain);

    QSqlDatabase db = projekt.connection();
    // Whatever may refuse the project (its title, its leader's range) is decided under the lock before the
    // row is inserted: inserting stores the shown project's pending edits, and a refused creation leaves
    // them pending, as they were.
    WriteTransaction tx(db, QStringLiteral("Projekt"));
    if (!tx.ok())
        throw DbError(QStringLiteral("Die Projektnummer kann nicht vergeben werden: %1").arg(tx.error()));
    // Tested under the lock, so a title taken a moment ago by another program is seen.
    if (ProjectTitleUsed(db, p.kdNr, p.title))
        throw ProjectRefused(ProjectText::TitleUsed(p.title), MsgKind::Plain);
    const qint64 nr = DrawProjectNumber(db, p.leaderId);
    const double rate = CustomerHourlyRate(db, p.kdNr);

    PendingEdits shown(projekt);
    try {
        projekt.Insert();
        projekt[QStringLiteral("Nr")].SetValue(nr);
        projekt[QStringLiteral("Mitarbeiter")].SetAsInteger(p.leaderId);
        projekt[QStringLiteral("adrKdnr")].SetAsInteger(p.kdNr);
        projekt[QStringLiteral("Beginn")].SetAsDateTime(WallClock(p.date));
        projekt[QStringLiteral("Stdnetto")].SetAsFloat(rate);
        projekt[QStringLiteral("Stundenarchiv")].SetAsBoolean(false);
        projekt[QStringLiteral("Ende")].SetAsDateTime(WallClock(ProjectEndDate(p.date, p.monthly)));
        projekt[QStringLiteral("abgerechnet")].SetAsBoolean(false);
        projekt[QStringLiteral("Titel")].SetAsString(p.title);
        projekt.Post();
    } catch (...) {
        // A new row kept for later would be stored without a safely drawn number; the shown project's
        // edits, stored with the insert, are pending again.
        tx.rollback();
        shown.restore();
        throw;
    }
    if (!tx.commit()) {
        const QString error = tx.error();
        projekt.Refresh(); // the new row is not stored
        shown.restore();
        throw DbError(QStringLiteral("Das Projekt konnte nicht gespeichert werden: %1").arg(error));
    }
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
