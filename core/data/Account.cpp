/*
 * Looks up the login name of the effective user in the system's user database.
 */
#include "core/data/Account.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace lb {

QString WindowsUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *result = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles until it reaches 1 MiB.
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_name)
        return {};
    return QString::fromLocal8Bit(result->pw_name);
}

} // namespace lb
