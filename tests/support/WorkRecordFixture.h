#pragma once
// The work-record environment (support/WorkRecordEnv.h) with what the window suites add: a logon
// object over the session, the modal runner and the new-record dialog's clock. Shared by the dialog,
// creation, window and print suites.
#include "core/app/SLogon.h"
#include "core/controls/Modal.h"
#include "records/Stdneu.h"
#include "support/ModalRunner.h"
#include "support/WorkRecordEnv.h"

#include <memory>

namespace wrfixture {

// Env with the logon object of the window layer (its user fields are the session's).
struct WindowEnvBase : Env {
    explicit WindowEnvBase(const std::function<void(QSqlDatabase)> &seed = {}) : Env(seed)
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
