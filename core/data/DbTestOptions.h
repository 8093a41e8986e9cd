#pragma once
// Settings of the connection code that only test fixtures use; the program never sets them.

namespace lb::Db {

// SQLite connections opened from now on write without waiting for the disk (synchronous=OFF): what
// they write survives the process, not the machine. For throwaway test databases; off by default.
void setUnsyncedWrites(bool on);

} // namespace lb::Db
