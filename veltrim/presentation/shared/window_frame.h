#pragma once

#include "veltrim_host_api.h"

namespace veltrim {

// The window-frame kit's window operations as the title strip and the window buttons reach
// them: the host's, or none when the screens run without the host (tests, screenshots).
class WindowFrame {
public:
    static const VeltrimWindowOperations* operations();
    // Test-only: other operations in place of the host's; null returns to the host's.
    static void setOperationsForTesting(const VeltrimWindowOperations* operations);
    // The kit's title-bar height (pixels at 96 DPI); 32 without a host.
    static int titleBarHeight();
};

}  // namespace veltrim
