/*
 * Maps peripheral kinds to and from their name texts through a fixed table indexed by the
 * enumeration's value.
 */
#include "domain/core/types.h"

namespace orrisk {

const std::string& peripheralTypeName(PeripheralType type) {
    static const std::array<std::string, 4> names = {"mouse", "keyboard", "headset", "all"};
    // at() throws std::out_of_range for a value outside 0..3 instead of reading past the table.
    return names.at(static_cast<std::size_t>(type));
}

std::string toString(PeripheralType type) {
    return "PeripheralType." + peripheralTypeName(type);
}

std::optional<PeripheralType> peripheralTypeFromName(std::string_view name) {
    for (PeripheralType type : kPeripheralTypes) {
        if (peripheralTypeName(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace orrisk
