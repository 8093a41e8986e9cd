// Linked into the window suites (tests/CMakeLists.txt): they start as the program does, every subsystem's
// entry points filled in and its window openers registered before main() runs.
#include "app/AllWindows.h"

namespace {
const bool registered = (lb::RegisterAllWindows(), true);
} // namespace
