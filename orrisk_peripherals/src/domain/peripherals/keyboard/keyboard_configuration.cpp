/*
 * Reads, writes and corrects a keyboard's settings, which hold only lighting. fromJson checks the
 * outer object and passes its required "rgb" object to KeyboardRGB, and toJson writes the lighting
 * back under the same key. rectified never changes this object; it builds a new configuration
 * whose lighting is corrected against one offered mode.
 */
#include "domain/peripherals/keyboard/keyboard_configuration.h"

#include "domain/peripherals/keyboard/keyboard_configuration_options.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

KeyboardConfiguration::KeyboardConfiguration(std::shared_ptr<const KeyboardRGB> rgb)
    : _rgb(std::move(rgb)) {}

std::shared_ptr<const KeyboardConfiguration> KeyboardConfiguration::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "keyboard configuration");
    return std::make_shared<const KeyboardConfiguration>(
        KeyboardRGB::fromJson(json::requiredObject(json, "rgb")));
}

nlohmann::ordered_json KeyboardConfiguration::toJson() const {
    nlohmann::ordered_json json;
    json["rgb"] = _rgb->toJson();
    return json;
}

std::shared_ptr<const Configuration> KeyboardConfiguration::rectified(
    const ConfigurationOptions& options) const {
    // The options arrive through the base type, so their kind is checked at run time, before any
    // lighting is looked at.
    const auto* keyboardOptions = dynamic_cast<const KeyboardConfigurationOptions*>(&options);
    if (keyboardOptions == nullptr) {
        throw TypeError("a keyboard configuration needs KeyboardConfigurationOptions");
    }
    const auto& rgbOptions = *keyboardOptions->rgb();
    auto mode = rgbOptions.modeNamed(_rgb->mode());
    if (!mode) {
        // The fallback lets a mode name the device no longer offers still yield a usable
        // configuration; only an empty mode list leaves nothing to fall back on.
        if (rgbOptions.modes().empty()) throw NoMatchingElementError("no lighting mode offered");
        mode = rgbOptions.modes().front();
    }
    return std::make_shared<const KeyboardConfiguration>(_rgb->rectified(*mode));
}

}  // namespace orrisk
