#pragma once
// A program folder with a connected main data module, a session user, a registry store of its own, a
// scripted prompter and a work-record dataset with the rules bound: what the work-record rules and
// record creation need. Data layer only; support/WorkRecordFixture.h adds the dialog helpers.
#include "core/data/Dataset.h"
#include "records/WorkRecordRules.h"
#include "support/DataModuleEnv.h"

namespace wrfixture {

// Customers: minimum 1.0 h and cycle 15 (10001), cycle 10 (10002), cycle 0 (10003), deactivated with
// minimum 1.0 and cycle 15 (10004), cycle 5 (10005), 10020 "Zwanzig" with minimum 0.5 and cycle 15.
// Hour types from the schema: 1 travel (billable, Anfahrt), 2 standard, 3 minute-exact.
inline void seedCustomers(QSqlDatabase db)
{
    const struct {
        int kdnr;
        const char *name;
        double minimum;
        int cycle;
        bool deactivated;
    } rows[] = {{10001, "Eins", 1.0, 15, false}, {10002, "Zwei", 0, 10, false}, {10003, "Drei", 0, 0, false},
                {10004, "Vier", 1.0, 15, true},  {10005, "Fuenf", 0, 5, false},  {10020, "Zwanzig", 0.5, 15, false}};
    for (const auto &r : rows)
        QVERIFY(lb::Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, MinDauer, Stdzyklus, deaktiviert) VALUES (?, ?, ?, ?, ?)"),
                             {r.kdnr, QString::fromLatin1(r.name), r.minimum, r.cycle, r.deactivated ? 1 : 0}));
}

struct Env : lbtest::DataModuleEnv {
    lb::Dataset *std = nullptr, *uadr = nullptr, *uStdTypen = nullptr;

    // `seed` runs on the fresh database, after the customers, before the data module connects. A PostgreSQL
    // database needs the test server (check LBTEST_NEED_SERVER first).
    explicit Env(const std::function<void(QSqlDatabase)> &seed = {}, lb::Dialect dialect = lb::Dialect::SQLite)
        : DataModuleEnv(dialect, QDate(2024, 5, 17),
                        [&seed](QSqlDatabase db) {
                            seedCustomers(db);
                            if (seed)
                                seed(db);
                        })
    {
        if (!folder.ok())
            return;
        uadr = new lb::Dataset(db());
        uadr->setSql(lb::WorkRecordCustomerSql());
        uStdTypen = new lb::Dataset(db());
        lb::SetWorkRecordHourTypes(*uStdTypen, 0);
        std = new lb::Dataset(db());
        std->setTableName(QStringLiteral("Std"));
        lb::AddWorkRecordRuleFields(*std, lb::Data->Adr, uadr, uStdTypen);
        lb::BindWorkRecordRules(*std);
        uadr->Open();
        uStdTypen->Open();
        std->Open();
    }
    ~Env()
    {
        delete std;
        delete uadr;
        delete uStdTypen;
    }
    // Appends a new, unsaved record of customer `kdnr` with the given type, flag, times and worked hours.
    void newRecord(int kdnr, int typ, bool billable, const QDateTime &start, const QDateTime &end, double worked)
    {
        lb::Dataset &s = *std;
        s.Append();
        s[QStringLiteral("adrkdnr")].SetAsInteger(kdnr);
        s[QStringLiteral("Typ")].SetAsInteger(typ);
        s[QStringLiteral("Abrechnen")].SetAsBoolean(billable);
        if (start.isValid())
            s[QStringLiteral("Datum")].SetAsDateTime(start);
        if (end.isValid())
            s[QStringLiteral("DatumEnde")].SetAsDateTime(end);
        s[QStringLiteral("DauerReal")].SetAsFloat(worked);
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return lb::Db::scalar(db(), sql, params); }
};

inline QDateTime at(int day, int hour, int minute, int second = 0)
{
    return lb::WallClock(QDate(2024, 5, day), QTime(hour, minute, second));
}

// Employees Hans Müller (HM, id 1, numbers 2000..2999) and Anna Adler (AA, id 2, 3000..3999), and project 30
// (Nr 701, "Netzwerk") of customer 10020 running through March 2024: what the new-record dialog offers.
inline void seedStaffAndProject(QSqlDatabase db)
{
    QVERIFY(lb::Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) VALUES "
                             "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3999, 1)"));
    QVERIFY(lb::Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet) VALUES "
                             "(30, 701, 10020, 'Netzwerk', '2024-03-01 00:00:00', '2024-03-31 00:00:00', 0)"));
}

} // namespace wrfixture
