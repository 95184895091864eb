/*
 * Parses a strict base-10 integer with std::from_chars, which accepts a leading '-' but never a
 * '+' or spaces.
 */
#include "domain/peripherals/decimal_text.h"

#include <charconv>

namespace orrisk {

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    // The one '+' is stripped here; "+-5" is still refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Trailing characters or overflow give none, e.g. "12a".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace orrisk
