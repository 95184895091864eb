/*
 * Builds profiles from stored JSON, from the built-in default text or from live peripherals, and
 * turns them back into JSON. Every source fills a PeripheralConfigurationMap through set, so an
 * entry equal to an earlier one replaces that entry's configuration in its place. Output goes
 * through _lastEntryPerName, which folds entries sharing a name into one: the first entry's
 * position with the last entry's data. peripheralsList also writes each stored configuration onto
 * its key peripheral, and supports calls it, so both change the peripherals they return.
 */
#include "domain/profile/profile.h"

#include <unordered_map>

#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

namespace {

// Parsed by fromJson on every fromDefault call, so the default goes through the same checks as a
// stored profile and each call builds new peripheral and configuration objects; each entry's
// "type" picks the parser for its "configuration".
constexpr const char* kDefaultProfile = R"({
  "id": 0, "name": "Default", "priority": 0, "is_locked": true,
  "peripherals": [
    {"id": "258a:4401", "name": "Vireo Strike GEN 1", "type": "mouse", "configuration":
      {"rgb": {"mode": "colorful_streaming", "colors": [], "speed": 3, "brightness": null},
       "pr": 1000, "dpi": "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"}},
    {"id": "258a:4402", "name": "Vireo Strike GEN 2", "type": "mouse", "configuration":
      {"rgb": {"mode": "colorful_streaming", "colors": [], "speed": 3, "brightness": null},
       "pr": 1000, "dpi": "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"}},
    {"id": "2ea8:2123", "name": "Lattice Keys GEN 2", "type": "keyboard", "configuration":
      {"rgb": {"mode": "center_surfing", "colors": [], "speed": 3, "brightness": 5}}},
    {"id": "2ea8:2123", "name": "Grandstand Lattice Keys", "type": "keyboard", "configuration":
      {"rgb": {"mode": "center_surfing", "colors": [], "speed": 3, "brightness": 5}}},
    {"id": "0d8c:0024", "name": "Ember Chorus GEN 2", "type": "headset", "configuration":
      {"speaker": {"mute": 0, "volume": 100, "left_channel_volume": 100, "right_channel_volume": 100},
       "mic": {"mute": 0, "volume": 30}}},
    {"id": "0c76:161f", "name": "Hollow Reed GEN 1", "type": "headset", "configuration":
      {"speaker": {"mute": 0, "volume": 100, "left_channel_volume": 100, "right_channel_volume": 100},
       "mic": {"mute": 0, "volume": 30}}}
  ]
})";

// Gives `fallback` whenever optionalInt has no value for `key`; for example a profile without
// "priority" gets 999.
std::int64_t intOr(const nlohmann::ordered_json& json, const std::string& key,
                   std::int64_t fallback) {
    return json::optionalInt(json, key).value_or(fallback);
}

}  // namespace

Profile::Profile(std::int64_t id, std::string name, std::int64_t priority, bool isLocked,
                 PeripheralConfigurationMap peripherals)
    : _id(id),
      _name(std::move(name)),
      _priority(priority),
      _isLocked(isLocked),
      _peripherals(std::move(peripherals)) {}

std::shared_ptr<Profile> Profile::fromJson(const nlohmann::ordered_json& json) {
    json::expectObject(json, "profile");
    const auto id = intOr(json, "id", -1);
    auto name = json::requiredString(json, "name");
    const auto priority = intOr(json, "priority", 999);
    const bool isLocked = json::optionalBool(json, "is_locked").value_or(false);
    PeripheralConfigurationMap peripherals;
    // An absent or non-array "peripherals" is skipped without error and leaves the map empty, but
    // every element of an array must be an object with the required strings, or reading stops with
    // an error.
    const auto it = json.find("peripherals");
    if (it != json.end() && it->is_array()) {
        for (const auto& entry : *it) {
            json::expectObject(entry, "profile entry");
            const auto peripheralId = json::requiredString(entry, "id");
            const auto peripheralName = json::requiredString(entry, "name");
            const auto type = json::requiredString(entry, "type");
            auto peripheral = Peripheral::fromStrings(peripheralId, peripheralName, type);
            // The configuration is read after the peripheral because its parser is chosen by the
            // peripheral's type, not by the JSON text.
            auto configuration = Configuration::fromJson(
                json::requiredObject(entry, "configuration"), peripheral->type());
            // An entry equal to one already stored overwrites that entry's configuration instead
            // of adding a second entry.
            peripherals.set(std::move(peripheral), std::move(configuration));
        }
    }
    return std::make_shared<Profile>(id, std::move(name), priority, isLocked,
                                     std::move(peripherals));
}

