/*
 * Reads and writes the headset's settings through the client's headset call and keeps the
 * configuration last read or written, so that a write sends only what changed. readConfiguration
 * replaces that snapshot and clears the set of refused keys. writeConfiguration compares the new
 * speaker and mic settings with the snapshot, sends each change as its own request, stores the new
 * configuration even when a request was refused, and only then throws.
 */
#include "infrastructure/local_headset_repository.h"

#include <set>
#include <string>

#include "infrastructure/library_answer.h"
#include "utils/json_reader.h"

namespace orrisk {

namespace {

// Sends `key` (with `prefix`) for each member of `next` whose value differs from `previous` or
// whose last set was refused; a refused key stays in `unknown` until a set of it succeeds.
void sendChanged(DynamicLibraryClient& client, const nlohmann::ordered_json& next,
                 const nlohmann::ordered_json* previous, const std::string& prefix,
                 std::set<std::string>& unknown, WriteOutcome& outcome) {
    for (const auto& [key, value] : next.items()) {
        const std::string sentKey = prefix + key;
        // With no snapshot (`previous` is null) or a key refused last time, the value comparison
        // is skipped and the key is sent.
        if (previous != nullptr && unknown.count(sentKey) == 0) {
            const auto old = previous->find(key);
            // Example: a previous volume of 100 and a new one of 80 sends "volume"; an equal value
            // is skipped.
            if (old != previous->end() && *old == value) continue;
        }
        // Each member must hold an integer, since it is read as one before sending.
        const Response response = client.headset("set", sentKey, value.get<std::int64_t>());
        outcome.check(response, "Headset set " + sentKey);
        if (response.success()) {
            unknown.erase(sentKey);
        } else {
            unknown.insert(sentKey);
        }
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
    // A fresh read gives known values, so earlier refusals no longer force a resend.
    _unknownKeys.clear();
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
    WriteOutcome outcome;
    sendChanged(*client, configuration->speaker()->toJson(), known ? &previousSpeaker : nullptr,
                "", _unknownKeys, outcome);
    sendChanged(*client, configuration->mic()->toJson(), known ? &previousMic : nullptr, "mic_",
                _unknownKeys, outcome);
    // Stored before throwing, so the next write compares against this configuration; keys refused
    // here are resent through _unknownKeys whatever their value.
    _currentConfiguration = configuration;
    outcome.throwIfFailed(headset.name());
    return true;
}

}  // namespace orrisk
