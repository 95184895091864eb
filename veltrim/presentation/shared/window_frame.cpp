/*
 * Resolves the window operations from the host's frame kit, or from a test override while one is
 * set, and derives the title-bar height from them.
 */
#include "presentation/shared/window_frame.h"

#include "frame_kit_lookup.h"

namespace veltrim {

namespace {

const VeltrimWindowOperations*& operationsOverride() {
    static const VeltrimWindowOperations* operations = nullptr;
    return operations;
}

bool testOverrideSet = false;

}  // namespace

const VeltrimWindowOperations* WindowFrame::operations() {
    if (testOverrideSet) return operationsOverride();
    // Looked up on the first call made without an override, then kept for the run.
    static const VeltrimFrameKit* kit = host::findFrameKit();
    return kit != nullptr ? kit->windowOperations : nullptr;
}

void WindowFrame::setOperationsForTesting(const VeltrimWindowOperations* operations) {
    operationsOverride() = operations;
    testOverrideSet = operations != nullptr;
}

int WindowFrame::titleBarHeight() {
    const VeltrimWindowOperations* ops = operations();
    return ops && ops->titleBarHeight ? ops->titleBarHeight() : 32;
}

}  // namespace veltrim
