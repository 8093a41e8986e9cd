#include "projects/Surcharges.h"

#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/QueryTemplate.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <charconv>
#include <cmath>

namespace lb {

namespace {

constexpr qint64 DaySeconds = 86400;

// A wall-clock instant as whole seconds (Julian day * 86400 + second of the day): the calculation reads,
// compares and writes thousands of them, so it works without QDateTime parsing and formatting.
using Stamp = qint64;

Stamp stampOf(const QDateTime &dt)
{
    return dt.date().toJulianDay() * DaySeconds + dt.time().msecsSinceStartOfDay() / 1000;
}

QDateTime dateTimeOf(Stamp s)
{
    return WallClock(QDate::fromJulianDay(s / DaySeconds), QTime::fromMSecsSinceStartOfDay(int(s % DaySeconds) * 1000));
}

qint64 secondOfDay(Stamp s)
{
    return s % DaySeconds;
}

Stamp dateOf(Stamp s)
{
    return s - s % DaySeconds;
}

int digits(const QChar *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = p[i].unicode() - '0';
        if (d < 0 || d > 9)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// A stored date-time ("YYYY-MM-DD HH:MM:SS") read field by field; other forms through DbDate. False for null.
bool readStamp(const QVariant &v, Stamp *out)
{
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.size() == 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') && s.at(13) == QLatin1Char(':') &&
            s.at(16) == QLatin1Char(':')) {
            const QChar *p = s.constData();
            const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2), h = digits(p + 11, 2),
                      mi = digits(p + 14, 2), se = digits(p + 17, 2);
            const QDate date(y, mo, d);
            if (date.isValid() && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 && se < 60) {
                *out = date.toJulianDay() * DaySeconds + h * 3600 + mi * 60 + se;
                return true;
            }
        }
    }
    const QDateTime dt = DbDate::fromDb(v);
    if (!dt.isValid())
        return false;
    *out = stampOf(dt);
    return true;
}

// The stored form of a stamp.
QString storedText(Stamp s)
{
    const QDate d = QDate::fromJulianDay(s / DaySeconds);
    const int sec = int(s % DaySeconds);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), sec / 3600,
                                sec / 60 % 60, sec % 60);
    return QString::fromLatin1(buf, n);
}

struct Window {
    int day;
    qint64 from, to; // seconds of the day, both inclusive
    double factor;
};

struct Piece {
    Stamp start, stop;
    double real, billed, factor;
};

class Cutter {
public:
    Cutter(const QList<Window> &windows, int step) : m_windows(windows), m_step(step) {}

    // One record into `out` (at most three pieces).
    void cut(int day, Stamp start, Stamp end, double billed, QList<Piece> &out) const
    {
        double fS = 1.0, fE = 1.0;
        int iS = -1, iE = -1;
        FindSurchargeFactor(day, start, fS, iS);
        FindSurchargeFactor(day, end, fE, iE);
        if (fS == fE) {
            AddSurchargePiece(start, end, billed, fS, out);
            return;
        }
        // The first cut: the end of the start's window on the start's date; a start in no window is cut
        // where the end's window begins, on the end's date. (fS != fE: at least one of them has a window.)
        Stamp s = iS >= 0 ? dateOf(start) + m_windows[iS].to : dateOf(end) + m_windows[iE].from;
        // Windows may overlap: no cut leaves the record or goes back before the one before it.
        s = bounded(s, start, end);
        AddSurchargePiece(start, s, billed, fS, out);
        const Stamp probe = s + 60;
        if (FindSurchargeFactor(day, probe, fS, iS) && fS != fE) {
            // The window after the first ends on the probe's date, which is the next day past midnight.
            const Stamp m = bounded(dateOf(probe) + m_windows[iS].to, s, end);
            AddSurchargePiece(s, m, billed, fS, out);
            s = m;
        } else if (fS != fE) {
            AddSurchargePiece(s, s, billed, fS, out); // the probe found no window: an empty middle piece
        }
        AddSurchargePiece(s, end, billed, fE, out);
    }

private:
    static Stamp bounded(Stamp t, Stamp lo, Stamp hi) { return t > hi ? std::max(hi, lo) : std::max(t, lo); }

