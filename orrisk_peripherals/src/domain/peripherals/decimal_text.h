#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orrisk {

// A decimal integer text with an optional sign, nothing else; none when it does not parse or
// does not fit in 64 bits.
std::optional<std::int64_t> parseDecimal(std::string_view text);

}  // namespace orrisk
