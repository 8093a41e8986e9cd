/*
 * Carries out project changes that a plain edit of one row does not cover. Where several rows must
 * agree, the work runs in one write transaction; the AB text, the release and the reopening are
 * single UPDATE statements. Only the shared-field change goes through the dataset and thus its
 * save rule, the rest is SQL on the connection. Failed statements surface as DbError with a
 * message for the user.
 */
#include "projects/ProjectChanges.h"

#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/TextWidth.h"
#include "projects/ProjectRules.h"

#include <QSaveFile>
#include <QSqlQuery>

namespace lb {

void SetProjectFieldWithRecords(Dataset &projekt, SharedProjectField field, const QVariant &value)
{
    const bool recNr = field == SharedProjectField::RecNr;
    // Column names cannot be bound as parameters, so the UPDATE below gets one of these fixed
    // names inserted, while value and id are bound.
    const QString projectField = recNr ? QStringLiteral("Recnr") : QStringLiteral("adrKdnr");
    const QString recordColumn = recNr ? QStringLiteral("Recnr") : QStringLiteral("adrkdnr");
    QSqlDatabase db = projekt.connection();
    // The records take fewer characters than the project: a longer number is refused, never cut.
    if (recNr)
        CheckTextWidth(db, QStringLiteral("Std"), recordColumn, value, QStringLiteral("RecNr"));
    const QVariant id = projekt.currentKey();
    // A refusal or a failure leaves the buffer as it was: the new value is not kept for a later save
    // that would store it for the project alone.
    PendingEdits before(projekt);
    // Opened before Post, so that the project row and its work records are committed or rolled
    // back as one.
    WriteTransaction tx(db, QStringLiteral("Projekt"));
    if (!tx.ok())
        throw DbError(QStringLiteral("Die Änderung kann nicht gespeichert werden: %1").arg(tx.error()));
    try {
        // A dataset already in edit keeps its pending changes, and Post stores them along with the
        // new value.
        if (!projekt.editing())
            projekt.Edit();
        projekt.FieldByName(projectField).SetValue(value);
        projekt.Post();
        QString err;
        if (!Db::exec(db, QStringLiteral("UPDATE Std SET %1 = ? WHERE ProjektID = ?").arg(recordColumn), {value, id}, &err))
            throw DbError(QStringLiteral("Die Leistungsbogen des Projekts können nicht geändert werden: %1").arg(err));
        if (!tx.commit())
            throw DbError(QStringLiteral("Die Änderung kann nicht gespeichert werden: %1").arg(tx.error()));
    } catch (...) {
        // A failed commit arrives here too. The bare rethrow keeps the exception's type, so a
        // caller can still tell a refusal by the save rule from a database error.
        tx.rollback();
        before.restore();
        throw;
    }
}

void SetWorkRecordAbText(QSqlDatabase db, int recordId, const QVariant &text)
{
    CheckTextWidth(db, QStringLiteral("Std"), QStringLiteral("AB"), text, QStringLiteral("AB"));
    QString err;
    if (!Db::exec(db, QStringLiteral("UPDATE Std SET AB = ? WHERE id = ?"), {text, recordId}, &err))
        throw DbError(QStringLiteral("Der AB-Text kann nicht gespeichert werden: %1").arg(err));
}

NetRateRun EnterProjectNetRates(QSqlDatabase db, const QString &reportFile, Progress &progress,
                                const std::function<void(const QString &customer, double rate)> &entered)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any throw
    // before that leaves an existing report untouched.
    QSaveFile file(reportFile);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(file.fileName(), file.errorString()));
    WriteTransaction tx(db, QStringLiteral("Projekt"));
    if (!tx.ok())
        throw DbError(QStringLiteral("Die Stundensätze können nicht eingetragen werden: %1").arg(tx.error()));

    struct Row {
        QVariant id;
        QString name;
        double rate;
    };
    // Read completely before the first UPDATE, so no select is open on Projekt while its rows
    // change. The inner join drops projects without a matching customer, so they do not count in
    // the total either.
    QList<Row> rows;
    {
        QSqlQuery q(db);
        QString err;
        if (!Db::run(db, q,
                     QStringLiteral("SELECT Projekt.id, Adr.Name1, Adr.Stdnetto FROM Projekt "
                                    "INNER JOIN Adr ON Projekt.adrKdnr = Adr.Kdnr ORDER BY Projekt.id"),
                     QVariantList{}, &err))
            throw DbError(QStringLiteral("Die Projekte können nicht gelesen werden: %1").arg(err));
        // A missing rate becomes 0, so it is stored as 0 and reported just like a rate entered as
        // 0.
        while (q.next())
            rows.append({q.value(0), q.value(1).toString(), q.value(2).isNull() ? 0.0 : q.value(2).toDouble()});
    }

    QByteArray report;
    NetRateRun run;
    run.total = int(rows.size());
    for (const Row &r : std::as_const(rows)) {
        // Receives the number already finished, while the text names the one about to start: with
        // three projects the first call passes 0 and 3 and shows "Projekt 1 von 3". A cancel only
        // leaves the loop; the file and the commit below still follow.
        if (!progress.step(run.done, run.total, QStringLiteral("Projekt %1 von %2: %3").arg(run.done + 1).arg(run.total).arg(r.name)))
            break;
        if (r.rate == 0)
            report += ToWin1252(QStringLiteral("Kein Netto-Stundensatz bei ") + r.name) + "\r\n";
        QString err;
        if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET Stdnetto = ? WHERE id = ?"), {r.rate, r.id}, &err))
            throw DbError(QStringLiteral("Der Stundensatz des Projekts bei %1 kann nicht eingetragen werden: %2").arg(r.name, err));
        ++run.done;
        // Called while the transaction is still open, so what it is told becomes final only when
        // the function returns.
        if (entered)
            entered(r.name, r.rate);
    }
    // The file first: a list that cannot be written leaves every project as it was.
    if (file.write(report) != report.size() || !file.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file.fileName(), file.errorString()));
    if (!tx.commit())
        throw DbError(QStringLiteral("Die Stundensätze können nicht eingetragen werden: %1").arg(tx.error()));
    // Without any project both counts are 0, which does not read as cancelled, and the report is
    // an empty file.
    return run;
}

