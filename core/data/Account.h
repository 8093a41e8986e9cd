#pragma once
// The operating-system account the program runs under.
#include <QString>

namespace lb {

// Name of the account of the effective user id, from the system's user database; empty when
// not found. Never read from $USER, which anyone can set.
QString WindowsUserName();

} // namespace lb