    // The first window of `day` that holds the time of day of `t`; factor and index unchanged when none.
    bool FindSurchargeFactor(int day, Stamp t, double &factor, int &index) const
    {
        const qint64 tt = secondOfDay(t);
        for (int i = 0; i < m_windows.size(); ++i) {
            const Window &w = m_windows[i];
            if (w.day == day && w.from <= tt && tt <= w.to) {
                factor = w.factor;
                index = i;
                return true;
            }
        }
        return false;
    }

    void AddSurchargePiece(Stamp start, Stamp stop, double billed, double factor, QList<Piece> &out) const
    {
        if (billed == 0)
            factor = 1.0;
        // Hours to two places, half up: Trunc(hours * 100 + 0.5), in whole seconds.
        const qint64 hundredths = ((stop - start) * 100 + 1800) / 3600;
        const qint64 minutes = hundredths * 60 / 100;
        qint64 r = minutes;
        if (m_step != 0 && minutes % m_step != 0)
            r = minutes + m_step - minutes % m_step;
        if (r <= 0 && billed != 0)
            return; // empty or backwards
        if (billed == 0)
            r = 0;
        out << Piece{start, stop, double(hundredths) / 100, double(r) / 60, factor};
    }

    const QList<Window> &m_windows;
    int m_step;
};

QList<Window> windowsOf(const QList<SurchargeWindow> &list)
{
    QList<Window> out;
    out.reserve(list.size());
    for (const SurchargeWindow &w : list)
        out << Window{w.day, w.from.isValid() ? w.from.msecsSinceStartOfDay() / 1000 : 0,
                      w.to.isValid() ? w.to.msecsSinceStartOfDay() / 1000 : 0, w.factor};
    return out;
}

QList<Window> readWindows(QSqlDatabase db, int kdnr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, QStringLiteral("SELECT Tag, von, bis, Faktor FROM U_Adr_stdaufschlag WHERE adrkdnr = ? ORDER BY ID"),
                 QVariantList{kdnr}, &err))
        throw DbError(QStringLiteral("Die Aufschläge des Kunden konnten nicht gelesen werden: %1").arg(err));
    QList<Window> out;
    const RowValues row(q); // reads the current row
    while (q.next()) {
        Stamp from = 0, to = 0;
        readStamp(row.value(1), &from);
        readStamp(row.value(2), &to);
        out << Window{row.value(0).toInt(), secondOfDay(from), secondOfDay(to), row.value(3).toDouble()};
    }
    return out;
}

struct Record {
    int id;
    Stamp start, end;
    double billed;
};

int column(const QSqlQuery &q, const char *name)
{
    const int i = q.record().indexOf(QLatin1String(name));
    if (i < 0)
        throw DbError(QStringLiteral("Die Abfragevorlage %1 liefert die Spalte %2 nicht.")
                          .arg(QLatin1String(SurchargeTemplate::WorkRecords), QLatin1String(name)));
    return i;
}

QList<Record> readRecords(QSqlDatabase db, int projectId, int travelTypeId)
{
    const QStringList lines = TemplateLines(QLatin1String(SurchargeTemplate::WorkRecords),
                                            {QStringLiteral("where projektid=%1 and std.typ<>%2").arg(projectId).arg(travelTypeId),
                                             QStringLiteral("order by datum")});
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, Db::resolveGermanOrder(db, Db::translate(lines.join(QLatin1Char('\n')))), QVariantList{}, &err))
        throw DbError(QStringLiteral("Die Leistungsbogen des Projekts konnten nicht gelesen werden: %1").arg(err));
    const int id = column(q, "id"), start = column(q, "Datum"), end = column(q, "DatumEnde"),
              billed = column(q, "DauerAbrechnung");
    QList<Record> out;
    const RowValues row(q);
    while (q.next()) {
        Record r{row.value(id).toInt(), 0, 0, row.value(billed).toDouble()};
        // Without start or end there is nothing to cut.
        if (readStamp(row.value(start), &r.start) && readStamp(row.value(end), &r.end))
            out << r;
    }
    return out;
}

