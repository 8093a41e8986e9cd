#include "bench/Generator.h"

#include "bench/Vocabulary.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"
#include "records/WorkRecordRules.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace lb::bench {

QDate easterSunday(int year)
{
    // Anonymous Gregorian computus.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    return QDate(year, n / 31, n % 31 + 1);
}

QList<Holiday> federalHolidays(int year)
{
    const QDate easter = easterSunday(year);
    const QList<Holiday> all{
        {QDate(year, 1, 1), QStringLiteral("Neujahr")},
        {easter.addDays(-2), QStringLiteral("Karfreitag")},
        {easter.addDays(1), QStringLiteral("Ostermontag")},
        {QDate(year, 5, 1), QStringLiteral("Tag der Arbeit")},
        {easter.addDays(39), QStringLiteral("Christi Himmelfahrt")},
        {easter.addDays(50), QStringLiteral("Pfingstmontag")},
        {QDate(year, 10, 3), QStringLiteral("Tag der Deutschen Einheit")},
        {QDate(year, 12, 25), QStringLiteral("1. Weihnachtstag")},
        {QDate(year, 12, 26), QStringLiteral("2. Weihnachtstag")},
    };
    // Ascension can fall on 1 May; one row per date, since the surcharge test counts a date with two
    // rows as no holiday at all.
    QList<Holiday> out;
    for (const Holiday &h : all) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Holiday &o) { return o.date == h.date; });
        if (same != out.end())
            same->name += QStringLiteral(" / ") + h.name;
        else
            out.append(h);
    }
    std::sort(out.begin(), out.end(), [](const Holiday &x, const Holiday &y) { return x.date < y.date; });
    return out;
}

namespace {

constexpr int kRangeSize = 100000;   // numbers per employee, as the employees window hands them out
constexpr int kFirstRange = 100000;  // start of the first employee's range
constexpr int kRecordsPerRange = 97000; // leaves room for gaps in a range of the usual size
constexpr int kFirstKdnr = 10001;    // lowest customer number
constexpr int kBatch = 50000;        // rows per transaction
constexpr int kOpenDays = 90;        // records younger than this are mostly not yet closed

// Own draws on top of mt19937 (whose output the standard fixes), so a seed gives the same data with
// every standard library; the std distributions differ between implementations.
class Rng {
public:
    explicit Rng(quint32 seed) : m_gen(seed) {}
    int below(int n) { return n <= 0 ? 0 : int((quint64(m_gen()) * quint64(n)) >> 32); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return m_gen() * (1.0 / 4294967296.0); }
    bool chance(double p) { return unit() < p; }
    template<class C>
    const auto &pick(const C &c) { return c[below(int(c.size()))]; }

private:
    std::mt19937 m_gen;
};

class Weighted {
public:
    void add(double w)
    {
        m_total += std::max(0.0, w);
        m_cum.push_back(m_total);
    }
    bool empty() const { return m_total <= 0; }
    int pick(Rng &rng) const
    {
        const double x = rng.unit() * m_total;
        const auto it = std::upper_bound(m_cum.begin(), m_cum.end(), x);
        return int(std::min<std::ptrdiff_t>(it - m_cum.begin(), std::ptrdiff_t(m_cum.size()) - 1));
    }

private:
    std::vector<double> m_cum;
    double m_total = 0;
};

// Stored date-time texts for day offsets from the first generated day, cached: a million records
// need several million of them, and the day part repeats.
class Stamps {
public:
    explicit Stamps(QDate first) : m_first(first)
    {
        m_times.reserve(1440);
        for (int m = 0; m < 1440; ++m)
            m_times.append(DbDate::timeToDb(QTime(m / 60, m % 60)).mid(10)); // " HH:MM:SS"
    }
    QDate date(int day) const { return m_first.addDays(day); }
    int dayOf(QDate d) const { return int(m_first.daysTo(d)); }
    const QString &midnight(int day) { return slot(day).full; }
    QString at(int day, int minute)
    {
        day += minute / 1440;
        minute %= 1440;
        return slot(day).prefix + m_times.at(minute);
    }

private:
    struct Day {
        QString prefix; // "YYYY-MM-DD"
        QString full;   // "YYYY-MM-DD 00:00:00"
    };
    const Day &slot(int day)
    {
        auto it = m_days.find(day);
        if (it == m_days.end()) {
            const QString full = DbDate::toDb(m_first.addDays(day));
            it = m_days.insert(day, Day{full.left(10), full});
        }
        return it.value();
    }
    QDate m_first;
    QStringList m_times;
    QHash<int, Day> m_days;
};

// One INSERT run again for every row. SQLite: prepared once, run per row. PostgreSQL: rows go in
// multi-row statements, one round trip for many; a table whose new ids are needed inserts row by row
// and reads the id back (the driver's last insert id is no row id there). flush() sends what waits.
class Insert {
public:
    // columns: comma-separated names.
    Insert(QSqlDatabase db, QString table, const QString &columns, bool returnsId = false)
        : m_db(db), m_q(db), m_table(std::move(table)), m_columns(int(columns.count(QLatin1Char(','))) + 1),
          m_pg(Db::dialect(db) == Dialect::PostgreSQL), m_returnsId(returnsId)
    {
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, columns);
    }
    bool prepare(QString *error)
    {
        if (m_pg && !m_returnsId)
            return true; // prepared with the first full batch
        QString sql = m_head + tuples(1);
        if (m_pg)
            sql += QStringLiteral(" RETURNING id");
        return m_q.prepare(sql) || fail(m_q, error);
    }
    Insert &operator<<(const QVariant &v)
    {
        m_rows << v;
        return *this;
    }
    bool exec(QString *error)
    {
        if (m_pg && !m_returnsId)
            return m_rows.size() < qsizetype(m_columns) * kRows || send(m_batch, kRows, error);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_q.bindValue(int(i), m_rows.at(i));
        m_rows.clear();
        if (!m_q.exec())
            return fail(m_q, error);
        m_lastId = m_pg ? (m_q.next() ? m_q.value(0).toInt() : 0) : m_q.lastInsertId().toInt();
        return true;
    }
    bool flush(QString *error)
    {
        if (m_rows.isEmpty())
            return true;
        QSqlQuery rest(m_db);
        return send(rest, int(m_rows.size() / m_columns), error);
    }
    int lastId() const { return m_lastId; }

private:
    static constexpr int kRows = 400; // rows per statement: well below PostgreSQL's limit of values

