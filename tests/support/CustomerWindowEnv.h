#pragma once
// The customer window's suites: the work-record environment with the user database for rights, the window
// opened on a customer, and a shell opener that records what would be opened.
#include "core/data/Ptools.h"
#include "customers/Adrwindow.h"
#include "support/RecordingOpener.h"
#include "support/WorkRecordFixture.h"

namespace wrfixture {

using lbtest::RecordingOpener;

struct CustomerWindowEnv : RightsEnvBase {
    explicit CustomerWindowEnv(const std::function<void(QSqlDatabase)> &seed, lb::Dialect dialect = lb::Dialect::SQLite)
        : RightsEnvBase(seed, dialect)
    {
    }
    ~CustomerWindowEnv()
    {
        delete lb::FAdr.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window on customer `kdnr` (the one shown when it was last closed).
    lb::TFAdr *open(int kdnr = 0)
    {
        if (kdnr)
            lb::Registry(QLatin1String(lb::ProgramRegistryKey)).WriteInteger(QStringLiteral("Lastadrkdnr"), kdnr);
        lb::TFAdr *w = lb::TFAdr::Open();
        if (kdnr && w->CurrentKdNr() != kdnr)
            qWarning("customer %d not shown", kdnr);
        return w;
    }
    int count(const QString &sql, const QVariantList &params = {}) const { return scalar(sql, params).toInt(); }
};

} // namespace wrfixture
