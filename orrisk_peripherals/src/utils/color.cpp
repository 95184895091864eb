/*
 * Converts between ARGB colours held in 64-bit integers and six-digit RGB hex text. Alpha is
 * dropped on the way out and forced opaque on the way in.
 */
#include "utils/color.h"

#include <algorithm>
#include <charconv>

namespace orrisk {

std::string intColorToHex(std::int64_t value) {
    // A colour is 32 bits wide; masking keeps the result at six digits for any input.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string hex(buffer, result.ptr);
    // Example: 0xFF00FF00 prints as "ff00ff00", and dropping the first two digits leaves "00ff00".
    // Zero prints as "0", leaves nothing, and pads to "000000".
    std::string rgb = hex.size() > 2 ? hex.substr(2) : std::string();
    if (rgb.size() < 6) rgb.append(6 - rgb.size(), '0');
    return rgb;
}

std::int64_t hexColorToInt(std::optional<std::string_view> text) {
    if (!text || text->size() != 6) return kOpaqueWhite;
    const bool allHex = std::all_of(text->begin(), text->end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!allHex) return kOpaqueWhite;
    std::uint32_t rgb = 0;
    std::from_chars(text->data(), text->data() + text->size(), rgb, 16);
    // The six validated digits fit in 24 bits, so from_chars cannot overflow. For example,
    // "ff0000" gives 0xFFFF0000, which is kOpaqueRed.
    return static_cast<std::int64_t>(0xFF000000u | rgb);
}

}  // namespace orrisk