    QString tuples(int rows) const
    {
        QStringList marks;
        for (int i = 0; i < m_columns; ++i)
            marks << QStringLiteral("?");
        const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList all;
        for (int r = 0; r < rows; ++r)
            all << one;
        return all.join(QLatin1Char(','));
    }
    bool send(QSqlQuery &q, int rows, QString *error)
    {
        if (q.lastQuery().isEmpty() && !q.prepare(m_head + tuples(rows)))
            return fail(q, error);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            q.bindValue(int(i), m_rows.at(i));
        m_rows.clear();
        return q.exec() || fail(q, error);
    }
    bool fail(const QSqlQuery &q, QString *error)
    {
        m_rows.clear();
        *error = QStringLiteral("%1: %2").arg(m_table, q.lastError().text());
        return false;
    }

    QSqlDatabase m_db;
    QSqlQuery m_q, m_batch{m_db};
    QString m_table, m_head;
    int m_columns;
    bool m_pg, m_returnsId;
    QVariantList m_rows;
    int m_lastId = 0;
};

struct HourType {
    int id = 0;
    bool exact = false;
    bool billable = false;
    bool travel = false;
};

struct Employee {
    QString name, first, initials;
    int id = 0;
    int from = 0, to = 0;
    int firstDay = 0, lastDay = 0; // active period (day offsets)
    double weight = 1;
    bool manager = false;
    bool active = true;
    int records = 0, projects = 0;
    int nextNr = 0, nextProjectNr = 0;
};

struct Customer {
    int kdnr = 0;
    QString town;
    int km = 0;
    double minHours = 0;
    int cycle = 15;
    double rate = 0;
    QStringList contacts;
    std::vector<int> ownTypes; // indexes into the hour types
};

struct Project {
    int id = 0, nr = 0;
    int customer = 0, leader = 0;
    int firstDay = 0, lastDay = 0;
    QString title;
    bool closed = false;
    int closedDay = 0;
    QString closedBy, recnr;
};

QVariant textOrNull(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

class Builder {
public:
    Builder(QSqlDatabase db, const GenOptions &o, std::function<void(int)> progress)
        : m_db(std::move(db)), m_o(o), m_rng(o.seed), m_progress(std::move(progress)),
          m_until(o.until.isValid() ? o.until : QDate::currentDate()),
          m_first(m_until.addYears(-o.years).addDays(1)), m_days(int(m_first.daysTo(m_until)) + 1),
          m_stamps(m_first)
    {
    }

    bool run(QString *error);

private:
    bool fail(const QString &msg)
    {
        if (m_error.isEmpty())
            m_error = msg;
        return false;
    }
    bool exec(const QString &sql, QSqlQuery *out = nullptr)
    {
        QString err;
        if (Db::exec(m_db, sql, {}, &err, out))
            return true;
        return fail(QStringLiteral("%1: %2").arg(sql, err));
    }
    bool row(Insert &ins)
    {
        if (!ins.exec(&m_error))
            return false;
        if (++m_pending >= kBatch) {
            m_pending = 0;
            return exec(QStringLiteral("COMMIT")) && exec(QStringLiteral("BEGIN"));
        }
        return true;
    }
    void report(int percent)
    {
        if (m_progress && percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress(percent);
        }
    }

    bool checkTarget();
    bool fastMode();
    void restoreMode();
    void planHolidays();
    void planEmployees();
    void planWorkload();
    bool loadHourTypes();
    bool makeCustomers();
    void planProjects();
    bool makeEmployees();
    bool makeProjects();
    bool makeHolidays();
    bool makeRecords();

    QString employeeMail(const Employee &e) const
    {
        return words::asciiSlug(e.first) + QLatin1Char('.') + words::asciiSlug(e.name) +
               QStringLiteral("@service.example");
    }
    const QString &anyManager()
    {
        return m_employees[size_t(m_rng.pick(m_managers))].initials;
    }
    int monthIndex(QDate d) const { return (d.year() - m_first.year()) * 12 + d.month() - 1; }
    int projectFor(int day);
    QString workText(const Customer &c);

    QSqlDatabase m_db;
    GenOptions m_o;
    Rng m_rng;
    std::function<void(int)> m_progress;
    const QDate m_until, m_first;
    const int m_days;
    Stamps m_stamps;
    QString m_error;
    int m_pending = 0;
    int m_lastPercent = -1;

    QString m_oldJournal;
    int m_oldSync = 1;
    int m_oldCache = -2000;
    bool m_journalOff = false;

    QList<Holiday> m_holidays;
    std::vector<char> m_holiday;  // per day
    std::vector<Employee> m_employees;
    std::vector<int> m_managers;  // employee indexes
    std::vector<int> m_workload;  // records per (day, employee)
    std::vector<HourType> m_types;
    int m_standardType = -1, m_travelType = -1;
    std::vector<int> m_otherTypes;
    std::vector<Customer> m_customers;
    Weighted m_popularity;
    std::vector<Project> m_projects;
    std::vector<std::vector<int>> m_projectsByMonth;
};

bool Builder::checkTarget()
{
    if (m_o.employees < 1 || m_o.employees > 1000 || m_o.customers < 1 || m_o.customers > 1000000 ||
        m_o.projects < 0 || m_o.projects > 10000000 || m_o.workRecords < 0 || m_o.workRecords > 100000000 ||
        m_o.years < 1 || m_o.years > 50)
        return fail(QStringLiteral("Ungültige Mengenangaben: 1-1000 Mitarbeiter, 1-1000000 Kunden, 1-50 Jahre, "
                                   "keine negativen Anzahlen."));
    for (const char *table : {"System_MA", "Adr", "U_Adr_Personen", "U_Adr_stdaufschlag", "Projekt", "Std",
                              "Feiertage"}) {
        QSqlQuery q(m_db);
        if (!exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table)), &q))
            return false;
        if (q.next())
            return fail(QStringLiteral("Die Datenbank ist nicht leer (Tabelle %1); Testdaten werden nur in eine "
                                       "leere Leistungsdatenbank geschrieben.")
                            .arg(QLatin1String(table)));
    }
    return true;
}

