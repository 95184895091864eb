#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace orrisk {

// A headset's speaker settings.
class HeadsetSpeaker {
public:
    struct Changes {
        std::optional<bool> mute = {};
        std::optional<std::int64_t> volume = {};
        std::optional<std::int64_t> leftChannelVolume = {};
        std::optional<std::int64_t> rightChannelVolume = {};
    };

    HeadsetSpeaker(bool mute, std::int64_t volume, std::int64_t leftChannelVolume,
                   std::int64_t rightChannelVolume);

    // "mute" optional, muted unless the number 0; three required integer volumes.
    static std::shared_ptr<const HeadsetSpeaker> fromJson(const nlohmann::ordered_json& json);
    // {"mute": 1|0, "volume", "left_channel_volume", "right_channel_volume"}.
    nlohmann::ordered_json toJson() const;

    std::shared_ptr<const HeadsetSpeaker> copyWith(const Changes& changes) const;
    // Every volume clamped to 0..100; mute unchanged.
    std::shared_ptr<const HeadsetSpeaker> rectified() const;

    bool mute() const { return _mute; }
    std::int64_t volume() const { return _volume; }
    std::int64_t leftChannelVolume() const { return _leftChannelVolume; }
    std::int64_t rightChannelVolume() const { return _rightChannelVolume; }

private:
    bool _mute;
    std::int64_t _volume;
    std::int64_t _leftChannelVolume;
    std::int64_t _rightChannelVolume;
};

}  // namespace orrisk
