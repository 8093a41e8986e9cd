/*
 * Holds the database and input rules for customers, from numbers to note paths. Reads go through
 * scalarOrThrow and most writes through execOrThrow, so a failed statement surfaces as a DbError
 * with a German lead text. Changes that belong together run inside Db::inWriteTransaction, and
 * checks that decide a change run in the same transaction as the change. The table kReferences
 * drives the highest-number search, the check for leftover rows and the renumbering alike.
 * Surcharge input passes through ReadSurchargeTerms, then DefaultSurchargeWindows, then
 * StoreSurchargeWindows.
 */
#include "customers/CustomerRules.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/EntryParser.h"
#include "core/data/Ptools.h"

namespace lb {

namespace {

// Gives the first column of the first row. An invalid QVariant stands for "no row", which
// MoveCustomerNumber relies on to tell whether a customer exists.
QVariant scalarOrThrow(QSqlDatabase db, const QString &sql, const QVariantList &params, const QString &what)
{
    QString err;
    QSqlQuery q(db);
    if (!Db::exec(db, sql, params, &err, &q))
        throw DbError(QStringLiteral("%1: %2").arg(what, err));
    return q.next() ? RowValues(q).value(0) : QVariant();
}

// The exception leaves a surrounding transaction callback at once, so the statements after the
// failed one do not run.
void execOrThrow(QSqlDatabase db, const QString &sql, const QVariantList &params, const QString &what)
{
    QString err;
    if (!Db::exec(db, sql, params, &err))
        throw DbError(QStringLiteral("%1: %2").arg(what, err));
}

QString timeText(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

} // namespace

// --- customer numbers --------------------------------------------------------------------------------

namespace {

// Every column that refers to Adr.KDNR, with what its rows are to the user (one, several).
struct Reference {
    // Table and column names are inserted into the SQL text because placeholders can only stand
    // for values; the numbers themselves are bound.
    const char *table, *column, *one, *several;
};
// A further table that stores customer numbers needs an entry here. Without it, its rows would
// stay behind in a renumbering and its numbers would be missed when looking for the highest one.
// The order of the entries is also the order in the refusal text.
const Reference kReferences[] = {
    {"Projekt", "adrKdnr", "Projekt", "Projekte"},
    {"U_Adr_Personen", "ADR_KDNr", "Ansprechpartner", "Ansprechpartner"},
    {"Std", "adrkdnr", "Leistungsbogen", "Leistungsbogen"},
    {"u_Adr_Verlauf", "Adr_Kdnr", "Verlaufseintrag", "Verlaufseinträge"},
    {"U_Std_Typen", "AdrKdNr", "Stundentyp", "Stundentypen"},
    {"U_Adr_stdaufschlag", "adrkdnr", "Aufschlagszeitraum", "Aufschlagszeiträume"},
    {"U_adr_Stdrabatt", "adrkdnr", "Rabattstufe", "Rabattstufen"},
    {"U_Adr_Projektstunden", "Adrkdnr", "Stundenkontingent", "Stundenkontingente"},
    {"ToDo", "ID_Kunde", "ToDo-Eintrag", "ToDo-Einträge"},
};

// The rows that still refer to customer number `nr`, counted as "2 Projekte, 1 ToDo-Eintrag"; empty when none.
QString rowsUnder(QSqlDatabase db, qint64 nr, const QString &what)
{
    QStringList parts;
    for (const Reference &r : kReferences) {
        const qint64 n = scalarOrThrow(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                               .arg(QLatin1String(r.table), QLatin1String(r.column)),
                                       {nr}, what)
                             .toLongLong();
        // Tables without rows are left out, so an empty result means that the number is free of
        // references.
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? r.one : r.several));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

qint64 HighestUsedCustomerNumber(QSqlDatabase db)
{
    // Each column has an index of its own (or leads one): every maximum is a single index look-up.
    QStringList parts{QStringLiteral("SELECT MAX(KDNR) AS n FROM Adr")};
    for (const Reference &r : kReferences)
        parts << QStringLiteral("SELECT MAX(%1) AS n FROM %2").arg(QLatin1String(r.column), QLatin1String(r.table));
    // An empty table contributes NULL, which the outer MAX skips: maxima of 120, NULL and 134 give
    // 134. Only when every part is NULL is the result NULL too, and it becomes 0 below.
    const QVariant n = scalarOrThrow(
        db, QStringLiteral("SELECT MAX(n) FROM (%1) used_numbers").arg(parts.join(QStringLiteral(" UNION ALL "))), {},
        QStringLiteral("Die vergebenen Kundennummern konnten nicht gelesen werden"));
    return n.isNull() ? 0 : n.toLongLong();
}

// --- typed and changed customer numbers ----------------------------------------------------------------

qint64 LeadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qint64 n = 0;
    for (QChar c : t) {
        // isDigit also accepts digits of other scripts. The second test ends the number there,
        // since subtracting '0' is only right for 0 to 9. A sign ends it as well, so "-5" gives 0.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        n = n * 10 + (c.unicode() - '0');
        // Checking after each digit keeps n far below the qint64 limit however long the text is.
        // For "2147483648" the first nine digits give 214748364 and the tenth makes 2147483648,
        // which is over the maximum, so the loop stops there.
        if (n > MaxCustomerNumber)
            return MaxCustomerNumber + 1;
    }
    return n;
}

QString NotACustomerNumberText(const QString &typed)
{
    return QStringLiteral("\"%1\" ist keine gültige Kundennummer: erlaubt sind ganze Zahlen von 1 bis %2.")
        .arg(typed)
        .arg(MaxCustomerNumber);
}

QString NumberLeftByDeletedCustomerText(qint64 nr, const QString &rows)
{
    return QStringLiteral("Die KD-Nr %1 ist nicht frei: unter ihr stehen noch %2 eines gelöschten Kunden.")
        .arg(nr)
        .arg(rows);
}

bool MoveCustomerNumber(QSqlDatabase db, qint64 oldNr, qint64 newNr, const QDateTime &changedAt, CustomerNumberUse *use)
{
    // Both numbers are checked before the transaction starts, so a bad one costs no lock and no
    // statement.
    for (qint64 n : {oldNr, newNr})
        if (!IsCustomerNumber(n))
            throw DbError(NotACustomerNumberText(QString::number(n)));
    // Hour types of customer 0 are everyone's: oldNr >= 1 leaves them.
    const QString failed = QStringLiteral("Die Kundennummer %1 konnte nicht in %2 geändert werden").arg(oldNr).arg(newNr);
    bool moved = false;
    Db::inWriteTransaction(db, QStringLiteral("Adr"), [&] {
        // Both results are set afresh inside the callback, so nothing from an earlier run or an
        // earlier call can remain in them. `use` is written without a check and must not be null.
        moved = false;
        *use = CustomerNumberUse();
        // COALESCE turns a missing name into an empty text, so a customer without a name still
        // counts as holding the number.
        const QVariant taken = scalarOrThrow(db, QStringLiteral("SELECT COALESCE(NAME1, '') FROM Adr WHERE KDNR = ?"), {newNr}, failed);
        if (taken.isValid()) {
            use->customer = true;
            use->holder = taken.toString();
            // Leaves only the callback. Nothing has been written yet and moved is still false,
            // which the function then returns.
            return;
        }
        // A deleted customer's rows stay under its number: the moved customer would own them.
        use->leftRows = rowsUnder(db, newNr, failed);
        if (!use->leftRows.isEmpty())
            return;
        execOrThrow(db, QStringLiteral("UPDATE Adr SET KDNR = ?, GEAENDERT = ? WHERE KDNR = ?"), {newNr, changedAt, oldNr}, failed);
        // An UPDATE that matches no row is not an error, so the result is looked up. The number
        // was found free above, hence a row under it now can only be the moved customer. Throwing
        // here comes before any referring row is changed.
        if (!scalarOrThrow(db, QStringLiteral("SELECT 1 FROM Adr WHERE KDNR = ?"), {newNr}, failed).isValid())
            throw DbError(QStringLiteral("%1: den Kunden mit der Nummer %2 gibt es nicht mehr.").arg(failed).arg(oldNr));
        // %2 occurs twice and both places get the column name, for example "UPDATE Projekt SET
        // adrKdnr = ? WHERE adrKdnr = ?". The bound values follow that order: new number first,
        // then old.
        for (const Reference &r : kReferences)
            execOrThrow(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(QLatin1String(r.table), QLatin1String(r.column)),
                        {newNr, oldNr}, failed);
        // Set last, so true means that the customer row and all referring rows were updated
        // without an error.
        moved = true;
    });
    return moved;
}

// --- deleting a customer -----------------------------------------------------------------------------

void DeleteCustomerAndContacts(QSqlDatabase db, qint64 kdnr)
{
    Db::inWriteTransaction(db, QStringLiteral("Adr"), [&] {
        // A number without contacts or without a customer raises no error: the statements then
        // simply match no rows.
        execOrThrow(db, QStringLiteral("DELETE FROM U_Adr_Personen WHERE ADR_KDNr = ?"), {kdnr},
                    QStringLiteral("Die Ansprechpartner konnten nicht gelöscht werden"));
        execOrThrow(db, QStringLiteral("DELETE FROM Adr WHERE KDNR = ?"), {kdnr},
                    QStringLiteral("Die Adresse konnte nicht gelöscht werden"));
    });
}

// --- default surcharge windows -----------------------------------------------------------------------

QString SurchargeFieldLabel(SurchargeField field)
{
    // There is no default branch, so a compiler can point out an enumerator that has no label. The
    // empty text below is reached only by a value outside the enumeration.
    switch (field) {
    case SurchargeField::Begin: return QStringLiteral("Geschäftszeit");
    case SurchargeField::End: return QStringLiteral("bis");
    case SurchargeField::EveningEnd: return QStringLiteral("Abend-Ende");
    case SurchargeField::Evening: return QStringLiteral("Abend");
    case SurchargeField::Night: return QStringLiteral("Nacht & Samstag");
    case SurchargeField::Sunday: return QStringLiteral("Sonntag");
    }
    return {};
}

bool ReadSurchargeTerms(const SurchargeInput &in, SurchargeTerms *out, SurchargeField *badField, QString *message)
{
    // Values are collected in a local copy and handed over only after all checks have passed. On
    // refusal `*out` keeps its old content; on success `*badField` and `*message` are left alone.
    SurchargeTerms t;
    const auto refuse = [&](SurchargeField f, const QString &text) {
        *badField = f;
        *message = text;
        return false;
    };
    // Each entry ties a field to its typed text and to its target in t, so one loop can parse all
    // three. The order of the entries decides which of several bad fields is reported. The texts
    // are references into `in`, which outlives the array.
    const struct {
        SurchargeField field;
        const QString &text;
        QTime *time;
    } times[] = {{SurchargeField::Begin, in.begin, &t.begin},
                 {SurchargeField::End, in.end, &t.end},
                 {SurchargeField::EveningEnd, in.eveningEnd, &t.eveningEnd}};
    for (const auto &x : times)
        if (!ParseMaskedTimeEntry(x.text, x.time, nullptr))
            return refuse(x.field, QStringLiteral("\"%1\" ist keine gültige Uhrzeit für das Feld \"%2\". Bitte eine "
                                                  "vollständige Uhrzeit zwischen 00:00 und 23:59 eingeben.")
                                       .arg(x.text, SurchargeFieldLabel(x.field)));
    // Windows out of order would overlap or leave gaps, and the calculation would price hours wrongly.
    if (t.end < t.begin)
        return refuse(SurchargeField::End,
                      QStringLiteral("Die Zeit im Feld \"bis\" (%1) liegt vor der \"Geschäftszeit\" (%2).")
                          .arg(timeText(t.end), timeText(t.begin)));
    // Equal times are accepted and give a window of no length: with "bis" and "Abend-Ende" both
    // 18:00, the evening window runs from 18:00 to 18:00. An evening end of 17:00 would be refused
    // here.
    if (t.eveningEnd < t.end)
        return refuse(SurchargeField::EveningEnd,
                      QStringLiteral("Das \"Abend-Ende\" (%1) liegt vor dem Ende der Geschäftszeit im Feld \"bis\" (%2).")
                          .arg(timeText(t.eveningEnd), timeText(t.end)));
    // The factors are read only after the times are complete and in order, so a bad time is
    // reported before a bad factor.
    const struct {
        SurchargeField field;
        const QString &text;
        double *value;
    } factors[] = {{SurchargeField::Evening, in.evening, &t.evening},
                   {SurchargeField::Night, in.night, &t.night},
                   {SurchargeField::Sunday, in.sunday, &t.sunday}};
    for (const auto &x : factors)
        if (!ParseNumberEntry(x.text, x.value, nullptr, NumberForm::Plain))
            return refuse(x.field, QStringLiteral("\"%1\" ist keine gültige Zahl für das Feld \"%2\". Bitte mit "
                                                  "Dezimalkomma eingeben, z. B. 1,25.")
                                       .arg(x.text, SurchargeFieldLabel(x.field)));
    *out = t;
    return true;
}

// Does not check the order of the times again; it expects terms that ReadSurchargeTerms has
// accepted.
QList<SurchargeWindow> DefaultSurchargeWindows(const SurchargeTerms &t)
{
    const QTime midnight(0, 0), dayEnd(23, 59);
    QList<SurchargeWindow> rows;
    // Neighbouring windows share their boundary time. With 08:00, 18:00 and 22:00, evening 1.25
    // and night 1.5, each weekday gets 00:00-08:00 at 1.5, 08:00-18:00 at 1.0, 18:00-22:00 at 1.25
    // and 22:00-23:59 at 1.5. Five days of four windows plus the two whole days below make 22.
    for (int day = 2; day <= 6; ++day)
        rows << SurchargeWindow{day, midnight, t.begin, t.night} << SurchargeWindow{day, t.begin, t.end, 1.0}
             << SurchargeWindow{day, t.end, t.eveningEnd, t.evening} << SurchargeWindow{day, t.eveningEnd, dayEnd, t.night};
    rows << SurchargeWindow{7, midnight, dayEnd, t.night} << SurchargeWindow{1, midnight, dayEnd, t.sunday};
    return rows;
}

void StoreSurchargeWindows(QSqlDatabase db, qint64 kdnr, const QList<SurchargeWindow> &windows)
{
    Db::inWriteTransaction(db, QStringLiteral("U_Adr_stdaufschlag"), [&] {
        // Windows already stored for the customer are not removed first; a caller that wants to
        // replace them has to call DeleteSurchargeWindows before. An empty list inserts nothing.
        for (const SurchargeWindow &w : windows)
            execOrThrow(db, QStringLiteral("INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, von, bis, Faktor) VALUES (?, ?, ?, ?, ?)"),
                        {kdnr, w.day, DbDate::timeToDb(w.from), DbDate::timeToDb(w.to), w.factor},
                        QStringLiteral("Die Aufschläge konnten nicht gespeichert werden"));
    });
}

void DeleteSurchargeWindows(QSqlDatabase db, qint64 kdnr)
{
    Db::inWriteTransaction(db, QStringLiteral("U_Adr_stdaufschlag"), [&] {
        execOrThrow(db, QStringLiteral("DELETE FROM U_Adr_stdaufschlag WHERE adrkdnr = ?"), {kdnr},
                    QStringLiteral("Die Aufschläge konnten nicht gelöscht werden"));
    });
}

qint64 CountSurchargeWindows(QSqlDatabase db, qint64 kdnr)
{
    // Runs outside a write transaction, so another user may change the number of windows before
    // the caller acts on it.
    return scalarOrThrow(db, QStringLiteral("SELECT COUNT(*) FROM U_Adr_stdaufschlag WHERE adrkdnr = ?"), {kdnr},
                         QStringLiteral("Die Aufschläge konnten nicht gelesen werden"))
        .toLongLong();
}

// --- hour types --------------------------------------------------------------------------------------

HourTypeUse CountHourTypeUse(QSqlDatabase db, qint64 typeId)
{
    const QString what = QStringLiteral("Die Verwendung des Stunden-Typs konnte nicht geprüft werden");
    HourTypeUse use;
    // The two counts are separate queries. They are only a firm basis for a delete when the caller
    // holds the lock, as DeleteHourTypeIfUnused does.
    use.workRecords = scalarOrThrow(db, QStringLiteral("SELECT COUNT(*) FROM Std WHERE Typ = ?"), {typeId}, what).toLongLong();
    use.archived = scalarOrThrow(db, QStringLiteral("SELECT COUNT(*) FROM StdArchiv WHERE Typ = ?"), {typeId}, what).toLongLong();
    return use;
}

// Meant for a use whose used() is true; with both counts 0 the list of users would be empty and
// the sentence incomplete. Counts of 3 and 1 give "3 Leistungsbögen und 1 archivierten
// Stundeneintrag".
QString HourTypeInUseMessage(const QString &name, const HourTypeUse &use)
{
    QStringList users;
    if (use.workRecords > 0)
        users << (use.workRecords == 1 ? QStringLiteral("1 Leistungsbogen")
                                       : QStringLiteral("%1 Leistungsbögen").arg(use.workRecords));
    if (use.archived > 0)
        users << (use.archived == 1 ? QStringLiteral("1 archivierten Stundeneintrag")
                                    : QStringLiteral("%1 archivierten Stundeneinträgen").arg(use.archived));
    // Both texts go in with a single arg call, so a "%2" inside the name of the type stays plain
    // text and is not replaced.
    return QStringLiteral("Der Stunden-Typ \"%1\" kann nicht gelöscht werden: er wird noch von %2 verwendet, die sonst "
                          "ohne Typ-Bezeichnung und Abrechnungs-Kennzeichen blieben.")
        .arg(name, users.join(QStringLiteral(" und ")));
}

HourTypeUse DeleteHourTypeIfUnused(QSqlDatabase db, qint64 typeId)
{
    HourTypeUse use;
    // Locking the work records keeps new ones from taking the type between the count and the delete.
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        // The count is taken again inside the transaction, so an earlier count by the caller is
        // not relied on.
        use = CountHourTypeUse(db, typeId);
        if (!use.used())
            execOrThrow(db, QStringLiteral("DELETE FROM U_Std_Typen WHERE id = ?"), {typeId},
                        QStringLiteral("Der Stunden-Typ konnte nicht gelöscht werden"));
    });
    // The counts tell the caller the outcome and can go straight into HourTypeInUseMessage.
    return use;
}

// --- note files ---------------------------------------------------------------------------------------

QString NoteFilePath(qint64 historyId)
{
    // Only builds the path and does not look whether the file exists. No separator is added, so
    // ProgramFolder has to end with one; entry 42 gives "notiz/n42" after it.
    return ProgramFolder + QStringLiteral("notiz/n%1").arg(historyId);
}

} // namespace lb
