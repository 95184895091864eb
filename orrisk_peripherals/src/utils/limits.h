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

// Throws RangeError naming `key` when `size` exceeds kMaxListLength.
void checkListLength(std::size_t size, const std::string& key);
// Throws RangeError naming `what` when min, min + step, ... up to max holds more than
// kMaxSliderValues values. Exact for every 64-bit min and max; `step` must be positive.
void checkSliderRange(std::int64_t min, std::int64_t max, std::int64_t step,
                      const std::string& what);

}  // namespace orrisk::limits
