/*
 * Reads the product version by calling the text function the running executable exports by name; a
 * missing export or a null text gives an empty optional.
 */
#include "infrastructure/platform/shared_library.h"
#include "product_version.h"
#include "veltrim_host_api.h"

namespace veltrim::host {

std::optional<std::string> readProductVersion() {
    auto* function = reinterpret_cast<VeltrimHostVersionTextFn>(
        orrisk::platform::executableSymbol(VELTRIM_HOST_VERSION_SYMBOL));
    if (function == nullptr) return std::nullopt;
    const char* text = function();
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

}  // namespace veltrim::host
