#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace orrisk {

// A headset's microphone settings.
class HeadsetMic {
public:
    struct Changes {
        std::optional<bool> mute = {};
        std::optional<std::int64_t> volume = {};
    };

    HeadsetMic(bool mute, std::int64_t volume);

    // "mute" optional, muted unless the number 0; "volume" a required integer.
    static std::shared_ptr<const HeadsetMic> fromJson(const nlohmann::ordered_json& json);
    // {"mute": 1|0, "volume"}.
    nlohmann::ordered_json toJson() const;

    std::shared_ptr<const HeadsetMic> copyWith(const Changes& changes) const;
    // Volume clamped to 0..100; mute unchanged.
    std::shared_ptr<const HeadsetMic> rectified() const;

    bool mute() const { return _mute; }
    std::int64_t volume() const { return _volume; }

private:
    bool _mute;
    std::int64_t _volume;
};

}  // namespace orrisk
