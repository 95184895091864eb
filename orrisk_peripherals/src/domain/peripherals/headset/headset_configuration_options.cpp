/*
 * Sorts the settings a headset reports into speaker and microphone lists and looks them up by key.
 * fromJson puts every setting whose key contains "mic" into the microphone list with each "mic_"
 * removed. operator[] strips a key the same way before searching that list.
 */
#include "domain/peripherals/headset/headset_configuration_options.h"

#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

std::string withoutMicPrefix(const std::string& text) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        // Scans left to right without overlap: "mic_mic_gain" becomes "gain", and "mimic_x"
        // becomes "mix".
        const auto at = text.find("mic_", start);
        if (at == std::string::npos) break;
        result.append(text, start, at - start);
        start = at + 4;
    }
    result.append(text, start, std::string::npos);
    return result;
}

HeadsetConfigurationOptions::HeadsetConfigurationOptions(
    std::vector<std::shared_ptr<const Setting>> speaker,
    std::vector<std::shared_ptr<const Setting>> mic)
    : _speaker(std::move(speaker)), _mic(std::move(mic)) {}

std::shared_ptr<const HeadsetConfigurationOptions> HeadsetConfigurationOptions::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "headset options");
    std::vector<std::shared_ptr<const Setting>> speaker;
    std::vector<std::shared_ptr<const Setting>> mic;
    const auto& settings = json::requiredObject(json, "settings");
    // The member count is checked before any setting is parsed.
    limits::checkListLength(settings.size(), "settings");
    for (const auto& [name, value] : settings.items()) {
        auto setting = Setting::fromJson(value);
        // A key such as "micro" holds "mic" but no "mic_", so it goes to the microphone list
        // unchanged.
        if (setting->key().find("mic") == std::string::npos) {
            speaker.push_back(std::move(setting));
        } else {
            mic.push_back(setting->copyWith(withoutMicPrefix(setting->key())));
        }
    }
    return std::make_shared<const HeadsetConfigurationOptions>(std::move(speaker), std::move(mic));
}

nlohmann::ordered_json HeadsetConfigurationOptions::toJson() const {
    nlohmann::ordered_json json;
    json["speaker"] = nlohmann::ordered_json::array();
    for (const auto& setting : _speaker) json["speaker"].push_back(setting->toJson());
    json["mic"] = nlohmann::ordered_json::array();
    for (const auto& setting : _mic) json["mic"].push_back(setting->toJson());
    return json;
}

std::shared_ptr<const Setting> HeadsetConfigurationOptions::operator[](
    const std::string& key) const {
    // Speaker matches come first; fromJson puts no key containing "mic" in this list, so such a
    // key falls through.
    for (const auto& setting : _speaker) {
        if (setting->key() == key) return setting;
    }
    // So "mic_volume" finds the microphone setting stored as "volume".
    const auto micKey = withoutMicPrefix(key);
    for (const auto& setting : _mic) {
        if (setting->key() == micKey) return setting;
    }
    return nullptr;
}

}  // namespace orrisk
