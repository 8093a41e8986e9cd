/*
 * Adds, counts, deletes and looks up rows of projekt_hardware, one statement per call on the
 * connection the caller passes in. A failed statement becomes a DbError carrying the database's
 * text, while a missing row is an ordinary false, so callers can tell the two apart. No
 * transaction is opened here; a caller that needs several changes to hold together has to bring
 * its own.
 */
#include "records/HardwareLines.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"

#include <QLocale>
#include <QSqlQuery>

#include <limits>

namespace lb {

namespace {

// At most `width` characters, never half a character outside the basic plane.
QString cut(const QString &text, int width)
{
    // The width counts UTF-16 units. With width 50 and a high surrogate at index 49, its other
    // half would fall outside, so 49 units are kept. A text longer than the width needs a width of
    // at least 1, because the unit before the cut is inspected.
    if (text.size() <= width)
        return text;
    qsizetype n = width;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// The context must contain %1, which takes the database's error text. The return value is the
// driver's affected-row count, which the callers reduce to "was there such a row".
int changed(QSqlDatabase db, const QString &sql, const QVariantList &params, const QString &context)
{
    QSqlQuery q;
    QString err;
    if (!Db::exec(db, sql, params, &err, &q))
        throw DbError(context.arg(err));
    return q.numRowsAffected();
}

} // namespace

qint64 AddHardwareLine(QSqlDatabase db, int projectId, const HardwareArticle &article, const QDate &today)
{
    // Checked before the narrowing cast below: 3000000000 exceeds 2147483647 and throws, where the
    // cast alone would store a different number.
    if (article.artNr > std::numeric_limits<qint32>::max() || article.artNr < std::numeric_limits<qint32>::min())
        throw DbError(QStringLiteral("Die Artikelnummer %1 ist zu groß für die Materialliste (höchstens %2). Der "
                                     "Artikel wurde nicht eingetragen.")
                          .arg(article.artNr)
                          .arg(QLocale(QLocale::German).toString(std::numeric_limits<qint32>::max())));
    QVariant id;
    QString err;
    if (!Db::insertRow(db, QStringLiteral("projekt_hardware"),
                       {QStringLiteral("datum"), QStringLiteral("projektid"), QStringLiteral("Hardware"),
                        QStringLiteral("VK"), QStringLiteral("Anzahl"), QStringLiteral("Artnr")},
                       {WallClock(today), projectId, cut(article.name, HardwareNameWidth), article.price, 1,
                        qint32(article.artNr)},
                       QStringLiteral("id"), &id, &err))
        throw DbError(QStringLiteral("Der Artikel konnte nicht eingetragen werden: %1").arg(err));
    return id.toLongLong();
}

bool CountHardwareLine(QSqlDatabase db, qint64 id, int delta)
{
    // COALESCE lets a line without a count start from 0, so NULL with delta 1 becomes 1; plain
    // NULL + 1 would stay NULL.
    return changed(db, QStringLiteral("UPDATE projekt_hardware SET Anzahl = COALESCE(Anzahl, 0) + ? WHERE id = ?"),
                   {delta, id}, QStringLiteral("Die Anzahl konnte nicht gespeichert werden: %1"))
           > 0;
}

bool DeleteHardwareLine(QSqlDatabase db, qint64 id)
{
    return changed(db, QStringLiteral("DELETE FROM projekt_hardware WHERE id = ?"), {id},
                   QStringLiteral("Die Zeile konnte nicht entfernt werden: %1"))
           > 0;
}

bool HardwareLineExists(QSqlDatabase db, qint64 id)
{
    QString err;
    const QVariant n = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM projekt_hardware WHERE id = ?"), {id}, &err);
    // A failed read must not pass for a count of 0, which would report an existing line as gone.
    if (!err.isEmpty())
        throw DbError(err);
    return n.toLongLong() > 0;
}

} // namespace lb
