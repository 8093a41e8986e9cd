#pragma once
// A program folder with a connected main data module, a logged-on user, a registry store of its own, a
// scripted prompter and a work-record dataset with the rules bound: what the work-record rules, the
// new-record dialog and record creation need. Shared by the rules, dialog, creation and employee suites.
#include "core/Data.h"
#include "core/Dataset.h"
#include "core/Db.h"
#include "core/Modal.h"
#include "core/Prompter.h"
#include "core/Registry.h"
#include "core/SLogon.h"
#include "records/Stdneu.h"
#include "records/WorkRecordRules.h"
#include "support/ModalRunner.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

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

struct Env {
    lbtest::TestFolder folder;
    QTemporaryDir registry;
    lb::ScriptedPrompter prompter;
    lb::Dataset *std = nullptr, *uadr = nullptr, *uStdTypen = nullptr;

    // `seed` runs on the fresh database before the data module connects.
    explicit Env(const std::function<void(QSqlDatabase)> &seed = {})
    {
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        QStandardPaths::setTestModeEnabled(true);
        lb::Registry::SetBaseFolder(registry.path());
        {
            QSqlDatabase db = folder.openWork(QStringLiteral("seed"));
            seedCustomers(db);
            if (seed)
                seed(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        lb::Data = new lb::TData;
        lb::Data->DBPath = folder.workDb();
        lb::Data->setToday(QDate(2024, 5, 17));
        lb::Data->Connect();
        lb::SLogon = new lb::TSLogon;
        lb::SLogon->Initials = QStringLiteral("HM");

        uadr = new lb::Dataset(db());
        uadr->setSql(lb::WorkRecordCustomerSql());
        uStdTypen = new lb::Dataset(db());
        uStdTypen->setSql(lb::WorkRecordHourTypeSql(0));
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
        lb::SetModalRunner({});
        delete std;
        delete uadr;
        delete uStdTypen;
        delete lb::SLogon;
        lb::SLogon = nullptr;
        // The module's datasets hold the connection until they are gone.
        delete lb::Data;
        lb::Data = nullptr;
        QSqlDatabase::removeDatabase(QLatin1String(lb::TData::ConnectionName));
        lb::Registry::SetBaseFolder({});
    }
    QSqlDatabase db() const { return lb::Data->LBconnection(); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return lb::Db::scalar(db(), sql, params); }
};

// The dialog helpers of every suite, under the names the suites use.
using Runner = lbtest::ModalScript;
using lbtest::click;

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

// The fixture of the suites around the new-record dialog: its clock at 17 May 2024, 14:52:30 (so times are
// preset to 14:45), and an Env with `seed`.
inline std::unique_ptr<Env> NewRecordDialogEnv(const std::function<void(QSqlDatabase)> &seed)
{
    lb::TFStdneu::Clock = [] { return at(17, 14, 52, 30); };
    return std::make_unique<Env>(seed);
}

} // namespace wrfixture
