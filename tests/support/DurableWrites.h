#pragma once
// Test folders are thrown away: their SQLite databases, and every one the program opens while a folder
// is made or used, write without waiting for the disk. A suite that tests what survives a killed process
// or several writers on one file calls this before its first folder, so they write as the program does.

namespace lbtest {
void keepDurableWrites();
} // namespace lbtest