std::shared_ptr<Profile> Profile::fromDefault() {
    return fromJson(nlohmann::ordered_json::parse(kDefaultProfile));
}

std::shared_ptr<Profile> Profile::fromPeripherals(
    std::int64_t id, std::string name, const std::vector<std::shared_ptr<Peripheral>>& peripherals,
    std::int64_t priority) {
    PeripheralConfigurationMap map;
    for (const auto& peripheral : peripherals) {
        // Rejected before any entry is stored, so a null anywhere in the list yields no profile at
        // all.
        if (!peripheral) throw ArgumentError("a profile cannot hold a null peripheral");
        const auto configuration = peripheral->requireConfiguration();
        // Settings that could not be read are not the device's: a profile never records them.
        if (configuration->isDrawn()) continue;
        // The caller's own shared_ptr becomes the key, so peripheralsList on this profile later
        // sets configurations on those same peripheral objects.
        map.set(peripheral, configuration);
    }
    return std::make_shared<Profile>(id, std::move(name), priority, false, std::move(map));
}

// Worked example: names A, B, A at indexes 0, 1, 2. A takes slot 0 and chosen is [0]; B takes slot
// 1 and chosen is [0, 1]; the second A finds slot 0 and overwrites it, giving [2, 1].
std::vector<std::size_t> Profile::_lastEntryPerName() const {
    std::vector<std::size_t> chosen;
    std::unordered_map<std::string, std::size_t> slotByName;
    const auto& entries = _peripherals.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [slot, inserted] =
            slotByName.try_emplace(entries[i].first->name(), chosen.size());
        if (inserted) {
            chosen.push_back(i);
        } else {
            chosen[slot->second] = i;
        }
    }
    return chosen;
}

nlohmann::ordered_json Profile::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = _id;
    json["name"] = _name;
    json["priority"] = _priority;
    json["is_locked"] = _isLocked;
    // Set explicitly so a profile with no entries writes an empty array rather than a null.
    json["peripherals"] = nlohmann::ordered_json::array();
    const auto& entries = _peripherals.entries();
    for (std::size_t index : _lastEntryPerName()) {
        const auto& [peripheral, configuration] = entries[index];
        nlohmann::ordered_json entry;
        entry["id"] = peripheral->id();
        entry["name"] = peripheral->name();
        entry["type"] = peripheralTypeName(peripheral->type());
        entry["configuration"] = configuration->toJson();
        json["peripherals"].push_back(std::move(entry));
    }
    return json;
}

std::vector<std::shared_ptr<Peripheral>> Profile::peripheralsList() {
    // Runs over every entry, including ones hidden by a later entry of the same name, so each key
    // object carries its own stored configuration.
    for (const auto& [peripheral, configuration] : _peripherals.entries()) {
        peripheral->setConfiguration(configuration);
    }
    std::vector<std::shared_ptr<Peripheral>> list;
    for (std::size_t index : _lastEntryPerName()) {
        list.push_back(_peripherals.entries()[index].first);
    }
    return list;
}

bool Profile::supports(const Peripheral& peripheral) {
    // Compares only the peripherals peripheralsList exposes, so an entry hidden by a later one
    // with the same name never matches.
    for (const auto& candidate : peripheralsList()) {
        if (*candidate == peripheral) return true;
    }
    return false;
}

}  // namespace orrisk
