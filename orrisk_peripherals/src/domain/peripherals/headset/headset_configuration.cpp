/*
 * Reads, writes, copies and corrects a headset's speaker and microphone settings, each held as a
 * shared immutable part. fromJson requires both members as objects and leaves the reading to the
 * part types; copyWith and rectified build new objects and leave this one untouched.
 */
#include "domain/peripherals/headset/headset_configuration.h"

#include "domain/peripherals/headset/headset_configuration_options.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

HeadsetConfiguration::HeadsetConfiguration(std::shared_ptr<const HeadsetSpeaker> speaker,
                                           std::shared_ptr<const HeadsetMic> mic)
    : _speaker(std::move(speaker)), _mic(std::move(mic)) {}

std::shared_ptr<const HeadsetConfiguration> HeadsetConfiguration::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "headset configuration");
    auto speaker = HeadsetSpeaker::fromJson(json::requiredObject(json, "speaker"));
    auto mic = HeadsetMic::fromJson(json::requiredObject(json, "mic"));
    return std::make_shared<const HeadsetConfiguration>(std::move(speaker), std::move(mic));
}

nlohmann::ordered_json HeadsetConfiguration::toJson() const {
    nlohmann::ordered_json json;
    json["speaker"] = _speaker->toJson();
    json["mic"] = _mic->toJson();
    return json;
}

std::shared_ptr<const HeadsetConfiguration> HeadsetConfiguration::copyWith(
    const Changes& changes) const {
    // A null member in Changes keeps the current part, and that part is shared by pointer, not
    // copied.
    return std::make_shared<const HeadsetConfiguration>(
        changes.speaker ? changes.speaker : _speaker, changes.mic ? changes.mic : _mic);
}

std::shared_ptr<const Configuration> HeadsetConfiguration::rectified(
    const ConfigurationOptions& options) const {
    // Only the options' kind is checked; their ranges go unused, because each part clamps its
    // volumes to 0..100 itself.
    if (dynamic_cast<const HeadsetConfigurationOptions*>(&options) == nullptr) {
        throw TypeError("a headset configuration needs HeadsetConfigurationOptions");
    }
    return std::make_shared<const HeadsetConfiguration>(_speaker->rectified(), _mic->rectified());
}

}  // namespace orrisk
