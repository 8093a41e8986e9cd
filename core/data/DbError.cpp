/*
 * Passes an exception to the prompter: a DbError by message(), others by what() as local 8-bit
 * text.
 */
#include "core/data/DbError.h"

#include "core/data/Prompter.h"

namespace lb {

void ShowError(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        prompter().error(db->message());
    else
        prompter().error(QString::fromLocal8Bit(e.what()));
}

} // namespace lb
