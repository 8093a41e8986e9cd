/*
 * Generates random projects with work records, stores them in a source database, sends them
 * through the export files into a target database and lists each value that came back different.
 * Maker draws the values from one seeded generator, within the limits fitBoth() finds common to
 * both databases. run() then takes each project through insert, export, import and two
 * comparisons: made against stored, and stored against imported. Differences and exceptions are
 * both collected as lines in the Outcome, so one failed project does not stop the next.
 */
#include "bench/ProjectRoundTrip.h"

#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/TextWidth.h"
#include "projects/ProjectFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace lb::roundtrip {

namespace {

namespace PF = ProjectFiles;

// Pieces of texts: plain, Windows-1252 beyond ASCII, 1252 text whose bytes read as UTF-8 ("Ã¼"), and
// characters without a 1252 byte, two of them beyond 16 bits.
const QStringList Plain{QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"), QStringLiteral(" "),
                        QStringLiteral("-"), QStringLiteral("."), QStringLiteral("'"), QStringLiteral("\"")};
// The last piece is two characters: as Windows-1252 they are the bytes C3 BC, which are also the
// UTF-8 form of "ü", so a reader that guesses the encoding is put to the test.
const QStringList Win1252{QStringLiteral("ä"), QStringLiteral("Ö"), QStringLiteral("ß"), QStringLiteral("€"),
                          QStringLiteral("„"), QStringLiteral("“"), QStringLiteral("é"), QStringLiteral("Ã¼")};
const QStringList Foreign{QStringLiteral("Ő"), QStringLiteral("ł"), QStringLiteral("Č"), QStringLiteral("中"),
                          QStringLiteral("Ω"), QStringLiteral("😀"), QStringLiteral("𝄞")};

// Every value comes from the one generator, so a seed repeats a run only while the draws keep
// their number and order; an added draw changes all values after it.
class Maker {
public:
    explicit Maker(quint32 seed) : m_rng(seed) {}

    void setForeign(bool on) { m_foreign = on; }
    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return int(m_rng.bounded(n)); }

