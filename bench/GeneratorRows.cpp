// The rows the generator writes: hour types, customers with their contacts and surcharge windows,
// employees, projects, holidays and work records.
#include "bench/GeneratorParts.h"
#include "customers/CustomerRules.h"
#include "records/WorkRecordRules.h"

#include <limits>

namespace lb::bench::gen {

// Fills m_types with the general hour types and picks three things from it for makeRecords: the
// standard type, the travel type and the remaining ones. All of them are indexes into m_types, not
// row ids. It has to run before makeCustomers, which appends customers' own types behind the
// general ones and so leaves these indexes valid.
bool Builder::loadHourTypes()
{
    // Called twice: first to see which types the database already has, then again after the
    // inserts to learn the ids it gave the new rows. Clearing m_types first keeps the second call
    // from doubling the list.
    auto read = [&]() {
        m_types.clear();
        QSqlQuery q(m_db);
        if (!exec(QStringLiteral("SELECT id, exakt, Abrechnen, Anfahrt, COALESCE(AdrKdNr, 0) FROM U_Std_Typen "
                                 "ORDER BY id"),
                  &q))
            return false;
        while (q.next()) {
            // A type with a customer number belongs to that customer alone, so it must not get
            // into the list that is used for everyone.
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
    // The two prepends put "Anfahrt" first and "Arbeitszeit" second. In a table without types
    // whose ids start at 1, "Arbeitszeit" thus gets id 2, the id looked up below as the standard
    // type.
    if (std::none_of(m_types.begin(), m_types.end(), [](const HourType &t) { return t.id == 2; }))
        defs.prepend({"Arbeitszeit", 0, 1, 1, 0});
    if (std::none_of(m_types.begin(), m_types.end(), [](const HourType &t) { return t.travel; }))
        defs.prepend({"Anfahrt", 0, 0, 1, 1});
    for (const Def &d : defs) {
        // The values follow the column list given to ins; the fixed 0 is AdrKdNr, which marks a
        // general type.
        ins << QString::fromUtf8(d.name) << d.exact << d.sign << 0 << d.billable << d.travel;
        if (!row(ins))
            return false;
    }
    // On PostgreSQL the few rows still wait in the Insert, because they do not fill a batch. They
    // must be flushed before the second read or it would miss them.
    if (!ins.flush(&m_error) || !read())
        return false;
    // The standard type of a new installation is 2.
    for (int i = 0; i < int(m_types.size()); ++i)
        if (m_types[size_t(i)].id == 2 && !m_types[size_t(i)].travel)
            m_standardType = i;
    // The first travel type in id order wins. If no usable type 2 was found, the first type that
    // is neither travel nor exact becomes the standard one.
    for (int i = 0; i < int(m_types.size()); ++i) {
        const HourType &t = m_types[size_t(i)];
        if (t.travel && m_travelType < 0)
            m_travelType = i;
        else if (!t.travel && m_standardType < 0 && !t.exact)
            m_standardType = i;
    }
    // Further travel types are left out here too, so a working record cannot draw one of them.
    for (int i = 0; i < int(m_types.size()); ++i)
        if (!m_types[size_t(i)].travel && i != m_standardType)
            m_otherTypes.push_back(i);
    // makeRecords uses both values as indexes without a check, so -1 must not get past this point.
    if (m_standardType < 0 || m_travelType < 0)
        return fail(QStringLiteral("Die Stunden-Typen konnten nicht angelegt werden."));
    return true;
}

// Writes each customer with contacts, surcharge windows and own hour types, and keeps in
// m_customers what projects and records need later. The employees must be planned already, since
// their initials are used, but need no ids yet. The general hour types must be loaded as well.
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
    // Stays 0 if the table has no "Mobil" entry; contacts then get no mobile number, and the draw
    // for it is not made either.
    const int mobileType = q.next() ? q.value(0).toInt() : 0;
    // Ends the read, so it does not stay open across the inserts and commits that follow on the
    // same connection.
    q.finish();

    const QStringList designs{QStringLiteral("Kolma"), QStringLiteral("werkraum9"), QStringLiteral("VQT")};
    const QStringList remarks{QStringLiteral("Rechnung nur per E-Mail."), QStringLiteral("Nur vormittags erreichbar."),
                              QStringLiteral("Schlüssel beim Nachbarn."), QStringLiteral("Zahlt per Lastschrift.")};
    const QList<double> kmPrices{0.0, 0.30, 0.42, 0.50, 0.60};
    // Repeated entries act as weights: three zeros out of eight mean no flat rate for 37.5 % of
    // the customers.
    const QList<double> flatRates{0.0, 0.0, 0.0, 15.0, 20.0, 25.0, 35.0, 45.0};

    // Popularity: a few big customers get most of the work.
    std::vector<int> rank(size_t(m_o.customers));
    for (int i = 0; i < m_o.customers; ++i)
        rank[size_t(i)] = i;
    // A Fisher-Yates shuffle: each rank from 0 to customers - 1 remains exactly once, so
    // popularity does not depend on the customer number.
    for (int i = m_o.customers - 1; i > 0; --i)
        std::swap(rank[size_t(i)], rank[size_t(m_rng.below(i + 1))]);

    // Sized once before the loop, so the reference c stays valid while its customer is filled in.
    m_customers.resize(size_t(m_o.customers));
    for (int i = 0; i < m_o.customers; ++i) {
        Customer &c = m_customers[size_t(i)];
        c.kdnr = kFirstKdnr + i;
        // All draws come from the one generator m_rng, so adding, removing or reordering a single
        // draw changes everything generated after it for the same seed. The same goes for
        // conditions that skip a draw through && or ?:.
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
        // Group 2 is an ordinary customer. The first customer is always one and always active, so
        // m_popularity has a positive total even when there is only one customer.
        int group = 2;
        const double g = m_rng.unit();
        if (i > 0 && g < 0.03)
            group = 4; // prospect
        else if (i > 0 && g < 0.05)
            group = 3; // supplier
        const bool inactive = i > 0 && m_rng.chance(0.07);
        // Day offsets may be negative: a customer can be up to 1500 days older than the generated
        // period. With 3652 days the latest possible creation day is 2921, so nobody is created in
        // the last fifth.
        const int created = m_rng.between(-1500, int(m_days * 0.8));
        // The lower bound keeps the change from preceding the creation and moves it into the
        // generated period for older customers.
        const int changed = m_rng.between(std::max(created, 0), m_days - 1);
        const QString streetName = m_rng.pick(words::streets());
        const int houseNo = m_rng.between(1, 120);
        const QString street = streetName + QLatin1Char(' ') + QString::number(houseNo) +
                               (m_rng.chance(0.08) ? QStringLiteral("a") : QString());
        const QString phone = town.areaCode + QLatin1Char(' ') + QString::number(m_rng.between(10000, 9999999));
        const QString fax = firm && m_rng.chance(0.6) ? phone + QStringLiteral("-99") : QString();
        const QString remark = m_rng.chance(0.1) ? m_rng.pick(remarks) : QString();
        const double minPick = m_rng.unit();
        // The shares are 40 % without a minimum, 30 % with a quarter hour and 30 % with half an
        // hour. The cycle below is 15 minutes for 60 %, 30 for 25 % and 60 for 15 %.
        c.minHours = minPick < 0.4 ? 0.0 : minPick < 0.7 ? 0.25 : 0.5;
        const double cyclePick = m_rng.unit();
        c.cycle = cyclePick < 0.6 ? 15 : cyclePick < 0.85 ? 30 : 60;
        // Gives 55 to 125 in steps of 5.
        c.rate = 55 + 5 * m_rng.between(0, 14);
        // A tenth get 0, in which case makeRecords draws a distance for each trip. Of the others
        // 85 % lie within 2 to 40 km and the rest within 41 to 180.
        c.km = m_rng.chance(0.1) ? 0 : m_rng.chance(0.85) ? m_rng.between(2, 40) : m_rng.between(41, 180);
        const double kmPrice = m_rng.pick(kmPrices);
        const double flat = m_rng.pick(flatRates);
        const double designPick = m_rng.unit();
        const QString design = designs[designPick < 0.6 ? 0 : designPick < 0.9 ? 1 : 2];
        const QString &ma = m_employees[size_t(m_rng.below(m_o.employees))].initials;
        const bool serial = m_rng.chance(0.3);
        const bool supplierToo = group == 2 && m_rng.chance(0.02);

        // The order must match the column list of adr, as values are bound by position. Empty
        // texts go in as NULL through textOrNull.
        adr << c.kdnr << name1 << textOrNull(first) << group << m_stamps.midnight(created)
            << m_stamps.midnight(changed) << street << town.plz << town.name << phone << textOrNull(fax)
            << textOrNull(web) << textOrNull(mail) << textOrNull(remark) << int(group == 2)
            << int(group == 3 || supplierToo) << int(serial) << textOrNull(salutation) << ma << c.minHours << c.cycle
            << c.rate << design << c.km << kmPrice << flat << int(inactive);
        if (!row(adr))
            return false;
        // The weight falls with the rank: rank 0 gets 1, rank 9 gets 1 / 10^0.9, about 0.126.
        // Suppliers and prospects get 0; their running sum equals the one before, so
        // Weighted::pick passes over them.
        double weight = group == 2 ? 1.0 / std::pow(rank[size_t(i)] + 1.0, 0.9) : 0.0;
        if (inactive)
            weight *= 0.3;
        // Added for every customer, zero weights included, because the index m_popularity returns
        // is used directly as an index into m_customers.
        m_popularity.add(weight);
        c.weight = weight;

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
            // Kept for makeRecords and workText, so records name only contacts that exist for
            // their customer.
            c.contacts << (cf + QLatin1Char(' ') + cn).left(30);
            if (mobileType && m_rng.chance(0.5)) {
                // lastId() holds the id of the latest person row, so it must be read before the
                // next person is inserted. This is why person was created with returnsId.
                const int personId = person.lastId();
                comm << personId << mobileType
                     << QStringLiteral("01%1 %2").arg(m_rng.between(51, 79)).arg(m_rng.between(1000000, 9999999));
                if (!row(comm))
                    return false;
            }
        }

        // Surcharge windows for about half of the customers, laid out as the customer window's "Standard"
        // command lays them out from the terms of its dialog.
        if (group == 2 && m_rng.chance(firm ? 0.6 : 0.35)) {
            const int beginPick = m_rng.below(3), endPick = m_rng.below(3);
            SurchargeTerms terms;
            // The picks 0, 1 and 2 give 7:00, 8:30 and 8:00: for 1 the hour is 7 + 2 / 2 = 8 plus
            // 30 minutes, for 2 it is 7 + 3 / 2 = 8 by integer division.
            terms.begin = QTime(7 + (beginPick + 1) / 2, beginPick == 1 ? 30 : 0);
            terms.end = QTime(16 + endPick, 0);
            terms.eveningEnd = QTime(m_rng.chance(0.8) ? 22 : 20, 0);
            terms.evening = m_rng.chance(0.5) ? 1.25 : 1.5;
            terms.night = 1.5;
            terms.sunday = m_rng.chance(0.7) ? 2.0 : 1.5;
            for (const SurchargeWindow &w : DefaultSurchargeWindows(terms)) {
                window << c.kdnr << w.day << DbDate::timeToDb(w.from) << DbDate::timeToDb(w.to) << w.factor;
                if (!row(window))
                    return false;
            }
            c.windows = true;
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
                // Counting on from a drawn start and wrapping at 3 gives a customer with two types
                // two different ones; start 2 yields entries 2 and 0.
                const Def &d = defs[(firstDef + k) % 3];
                type << QString::fromUtf8(d.name) << d.exact << 0 << c.kdnr << d.billable << 0;
                if (!row(type))
                    return false;
                // The new type goes to the end of m_types and the customer stores its index. A
                // pointer would not do, since push_back may move the elements.
                m_types.push_back({type.lastId(), d.exact != 0, d.billable != 0, false});
                c.ownTypes.push_back(int(m_types.size()) - 1);
            }
        }
        // Customers take the first 5 percent of the progress, makeProjects continues from 5 and
        // makeRecords from 10.
        if (i % 500 == 0)
            report(5 * i / m_o.customers);
    }
    // person and type need no flush: inserts that return ids run row by row. The other three may
    // still hold an unfinished batch on PostgreSQL.
    return adr.flush(&m_error) && comm.flush(&m_error) && window.flush(&m_error);
}

