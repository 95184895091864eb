#pragma once

#include <functional>

namespace veltrimctl {

// Calls `stop` (from another thread) when the user interrupts the program: Ctrl+C, or SIGINT and
// SIGTERM on POSIX, the console's Ctrl+C, Ctrl+Break and close on Windows. The signals no longer
// end the process by themselves. Once per process.
void stopOnInterrupt(std::function<void()> stop);

}  // namespace veltrimctl
