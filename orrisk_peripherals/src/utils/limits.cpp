#include "utils/limits.h"

#include "utils/errors.h"

namespace orrisk::limits {

void checkListLength(std::size_t size, const std::string& key) {
    if (size > kMaxListLength) {
        throw RangeError("member \"" + key + "\" has " + std::to_string(size) +
                         " elements, more than the " + std::to_string(kMaxListLength) +
                         " any device has");
    }
}

void checkSliderRange(std::int64_t min, std::int64_t max, std::int64_t step,
                      const std::string& what) {
    if (max <= min) return;
    // The difference of two 64-bit values always fits in 64 unsigned bits.
    const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    if (span / static_cast<std::uint64_t>(step) >= kMaxSliderValues) {
        throw RangeError(what + " range " + std::to_string(min) + " to " + std::to_string(max) +
                         " holds more than " + std::to_string(kMaxSliderValues) + " values");
    }
}

}  // namespace orrisk::limits
