/*
 * Enforces the caps and 32-bit ranges declared in the header. Each check throws a RangeError whose
 * message quotes the offending value and the allowed range.
 */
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
    // An empty or inverted range is not checked at all.
    if (max <= min) return;
    // The difference of two 64-bit values always fits in 64 unsigned bits.
    const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    // The range holds span / step + 1 values, and the check throws when that exceeds
    // kMaxSliderValues. Example: min 100, max 10,000,100 and step 100 give a span of 10,000,000
    // and a quotient of 100,000, so 100,001 values and a throw.
    if (span / static_cast<std::uint64_t>(step) >= kMaxSliderValues) {
        throw RangeError(what + " range " + std::to_string(min) + " to " + std::to_string(max) +
                         " holds more than " + std::to_string(kMaxSliderValues) + " values");
    }
}

namespace {

std::string rangeText(std::int64_t min, std::int64_t max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

}  // namespace

void checkProfileId(std::int64_t id) {
    // Ids are never negative, unlike the other 32-bit values.
    if (id < kMinProfileId || id > kMaxProfileId) {
        throw RangeError("profile id " + std::to_string(id) + " is outside the allowed range " +
                         rangeText(kMinProfileId, kMaxProfileId));
    }
}

void checkPriority(std::int64_t priority) {
    if (priority < kMinPriority || priority > kMaxPriority) {
        throw RangeError("priority " + std::to_string(priority) +
                         " is outside the allowed range " + rangeText(kMinPriority, kMaxPriority));
    }
}

void checkInt32(std::int64_t value, const std::string& what) {
    if (value < kMinInt32 || value > kMaxInt32) {
        throw RangeError(what + " " + std::to_string(value) + " is outside the range " +
                         rangeText(kMinInt32, kMaxInt32) + " that the device library takes");
    }
}

std::size_t utf8Length(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Counts every byte whose top two bits are not 10, which skips only continuation bytes, so
        // a two-byte character counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

void checkProfileName(const std::string& name) {
    // Limits code points, not bytes, so a name of 256 four-byte characters passes.
    if (utf8Length(name) > kMaxProfileNameLength) {
        throw RangeError("a profile name has at most " + std::to_string(kMaxProfileNameLength) +
                         " characters; this one has " + std::to_string(utf8Length(name)));
    }
}

}  // namespace orrisk::limits
