#pragma once
// The main data module on a fresh work database of the PostgreSQL test server, seeded first, with an
// administrator (HM) logged on and a registry store of its own: what a window suite's case on the shared
// server needs. Check LBTEST_NEED_SERVER before making one; delete the windows before it goes.
#include "support/WorkRecordEnv.h"

namespace wrfixture {

struct ServerDataModule {
    lbtest::TestFolder folder{true, lb::Dialect::PostgreSQL};
    QTemporaryDir registry;

    // `seed` runs after the fixture's customers, before the data module connects.
    explicit ServerDataModule(const std::function<void(QSqlDatabase)> &seed)
    {
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        {
            QSqlDatabase db = folder.openWork(QStringLiteral("seed"));
            seedCustomers(db);
            seed(db);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        lb::Registry::SetBaseFolder(registry.path());
        lb::Data = new lb::TData;
        lb::Data->DBPath = folder.workDb();
        lb::Data->Connect();
        lb::session().Admin = true;
        lb::session().Initials = QStringLiteral("HM");
    }
    ~ServerDataModule()
    {
        lb::session().logOff();
        delete lb::Data;
        lb::Data = nullptr;
        QSqlDatabase::removeDatabase(QLatin1String(lb::TData::ConnectionName));
        lb::Registry::SetBaseFolder({});
    }
    QSqlDatabase db() const { return lb::Data->LBconnection(); }
};

} // namespace wrfixture
