#pragma once

#include <string>

namespace veltrim::platform {

// The calling thread's stack as text, one frame a line ("#0  function (module+0xoffset)"),
// innermost first, leaving out the `skipFrames` innermost frames besides this function's own.
// POSIX: backtrace() with demangled symbol names; Windows: CaptureStackBackTrace with
// module-relative addresses.
std::string captureStackTrace(int skipFrames = 0);

}  // namespace veltrim::platform
