#pragma once
// The statistics windows' fixture: a program folder on one engine, seeded, with the data module connected,
// the session user HM (no rights unless made administrator), a fixed today and a scripted prompter.
#include "support/DataModuleEnv.h"

#include <QCoreApplication>
#include <QFile>

namespace lbtest {

struct StatisticsEnv : DataModuleEnv {
    StatisticsEnv(lb::Dialect dialect, const QDate &today, const std::function<void(QSqlDatabase)> &seed = {})
        : DataModuleEnv(dialect, today, seed)
    {
    }
    ~StatisticsEnv() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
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
