#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orrisk::limits {

// Sanity caps on counts in the device library's answers and in stored profiles that drive
// allocation, here or in the screens (colour lists, one control per colour spot or DPI stage, one
// slider value per step). Far above any real device: a count beyond them makes the read fail with
// a RangeError, so the answer is treated like any other unreadable one.

// Colour spots of one lighting mode.
constexpr std::int64_t kMaxColorSpots = 64;
// Elements of a list: modes, speeds, brightnesses, palettes, polling rates, colours, DPI stages,
// headset settings.
constexpr std::size_t kMaxListLength = 1024;
// Values of a slider built from a range: DPI from min to max in steps of 100, a headset setting
// from min to max in steps of 1.
constexpr std::uint64_t kMaxSliderValues = 100000;

// What the device library can take and what our programs accept from a user or a file. Ids and
// integer values travel to the library as 32-bit integers; a wider one would be cut to its low
// bits and land on another profile or value, so everything is checked before a request.
constexpr std::int64_t kMinProfileId = 0;
constexpr std::int64_t kMaxProfileId = 2147483647;
constexpr std::int64_t kMinInt32 = -2147483647 - 1;
constexpr std::int64_t kMaxInt32 = 2147483647;
// Priorities stay in the same range, so "one above the highest" can always be counted.
constexpr std::int64_t kMinPriority = kMinInt32;
constexpr std::int64_t kMaxPriority = kMaxInt32;
// Characters (code points) of a profile name.
constexpr std::size_t kMaxProfileNameLength = 256;
// Bytes of a profile file read by an import.
constexpr std::uint64_t kMaxProfileFileBytes = 16u * 1024u * 1024u;

// Throws RangeError naming `key` when `size` exceeds kMaxListLength.
void checkListLength(std::size_t size, const std::string& key);
// Throws RangeError naming `what` when min, min + step, ... up to max holds more than
// kMaxSliderValues values. Exact for every 64-bit min and max; `step` must be positive.
void checkSliderRange(std::int64_t min, std::int64_t max, std::int64_t step,
                      const std::string& what);

// Each throws RangeError with a message naming the allowed range.
void checkProfileId(std::int64_t id);
void checkPriority(std::int64_t priority);
// `what` names the value, e.g. "volume"; the range is the 32-bit one the library takes.
void checkInt32(std::int64_t value, const std::string& what);
// At most kMaxProfileNameLength code points of UTF-8.
void checkProfileName(const std::string& name);
// Code points of a UTF-8 text (bytes that do not start a sequence are not counted).
std::size_t utf8Length(const std::string& text);

}  // namespace orrisk::limits
