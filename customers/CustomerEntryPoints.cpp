// Entry points of the customer subsystem that other subsystems call (declared in core/app/Globals.h).
#include "core/app/Globals.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"

namespace lb {

// Set by the customer window while it exists.
QPointer<TFAdr> FAdr;

int OpenCustomerKdNr()
{
    // The customer window shows the module's customer table; its current row is the window's customer.
    if (FAdr.isNull() || !Data || !Data->Adr->Active() || Data->Adr->IsEmpty())
        return -1;
    return Data->Adr->value(QStringLiteral("KDNR")).toInt();
}

} // namespace lb