// The database holds no data yet (checkTarget), so losing it to a crash costs nothing: load without
// journal and without waiting for the disk.
bool Builder::fastMode()
{
    // PostgreSQL keeps its log; only the wait for each commit to reach the disk is dropped.
    if (Db::dialect(m_db) == Dialect::PostgreSQL)
        return exec(QStringLiteral("SET synchronous_commit = off"));
    QSqlQuery q(m_db);
    if (!exec(QStringLiteral("PRAGMA journal_mode"), &q) || !q.next())
        return fail(QStringLiteral("PRAGMA journal_mode: keine Antwort"));
    m_oldJournal = q.value(0).toString();
    if (!exec(QStringLiteral("PRAGMA synchronous"), &q) || !q.next())
        return fail(QStringLiteral("PRAGMA synchronous: keine Antwort"));
    m_oldSync = q.value(0).toInt();
    if (!exec(QStringLiteral("PRAGMA cache_size"), &q) || !q.next())
        return fail(QStringLiteral("PRAGMA cache_size: keine Antwort"));
    m_oldCache = q.value(0).toInt();
    // Another open connection keeps WAL in place; the load is then only slower.
    if (!exec(QStringLiteral("PRAGMA journal_mode=OFF"), &q))
        return false;
    m_journalOff = q.next() && q.value(0).toString().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
    return exec(QStringLiteral("PRAGMA synchronous=OFF")) && exec(QStringLiteral("PRAGMA cache_size=-131072"));
}

void Builder::restoreMode()
{
    QString ignored;
    if (Db::dialect(m_db) == Dialect::PostgreSQL) {
        Db::exec(m_db, QStringLiteral("RESET synchronous_commit"), {}, &ignored);
        return;
    }
    if (!m_oldJournal.isEmpty())
        Db::exec(m_db, QStringLiteral("PRAGMA journal_mode=%1").arg(m_oldJournal), {}, &ignored);
    Db::exec(m_db, QStringLiteral("PRAGMA synchronous=%1").arg(m_oldSync), {}, &ignored);
    Db::exec(m_db, QStringLiteral("PRAGMA cache_size=%1").arg(m_oldCache), {}, &ignored);
}

void Builder::planHolidays()
{
    m_holiday.assign(size_t(m_days), 0);
    for (int y = m_first.year(); y <= m_until.year() + 1; ++y) {
        for (const Holiday &h : federalHolidays(y)) {
            m_holidays.append(h);
            const int d = m_stamps.dayOf(h.date);
            if (d >= 0 && d < m_days)
                m_holiday[size_t(d)] = 1;
        }
    }
}

void Builder::planEmployees()
{
    QSet<QString> taken;
    const bool own = !m_o.ownInitials.isEmpty();
    if (own)
        taken.insert(m_o.ownInitials);
    m_employees.resize(size_t(m_o.employees));
    for (int i = 0; i < m_o.employees; ++i) {
        Employee &e = m_employees[size_t(i)];
        const bool female = m_rng.chance(0.4);
        e.first = female ? m_rng.pick(words::firstNamesFemale()) : m_rng.pick(words::firstNamesMale());
        e.name = m_rng.pick(words::surnames());
        QString ini = e.first.left(1).toUpper() + e.name.left(1).toUpper();
        for (int extra = 1; taken.contains(ini); ++extra)
            ini = e.first.left(1).toUpper() + e.name.left(1).toUpper() +
                  (extra < e.name.size() ? e.name.mid(extra, 1).toUpper() : QString::number(extra));
        taken.insert(ini);
        e.initials = ini.left(5);
        if (i == 0 && own) {
            e.initials = m_o.ownInitials;
            e.name = m_o.ownName.left(20);
            e.first.clear();
        }
        // The first one runs the office; about a third lead projects.
        e.manager = i == 0 || i % 3 == 1;
        e.weight = 0.6 + 0.8 * m_rng.unit();
        e.firstDay = 0;
        e.lastDay = m_days - 1;
        if (i > 0 && m_rng.chance(0.2))
            e.firstDay = int(m_days * (0.05 + 0.65 * m_rng.unit()));
        if (i > 0 && m_rng.chance(0.15)) {
            const int left = int(m_days * (0.25 + 0.6 * m_rng.unit()));
            if (left > e.firstDay + 90) {
                e.lastDay = left;
                e.active = false;
            }
        }
        if (e.manager)
            m_managers.push_back(i);
    }
}

void Builder::planWorkload()
{
    const int E = m_o.employees;
    const size_t cells = size_t(E) * size_t(m_days);
    std::vector<char> off(cells, 0);
    for (int e = 0; e < E; ++e) {
        for (int y = 0; y <= m_days / 365; ++y) {
            for (int block = 0; block < 2; ++block) {
                const int start = m_rng.below(m_days);
                const int len = m_rng.between(5, 12);
                for (int d = start; d < std::min(m_days, start + len); ++d)
                    off[size_t(d) * size_t(E) + size_t(e)] = 1;
            }
        }
    }
    std::vector<double> weight(cells, 0.0);
    std::vector<double> perEmployee(size_t(E), 0.0);
    for (int d = 0; d < m_days; ++d) {
        const int dow = m_stamps.date(d).dayOfWeek();
        double dayWeight = dow == 6 ? 0.05 : dow == 7 ? 0.015 : 1.0;
        if (m_holiday[size_t(d)])
            dayWeight = std::min(dayWeight, 0.02);
        for (int e = 0; e < E; ++e) {
            const Employee &emp = m_employees[size_t(e)];
            const size_t cell = size_t(d) * size_t(E) + size_t(e);
            const double jitter = 0.4 + 1.2 * m_rng.unit();
            if (d >= emp.firstDay && d <= emp.lastDay && !off[cell]) {
                weight[cell] = dayWeight * emp.weight * jitter;
                perEmployee[size_t(e)] += weight[cell];
            }
        }
    }

    // Records per employee by weight, but no more than the usual range holds as long as the staff
    // can take the total; the surplus goes to the others.
    const qint64 n = m_o.workRecords;
    const bool capped = n <= qint64(E) * kRecordsPerRange;
    std::vector<qint64> target(size_t(E), 0);
    std::vector<char> full(size_t(E), 0);
    qint64 left = n;
    for (bool again = true; again && left > 0;) {
        again = false;
        double free = 0;
        for (int e = 0; e < E; ++e)
            if (!full[size_t(e)])
                free += perEmployee[size_t(e)];
        if (free <= 0)
            break;
        qint64 handed = 0;
        for (int e = 0; e < E; ++e) {
            if (full[size_t(e)])
                continue;
            qint64 share = qint64(double(left) * perEmployee[size_t(e)] / free);
            if (capped && target[size_t(e)] + share >= kRecordsPerRange) {
                share = kRecordsPerRange - target[size_t(e)];
                full[size_t(e)] = 1;
                again = true;
            }
            target[size_t(e)] += share;
            handed += share;
        }
        left -= handed;
    }
    // Rounding leftovers, one each to employees with room.
    for (bool gave = true; gave && left > 0;) {
        gave = false;
        for (int e = 0; e < E && left > 0; ++e) {
            if (perEmployee[size_t(e)] > 0 && (!capped || target[size_t(e)] < kRecordsPerRange)) {
                ++target[size_t(e)];
                --left;
                gave = true;
            }
        }
    }
    target[0] += left;

    // Systematic sampling over each employee's days: exactly the target, spread by the weights.
    m_workload.assign(cells, 0);
    for (int e = 0; e < E; ++e) {
        Employee &emp = m_employees[size_t(e)];
        emp.records = int(target[size_t(e)]);
        if (emp.records == 0)
            continue;
        const double step = perEmployee[size_t(e)] / double(emp.records);
        double next = step * m_rng.unit();
        double cum = 0;
        int made = 0;
        size_t last = size_t(e);
        for (int d = 0; d < m_days && made < emp.records; ++d) {
            const size_t cell = size_t(d) * size_t(E) + size_t(e);
            if (weight[cell] <= 0)
                continue;
            last = cell;
            cum += weight[cell];
            while (next < cum && made < emp.records) {
                ++m_workload[cell];
                ++made;
                next += step;
            }
        }
        m_workload[last] += emp.records - made;
    }
}

