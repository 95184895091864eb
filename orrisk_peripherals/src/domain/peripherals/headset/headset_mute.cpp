/*
 * Reads a headset's lenient mute member and keeps volumes within 0..100.
 */
#include "domain/peripherals/headset/headset_mute.h"

#include <algorithm>

namespace orrisk {

bool readHeadsetMute(const nlohmann::ordered_json& object) {
    const auto it = object.find("mute");
    // Booleans are not numbers here, so false still means muted.
    if (it == object.end() || !it->is_number()) return true;
    // Each stored kind is compared to zero, so 0.0 and unsigned 0 also mean unmuted.
    if (it->is_number_float()) return it->get<double>() != 0.0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() != 0;
    return it->get<std::int64_t>() != 0;
}

std::int64_t clampHeadsetVolume(std::int64_t volume) {
    return std::clamp<std::int64_t>(volume, 0, 100);
}

}  // namespace orrisk
