#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrisk {

// Colours are 32-bit ARGB values held in 64-bit integers.
inline constexpr std::int64_t kOpaqueRed = 0xFFFF0000;
inline constexpr std::int64_t kOpaqueWhite = 0xFFFFFFFF;

// Six lower-case hex digits (red, green, blue) of an opaque colour: the hex digits of the value
// without the first two, padded on the right with '0' to six. Only the low 32 bits count.
std::string intColorToHex(std::int64_t value);

// The opaque colour of exactly six hex digits (either case); opaque white for anything else.
std::int64_t hexColorToInt(std::optional<std::string_view> text);

}  // namespace orrisk