bool Builder::loadHourTypes()
{
    auto read = [&]() {
        m_types.clear();
        QSqlQuery q(m_db);
        if (!exec(QStringLiteral("SELECT id, exakt, Abrechnen, Anfahrt, COALESCE(AdrKdNr, 0) FROM U_Std_Typen "
                                 "ORDER BY id"),
                  &q))
            return false;
        while (q.next()) {
            if (q.value(4).toInt() != 0)
                continue;
            m_types.push_back({q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toInt() != 0,
                               q.value(3).toInt() != 0});
        }
        return true;
    };
    if (!read())
        return false;
    // General types of a typical installation, added beside whatever the new database brings.
    Insert ins(m_db, QStringLiteral("U_Std_Typen"),
               QStringLiteral("Bezeichnung,exakt,Unterschrift,AdrKdNr,Abrechnen,Anfahrt"));
    if (!ins.prepare(&m_error))
        return false;
    struct Def {
        const char *name;
        int exact, sign, billable, travel;
    };
    QList<Def> defs{{"Fernwartung", 1, 0, 1, 0}, {"Schulung", 0, 1, 1, 0}, {"Garantie / Kulanz", 0, 1, 0, 0}};
    if (std::none_of(m_types.begin(), m_types.end(), [](const HourType &t) { return t.id == 2; }))
        defs.prepend({"Arbeitszeit", 0, 1, 1, 0});
    if (std::none_of(m_types.begin(), m_types.end(), [](const HourType &t) { return t.travel; }))
        defs.prepend({"Anfahrt", 0, 0, 1, 1});
    for (const Def &d : defs) {
        ins << QString::fromUtf8(d.name) << d.exact << d.sign << 0 << d.billable << d.travel;
        if (!row(ins))
            return false;
    }
    if (!ins.flush(&m_error) || !read())
        return false;
    // The standard type of a new installation is 2.
    for (int i = 0; i < int(m_types.size()); ++i)
        if (m_types[size_t(i)].id == 2 && !m_types[size_t(i)].travel)
            m_standardType = i;
    for (int i = 0; i < int(m_types.size()); ++i) {
        const HourType &t = m_types[size_t(i)];
        if (t.travel && m_travelType < 0)
            m_travelType = i;
        else if (!t.travel && m_standardType < 0 && !t.exact)
            m_standardType = i;
    }
    for (int i = 0; i < int(m_types.size()); ++i)
        if (!m_types[size_t(i)].travel && i != m_standardType)
            m_otherTypes.push_back(i);
    if (m_standardType < 0 || m_travelType < 0)
        return fail(QStringLiteral("Die Stunden-Typen konnten nicht angelegt werden."));
    return true;
}

