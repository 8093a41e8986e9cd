#pragma once
// The generator's working parts, shared by its planning (Generator.cpp) and the rows it writes
// (GeneratorRows.cpp).
#include "bench/Generator.h"

#include "bench/Vocabulary.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace lb::bench::gen {

constexpr int kRangeSize = 100000;   // numbers per employee, as the employees window hands them out
constexpr int kFirstRange = 100000;  // start of the first employee's range
constexpr int kRecordsPerRange = 97000; // leaves room for gaps in a range of the usual size
constexpr int kFirstKdnr = 10001;    // lowest customer number
constexpr int kBatch = 50000;        // rows per transaction
constexpr int kOpenDays = 90;        // records younger than this are mostly not yet closed
constexpr int kBigProjects = 3;      // long projects of popular customers with surcharge windows
constexpr double kBigShare = 0.03;   // share of the records on a day when such a project runs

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
    double weight = 0;         // popularity
    bool windows = false;      // has surcharge windows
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

inline QVariant textOrNull(const QString &s)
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
    int bigProjectFor(int day);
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
    std::vector<int> m_bigProjects; // project indexes
};

} // namespace lb::bench::gen
