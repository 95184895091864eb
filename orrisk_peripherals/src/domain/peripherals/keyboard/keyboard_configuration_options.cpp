/*
 * Reads and writes what a keyboard allows, which is only its lighting options: fromJson requires
 * an object with an "rgb" object and passes it to KeyboardRGBOptions, and toJson writes them back
 * under "rgb".
 */
#include "domain/peripherals/keyboard/keyboard_configuration_options.h"

#include "utils/json_reader.h"

namespace orrisk {

KeyboardConfigurationOptions::KeyboardConfigurationOptions(
    std::shared_ptr<const KeyboardRGBOptions> rgb)
    : _rgb(std::move(rgb)) {}

std::shared_ptr<const KeyboardConfigurationOptions> KeyboardConfigurationOptions::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "keyboard options");
    return std::make_shared<const KeyboardConfigurationOptions>(
        KeyboardRGBOptions::fromJson(json::requiredObject(json, "rgb")));
}

nlohmann::ordered_json KeyboardConfigurationOptions::toJson() const {
    nlohmann::ordered_json json;
    json["rgb"] = _rgb->toJson();
    return json;
}

}  // namespace orrisk
