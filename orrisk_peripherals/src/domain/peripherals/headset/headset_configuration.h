/*
 * Declares the headset configuration: two shared immutable parts, speaker and microphone, a
 * Changes record for partial copies, and a JSON form holding exactly those two members.
 */
#pragma once

#include <memory>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/headset/headset_mic.h"
#include "domain/peripherals/headset/headset_speaker.h"

namespace orrisk {

// A headset's settings: speaker and microphone. {"speaker": …, "mic": …}.
class HeadsetConfiguration : public Configuration {
public:
    // Parts to replace in copyWith; a member left null keeps the current part.
    struct Changes {
        std::shared_ptr<const HeadsetSpeaker> speaker = {};
        std::shared_ptr<const HeadsetMic> mic = {};
    };

    HeadsetConfiguration(std::shared_ptr<const HeadsetSpeaker> speaker,
                         std::shared_ptr<const HeadsetMic> mic);

    static std::shared_ptr<const HeadsetConfiguration> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const override;

    std::shared_ptr<const HeadsetConfiguration> copyWith(const Changes& changes) const;
    // Volumes clamped to 0..100; the options are only checked for their kind (TypeError).
    std::shared_ptr<const Configuration> rectified(
        const ConfigurationOptions& options) const override;

    // These return references to the shared pointers; the parts are const, so they cannot be
    // changed through them.
    const std::shared_ptr<const HeadsetSpeaker>& speaker() const { return _speaker; }
    const std::shared_ptr<const HeadsetMic>& mic() const { return _mic; }

private:
    // fromJson always sets both parts; toJson and rectified dereference them, so a direct
    // constructor call must pass non-null parts.
    std::shared_ptr<const HeadsetSpeaker> _speaker;
    std::shared_ptr<const HeadsetMic> _mic;
};

}  // namespace orrisk
