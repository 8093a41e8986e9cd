#pragma once
// The statistics windows' fixture: a program folder on one engine, seeded, with the data module connected,
// the session user HM (no rights unless made administrator), a fixed today and a scripted prompter.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "core/data/Session.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace lbtest {

struct StatisticsEnv {
    TestFolder folder;
    QTemporaryDir registry;
    lb::ScriptedPrompter prompter;

    StatisticsEnv(lb::Dialect dialect, const QDate &today, const std::function<void(QSqlDatabase)> &seed = {})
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
    ~StatisticsEnv()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lb::session().logOff();
        delete lb::Data;
        lb::Data = nullptr;
        QSqlDatabase::removeDatabase(QLatin1String(lb::TData::ConnectionName));
        lb::Registry::SetBaseFolder({});
    }
    QSqlDatabase db() const { return lb::Data->LBconnection(); }
    void exec(const QString &sql, const QVariantList &params = {}) const
    {
        QString err;
        QVERIFY2(lb::Db::exec(db(), sql, params, &err), qPrintable(err));
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace lbtest