// Gives each employee a number range of equal size and stores the row ids. The planned record and
// project counts must be known before; makeProjects and makeRecords then take their numbers from
// the counters set here.
bool Builder::makeEmployees()
{
    // Ranges of the usual size, unless one employee needs more numbers (small staff, many records).
    int need = 0;
    // Adds 2 % and 10 numbers to the records as room for the gaps makeRecords leaves: 83334
    // records need 83334 + 1666 + 10 = 85010 numbers.
    for (const Employee &e : m_employees)
        need = std::max({need, e.records + e.records / 50 + 10, e.projects + 10});
    // Rounds up to whole multiples of the usual size, the same for everyone so that ranges cannot
    // overlap. A need of 85010 gives 100000, a need of 153010 gives 200000.
    const int size = kRangeSize * std::max(1, (need + kRangeSize - 1) / kRangeSize);
    // Numbers are int, so the end of the last range is checked in 64 bits before a number is
    // handed out.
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
        // With the usual size the first employee has 100000 to 199999, the second 200000 to
        // 299999.
        e.from = kFirstRange + int(i) * size;
        e.to = e.from + size - 1;
        // Records and projects count separately from the same start, so a project and a record may
        // bear the same number; they are in different tables.
        e.nextNr = e.nextProjectNr = e.from;
        const double leave = m_rng.chance(0.7) ? 30.0 : 28.0;
        const double leftThisYear = double(m_rng.between(0, int(leave)));
        ins << e.name << e.first << e.initials << e.from << e.to << int(e.active) << int(e.manager) << leftThisYear
            << leave << employeeMail(e).left(50);
        if (!row(ins))
            return false;
        e.id = ins.lastId();
    }
    // A second pass, because an employee's deputy is the next one in the list, whose id exists
    // only after the insert. The last employee wraps round to the first, who is also everyone's
    // approver.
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