    // Within what the column holds (64 bits on SQLite, 32 on PostgreSQL), its ends most of all.
    QVariant integer(const Db::Column &c)
    {
        switch (below(7)) {
        case 0: return QVariant(); // written as 0
        case 1: return qint64(0);
        case 2: return c.maximum;
        case 3: return c.minimum;
        case 4: return qint64(below(100000));
        // Two of the seven draws end here. A 64-bit number outside the column's range is cut to
        // its low 32 bits, which a 32-bit column can hold; a column of the full 64-bit range takes
        // each number as drawn.
        default: {
            const auto n = qint64(m_rng.generate64());
            return n >= c.minimum && n <= c.maximum ? n : qint64(qint32(n));
        }
        }
    }
    // `length` characters (one beyond 16 bits counts one, as the columns count) with no blank at either end.
    QString text(int length)
    {
        QString s;
        for (int used = 0; used < length;) {
            const int pool = below(m_foreign ? 3 : 2);
            const QStringList &from = pool == 0 ? Plain : pool == 1 ? Win1252 : Foreign;
            QString piece = from.at(below(int(from.size())));
            int n = TextLength(piece);
            // A piece that would overrun, or a blank in the first or last place, becomes "x", so
            // the length is met exactly. With length 5 and 4 used, the two-character piece would
            // make 6 and is replaced, giving 5.
            if (used + n > length || ((used == 0 || used == length - 1) && piece == QStringLiteral(" "))) {
                piece = QStringLiteral("x");
                n = 1;
            }
            s += piece;
            used += n;
        }
        return s;
    }
    // No value, one character, the column's width or between.
    QVariant text(int width, bool required)
    {
        // Half of the draws fill the column to its full width, where a cut or a wrong count of
        // characters would show. A required text gets one character in place of no value.
        switch (below(4)) {
        case 0: return required ? QVariant(text(1)) : QVariant();
        case 1: return text(1 + below(width));
        default: return text(width);
        }
    }
    QVariant memo()
    {
        if (below(4) == 0)
            return QVariant();
        // One to three paragraphs of 0 to 119 characters, so empty paragraphs occur. A single
        // empty one would make an empty memo and becomes "x"; two empty ones remain as a bare line
        // break.
        QStringList paragraphs;
        const int n = 1 + below(3);
        for (int i = 0; i < n; ++i)
            paragraphs << text(below(120));
        const QString s = paragraphs.join(QStringLiteral("\r\n"));
        return s.isEmpty() ? QVariant(QStringLiteral("x")) : QVariant(s);
    }
    QVariant date()
    {
        // Half of the times are midnight, the rest run to the second. Days stop at 28 so that each
        // month has them, and the years drawn are 1 to 1899 or 1900 to 2099.
        const QTime time = below(2) ? QTime(0, 0) : QTime(below(24), below(60), below(60));
        switch (below(6)) {
        case 0: return QVariant();
        case 1: return WallClock(QDate(1 + below(1899), 1 + below(12), 1 + below(28)), time);
        case 2: return WallClock(QDate(1899, 12, 30), time);
        case 3: return WallClock(QDate(9999, 12, 31), QTime(23, 59, 59));
        default: return WallClock(QDate(1900 + below(200), 1 + below(12), 1 + below(28)), time);
        }
    }
    QVariant hours()
    {
        // Among these are a sum that is not exactly 0.3, the smallest denormal and both ends of
        // the double range, values that come back equal only when enough digits are written.
        static const double extremes[] = {0, 1.25, 2.05, 0.1 + 0.2, 1e-6, 1e15, 1e-300, 5e-324, 1e300, DBL_MAX, -DBL_MAX, -7.5};
        switch (below(4)) {
        case 0: return QVariant();
        case 1: return extremes[below(int(std::size(extremes)))];
        // Quarter hours from 0 to 999.75, which a double holds exactly.
        case 2: return below(4000) / 4.0;
        default:
            for (;;) { // any finite double but negative zero
                // Random bits can also form an infinity or a NaN, about once in 2048 draws, and
                // then another number is drawn. A NaN could not be compared at all, as it is
                // unequal to itself.
                const double d = std::bit_cast<double>(m_rng.generate64());
                if (std::isfinite(d) && !(d == 0 && std::signbit(d)))
                    return d;
            }
        }
    }
    QVariant yesNo() { return below(2); }

private:
    QRandomGenerator m_rng;
    bool m_foreign = false;
};

// The order has to be that of PF::ProjectColumns(): values are made by position there, inserted
// under these names and compared by position again. The positions left out below, 8 and 10, are
// geaendert and geaendertvon.
const QString ProjectColumns = QStringLiteral("Nr, adrKdnr, Titel, Beschreibung, Beginn, Ende, Mitarbeiter, erstellt, "
                                              "geaendert, erstelltvon, geaendertvon");
// What the import takes from the file: all but the change stamp, which is the importing user's.
const QList<int> ProjectCompared{0, 1, 2, 3, 4, 5, 6, 7, 9};

// `fits` must describe the same column as `c`. Titel is the one text that is never left without a
// value.
QVariant valueOf(const PF::Column &c, const Db::Column &fits, Maker &m)
{
    switch (c.kind) {
    case PF::Kind::Integer: return m.integer(fits);
    case PF::Kind::Text: return m.text(fits.width, QByteArray(c.name) == "Titel");
    case PF::Kind::Memo: return m.memo();
    case PF::Kind::DateTime: return m.date();
    case PF::Kind::Boolean: return m.yesNo();
    case PF::Kind::Float: return m.hours();
    }
    return {};
}

// Runs the query and copies all its rows out, so nothing stays open on the connection. No row
// gives an empty list, on which value(0) is an empty row; a failed query throws and ends the
// project in run().
QList<QVariantList> rows(QSqlDatabase db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, sql, params, &err))
        throw DbError(err);
    QList<QVariantList> out;
    const RowValues values(q);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < values.count(); ++i)
            row << values.value(i);
        out << row;
    }
    return out;
}