bool Builder::makeCustomers()
{
    Insert adr(m_db, QStringLiteral("Adr"),
               QStringLiteral("KDNR,NAME1,VORNAME,TYP,ANGELEGT,GEAENDERT,STRASSE,PLZ,ORT,TELEFON1,TELEFAX,WWW,EMAIL,"
                              "BEMERKUNG,kunde,Lieferant,Serienbrief,Anrede,MA,MinDauer,Stdzyklus,Stdnetto,design,km,"
                              "kmpreis,kmpauschale,deaktiviert"));
    Insert person(m_db, QStringLiteral("U_Adr_Personen"),
                  QStringLiteral("ADR_KDNr,NAME,VORNAME,FUNKTION,DURCHWAHL,EMAIL"), true);
    Insert comm(m_db, QStringLiteral("U_ADR_Personen_Kommunikation"), QStringLiteral("PersonID,Typ,Text"));
    Insert window(m_db, QStringLiteral("U_Adr_stdaufschlag"), QStringLiteral("adrkdnr,Tag,von,bis,Faktor"));
    Insert type(m_db, QStringLiteral("U_Std_Typen"),
                QStringLiteral("Bezeichnung,exakt,Unterschrift,AdrKdNr,Abrechnen,Anfahrt"), true);
    if (!adr.prepare(&m_error) || !person.prepare(&m_error) || !comm.prepare(&m_error) ||
        !window.prepare(&m_error) || !type.prepare(&m_error))
        return false;
    QSqlQuery q(m_db);
    if (!exec(QStringLiteral("SELECT id FROM U_Typ_Kommunikation WHERE Kommunikationstyp = 'Mobil'"), &q))
        return false;
    const int mobileType = q.next() ? q.value(0).toInt() : 0;
    q.finish();

    const QStringList designs{QStringLiteral("Kolma"), QStringLiteral("werkraum9"), QStringLiteral("VQT")};
    const QStringList remarks{QStringLiteral("Rechnung nur per E-Mail."), QStringLiteral("Nur vormittags erreichbar."),
                              QStringLiteral("Schlüssel beim Nachbarn."), QStringLiteral("Zahlt per Lastschrift.")};
    const QList<double> kmPrices{0.0, 0.30, 0.42, 0.50, 0.60};
    const QList<double> flatRates{0.0, 0.0, 0.0, 15.0, 20.0, 25.0, 35.0, 45.0};
    auto hm = [](int h, int m) { return DbDate::timeToDb(QTime(h, m)); };

    // Popularity: a few big customers get most of the work.
    std::vector<int> rank(size_t(m_o.customers));
    for (int i = 0; i < m_o.customers; ++i)
        rank[size_t(i)] = i;
    for (int i = m_o.customers - 1; i > 0; --i)
        std::swap(rank[size_t(i)], rank[size_t(m_rng.below(i + 1))]);

    m_customers.resize(size_t(m_o.customers));
    for (int i = 0; i < m_o.customers; ++i) {
        Customer &c = m_customers[size_t(i)];
        c.kdnr = kFirstKdnr + i;
        const bool firm = m_rng.chance(0.6);
        const words::Town &town = m_rng.pick(words::towns());
        c.town = town.name;
        QString name1, first, salutation, web, mail;
        if (firm) {
            if (m_rng.chance(0.12)) {
                name1 = m_rng.pick(words::townFirmPatterns()).arg(town.name);
            } else {
                const QString pattern = m_rng.pick(words::firmPatterns());
                name1 = pattern.arg(m_rng.pick(words::surnames()));
            }
            const QString domain = words::asciiSlug(name1).left(30);
            web = QStringLiteral("www.") + domain + QStringLiteral(".de");
            mail = QStringLiteral("info@") + domain + QStringLiteral(".de");
            salutation = m_rng.chance(0.7) ? QStringLiteral("Firma") : QString();
        } else {
            const bool female = m_rng.chance(0.5);
            first = female ? m_rng.pick(words::firstNamesFemale()) : m_rng.pick(words::firstNamesMale());
            name1 = m_rng.pick(words::surnames());
            salutation = female ? QStringLiteral("Frau") : QStringLiteral("Herr");
            if (m_rng.chance(0.5))
                mail = words::asciiSlug(first) + QLatin1Char('.') + words::asciiSlug(name1) +
                       QStringLiteral("@example.de");
        }
        int group = 2;
        const double g = m_rng.unit();
        if (i > 0 && g < 0.03)
            group = 4; // prospect
        else if (i > 0 && g < 0.05)
            group = 3; // supplier
        const bool inactive = i > 0 && m_rng.chance(0.07);
        const int created = m_rng.between(-1500, int(m_days * 0.8));
        const int changed = m_rng.between(std::max(created, 0), m_days - 1);
        const QString streetName = m_rng.pick(words::streets());
        const int houseNo = m_rng.between(1, 120);
        const QString street = streetName + QLatin1Char(' ') + QString::number(houseNo) +
                               (m_rng.chance(0.08) ? QStringLiteral("a") : QString());
        const QString phone = town.areaCode + QLatin1Char(' ') + QString::number(m_rng.between(10000, 9999999));
        const QString fax = firm && m_rng.chance(0.6) ? phone + QStringLiteral("-99") : QString();
        const QString remark = m_rng.chance(0.1) ? m_rng.pick(remarks) : QString();
        const double minPick = m_rng.unit();
        c.minHours = minPick < 0.4 ? 0.0 : minPick < 0.7 ? 0.25 : 0.5;
        const double cyclePick = m_rng.unit();
        c.cycle = cyclePick < 0.6 ? 15 : cyclePick < 0.85 ? 30 : 60;
        c.rate = 55 + 5 * m_rng.between(0, 14);
        c.km = m_rng.chance(0.1) ? 0 : m_rng.chance(0.85) ? m_rng.between(2, 40) : m_rng.between(41, 180);
        const double kmPrice = m_rng.pick(kmPrices);
        const double flat = m_rng.pick(flatRates);
        const double designPick = m_rng.unit();
        const QString design = designs[designPick < 0.6 ? 0 : designPick < 0.9 ? 1 : 2];
        const QString &ma = m_employees[size_t(m_rng.below(m_o.employees))].initials;
        const bool serial = m_rng.chance(0.3);
        const bool supplierToo = group == 2 && m_rng.chance(0.02);

        adr << c.kdnr << name1 << textOrNull(first) << group << m_stamps.midnight(created)
            << m_stamps.midnight(changed) << street << town.plz << town.name << phone << textOrNull(fax)
            << textOrNull(web) << textOrNull(mail) << textOrNull(remark) << int(group == 2)
            << int(group == 3 || supplierToo) << int(serial) << textOrNull(salutation) << ma << c.minHours << c.cycle
            << c.rate << design << c.km << kmPrice << flat << int(inactive);
        if (!row(adr))
            return false;
        double weight = group == 2 ? 1.0 / std::pow(rank[size_t(i)] + 1.0, 0.9) : 0.0;
        if (inactive)
            weight *= 0.3;
        m_popularity.add(weight);

        // Contact persons of firms.
        const int contacts = firm ? m_rng.between(0, 3) : 0;
        for (int k = 0; k < contacts; ++k) {
            const bool female = m_rng.chance(0.5);
            const QString cf = female ? m_rng.pick(words::firstNamesFemale()) : m_rng.pick(words::firstNamesMale());
            const QString cn = m_rng.pick(words::surnames());
            const QString role = m_rng.pick(words::roles());
            const QString ext = QStringLiteral("-") + QString::number(m_rng.between(10, 499));
            QString cmail = words::asciiSlug(cf) + QLatin1Char('.') + words::asciiSlug(cn) + QLatin1Char('@') +
                            words::asciiSlug(name1).left(20) + QStringLiteral(".de");
            person << c.kdnr << cn << cf << role << ext << cmail.left(40);
            if (!row(person))
                return false;
            c.contacts << (cf + QLatin1Char(' ') + cn).left(30);
            if (mobileType && m_rng.chance(0.5)) {
                const int personId = person.lastId();
                comm << personId << mobileType
                     << QStringLiteral("01%1 %2").arg(m_rng.between(51, 79)).arg(m_rng.between(1000000, 9999999));
                if (!row(comm))
                    return false;
            }
        }

        // Surcharge windows for about half of the customers.
        if (group == 2 && m_rng.chance(firm ? 0.6 : 0.35)) {
            struct Win {
                int day;
                QString from, to;
                double factor;
            };
            QList<Win> wins;
            if (m_rng.chance(0.6)) {
                // As the customer window's "Standard" command lays them out.
                const int beginPick = m_rng.below(3), endPick = m_rng.below(3);
                const QString b = hm(7 + (beginPick + 1) / 2, beginPick == 1 ? 30 : 0);
                const QString e = hm(16 + endPick, 0);
                const QString a = hm(m_rng.chance(0.8) ? 22 : 20, 0);
                const double fa = m_rng.chance(0.5) ? 1.25 : 1.5, fn = 1.5, fs = m_rng.chance(0.7) ? 2.0 : 1.5;
                for (int day = 2; day <= 6; ++day)
                    wins << Win{day, hm(0, 0), b, fn} << Win{day, b, e, 1.0} << Win{day, e, a, fa}
                         << Win{day, a, hm(23, 59), fn};
                wins << Win{7, hm(0, 0), hm(23, 59), fn} << Win{1, hm(0, 0), hm(23, 59), fs};
            } else {
                for (int day = 2; day <= 6; ++day)
                    wins << Win{day, hm(0, 0), hm(18, 0), 1.0} << Win{day, hm(18, 0), hm(22, 0), 1.25}
                         << Win{day, hm(22, 0), hm(23, 59), 1.5};
                wins << Win{7, hm(0, 0), hm(23, 59), 1.25} << Win{1, hm(0, 0), hm(23, 59), 1.5};
            }
            for (const Win &w : wins) {
                window << c.kdnr << w.day << w.from << w.to << w.factor;
                if (!row(window))
                    return false;
            }
        }

        // A few customers have hour types of their own.
        if (group == 2 && m_rng.chance(0.04)) {
            struct Def {
                const char *name;
                int exact, billable;
            };
            static const Def defs[] = {{"Wartungsvertrag", 0, 0}, {"Bereitschaftsdienst", 0, 1},
                                       {"Fernwartung pauschal", 1, 1}};
            const int count = m_rng.between(1, 2);
            const int firstDef = m_rng.below(3);
            for (int k = 0; k < count; ++k) {
                const Def &d = defs[(firstDef + k) % 3];
                type << QString::fromUtf8(d.name) << d.exact << 0 << c.kdnr << d.billable << 0;
                if (!row(type))
                    return false;
                m_types.push_back({type.lastId(), d.exact != 0, d.billable != 0, false});
                c.ownTypes.push_back(int(m_types.size()) - 1);
            }
        }
        if (i % 500 == 0)
            report(5 * i / m_o.customers);
    }
    return adr.flush(&m_error) && comm.flush(&m_error) && window.flush(&m_error);
}

