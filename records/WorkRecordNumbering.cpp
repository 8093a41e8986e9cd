/*
 * Creates a work record and gives it a number from the employee's range. The row is filled first,
 * then the duration rules set its times and billed hours, and the number is drawn in the callback
 * handed to PostNumberedRow, on the dataset's own connection. After the save the row is opened for
 * editing again, and customer and project go to the user's ini.
 */
#include "records/WorkRecordNumbering.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Session.h"
#include "records/WorkRecordRules.h"

#include <cmath>

namespace lb {

EmployeeNumberRange ReadEmployeeNumberRange(QSqlDatabase db, int employeeId)
{
    QSqlQuery q(db);
    QString err;
    // The id is a number in the text: one round trip inside the write lock instead of three.
    if (!Db::run(db, q,
                 QStringLiteral("SELECT NrKreisvon, NrKreisbis, Kuerzel FROM System_MA WHERE id = %1 AND Aktiv = 1").arg(employeeId),
                 QVariantList{}, &err))
        throw DbError(QStringLiteral("Der Nummernkreis des Mitarbeiters konnte nicht gelesen werden: %1").arg(err));
    // When the row exists but its range is empty, the query still stands on it and the message can
    // show Kuerzel; without a row the id is shown instead.
    if (!q.next() || q.value(0).isNull() || q.value(1).isNull())
        throw DbError(QStringLiteral("Für den Mitarbeiter %1 ist kein Nummernkreis eingetragen. Bitte tragen Sie ihn im "
                                     "Fenster \"Mitarbeiter bearbeiten\" ein.")
                          .arg(q.isValid() ? q.value(2).toString() : QString::number(employeeId)));
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

qint64 DrawWorkRecordNumber(QSqlDatabase db, int employeeId)
{
    const EmployeeNumberRange range = ReadEmployeeNumberRange(db, employeeId);
    return Db::drawNumber(db, QStringLiteral("Std"), QStringLiteral("Nr"), range.from, range.to);
}

void AppendNewWorkRecord(Dataset &std, const NewWorkRecord &rec)
{
    // Checked before Insert, so a failure here leaves the dataset as it was; StandardType and
    // TravelTypeId are read from Data below.
    if (!Data)
        throw DbError(QStringLiteral("Das Datenmodul ist nicht geladen."));
    const QDateTime &start = rec.start;
    const double hours = rec.hours;
    // A customer chosen anew whose project choice was then cancelled leaves -1: stored as no project.
    const int projectId = rec.projectId < 0 ? 0 : rec.projectId;

    // Leaves a pending edit of the current record saved (or an untouched new row dropped) first.
    std.Insert();
    std[QStringLiteral("adrkdnr")].SetAsInteger(rec.kdNr);
    std[QStringLiteral("ProjektID")].SetAsInteger(projectId);
    std[QStringLiteral("TDID")].SetAsInteger(rec.toDoId);
    std[QStringLiteral("Datum")].SetAsDateTime(start);
    std[QStringLiteral("DatumEnde")].SetAsDateTime(start.addMSecs(std::llround(hours * 3600000.0)));
    std[QStringLiteral("DauerReal")].SetAsFloat(hours);
    std[QStringLiteral("Mitarbeiter")].SetAsInteger(rec.employeeId);
    std[QStringLiteral("Abrechnen")].SetAsBoolean(true);
    std[QStringLiteral("Anfahrt")].SetAsBoolean(false);
    std[QStringLiteral("Typ")].SetAsInteger(Data->StandardType);
    // Customer and type must be set by now, because the billed hours use look-ups keyed on them.
    // The times also move to quarter hours here: 08:10 with 1.5 hours becomes 08:00 to 09:45, so
    // 1.75 hours.
    editdauerExit(std);

    PostNumberedRow(
        std, QStringLiteral("Std"),
        [&] {
            std[QStringLiteral("Nr")].SetValue(DrawWorkRecordNumber(std.connection(), rec.employeeId));
            // The travel hour type marks a travel entry; the Anfahrt flag stays off.
            if (rec.travel) {
                std[QStringLiteral("Typ")].SetAsInteger(Data->TravelTypeId);
                // The billed hours worked out above were those of a billable record; the save rule
                // computes them again and gets 0.
                std[QStringLiteral("Abrechnen")].SetAsBoolean(false);
            }
        },
        QStringLiteral("Die Leistungsbogen-Nummer kann nicht vergeben werden: %1"),
        QStringLiteral("Der Leistungsbogen konnte nicht gespeichert werden: %1"));
    std.Edit();

    IniFile ini(UserIni(session().Initials));
    ini.WriteInteger(QStringLiteral("Leistungsbogen"), QStringLiteral("kdnr"), rec.kdNr);
    ini.WriteInteger(QStringLiteral("Leistungsbogen"), QStringLiteral("Projekt"), projectId);
    // The record is already stored at this point, so a failure is a warning and not an exception.
    if (!ini.Save())
        prompter().warning(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: %1").arg(ini.error()));
}

} // namespace lb
