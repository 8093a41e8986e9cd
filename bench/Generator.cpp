/*
 * Fills an empty work database with random test data whose volume follows GenOptions. generate()
 * checks the user's own initials and hands over to Builder::run(), which refuses a database that
 * has rows, switches it to fast loading, plans and writes inside one transaction, gathers
 * statistics and puts the settings back. The planning steps work in memory and build on each
 * other: holidays and employees feed the workload grid, and the customers loaded next feed the
 * projects. Days are counted as indexes from 0 to m_days - 1, which the plans share, as they share
 * the one random generator m_rng, so the order of the draws shapes the result.
 */
#include "bench/GeneratorParts.h"

namespace lb::bench {

// Integer arithmetic throughout; the division remainders matter. For 2024: a = 10, h = 4, l = 5, m
// = 0, so n = 123, and 123 / 31 = 3 with 123 % 31 + 1 = 31 gives 31 March.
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

// Five dates are fixed and four are counted from Easter Sunday. The result is sorted and has one
// entry per date, so a year can give eight entries instead of nine: in 2008 Easter was 23 March
// and 39 days later is 1 May.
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
    // A date already in the list gets the second name appended, as in "Tag der Arbeit / Christi
    // Himmelfahrt", so neither name is lost.
    for (const Holiday &h : all) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Holiday &o) { return o.date == h.date; });
        if (same != out.end())
            same->name += QStringLiteral(" / ") + h.name;
        else
            out.append(h);
    }
    // The list above is already in date order except when Easter falls on 22 March: Ascension is
    // then 30 April, before 1 May.
    std::sort(out.begin(), out.end(), [](const Holiday &x, const Holiday &y) { return x.date < y.date; });
    return out;
}

