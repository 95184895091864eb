/*
 * Reads, writes and derives copies of a headset speaker's mute flag and its overall, left and
 * right volumes; each copy is a new shared immutable object.
 */
#include "domain/peripherals/headset/headset_speaker.h"

#include "domain/peripherals/headset/headset_mute.h"
#include "utils/json_reader.h"

namespace orrisk {

HeadsetSpeaker::HeadsetSpeaker(bool mute, std::int64_t volume, std::int64_t leftChannelVolume,
                               std::int64_t rightChannelVolume)
    : _mute(mute),
      _volume(volume),
      _leftChannelVolume(leftChannelVolume),
      _rightChannelVolume(rightChannelVolume) {}

std::shared_ptr<const HeadsetSpeaker> HeadsetSpeaker::fromJson(const nlohmann::ordered_json& json) {
    json::expectObject(json, "speaker");
    // Mute is read leniently; the three volumes go through requiredInt, with no range check at
    // this point.
    const bool mute = readHeadsetMute(json);
    const auto volume = json::requiredInt(json, "volume");
    const auto left = json::requiredInt(json, "left_channel_volume");
    const auto right = json::requiredInt(json, "right_channel_volume");
    return std::make_shared<const HeadsetSpeaker>(mute, volume, left, right);
}

nlohmann::ordered_json HeadsetSpeaker::toJson() const {
    nlohmann::ordered_json json;
    // Mute is written as 1 or 0 so readHeadsetMute restores it; the volumes are written as stored,
    // unclamped.
    json["mute"] = _mute ? 1 : 0;
    json["volume"] = _volume;
    json["left_channel_volume"] = _leftChannelVolume;
    json["right_channel_volume"] = _rightChannelVolume;
    return json;
}

std::shared_ptr<const HeadsetSpeaker> HeadsetSpeaker::copyWith(const Changes& changes) const {
    // Each unset member of Changes keeps the current value; e.g. setting only leftChannelVolume to
    // 30 changes just that volume.
    return std::make_shared<const HeadsetSpeaker>(
        changes.mute.value_or(_mute), changes.volume.value_or(_volume),
        changes.leftChannelVolume.value_or(_leftChannelVolume),
        changes.rightChannelVolume.value_or(_rightChannelVolume));
}

std::shared_ptr<const HeadsetSpeaker> HeadsetSpeaker::rectified() const {
    // Each volume is clamped on its own, e.g. 120, -5 and 50 become 100, 0 and 50; mute is kept.
    return std::make_shared<const HeadsetSpeaker>(_mute, clampHeadsetVolume(_volume),
                                                  clampHeadsetVolume(_leftChannelVolume),
                                                  clampHeadsetVolume(_rightChannelVolume));
}

}  // namespace orrisk