// Writes the planned projects and completes them with number, invoice number and row id, which
// makeRecords copies into the records. It needs the ids and number counters from makeEmployees and
// the customers from makeCustomers.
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
        // Two digits of the closing year and the project number: project 100005 closed in 2024
        // becomes "24-100005". Ten characters hold project numbers of up to seven digits.
        if (p.closed)
            p.recnr = QStringLiteral("%1-%2").arg(m_stamps.date(p.closedDay).year() % 100, 2, 10, QLatin1Char('0'))
                          .arg(p.nr)
                          .left(10);
        // Closed projects are always released. Of the open ones 30 % are if they ended before the
        // last generated day, otherwise 5 %.
        const bool released = p.closed || m_rng.chance(p.lastDay < m_days - 1 ? 0.3 : 0.05);
        // Only closed projects that ended at least 730 days before the last generated day can be
        // archived, and only archived ones can be hidden from the list.
        const bool archived = p.closed && p.lastDay < m_days - 730 && m_rng.chance(0.6);
        const bool hidden = archived && m_rng.chance(0.5);
        QString security;
        if (m_rng.chance(0.08)) {
            const QString &other = anyManager();
            security = leader.initials + QLatin1Char(' ') + other;
        }
        QString description;
        if (m_rng.chance(0.3)) {
            // The offer precedes the start and may fall before the first generated day; Stamps
            // takes negative offsets, as it does for the creation day below.
            const int offerDay = p.firstDay - m_rng.between(5, 60);
            const QString offer = m_stamps.date(offerDay).toString(QStringLiteral("dd.MM.yyyy"));
            description = QStringLiteral("Laut Angebot vom %1.").arg(offer);
        }
        const int created = p.firstDay - m_rng.between(0, 10);
        // A closed project was last changed on its closing day. For an open one the day is capped
        // at the last generated day, so no change lies in the future.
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
    // Nothing to flush, as this Insert returns ids and has sent each row at once.
    return true;
}

