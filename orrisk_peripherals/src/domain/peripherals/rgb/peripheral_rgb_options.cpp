/*
 * Implements a device's lighting options: reading the predefined colours and modes from JSON,
 * writing them out, drawing a random lighting value and finding a mode by name. Modes keep the
 * order of the document's "modes" object, because ordered_json preserves insertion order. That
 * order decides which mode each drawn index hits and which mode modeNamed finds first.
 */
#include "domain/peripherals/rgb/peripheral_rgb_options.h"

#include "domain/peripherals/rgb/keyboard_rgb.h"
#include "domain/peripherals/rgb/keyboard_rgb_options.h"
#include "domain/peripherals/rgb/mouse_rgb.h"
#include "domain/peripherals/rgb/mouse_rgb_options.h"
#include "utils/color.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

PeripheralRGBOptions::PeripheralRGBOptions(std::vector<std::int64_t> colors,
                                           std::vector<std::shared_ptr<const RGBMode>> modes)
    : _colors(std::move(colors)), _modes(std::move(modes)) {}

PeripheralRGBOptions::Fields PeripheralRGBOptions::readFields(
    const nlohmann::ordered_json& json, const std::vector<std::int64_t>& defaultColors) {
    json::expectObject(json, "lighting options");
    Fields fields;
    if (const auto* list = json::optionalMember(json, "predefined_colors")) {
        for (const auto& text : json::toStringList(*list, "predefined_colors")) {
            // Each hex text becomes its integer colour; toJson later writes these integers, not
            // texts.
            fields.colors.push_back(hexColorToInt(text));
        }
    } else {
        fields.colors = defaultColors;
    }
    const auto& modes = json::requiredObject(json, "modes");
    // The number of modes is limited before any mode is read.
    limits::checkListLength(modes.size(), "modes");
    for (const auto& [name, value] : modes.items()) {
        fields.modes.push_back(RGBMode::fromJson(name, value));
    }
    return fields;
}

std::shared_ptr<const PeripheralRGBOptions> PeripheralRGBOptions::fromJson(
    const nlohmann::ordered_json& json, PeripheralType type) {
    switch (type) {
        case PeripheralType::keyboard:
            return KeyboardRGBOptions::fromJson(json);
        case PeripheralType::mouse:
            return MouseRGBOptions::fromJson(json);
        default:
            throw Exception("Not supported");
    }
}

// Modes are written as a list of objects that carry their names, unlike the name-keyed object that
// is read.
nlohmann::ordered_json PeripheralRGBOptions::toJson() const {
    nlohmann::ordered_json json;
    json["colors"] = _colors;
    json["modes"] = nlohmann::ordered_json::array();
    for (const auto& mode : _modes) json["modes"].push_back(mode->toJson());
    return json;
}

// The draws use the generator in a fixed order, so a seeded object repeats its results. Example: a
// mode with 2 colour spots, speeds [1, 2] and no brightnesses takes one draw for the mode, two for
// colours and one for speed, and brightness stays absent.
std::shared_ptr<const PeripheralRGB> PeripheralRGBOptions::random(PeripheralType kind) const {
    if (_modes.empty()) throw ArgumentError("no lighting mode to draw from");
    const RGBMode& mode = *_modes[static_cast<std::size_t>(
        _random.nextInt(static_cast<std::int64_t>(_modes.size())))];
    if (kind != PeripheralType::keyboard && kind != PeripheralType::mouse) {
        throw Exception("Not supported");
    }
    ColorList colors;
    // A mode without colour spots leaves the colours absent rather than empty and needs no
    // predefined colours.
    if (mode.colorSpots() >= 1) {
        if (_colors.empty()) throw ArgumentError("no predefined colour to draw from");
        auto drawn = std::make_shared<std::vector<std::int64_t>>();
        for (std::int64_t i = 0; i < mode.colorSpots(); ++i) {
            drawn->push_back(_colors[static_cast<std::size_t>(
                _random.nextInt(static_cast<std::int64_t>(_colors.size())))]);
        }
        colors = std::move(drawn);
    }
    std::optional<std::int64_t> speed;
    if (!mode.speeds().empty()) {
        speed = mode.speeds()[static_cast<std::size_t>(
            _random.nextInt(static_cast<std::int64_t>(mode.speeds().size())))];
    }
    std::optional<std::int64_t> brightness;
    if (!mode.brightnesses().empty()) {
        brightness = mode.brightnesses()[static_cast<std::size_t>(
            _random.nextInt(static_cast<std::int64_t>(mode.brightnesses().size())))];
    }
    if (kind == PeripheralType::keyboard) {
        return std::make_shared<const KeyboardRGB>(mode.name(), std::move(colors), speed,
                                                   brightness);
    }
    return std::make_shared<const MouseRGB>(mode.name(), std::move(colors), speed, brightness);
}

std::shared_ptr<const RGBMode> PeripheralRGBOptions::modeNamed(const std::string& name) const {
    for (const auto& mode : _modes) {
        if (mode->name() == name) return mode;
    }
    return nullptr;
}

}  // namespace orrisk
