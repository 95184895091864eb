#include "frame_kit_lookup.h"

#include "infrastructure/platform/shared_library.h"

namespace veltrim::host {

const VeltrimFrameKit* findFrameKit() {
    auto* function = reinterpret_cast<VeltrimFrameKitFn>(
        orrisk::platform::executableSymbol(VELTRIM_FRAME_KIT_SYMBOL));
    if (function == nullptr) return nullptr;
    const VeltrimFrameKit* kit = function();
    // A record without its entry table is of no use to anyone.
    if (kit == nullptr || kit->entries == nullptr) return nullptr;
    return kit;
}

}  // namespace veltrim::host
