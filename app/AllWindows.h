#pragma once
// The one list of the subsystems' registration functions (core/app/Globals.h).

namespace lb {

// Fills in every subsystem's entry points and registers the openers of its windows; the program's start-up
// calls it once, before any window exists.
void RegisterAllWindows();

} // namespace lb
