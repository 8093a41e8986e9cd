/*
 * Runs the registration functions of the customer, record, project and report subsystems in turn.
 */
#include "app/AllWindows.h"

#include "core/app/Globals.h"

namespace lb {

void RegisterAllWindows()
{
    RegisterCustomerWindows();
    RegisterRecordWindows();
    RegisterProjectWindows();
    RegisterReportWindows();
}

} // namespace lb
