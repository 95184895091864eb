#include "infrastructure/local_headset_repository.h"

#include <string>

#include "infrastructure/library_answer.h"
#include "utils/json_reader.h"

namespace orrisk {

namespace {

// Sends `key` (with `prefix`) for each member of `next` whose value differs from `previous`.
void sendChanged(DynamicLibraryClient& client, const nlohmann::ordered_json& next,
                 const nlohmann::ordered_json* previous, const std::string& prefix) {
    for (const auto& [key, value] : next.items()) {
        if (previous != nullptr) {
            const auto old = previous->find(key);
            if (old != previous->end() && *old == value) continue;
        }
        client.headset("set", prefix + key, value.get<std::int64_t>());
    }
}

}  // namespace

std::shared_ptr<const HeadsetConfigurationOptions> LocalHeadsetRepository::readConfigurationOptions(
    const Headset& headset) {
    const auto document = decodeAnswer(client->headset("config"), "Headset config");
    json::expectObject(document, "the headset's options");
    return HeadsetConfigurationOptions::fromJson(document);
}

std::shared_ptr<const HeadsetConfiguration> LocalHeadsetRepository::readConfiguration(
    const Headset& headset) {
    const auto document = decodeAnswer(client->headset("get", "all"), "Headset get");
    json::expectObject(document, "the headset's configuration");
    _currentConfiguration = HeadsetConfiguration::fromJson(document);
    return _currentConfiguration;
}

bool LocalHeadsetRepository::writeConfiguration(
    const Headset& headset, const std::shared_ptr<const HeadsetConfiguration>& configuration) {
    // Kept apart from the member while sending, so the comparison is against one snapshot.
    nlohmann::ordered_json previousSpeaker;
    nlohmann::ordered_json previousMic;
    if (_currentConfiguration != nullptr) {
        previousSpeaker = _currentConfiguration->speaker()->toJson();
        previousMic = _currentConfiguration->mic()->toJson();
    }
    const bool known = _currentConfiguration != nullptr;
    sendChanged(*client, configuration->speaker()->toJson(), known ? &previousSpeaker : nullptr,
                "");
    sendChanged(*client, configuration->mic()->toJson(), known ? &previousMic : nullptr, "mic_");
    _currentConfiguration = configuration;
    return true;
}

}  // namespace orrisk
