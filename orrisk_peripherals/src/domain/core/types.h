#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orrisk {

// Peripheral kinds; `all` only selects every kind when listing devices.
enum class PeripheralType { mouse = 0, keyboard = 1, headset = 2, all = 3 };

inline constexpr std::array<PeripheralType, 4> kPeripheralTypes = {
    PeripheralType::mouse, PeripheralType::keyboard, PeripheralType::headset, PeripheralType::all};

// The name text used in JSON forms and library requests: "mouse", "keyboard", "headset", "all".
const std::string& peripheralTypeName(PeripheralType type);
// The enumeration's text form, "PeripheralType." + name text.
std::string toString(PeripheralType type);
// Exact, case-sensitive match of a name text (including "all"); none for any other text.
std::optional<PeripheralType> peripheralTypeFromName(std::string_view name);

}  // namespace orrisk
