#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace orrisk {

// The "mute" member: muted unless it is the number 0 (missing, null and booleans mean muted).
bool readHeadsetMute(const nlohmann::ordered_json& object);
// Volumes are kept within 0..100 whatever the device reports as its range.
std::int64_t clampHeadsetVolume(std::int64_t volume);

}  // namespace orrisk
