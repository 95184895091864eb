/*
 * Reads, writes and derives copies of a headset microphone's mute flag and volume; each change
 * yields a new shared immutable object.
 */
#include "domain/peripherals/headset/headset_mic.h"

#include "domain/peripherals/headset/headset_mute.h"
#include "utils/json_reader.h"

namespace orrisk {

HeadsetMic::HeadsetMic(bool mute, std::int64_t volume) : _mute(mute), _volume(volume) {}

std::shared_ptr<const HeadsetMic> HeadsetMic::fromJson(const nlohmann::ordered_json& json) {
    json::expectObject(json, "mic");
    // Mute is read leniently, so a missing or non-numeric member means muted instead of an error.
    const bool mute = readHeadsetMute(json);
    return std::make_shared<const HeadsetMic>(mute, json::requiredInt(json, "volume"));
}

nlohmann::ordered_json HeadsetMic::toJson() const {
    nlohmann::ordered_json json;
    // Written as 1 or 0, which readHeadsetMute reads back as the same flag.
    json["mute"] = _mute ? 1 : 0;
    json["volume"] = _volume;
    return json;
}

std::shared_ptr<const HeadsetMic> HeadsetMic::copyWith(const Changes& changes) const {
    return std::make_shared<const HeadsetMic>(changes.mute.value_or(_mute),
                                              changes.volume.value_or(_volume));
}

std::shared_ptr<const HeadsetMic> HeadsetMic::rectified() const {
    // Only the volume is corrected, e.g. 130 becomes 100.
    return std::make_shared<const HeadsetMic>(_mute, clampHeadsetVolume(_volume));
}

}  // namespace orrisk