void Builder::planProjects()
{
    const int P = m_o.projects;
    m_projects.resize(size_t(P));
    QHash<int, QSet<QString>> titles; // per customer: titles are unique per customer
    const int cutoff = m_days - 1 - kOpenDays;
    for (int i = 0; i < P; ++i) {
        Project &p = m_projects[size_t(i)];
        p.customer = m_popularity.pick(m_rng);
        QDate begin = m_stamps.date(m_rng.below(m_days));
        QString title;
        if (m_rng.chance(0.35)) {
            begin = QDate(begin.year(), begin.month(), 1);
            if (begin < m_first)
                begin = begin.addMonths(1);
            p.lastDay = m_stamps.dayOf(begin.addMonths(1).addDays(-1));
            title = QStringLiteral("Abrechnung %1 %2").arg(words::monthNames()[begin.month() - 1]).arg(begin.year());
        } else {
            p.lastDay = m_stamps.dayOf(QDate(begin.year(), 12, 31));
            title = m_rng.pick(words::projectTopics());
            if (m_rng.chance(0.5)) {
                const QString place = m_rng.pick(words::projectPlaces());
                title += QLatin1Char(' ') + place;
            }
            if (m_rng.chance(0.3))
                title += QLatin1Char(' ') + QString::number(begin.year());
        }
        QSet<QString> &used = titles[p.customer];
        const QString year = QString::number(begin.year());
        if (used.contains(title.toLower()) && !title.endsWith(year))
            title += QLatin1Char(' ') + year;
        QString unique = title;
        for (int n = 2; used.contains(unique.toLower()); ++n)
            unique = title + QStringLiteral(" (%1)").arg(n);
        used.insert(unique.toLower());
        p.title = unique.left(50);
        p.firstDay = m_stamps.dayOf(begin);

        std::vector<int> leaders;
        for (int m : m_managers)
            if (m_employees[size_t(m)].firstDay <= p.firstDay && m_employees[size_t(m)].lastDay >= p.firstDay)
                leaders.push_back(m);
        p.leader = leaders.empty() ? m_rng.pick(m_managers) : m_rng.pick(leaders);
        ++m_employees[size_t(p.leader)].projects;

        if (p.lastDay < cutoff && m_rng.chance(0.93)) {
            p.closed = true;
            p.closedDay = std::min(m_days - 1, p.lastDay + m_rng.between(3, 40));
            p.closedBy = anyManager();
        }
    }
    // Older projects first, as they were created.
    std::stable_sort(m_projects.begin(), m_projects.end(),
                     [](const Project &a, const Project &b) { return a.firstDay < b.firstDay; });
    m_projectsByMonth.assign(size_t(monthIndex(QDate(m_until.year() + 1, 12, 31)) + 1), {});
    for (int i = 0; i < P; ++i) {
        const Project &p = m_projects[size_t(i)];
        const int lastMonth = monthIndex(m_stamps.date(std::min(p.lastDay, m_days - 1)));
        for (int m = monthIndex(m_stamps.date(p.firstDay)); m <= lastMonth; ++m)
            m_projectsByMonth[size_t(m)].push_back(i);
    }
}

bool Builder::makeEmployees()
{
    // Ranges of the usual size, unless one employee needs more numbers (small staff, many records).
    int need = 0;
    for (const Employee &e : m_employees)
        need = std::max({need, e.records + e.records / 50 + 10, e.projects + 10});
    const int size = kRangeSize * std::max(1, (need + kRangeSize - 1) / kRangeSize);
    if (kFirstRange + qint64(size) * qint64(m_employees.size()) > std::numeric_limits<int>::max())
        return fail(QStringLiteral("Zu viele Leistungsbögen oder Projekte je Mitarbeiter für die Nummernkreise."));
    Insert ins(m_db, QStringLiteral("System_MA"),
               QStringLiteral("Name,Vorname,Kuerzel,NrKreisvon,NrKreisbis,Aktiv,PManager,Urlaubstage,"
                              "Jahresurlaub,email"),
               true);
    if (!ins.prepare(&m_error))
        return false;
    for (size_t i = 0; i < m_employees.size(); ++i) {
        Employee &e = m_employees[i];
        e.from = kFirstRange + int(i) * size;
        e.to = e.from + size - 1;
        e.nextNr = e.nextProjectNr = e.from;
        const double leave = m_rng.chance(0.7) ? 30.0 : 28.0;
        const double leftThisYear = double(m_rng.between(0, int(leave)));
        ins << e.name << e.first << e.initials << e.from << e.to << int(e.active) << int(e.manager) << leftThisYear
            << leave << employeeMail(e).left(50);
        if (!row(ins))
            return false;
        e.id = ins.lastId();
    }
    for (size_t i = 0; i < m_employees.size(); ++i) {
        const int deputy = m_employees[(i + 1) % m_employees.size()].id;
        if (!exec(QStringLiteral("UPDATE System_MA SET Vertreter = %1, Genehmiger = %2 WHERE id = %3")
                      .arg(deputy)
                      .arg(m_employees.front().id)
                      .arg(m_employees[i].id)))
            return false;
    }
    return true;
}

