#pragma once
// Settings of the connection code that only test fixtures use; the program never sets them.

namespace lb::Db {

// SQLite connections opened from now on write without waiting for the disk (synchronous=OFF): what
// they write survives the process, not the machine. For throwaway test databases; off by default.
void setUnsyncedWrites(bool on);

// A statement on a connection while a read there still takes its rows from the server is refused with an
// error, and stops a debug build at once as the programming mistake it is; a test of the refusal turns
// the stop off. On by default.
void setStreamGuardAsserts(bool on);

} // namespace lb::Db
