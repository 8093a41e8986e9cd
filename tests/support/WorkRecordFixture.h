#pragma once
// The work-record environment (support/WorkRecordEnv.h) with what the window suites add: a logon
// object over the session, the modal runner and the new-record dialog's clock. Shared by the dialog,
// creation, window and print suites.
#include "core/app/SLogon.h"
#include "core/controls/Modal.h"
#include "core/data/SData.h"
#include "records/Stdneu.h"
#include "support/ModalRunner.h"
#include "support/WorkRecordEnv.h"

#include <memory>

namespace wrfixture {

// Env with the logon object of the window layer (its user fields are the session's).
struct WindowEnvBase : Env {
    explicit WindowEnvBase(const std::function<void(QSqlDatabase)> &seed = {}, lb::Dialect dialect = lb::Dialect::SQLite)
        : Env(seed, dialect)
    {
        lb::SLogon = new lb::TSLogon;
        lb::SLogon->Initials = QStringLiteral("HM");
    }
    ~WindowEnvBase()
    {
        lb::SetModalRunner({});
        delete lb::SLogon;
        lb::SLogon = nullptr;
    }
};

// WindowEnvBase with the user database, so rights can be granted to HM: read at logon, as the program does.
struct RightsEnvBase : WindowEnvBase {
    std::unique_ptr<lb::TSData> sdata;

    explicit RightsEnvBase(const std::function<void(QSqlDatabase)> &seed = {}, lb::Dialect dialect = lb::Dialect::SQLite)
        : WindowEnvBase(seed, dialect)
    {
        sdata = std::make_unique<lb::TSData>();
        lb::SData = sdata.get();
    }
    ~RightsEnvBase() { lb::SData = nullptr; }
    // HM holds `rights` besides those granted before (none: no right at all), not as an administrator.
    void grant(const QList<int> &rights)
    {
        for (int r : rights)
            QVERIFY(lb::Db::exec(sdata->SecureDB(),
                                 QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                                 {QStringLiteral("HM"), r}));
        QVERIFY(lb::session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
    }
};

// The dialog helpers of every suite, under the names the suites use.
using Runner = lbtest::ModalScript;
using lbtest::click;

// The fixture of the suites around the new-record dialog: its clock at 17 May 2024, 14:52:30 (so times are
// preset to 14:45), and an Env with `seed`.
inline std::unique_ptr<WindowEnvBase> NewRecordDialogEnv(const std::function<void(QSqlDatabase)> &seed)
{
    lb::TFStdneu::Clock = [] { return at(17, 14, 52, 30); };
    return std::make_unique<WindowEnvBase>(seed);
}

} // namespace wrfixture
