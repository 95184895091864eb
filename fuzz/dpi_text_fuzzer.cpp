// The DPI text form and the colour text form with any text: a reading either builds stages or
// fails with the core's own error, and what it builds writes a text that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "domain/peripherals/mouse/mouse_dpi.h"
#include "fuzz_support.h"
#include "utils/color.h"

using veltrim::fuzz::expectOnlyCoreErrors;
using veltrim::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const orrisk::MouseDPI> stages;
    if (expectOnlyCoreErrors("DPI text", [&] { stages = orrisk::MouseDPI::fromString(text); })) {
        const std::string written = stages->toString();
        std::shared_ptr<const orrisk::MouseDPI> again;
        require(expectOnlyCoreErrors("DPI round trip",
                                     [&] { again = orrisk::MouseDPI::fromString(written); }),
                "the written DPI text reads");
        require(again->toString() == written, "the written DPI text reads back to itself");
        require(*again == *stages, "stages read back are equal");
    }
    // Any colour text: an opaque colour whose text form reads back to it.
    const std::int64_t color = orrisk::hexColorToInt(text);
    require((color >> 24) == 0xFF, "colours read are opaque");
    require(orrisk::hexColorToInt(orrisk::intColorToHex(color)) == color,
            "a colour's text form reads back to it");
    return 0;
}