void DeleteProjectWithRecords(QSqlDatabase db, int projectId)
{
    // The work records and the project go together or not at all.
    Db::inWriteTransaction(db, QStringLiteral("Projekt"), [&] {
        QString err;
        // The records go first, while their project still exists. If that fails, the second DELETE
        // is skipped and err holds the first one's text.
        if (!Db::exec(db, QStringLiteral("DELETE FROM Std WHERE ProjektID = ?"), {projectId}, &err) ||
            !Db::exec(db, QStringLiteral("DELETE FROM Projekt WHERE id = ?"), {projectId}, &err))
            throw DbError(QStringLiteral("Das Projekt konnte nicht gelöscht werden: %1").arg(err));
    });
}

void SetProjectReleased(QSqlDatabase db, int projectId, bool released)
{
    QString err;
    if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET freigabe = ? WHERE id = ?"), {released ? 1 : 0, projectId}, &err))
        throw DbError(QStringLiteral("Die Freigabe konnte nicht gespeichert werden: %1").arg(err));
}

void ReopenClosedProject(QSqlDatabase db, int projectId)
{
    QString err;
    // Both columns change in one statement, so a project is never open again without also being
    // hidden from the list.
    if (!Db::exec(db, QStringLiteral("UPDATE Projekt SET abgerechnet = 0, Projektliste_ausblenden = 1 WHERE id = ?"),
                  {projectId}, &err))
        throw DbError(QStringLiteral("Der Abschluss konnte nicht zurückgenommen werden: %1").arg(err));
}

} // namespace lb