QString shown(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    // 17 significant digits tell any two doubles apart, so two values that differ in the last bit
    // do not look alike in the report: 0.1 + 0.2 shows as 0.30000000000000004.
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// The value as the file pair brings it back (`throughFile`: an integer of no value as 0) or as stored.
bool same(const PF::Column &c, const QVariant &made, const QVariant &back, bool throughFile)
{
    const bool none = made.isNull() || !made.isValid();
    switch (c.kind) {
    case PF::Kind::Integer:
        // The source has to keep an integer of no value as NULL, while after the files it has to
        // be 0: made NULL, stored NULL, imported 0 passes both comparisons.
        if (none && !throughFile)
            return back.isNull();
        return !back.isNull() && back.toLongLong() == (none ? 0 : made.toLongLong());
    case PF::Kind::Float:
        // Compared without a tolerance, since the files are expected to bring back the very same
        // double.
        return none ? back.isNull() : !back.isNull() && back.toDouble() == made.toDouble();
    case PF::Kind::DateTime:
        return DbDate::fromDb(made) == DbDate::fromDb(back);
    case PF::Kind::Boolean:
        return !back.isNull() && back.toInt() == made.toInt();
    case PF::Kind::Text:
    case PF::Kind::Memo:
        return none ? back.isNull() : !back.isNull() && back.toString() == made.toString();
    }
    return false;
}

void compare(const QList<PF::Column> &columns, const QList<int> &compared, const QVariantList &made,
             const QVariantList &back, bool throughFile, const QString &where, QStringList *differences)
{
    // value(i) gives an invalid QVariant beyond the end of a row, so a row that was not found is
    // reported as NULL values rather than read out of bounds.
    for (int i : compared)
        if (!same(columns[i], made.value(i), back.value(i), throughFile))
            *differences << QStringLiteral("%1, %2: %3 kam als %4 zurück")
                                .arg(where, QLatin1String(columns[i].name), shown(made.value(i)), shown(back.value(i)));
}

// What both ends' columns hold: the narrower range and width.
QList<Db::Column> fitBoth(QSqlDatabase source, QSqlDatabase target, const QString &table, const QList<PF::Column> &columns)
{
    const Db::TableInfo a = Db::tableInfo(source, table), b = Db::tableInfo(target, table);
    QList<Db::Column> out;
    for (const PF::Column &c : columns) {
        const Db::Column *x = a.column(QLatin1String(c.name)), *y = b.column(QLatin1String(c.name));
        if (!x || !y)
            throw DbError(QStringLiteral("Spalte %1.%2 fehlt").arg(table, QLatin1String(c.name)));
        Db::Column f = *x;
        // The larger minimum and the smaller maximum leave the range both ends hold, so a 64-bit
        // and a 32-bit column give the 32-bit one.
        f.minimum = std::max(x->minimum, y->minimum);
        f.maximum = std::min(x->maximum, y->maximum);
        // The smaller width counts only when both are positive: 50 and 40 give 40, but 50 and 0
        // give 50.
        f.width = x->width > 0 && y->width > 0 ? std::min(x->width, y->width) : std::max(x->width, y->width);
        out << f;
    }
    return out;
}

// The placeholders of an SQL list: 3 gives "?, ?, ?".
QString marks(int n)
{
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace

Outcome run(QSqlDatabase source, Dataset &projekt, const QString &folder, quint32 seed, int projects)
{
    Outcome out;
    QSqlDatabase target = projekt.connection();
    Maker m(seed);
    const QList<PF::Column> &pc = PF::ProjectColumns();
    const QList<PF::Column> &rc = PF::WorkRecordColumns();
    const QList<Db::Column> pf = fitBoth(source, target, QStringLiteral("Projekt"), pc);
    const QList<Db::Column> rf = fitBoth(source, target, QStringLiteral("Std"), rc);
    QStringList recordNames;
    for (const PF::Column &c : rc)
        recordNames << QLatin1String(c.name);
    const QString recordColumns = recordNames.join(QStringLiteral(", "));
    static const int counts[] = {0, 1, 11, 23};

    for (int p = 0; p < projects; ++p) {
        const QString where = QStringLiteral("Projekt %1").arg(p + 1);
        try {
            // Every second project may hold characters without a 1252 byte; the others never do,
            // so both kinds of file content are tried.
            m.setForeign(p % 2 == 1);
            QVariantList project;
            for (int i = 0; i < pc.size(); ++i)
                project << valueOf(pc[i], pf[i], m);
            // The first four projects take the fixed counts 0, 1, 11 and 23, so a run needs at
            // least four to cover them; later ones have 0 to 15 records.
            const int n = p < int(std::size(counts)) ? counts[p] : m.below(16);
            QList<QVariantList> records;
            for (int r = 0; r < n; ++r) {
                QVariantList rec;
                for (int i = 0; i < rc.size(); ++i)
                    rec << valueOf(rc[i], rf[i], m);
                records << rec;
            }

            qint64 id = 0;
            // The project goes in first, because its new id is the ProjektID of each record. An
            // error is thrown out of the lambda, so a project that failed to store is not counted
            // below.
            Db::inWriteTransaction(source, QStringLiteral("Projekt"), [&] {
                QVariant counter;
                QString err;
                if (!Db::insertRow(source, QStringLiteral("Projekt"), ProjectColumns.split(QStringLiteral(", ")), project,
                                   QStringLiteral("id"), &counter, &err))
                    throw DbError(err);
                id = counter.toLongLong();
                for (const QVariantList &rec : records)
                    if (!Db::exec(source, QStringLiteral("INSERT INTO Std (ProjektID, %1) VALUES (?, %2)").arg(recordColumns, marks(int(rc.size()))),
                                  QVariantList{id} + rec, &err))
                        throw DbError(err);
            });
            // Noted before the export, so the source id is known to the caller even when a later
            // step throws; `made` can therefore be longer than `imported`.
            out.made << id;
            ++out.projects;
            out.records += n;

            const QString path = QDir(folder).filePath(QStringLiteral("p%1.txt").arg(p + 1));
            const PF::ExportResult written = PF::ExportProjectFiles(source, project, id, path);
            out.utf8Files += int(written.utf8Files.size());
            if (written.workRecords != n || !written.unreadable.isEmpty())
                out.differences << QStringLiteral("%1: %2 von %3 Leistungsbögen geschrieben, nicht lesbar: %4")
                                       .arg(where)
                                       .arg(written.workRecords)
                                       .arg(n)
                                       .arg(written.unreadable.join(QStringLiteral("; ")));

            // The second file's name is derived from the first, as the two belong together.
            const qint64 back = PF::StoreProjectImport(projekt, PF::ReadProjectFile(path, target),
                                                       PF::ReadWorkRecordFile(PF::WorkRecordFileName(path), target));
            out.imported << back;

            // What was made, as the source stored it, against what came back.
            const QString projectSql = QStringLiteral("SELECT %1 FROM Projekt WHERE id = ?").arg(ProjectColumns);
            const QVariantList stored = rows(source, projectSql, {id}).value(0);
            // The first comparison shows what the source database itself changed, marked
            // "(Quelle)". The second starts from the stored values, so such a change is not
            // reported again as a fault of the files.
            compare(pc, ProjectCompared, project, stored, false, where + QStringLiteral(" (Quelle)"), &out.differences);
            compare(pc, ProjectCompared, stored, rows(target, projectSql, {back}).value(0), true, where, &out.differences);
            // Records have no key in common, so they are paired by their place in id order; a
            // changed order would appear as differing values.
            const QString recordSql = QStringLiteral("SELECT %1 FROM Std WHERE ProjektID = ? ORDER BY id").arg(recordColumns);
            const QList<QVariantList> before = rows(source, recordSql, {id}), after = rows(target, recordSql, {back});
            if (before.size() != n || after.size() != n)
                out.differences << QStringLiteral("%1: %2 Leistungsbögen gemacht, %3 zurück").arg(where).arg(n).arg(after.size());
            QList<int> all;
            for (int i = 0; i < rc.size(); ++i)
                all << i;
            // Only pairs present on both sides are compared; a missing record is already reported
            // by the count above.
            for (int r = 0; r < std::min(before.size(), after.size()); ++r) {
                const QString at = QStringLiteral("%1, Leistungsbogen %2").arg(where).arg(r + 1);
                compare(rc, all, records.value(r), before[r], false, at + QStringLiteral(" (Quelle)"), &out.differences);
                compare(rc, all, before[r], after[r], true, at, &out.differences);
            }
        } catch (const std::exception &e) {
            out.differences << QStringLiteral("%1: %2").arg(where, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

} // namespace lb::roundtrip