bool Builder::makeHolidays()
{
    Insert ins(m_db, QStringLiteral("Feiertage"), QStringLiteral("Tag,Beschreibung"));
    if (!ins.prepare(&m_error))
        return false;
    // std::as_const keeps the range loop from detaching the QList, which would copy it if it is
    // shared.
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
    // The buckets narrow the search to a month, but a project in one need not run on this very
    // day. So up to six draws are tested; -1 can therefore come back although some project is
    // running, and the caller must cope with it.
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

// One of the large projects running on that day, or -1.
int Builder::bigProjectFor(int day)
{
    // Unlike projectFor this tests each candidate, so -1 really means that none of the big
    // projects runs that day.
    std::vector<int> running;
    for (int p : m_bigProjects)
        if (m_projects[size_t(p)].firstDay <= day && m_projects[size_t(p)].lastDay >= day)
            running.push_back(p);
    return running.empty() ? -1 : m_rng.pick(running);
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

// Goes through the days in order and, within a day, through the employees, so each employee's
// record numbers rise with the date. The workload plan says how many records fall on each pair.
// Employees, projects and customers must be written before, because their ids and numbers go into
// the rows.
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
    // Entry by entry the weights of quarters, so both arrays must stay equally long. They need not
    // add up to 100: the sum is 95, so half an hour has a share of 16 / 95, about 17 %.
    static const double shares[] = {12, 16, 10, 14, 4, 8, 10, 3, 6, 5, 2, 3, 2};
    Weighted durations;
    for (double s : shares)
        durations.add(s);

    const int E = m_o.employees;
    const int cutoff = m_days - 1 - kOpenDays;
    const int office = 0; // closes most records
    // At least 1, because the progress at the end of each day divides by it.
    const qint64 total = std::max(1, m_o.workRecords);
    qint64 done = 0;
    std::vector<std::pair<int, int>> placed; // start quarter, length in quarters
    for (int d = 0; d < m_days; ++d) {
        const QDate date = m_stamps.date(d);
        const bool workday = date.dayOfWeek() <= 5 && !m_holiday[size_t(d)];
        // In the last month this can lie beyond the generated period, which is why the closing day
        // computed from it is capped.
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
            // Quarters count from midnight: 28 to 35 is 7:00 to 8:45 on workdays, 32 to 40 is 8:00
            // to 10:00 on other days.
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
                // The upper limit makes a job end by 19:00 (quarter 76). Even the longest, 32
                // quarters, leaves a valid span of 28 to 44.
                if (crowded)
                    start = m_rng.between(28, 76 - length);
                const double late = m_rng.unit();
                if (late < 0.04) {
                    // 0.2 % start between 21:00 and 23:30, another 3.8 % between 17:30 and 20:30.
                    // With at most three hours the latter end by 23:30, while a call-out at 23:30
                    // can last until 2:30 the next day.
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

                // A big project gets the first chance, then any running project with 72 %. If both
                // give -1, the record has no project and its customer is drawn by popularity.
                int projectIndex = m_rng.chance(kBigShare) ? bigProjectFor(d) : -1;
                int customerIndex;
                if (projectIndex < 0 && m_rng.chance(0.72))
                    projectIndex = projectFor(d);
                if (projectIndex >= 0)
                    customerIndex = m_projects[size_t(projectIndex)].customer;
                else
                    customerIndex = m_popularity.pick(m_rng);
                const Customer &c = m_customers[size_t(customerIndex)];
                const Project *p = projectIndex >= 0 ? &m_projects[size_t(projectIndex)] : nullptr;

                // Travel decides first, then the customer's own types with 25 %, then the other
                // general types with 10 % of what is left.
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

                // The number is taken before a gap is made: a record gets 100004, the gap skips
                // 100005 and the next one gets 100006. The check against emp.to keeps a gap from
                // leading out of the range.
                int nr = emp.nextNr++;
                if (m_rng.chance(0.003) && emp.nextNr < emp.to)
                    ++emp.nextNr; // a deleted record leaves a gap

                bool closed = false;
                int closedDay = 0;
                QString closedBy, recnr;
                // A closed project passes its closing data on to its records, so both show the
                // same day, person and invoice number. Other records, including those of open
                // projects, are closed with 99.5 % once they are more than 90 days old.
                if (p && p->closed) {
                    closed = true;
                    closedDay = p->closedDay;
                    closedBy = p->closedBy;
                    recnr = p->recnr;
                } else if (d < cutoff && m_rng.chance(0.995)) {
                    closed = true;
                    closedDay = std::min(m_days - 1, monthEnd + m_rng.between(3, 25));
                    closedBy = m_rng.chance(0.7) ? m_employees[size_t(office)].initials : anyManager();
                    // Year, month and customer number, so records of one customer and month closed
                    // this way share an invoice number: March 2024 for customer 10005 gives
                    // "2403-10005".
                    recnr = QStringLiteral("%1%2-%3")
                                .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(c.kdnr % 100000);
                }
                int created = d;
                // A fifth of the records are entered late, mostly the next day, otherwise two to
                // seven days on, but not after the last generated day.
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

                // Bound by position like the column list. ProjektID is 0 without a project, and
                // place and distance are NULL unless it is a trip. Stamps::at carries an end past
                // midnight into the next day.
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
        // done is 64 bits wide, so the product does not overflow: at 30 million records 89 * done
        // would exceed an int.
        report(10 + int(89 * done / total));
    }
    return ins.flush(&m_error);
}

} // namespace lb::bench::gen