bool Builder::makeProjects()
{
    Insert ins(m_db, QStringLiteral("Projekt"),
               QStringLiteral("Nr,adrKdnr,Titel,Beschreibung,Beginn,Ende,Mitarbeiter,abgerechnet,abgerechnetam,"
                              "abgerechnetvon,freigabe,Archiviert,Stundenarchiv,Projektliste_ausblenden,Recnr,"
                              "Sicherheit,Stdnetto,erstellt,geaendert,erstelltvon,geaendertvon"),
               true);
    if (!ins.prepare(&m_error))
        return false;
    for (size_t i = 0; i < m_projects.size(); ++i) {
        Project &p = m_projects[i];
        Employee &leader = m_employees[size_t(p.leader)];
        const Customer &c = m_customers[size_t(p.customer)];
        p.nr = leader.nextProjectNr++;
        if (p.closed)
            p.recnr = QStringLiteral("%1-%2").arg(m_stamps.date(p.closedDay).year() % 100, 2, 10, QLatin1Char('0'))
                          .arg(p.nr)
                          .left(10);
        const bool released = p.closed || m_rng.chance(p.lastDay < m_days - 1 ? 0.3 : 0.05);
        const bool archived = p.closed && p.lastDay < m_days - 730 && m_rng.chance(0.6);
        const bool hidden = archived && m_rng.chance(0.5);
        QString security;
        if (m_rng.chance(0.08)) {
            const QString &other = anyManager();
            security = leader.initials + QLatin1Char(' ') + other;
        }
        QString description;
        if (m_rng.chance(0.3)) {
            const int offerDay = p.firstDay - m_rng.between(5, 60);
            const QString offer = m_stamps.date(offerDay).toString(QStringLiteral("dd.MM.yyyy"));
            description = QStringLiteral("Laut Angebot vom %1.").arg(offer);
        }
        const int created = p.firstDay - m_rng.between(0, 10);
        const int changed = p.closed ? p.closedDay : std::min(m_days - 1, created + m_rng.between(0, 30));
        ins << p.nr << c.kdnr << p.title << textOrNull(description) << m_stamps.midnight(p.firstDay)
            << m_stamps.midnight(p.lastDay) << leader.id << int(p.closed)
            << (p.closed ? QVariant(m_stamps.midnight(p.closedDay)) : QVariant())
            << (p.closed ? QVariant(p.closedBy) : QVariant()) << int(released) << int(archived) << 0 << int(hidden)
            << textOrNull(p.recnr) << textOrNull(security) << c.rate << m_stamps.midnight(created)
            << m_stamps.midnight(changed) << leader.initials << (p.closed ? p.closedBy : leader.initials);
        if (!row(ins))
            return false;
        p.id = ins.lastId();
        if (i % 2000 == 0)
            report(5 + int(5 * i / m_projects.size()));
    }
    return true;
}

bool Builder::makeHolidays()
{
    Insert ins(m_db, QStringLiteral("Feiertage"), QStringLiteral("Tag,Beschreibung"));
    if (!ins.prepare(&m_error))
        return false;
    for (const Holiday &h : std::as_const(m_holidays)) {
        ins << DbDate::toDb(h.date) << h.name;
        if (!row(ins))
            return false;
    }
    return ins.flush(&m_error);
}

// A project of any customer running on that day, or -1.
int Builder::projectFor(int day)
{
    const std::vector<int> &bucket = m_projectsByMonth[size_t(monthIndex(m_stamps.date(day)))];
    if (bucket.empty())
        return -1;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int p = m_rng.pick(bucket);
        if (m_projects[size_t(p)].firstDay <= day && m_projects[size_t(p)].lastDay >= day)
            return p;
    }
    return -1;
}

QString Builder::workText(const Customer &c)
{
    QString text = m_rng.pick(words::workObjects());
    text += QStringLiteral(": ");
    text += m_rng.pick(words::workActions());
    if (m_rng.chance(0.35)) {
        text += QStringLiteral(". ");
        text += m_rng.pick(words::workRemarks());
    }
    if (!c.contacts.isEmpty() && m_rng.chance(0.1)) {
        text += QStringLiteral(" Rücksprache mit ");
        text += m_rng.pick(c.contacts);
        text += QLatin1Char('.');
    }
    return text;
}

