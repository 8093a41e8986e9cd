#pragma once
// The customer window's suites: the work-record environment with the user database for rights, the window
// opened on a customer, and a shell opener that records what would be opened.
#include "core/controls/Shell.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "customers/Adrwindow.h"
#include "support/WorkRecordFixture.h"

#include <memory>

namespace wrfixture {

struct RecordingOpener : lb::ShellOpener {
    QStringList opened;
    bool open(const QString &target) override
    {
        opened << target;
        return true;
    }
};

struct CustomerWindowEnv : WindowEnvBase {
    std::unique_ptr<lb::TSData> sdata;

    explicit CustomerWindowEnv(const std::function<void(QSqlDatabase)> &seed) : WindowEnvBase(seed)
    {
        sdata = std::make_unique<lb::TSData>();
        lb::SData = sdata.get();
    }
    ~CustomerWindowEnv()
    {
        delete lb::FAdr.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lb::SData = nullptr;
    }
    // Grants the rights to the user HM and logs HM on.
    void grant(const QList<int> &rights)
    {
        for (int r : rights)
            QVERIFY(lb::Db::exec(sdata->SecureDB(),
                                 QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                                 {QStringLiteral("HM"), r}));
        QVERIFY(lb::session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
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
