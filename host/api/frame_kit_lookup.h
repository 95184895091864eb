#pragma once

#include "veltrim_host_api.h"

namespace veltrim::host {

// The window-frame kit record exported by the running executable, or nullptr when the executable
// does not export one (a test program, or a host without the kit).
const VeltrimFrameKit* findFrameKit();

}  // namespace veltrim::host
