/*
 * Builds configurations from JSON by kind and merges a user's edit of a drawn configuration onto
 * the device's settings read afterwards. fromJson hands the JSON to the mouse, keyboard or headset
 * reader. carriedOver turns all three configurations into JSON, merges them with carriedOverJson,
 * and reads the result back through fromJson, so the merged value passes that kind's own checks.
 */
#include "domain/peripherals/configuration.h"

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "utils/errors.h"

namespace orrisk {

std::shared_ptr<const Configuration> Configuration::fromJson(const nlohmann::ordered_json& json,
                                                             PeripheralType type) {
    switch (type) {
        case PeripheralType::mouse:
            return MouseConfiguration::fromJson(json);
        case PeripheralType::keyboard:
            return KeyboardConfiguration::fromJson(json);
        case PeripheralType::headset:
            return HeadsetConfiguration::fromJson(json);
        default:
            throw Exception("Not supported");
    }
}

nlohmann::ordered_json carriedOverJson(const nlohmann::ordered_json& change,
                                       const nlohmann::ordered_json& shown,
                                       const nlohmann::ordered_json& fresh) {
    // A value the user left as shown takes the device's value; e.g. shown volume 40, change 40,
    // fresh 55 gives 55.
    if (change == shown) return fresh;
    if (change.is_object() && shown.is_object() && fresh.is_object()) {
        nlohmann::ordered_json result = nlohmann::ordered_json::object();
        // Only change's members are visited, so a member found only in fresh is left out of the
        // result.
        for (const auto& [key, value] : change.items()) {
            const auto before = shown.find(key);
            const auto now = fresh.find(key);
            // A member present in both shown and fresh is merged recursively by the same rules.
            if (before != shown.end() && now != fresh.end()) {
                result[key] = carriedOverJson(value, *before, *now);
            } else if (before == shown.end() || value != *before) {
                result[key] = value;
            }
        }
        return result;
    }
    if (change.is_array() && shown.is_array() && fresh.is_array()) {
        nlohmann::ordered_json result = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < change.size(); ++i) {
            // Positions beyond fresh survive only if the user changed them; positions beyond shown
            // count as user additions.
            if (i < shown.size() && i < fresh.size()) {
                result.push_back(carriedOverJson(change[i], shown[i], fresh[i]));
            } else if (i >= shown.size() || change[i] != shown[i]) {
                result.push_back(change[i]);
            }
        }
        return result;
    }
    // A scalar, or a value whose type differs among the three, is taken as the user's change and
    // kept.
    return change;
}

std::shared_ptr<const Configuration> Configuration::carriedOver(const Configuration& change,
                                                                const Configuration& shown,
                                                                const Configuration& fresh,
                                                                PeripheralType type) {
    return fromJson(carriedOverJson(change.toJson(), shown.toJson(), fresh.toJson()), type);
}

}  // namespace orrisk