// The dates from `first` to `last` that stand exactly once in Feiertage (as a date at midnight).
QSet<qint64> readHolidays(QSqlDatabase db, Stamp first, Stamp last)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, QStringLiteral("SELECT Tag FROM Feiertage WHERE Tag >= ? AND Tag <= ?"),
                 QVariantList{storedText(dateOf(first)), storedText(dateOf(last))}, &err))
        throw DbError(QStringLiteral("Die Feiertage konnten nicht gelesen werden: %1").arg(err));
    QHash<qint64, int> count;
    const RowValues row(q);
    while (q.next()) {
        Stamp s = 0;
        if (readStamp(row.value(0), &s) && secondOfDay(s) == 0)
            ++count[s];
    }
    QSet<qint64> out;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() == 1)
            out.insert(it.key());
    return out;
}

int dayNumber(Stamp s)
{
    // Julian day 0 was a Monday.
    return int((s / DaySeconds + 1) % 7) + 1;
}

// A number as an SQL literal: its shortest exact form.
QString numberLiteral(double v)
{
    return std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QStringLiteral("NULL");
}

// Replaces the connection's pieces in one transaction. Rows go in in blocks, their values written into
// the statement: all of them are numbers and dates the program made, and thousands of bound values cost
// the driver more than the engine's work.
// The pieces of one calculation, cut but not stored yet.
struct Calculation {
    QList<Record> records;
    QList<QList<Piece>> pieces; // per record
    SurchargeRun run;
};

// Replaces the connection's tmp_stunden by the pieces; inside the caller's write transaction.
void writePieces(QSqlDatabase db, const Calculation &calc)
{
    constexpr int Block = 500;
    const QString head = QStringLiteral(
        "INSERT INTO tmp_stunden (orgstdid, NeuStart, NeuStop, neuReal, neuAbrechnung, Rabatt, Aufschlag) VALUES ");
    QString err;
    auto fail = [&] {
        throw DbError(QStringLiteral("Die Aufschlagsberechnung konnte nicht gespeichert werden: %1").arg(err));
    };
    // A session the server reopened inside the retry starts without its table.
    if (!Db::emptySessionScratch(db, &err))
        fail();
    QString sql;
    int rows = 0;
    auto flush = [&] {
        if (rows > 0 && !Db::exec(db, sql, {}, &err))
            fail();
        rows = 0;
    };
    for (int r = 0; r < calc.records.size(); ++r)
        for (const Piece &p : calc.pieces[r]) {
            if (rows == 0)
                sql = head;
            else
                sql += QLatin1Char(',');
            sql += QStringLiteral("(%1,'%2','%3',%4,%5,1,%6)")
                       .arg(QString::number(calc.records[r].id), storedText(p.start), storedText(p.stop), numberLiteral(p.real),
                            numberLiteral(p.billed), numberLiteral(p.factor));
            if (++rows == Block)
                flush();
        }
    flush();
}

// Products of three decimals need more than 64 bits.
__extension__ typedef __int128 Wide;

// The exact decimal of a double: its shortest form, at most six places behind the point.
struct Decimal {
    Wide mantissa = 0;
    int scale = 0;
};

Decimal decimalOf(double v)
{
    constexpr int MaxScale = 6;
    Decimal d;
    if (!std::isfinite(v))
        return d;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return d;
    bool negative = false, fraction = false;
    int dropped = -1; // first digit past MaxScale
    for (const char *p = buf; p != res.ptr; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            fraction = true;
        } else if (!fraction || d.scale < MaxScale) {
            d.mantissa = d.mantissa * 10 + (*p - '0');
            if (fraction)
                ++d.scale;
        } else if (dropped < 0) {
            dropped = *p - '0';
        }
    }
    if (dropped >= 5)
        ++d.mantissa;
    if (negative)
        d.mantissa = -d.mantissa;
    return d;
}

} // namespace

