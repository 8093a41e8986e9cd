#pragma once
// A program folder on one engine, seeded, with the main data module connected on a fixed today, a registry
// store of its own, a scripted prompter and the session user HM (no rights). Data layer only.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "core/data/Session.h"
#include "support/TestFolder.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace lbtest {

struct DataModuleEnv {
    TestFolder folder;
    QTemporaryDir registry;
    lb::ScriptedPrompter prompter;

    // `seed` runs on the fresh database before the data module connects. A PostgreSQL database needs the test
    // server (check LBTEST_NEED_SERVER first).
    DataModuleEnv(lb::Dialect dialect, const QDate &today, const std::function<void(QSqlDatabase)> &seed)
        : folder(true, dialect)
    {
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        QStandardPaths::setTestModeEnabled(true);
        lb::Registry::SetBaseFolder(registry.path());
        {
            QSqlDatabase db = folder.openWork(QStringLiteral("seed"));
            if (seed)
                seed(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        lb::Data = new lb::TData;
        lb::Data->DBPath = folder.workDb();
        lb::Data->setToday(today);
        lb::Data->Connect();
        lb::session().logOff();
        lb::session().Initials = QStringLiteral("HM");
    }
    ~DataModuleEnv()
    {
        lb::session().logOff();
        // The module's datasets hold the connection until they are gone.
        delete lb::Data;
        lb::Data = nullptr;
        QSqlDatabase::removeDatabase(QLatin1String(lb::TData::ConnectionName));
        lb::Registry::SetBaseFolder({});
    }
    DataModuleEnv(const DataModuleEnv &) = delete;
    DataModuleEnv &operator=(const DataModuleEnv &) = delete;
    QSqlDatabase db() const { return lb::Data->LBconnection(); }
};

} // namespace lbtest