namespace gen {

// Runs before any setting is changed or row written. The lower limits matter to the planning:
// employee 0 must exist, and there must be at least one day to draw from. The upper limit on work
// records also keeps the per-employee counts within int.
bool Builder::checkTarget()
{
    if (m_o.employees < 1 || m_o.employees > 1000 || m_o.customers < 1 || m_o.customers > 1000000 ||
        m_o.projects < 0 || m_o.projects > 10000000 || m_o.workRecords < 0 || m_o.workRecords > 100000000 ||
        m_o.years < 1 || m_o.years > 50)
        return fail(QStringLiteral("Ungültige Mengenangaben: 1-1000 Mitarbeiter, 1-1000000 Kunden, 1-50 Jahre, "
                                   "keine negativen Anzahlen."));
    for (const char *table : {"System_MA", "Adr", "U_Adr_Personen", "U_Adr_stdaufschlag", "Projekt", "Std",
                              "Feiertage"}) {
        // One row is enough to refuse the table, so the test stays cheap on a large database.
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
    // The three old values are read before the first change, so restoreMode() has them to go back
    // to.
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
    // A negative cache_size is in KiB, so this allows 128 MiB of page cache.
    return exec(QStringLiteral("PRAGMA synchronous=OFF")) && exec(QStringLiteral("PRAGMA cache_size=-131072"));
}

// Also called after a failed load, so errors go to a throwaway string and the message in m_error
// stays that of the load. An empty m_oldJournal means fastMode() did not get as far as reading it.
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

// Fills two things: m_holidays, the full list including the year after the last one, and
// m_holiday, a flag per day. Dates outside the planned days are in the list but have no flag.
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
    // Reserved before the loop, so no generated employee can get the user's own initials.
    if (own)
        taken.insert(m_o.ownInitials);
    m_employees.resize(size_t(m_o.employees));
    for (int i = 0; i < m_o.employees; ++i) {
        Employee &e = m_employees[size_t(i)];
        const bool female = m_rng.chance(0.4);
        e.first = female ? m_rng.pick(words::firstNamesFemale()) : m_rng.pick(words::firstNamesMale());
        e.name = m_rng.pick(words::surnames());
        QString ini = e.first.left(1).toUpper() + e.name.left(1).toUpper();
        // Clashes are resolved with further letters of the surname, then with numbers. For a first
        // name in A and the surname Meyer the tries are AM, AME, AMY, AME again, AMR, then AM5,
        // the number being the loop counter.
        for (int extra = 1; taken.contains(ini); ++extra)
            ini = e.first.left(1).toUpper() + e.name.left(1).toUpper() +
                  (extra < e.name.size() ? e.name.mid(extra, 1).toUpper() : QString::number(extra));
        taken.insert(ini);
        e.initials = ini.left(5);
        // The names for this slot were drawn all the same, so the draws for the other employees do
        // not depend on whether own initials are given.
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
        // About one in five joins later, between roughly 5 % and 70 % of the way through the days.
        // Employee 0 is exempt here and below, so somebody is employed on every day.
        if (i > 0 && m_rng.chance(0.2))
            e.firstDay = int(m_days * (0.05 + 0.65 * m_rng.unit()));
        if (i > 0 && m_rng.chance(0.15)) {
            const int left = int(m_days * (0.25 + 0.6 * m_rng.unit()));
            // A leaving date less than about three months after joining is dropped, and the
            // employee then stays to the end.
            if (left > e.firstDay + 90) {
                e.lastDay = left;
                e.active = false;
            }
        }
        // Employee 0 is always a manager, so this list is never empty; planProjects() picks from
        // it without a test.
        if (e.manager)
            m_managers.push_back(i);
    }
}

// Decides how many records each employee has on each day. It weighs every employee-day, splits the
// total among the employees by their summed weights, then spreads each share over the days. The
// counts in m_workload add up to exactly m_o.workRecords.
void Builder::planWorkload()
{
    const int E = m_o.employees;
    // One flat grid, day by day: the cell is day * E + employee, so with 10 employees day 3 of
    // employee 4 is cell 34. The arrays off, weight and m_workload share this layout.
    const size_t cells = size_t(E) * size_t(m_days);
    std::vector<char> off(cells, 0);
    for (int e = 0; e < E; ++e) {
        // Two absences per started year, so 730 days give three passes and six blocks. The starts
        // are drawn from the whole span, so blocks may overlap or bunch in one year.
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
        // The minimum keeps a holiday on a Sunday at the lower Sunday weight of 0.015.
        if (m_holiday[size_t(d)])
            dayWeight = std::min(dayWeight, 0.02);
        for (int e = 0; e < E; ++e) {
            const Employee &emp = m_employees[size_t(e)];
            const size_t cell = size_t(d) * size_t(E) + size_t(e);
            // Drawn before the test for absence, so the number of draws is the same for every
            // cell.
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
    // Each pass shares what is left among employees not yet full; whoever reaches the cap is
    // clipped and drops out. With a cap of 100, weights 6, 3, 1 and 200 records, the first pass
    // gives 100 (clipped from 120), 60 and 20; the second splits the remaining 20 as 15 and 5,
    // ending at 100, 75 and 25.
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
    // What nobody had room or weight for goes to employee 0, even above the cap, so the total
    // still holds.
    target[0] += left;

    // Systematic sampling over each employee's days: exactly the target, spread by the weights.
    m_workload.assign(cells, 0);
    for (int e = 0; e < E; ++e) {
        Employee &emp = m_employees[size_t(e)];
        emp.records = int(target[size_t(e)]);
        if (emp.records == 0)
            continue;
        // Records sit at even distances along the running sum of weights, from a random start.
        // With day weights 1, 2, 1 and two records the step is 2; starting at 1, the sums 1, 3, 4
        // put none on the first day and one on each of the others.
        const double step = perEmployee[size_t(e)] / double(emp.records);
        double next = step * m_rng.unit();
        double cum = 0;
        int made = 0;
        // Points at the employee's day 0 until a day with weight is found, so the line after the
        // loop has a valid cell even for someone without any weighted day.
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
        // Rounding in the running sum can leave the loop short; the remainder goes to the last day
        // visited, which keeps the count exact.
        m_workload[last] += emp.records - made;
    }
}

void Builder::planProjects()
{
    const int P = m_o.projects;
    m_projects.resize(size_t(P));
    QHash<int, QSet<QString>> titles; // per customer: titles are unique per customer
    // Only projects that end before this day can be closed further down, so recent ones stay open.
    const int cutoff = m_days - 1 - kOpenDays;
    // The most popular customers with surcharge windows get the large projects: two-year service
    // contracts that take a share of every day's work, so real projects of many records can be priced.
    std::vector<int> big;
    for (int c = 0; c < int(m_customers.size()); ++c)
        if (m_customers[size_t(c)].windows && m_customers[size_t(c)].weight > 0)
            big.push_back(c);
    std::stable_sort(big.begin(), big.end(), [&](int a, int b) {
        return m_customers[size_t(a)].weight > m_customers[size_t(b)].weight;
    });
    // The large projects take the first indexes of the loop below, one for each customer left in
    // this list, and there may be fewer than kBigProjects.
    big.resize(std::min({big.size(), size_t(kBigProjects), size_t(P)}));
    std::vector<char> isBig(size_t(P), 0);
    for (int i = 0; i < P; ++i) {
        Project &p = m_projects[size_t(i)];
        const bool large = i < int(big.size());
        p.customer = large ? big[size_t(i)] : m_popularity.pick(m_rng);
        QDate begin = m_stamps.date(m_rng.below(m_days));
        QString title;
        if (large) {
            const int span = std::min(m_days, 730);
            // The start leaves room for the whole span: with 1095 days and a span of 730 it is at
            // most day 365, and the project ends on day 1094 at the latest. With fewer than 730
            // days the project covers them all.
            begin = m_stamps.date(m_rng.below(m_days - span + 1));
            p.lastDay = m_stamps.dayOf(begin) + span - 1;
            title = QStringLiteral("Rahmenvertrag Betreuung %1").arg(begin.year());
            isBig[size_t(i)] = 1;
        } else if (m_rng.chance(0.35)) {
            // Monthly projects cover a whole calendar month. If the first day planned is 15 March,
            // a draw of 20 March would go back to 1 March, before the start, and so moves on to 1
            // April.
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
        // Titles are compared in lower case. A repeat first gets the year, unless it already ends
        // with it, and then a counter: "X", "X 2024", "X 2024 (2)".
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
        // Prefers a manager employed on the project's first day and falls back to any manager when
        // there is none.
        p.leader = leaders.empty() ? m_rng.pick(m_managers) : m_rng.pick(leaders);
        ++m_employees[size_t(p.leader)].projects;

        if (p.lastDay < cutoff && m_rng.chance(0.93)) {
            p.closed = true;
            // The closing day is held within the planned days, for a project ending shortly before
            // the cutoff could otherwise close after the last one.
            p.closedDay = std::min(m_days - 1, p.lastDay + m_rng.between(3, 40));
            p.closedBy = anyManager();
        }
    }
    // Older projects first, as they were created.
    std::vector<int> order(static_cast<size_t>(P));
    for (int i = 0; i < P; ++i)
        order[size_t(i)] = i;
    // Sorts indexes rather than the projects, because isBig goes by the old position.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return m_projects[size_t(a)].firstDay < m_projects[size_t(b)].firstDay; });
    std::vector<Project> sorted;
    sorted.reserve(size_t(P));
    for (int i = 0; i < P; ++i) {
        sorted.push_back(std::move(m_projects[size_t(order[size_t(i)])]));
        // The flag is looked up by the old index, but m_bigProjects stores the new one, which is
        // valid once m_projects has been replaced below.
        if (isBig[size_t(order[size_t(i)])])
            m_bigProjects.push_back(i);
    }
    m_projects = std::move(sorted);
    m_projectsByMonth.assign(size_t(monthIndex(QDate(m_until.year() + 1, 12, 31)) + 1), {});
    for (int i = 0; i < P; ++i) {
        const Project &p = m_projects[size_t(i)];
        // lastDay can lie beyond the planned days, since many projects run to the end of a month
        // or year. It is cut here so that months after the data list no project.
        const int lastMonth = monthIndex(m_stamps.date(std::min(p.lastDay, m_days - 1)));
        for (int m = monthIndex(m_stamps.date(p.firstDay)); m <= lastMonth; ++m)
            m_projectsByMonth[size_t(m)].push_back(i);
    }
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
    // A failure may come after some settings were already changed, so they are put back here too.
    if (!fastMode()) {
        restoreMode();
        return finish(false);
    }
    report(0);
    // The transaction starts after fastMode() and ends before the statistics: SQLite does not
    // change synchronous inside a transaction, and PostgreSQL refuses VACUUM in one.
    bool ok = exec(QStringLiteral("BEGIN"));
    if (ok) {
        planHolidays();
        planEmployees();
        planWorkload();
        // planWorkload() reads the holiday flags and the employees, so it comes third.
        // planProjects() needs the customers, so it waits until they are made.
        ok = loadHourTypes() && makeCustomers();
        if (ok) {
            planProjects();
            // The first failure skips the remaining steps. With the journal off the COMMIT below
            // still runs to end the transaction, but "&& ok" keeps the result false.
            ok = makeEmployees() && makeProjects() && makeHolidays() && makeRecords();
        }
        // Without a journal there is nothing to roll back to; the half-filled file is the caller's to discard.
        if (ok || m_journalOff)
            ok = exec(QStringLiteral("COMMIT")) && ok;
        else
            Db::exec(m_db, QStringLiteral("ROLLBACK"));
    }
    // PostgreSQL: a live database's autovacuum marks the loaded pages all-visible, so its index-only
    // scans (the project manager's sums) skip the table; a fresh load has to be vacuumed for that.
    if (ok)
        ok = exec(Db::dialect(m_db) == Dialect::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    restoreMode();
    if (ok)
        report(100);
    return finish(ok);
}

} // namespace gen

using gen::Builder;

// Returns false with the reason in `error`, which may be null. Empty own initials are allowed and
// simply make employee 0 a generated one; others are checked before the database is touched.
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