int SurchargeDayNumber(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

QList<SurchargePiece> CutAtSurchargeWindows(const QList<SurchargeWindow> &windows, int day, int id, const QDateTime &start,
                                            const QDateTime &end, double billed, int roundingStep)
{
    const QList<Window> w = windowsOf(windows);
    QList<Piece> pieces;
    Cutter(w, roundingStep).cut(day, stampOf(start), stampOf(end), billed, pieces);
    QList<SurchargePiece> out;
    for (const Piece &p : pieces)
        out << SurchargePiece{id, dateTimeOf(p.start), dateTimeOf(p.stop), p.real, p.billed, 1.0, p.factor};
    return out;
}

QList<SurchargeWindow> ReadSurchargeWindows(QSqlDatabase db, int kdnr)
{
    QList<SurchargeWindow> out;
    for (const Window &w : readWindows(db, kdnr))
        out << SurchargeWindow{w.day, QTime::fromMSecsSinceStartOfDay(int(w.from) * 1000),
                               QTime::fromMSecsSinceStartOfDay(int(w.to) * 1000), w.factor};
    return out;
}

namespace {

Calculation calculate(QSqlDatabase db, int projectId, int customerKdNr, int travelTypeId, int roundingStep)
{
    QString err;
    if (!Db::ensureSessionScratch(db, &err))
        throw DbError(err);
    const QList<Window> windows = readWindows(db, customerKdNr);
    Calculation calc;
    calc.records = readRecords(db, projectId, travelTypeId);
    const QList<Record> &records = calc.records;
    QSet<qint64> holidays;
    if (!records.isEmpty()) {
        Stamp first = records.first().start, last = first;
        for (const Record &r : records) {
            first = std::min(first, r.start);
            last = std::max(last, r.start);
        }
        holidays = readHolidays(db, first, last);
    }
    const Cutter cutter(windows, roundingStep);
    calc.pieces.resize(records.size());
    calc.run.records = int(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        const int day = holidays.contains(dateOf(r.start)) ? 1 : dayNumber(r.start);
        cutter.cut(day, r.start, r.end, r.billed, calc.pieces[i]);
        calc.run.pieces += int(calc.pieces[i].size());
    }
    return calc;
}

} // namespace

SurchargeRun ComputeSurcharges(QSqlDatabase db, int projectId, int customerKdNr, int travelTypeId, int roundingStep)
{
    const Calculation calc = calculate(db, projectId, customerKdNr, travelTypeId, roundingStep);
    Db::inWriteTransaction(db, QStringLiteral("tmp_stunden"), [&] { writePieces(db, calc); });
    return calc.run;
}

SurchargeRun ComputeSurchargesInTransaction(QSqlDatabase db, int projectId, int customerKdNr, int travelTypeId,
                                            int roundingStep)
{
    if (!Db::inTransaction(db))
        throw DbError(QStringLiteral("Die Aufschlagsberechnung braucht hier eine offene Schreibtransaktion."));
    const Calculation calc = calculate(db, projectId, customerKdNr, travelTypeId, roundingStep);
    writePieces(db, calc);
    return calc.run;
}

qint64 SurchargeNetCents(double rate, double hours, double factor)
{
    const Decimal a = decimalOf(rate), b = decimalOf(hours), c = decimalOf(factor);
    Wide product = a.mantissa * b.mantissa * c.mantissa;
    int scale = a.scale + b.scale + c.scale - 2; // places below the cent
    if (scale <= 0) {
        for (; scale < 0; ++scale)
            product *= 10;
        return qint64(product);
    }
    Wide unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    const Wide half = unit / 2;
    return qint64(product >= 0 ? (product + half) / unit : -((-product + half) / unit));
}

double SurchargeNetAmount(double rate, double hours, double factor)
{
    return double(SurchargeNetCents(rate, hours, factor)) / 100;
}

void AddSurchargeNetField(Dataset &sums)
{
    const QString net = QStringLiteral("gesamtnetto");
    sums.addCalcField(net, FieldKind::Float);
    sums.setDisplay(net, net, 0, QStringLiteral("#,#0.00 €"));
    sums.OnCalcFields = [net](Dataset &ds) {
        ds[net].SetAsFloat(SurchargeNetAmount(ds.value(QStringLiteral("Stdnetto")).toDouble(),
                                            ds.value(QStringLiteral("Stunden")).toDouble(),
                                            ds.value(QStringLiteral("Aufschlag")).toDouble()));
    };
}

} // namespace lb