bool Builder::makeRecords()
{
    Insert ins(m_db, QStringLiteral("Std"),
               QStringLiteral("Nr,adrkdnr,ProjektID,Mitarbeiter,Typ,Datum,DatumEnde,DauerReal,DauerAbrechnung,"
                              "Abrechnen,Abgerechnet,Abgerechnetam,Abgerechnetvon,Recnr,Inhalt,Notizen,"
                              "Ansprechpartner,Ort,km,Anfahrt,TDID,erstellt,geaendert,erstelltvon,geaendertvon"));
    if (!ins.prepare(&m_error))
        return false;
    // Durations in quarter hours and how often they occur.
    static const int quarters[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};
    static const double shares[] = {12, 16, 10, 14, 4, 8, 10, 3, 6, 5, 2, 3, 2};
    Weighted durations;
    for (double s : shares)
        durations.add(s);

    const int E = m_o.employees;
    const int cutoff = m_days - 1 - kOpenDays;
    const int office = 0; // closes most records
    const qint64 total = std::max(1, m_o.workRecords);
    qint64 done = 0;
    std::vector<std::pair<int, int>> placed; // start quarter, length in quarters
    for (int d = 0; d < m_days; ++d) {
        const QDate date = m_stamps.date(d);
        const bool workday = date.dayOfWeek() <= 5 && !m_holiday[size_t(d)];
        const int monthEnd = m_stamps.dayOf(QDate(date.year(), date.month(), date.daysInMonth()));
        for (int e = 0; e < E; ++e) {
            const int k = m_workload[size_t(d) * size_t(E) + size_t(e)];
            if (k == 0)
                continue;
            Employee &emp = m_employees[size_t(e)];
            // The day's records one after the other from the morning on. More than fit into a day
            // (large volumes on a small staff) overlap within working hours, so every record keeps a
            // plausible length and start.
            placed.resize(size_t(k));
            int slot = workday ? m_rng.between(28, 35) : m_rng.between(32, 40); // quarter of the day
            for (auto &[start, length] : placed) {
                length = quarters[durations.pick(m_rng)];
                start = slot;
                slot += length;
                if (m_rng.chance(0.3))
                    slot += m_rng.between(1, 2);
            }
            const bool crowded = slot > 80; // past 20:00
            // Now and then a job lies in the evening, rarely a late call-out runs past midnight: both
            // meet the customers' surcharge windows.
            for (auto &[start, length] : placed) {
                if (crowded)
                    start = m_rng.between(28, 76 - length);
                const double late = m_rng.unit();
                if (late < 0.04) {
                    start = late < 0.002 ? m_rng.between(84, 94) : m_rng.between(70, 82);
                    length = std::min(length, 12);
                }
            }
            std::sort(placed.begin(), placed.end()); // numbers follow the start times
            for (int r = 0; r < k; ++r) {
                int q = placed[size_t(r)].second;
                const bool travel = m_rng.chance(0.05);
                if (travel)
                    q = m_rng.between(1, 6);

                int projectIndex = -1;
                int customerIndex;
                if (m_rng.chance(0.72))
                    projectIndex = projectFor(d);
                if (projectIndex >= 0)
                    customerIndex = m_projects[size_t(projectIndex)].customer;
                else
                    customerIndex = m_popularity.pick(m_rng);
                const Customer &c = m_customers[size_t(customerIndex)];
                const Project *p = projectIndex >= 0 ? &m_projects[size_t(projectIndex)] : nullptr;

                int typeIndex = m_standardType;
                if (travel)
                    typeIndex = m_travelType;
                else if (!c.ownTypes.empty() && m_rng.chance(0.25))
                    typeIndex = m_rng.pick(c.ownTypes);
                else if (!m_otherTypes.empty() && m_rng.chance(0.1))
                    typeIndex = m_rng.pick(m_otherTypes);
                const HourType &type = m_types[size_t(typeIndex)];
                bool billable = type.billable;
                if (travel) // travel entries made through the new-record dialog are not billable
                    billable = billable && m_rng.chance(0.3);
                else if (billable && m_rng.chance(0.03))
                    billable = false;

                const int minutes = q * 15;
                const int start = placed[size_t(r)].first * 15;
                const double real = std::floor(minutes * 100.0 / 60.0 + 0.5) / 100.0;
                // The program's own rule, so generated records look as if saved by the program.
                const double billed = WorkHours::BilledHours(real, billable, c.minHours, type.exact, c.cycle);

                int nr = emp.nextNr++;
                if (m_rng.chance(0.003) && emp.nextNr < emp.to)
                    ++emp.nextNr; // a deleted record leaves a gap

                bool closed = false;
                int closedDay = 0;
                QString closedBy, recnr;
                if (p && p->closed) {
                    closed = true;
                    closedDay = p->closedDay;
                    closedBy = p->closedBy;
                    recnr = p->recnr;
                } else if (d < cutoff && m_rng.chance(0.995)) {
                    closed = true;
                    closedDay = std::min(m_days - 1, monthEnd + m_rng.between(3, 25));
                    closedBy = m_rng.chance(0.7) ? m_employees[size_t(office)].initials : anyManager();
                    recnr = QStringLiteral("%1%2-%3")
                                .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(c.kdnr % 100000);
                }
                int created = d;
                if (m_rng.chance(0.2))
                    created = std::min(m_days - 1, d + (m_rng.chance(0.8) ? 1 : m_rng.between(2, 7)));

                QString text;
                if (travel)
                    text = (m_rng.chance(0.5) ? QStringLiteral("Anfahrt ") : QStringLiteral("Rückfahrt ")) + c.town;
                else
                    text = workText(c);
                const QString note = m_rng.chance(0.03) ? m_rng.pick(words::notes()) : QString();
                const QString contact =
                    !c.contacts.isEmpty() && m_rng.chance(0.45) ? m_rng.pick(c.contacts) : QString();
                const int km = travel ? (c.km > 0 ? c.km : m_rng.between(3, 30)) : 0;

                ins << nr << c.kdnr << (p ? p->id : 0) << emp.id << type.id << m_stamps.at(d, start)
                    << m_stamps.at(d, start + minutes) << real << billed << int(billable) << int(closed)
                    << (closed ? QVariant(m_stamps.midnight(closedDay)) : QVariant()) << textOrNull(closedBy)
                    << textOrNull(recnr) << text << textOrNull(note) << textOrNull(contact)
                    << (travel ? QVariant(c.town) : QVariant()) << (travel ? QVariant(km) : QVariant()) << int(travel)
                    << 0 << m_stamps.midnight(created) << m_stamps.midnight(closed ? closedDay : created)
                    << emp.initials << (closed ? closedBy : emp.initials);
                if (!row(ins))
                    return false;
            }
            done += k;
        }
        report(10 + int(89 * done / total));
    }
    return ins.flush(&m_error);
}

bool Builder::run(QString *error)
{
    auto finish = [&](bool ok) {
        if (!ok && error)
            *error = m_error.isEmpty() ? QStringLiteral("Unbekannter Fehler beim Erzeugen der Testdaten.") : m_error;
        return ok;
    };
    if (!checkTarget())
        return finish(false);
    if (!fastMode()) {
        restoreMode();
        return finish(false);
    }
    report(0);
    bool ok = exec(QStringLiteral("BEGIN"));
    if (ok) {
        planHolidays();
        planEmployees();
        planWorkload();
        ok = loadHourTypes() && makeCustomers();
        if (ok) {
            planProjects();
            ok = makeEmployees() && makeProjects() && makeHolidays() && makeRecords();
        }
        // Without a journal there is nothing to roll back to; the half-filled file is the caller's to discard.
        if (ok || m_journalOff)
            ok = exec(QStringLiteral("COMMIT")) && ok;
        else
            Db::exec(m_db, QStringLiteral("ROLLBACK"));
    }
    if (ok)
        ok = exec(QStringLiteral("ANALYZE"));
    restoreMode();
    if (ok)
        report(100);
    return finish(ok);
}

} // namespace

bool generate(QSqlDatabase db, const GenOptions &options, QString *error, std::function<void(int percent)> progress)
{
    QString why;
    if (!options.ownInitials.isEmpty() && !ValidInitials(options.ownInitials, &why)) {
        if (error)
            *error = why;
        return false;
    }
    Builder b(std::move(db), options, std::move(progress));
    return b.run(error);
}

} // namespace lb::bench
