/*
 * Implements the lighting value shared by mice and keyboards. Reading, changing and rectifying
 * each produce a Fields record, which the subclass factories turn into a new const object of their
 * own kind. The fields are private and have no setters. Equality and hashing agree: both use mode,
 * speed and brightness by value and the colour list by pointer, and neither looks at the kind.
 */
#include "domain/peripherals/rgb/peripheral_rgb.h"

#include "domain/peripherals/rgb/keyboard_rgb.h"
#include "domain/peripherals/rgb/mouse_rgb.h"
#include "utils/color.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

namespace {

// Mixes one value into the running seed; the shifts of the seed make the result depend on the
// order of the calls.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t hashOptional(std::optional<std::int64_t> value) {
    return value ? std::hash<std::int64_t>{}(*value) : 0x51ed270bULL;
}

}  // namespace

PeripheralRGB::PeripheralRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
                             std::optional<std::int64_t> brightness)
    : _mode(std::move(mode)), _colors(std::move(colors)), _speed(speed), _brightness(brightness) {}

// The colour list is always created, so a document without "colors" gives an empty list, never an
// absent one. Each element is a hex text or null; anything else is a TypeError.
PeripheralRGB::Fields PeripheralRGB::readFields(const nlohmann::ordered_json& json) {
    json::expectObject(json, "lighting");
    Fields fields;
    fields.mode = json::requiredString(json, "mode");
    auto colors = std::make_shared<std::vector<std::int64_t>>();
    if (const auto* list = json::optionalMember(json, "colors")) {
        if (!list->is_array()) throw TypeError("member \"colors\" must be a list");
        limits::checkListLength(list->size(), "colors");
        for (const auto& element : *list) {
            if (element.is_null()) {
                colors->push_back(hexColorToInt(std::nullopt));
            } else if (element.is_string()) {
                colors->push_back(hexColorToInt(element.get_ref<const std::string&>()));
            } else {
                throw TypeError("member \"colors\" must be a list of texts or nulls");
            }
        }
    }
    fields.colors = std::move(colors);
    fields.speed = json::optionalInt(json, "speed");
    fields.brightness = json::optionalInt(json, "brightness");
    return fields;
}

std::shared_ptr<const PeripheralRGB> PeripheralRGB::fromJson(const nlohmann::ordered_json& json,
                                                             PeripheralType type) {
    switch (type) {
        case PeripheralType::mouse:
            return MouseRGB::fromJson(json);
        case PeripheralType::keyboard:
            return KeyboardRGB::fromJson(json);
        default:
            throw Exception("Not supported");
    }
}

nlohmann::ordered_json PeripheralRGB::toJson() const {
    nlohmann::ordered_json json;
    json["mode"] = _mode;
    // Absent colours write null and an empty list writes [], so the two stay distinct in the
    // output.
    if (_colors) {
        json["colors"] = nlohmann::ordered_json::array();
        for (std::int64_t color : *_colors) json["colors"].push_back(intColorToHex(color));
    } else {
        json["colors"] = nullptr;
    }
    json["speed"] = _speed ? nlohmann::ordered_json(*_speed) : nlohmann::ordered_json(nullptr);
    json["brightness"] =
        _brightness ? nlohmann::ordered_json(*_brightness) : nlohmann::ordered_json(nullptr);
    return json;
}

// Example: two colours give their two hex texts with one comma between them; an empty list gives
// an empty text, not none.
std::optional<std::string> PeripheralRGB::stringifiedColors() const {
    if (!_colors) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < _colors->size(); ++i) {
        if (i > 0) text += ',';
        text += intColorToHex((*_colors)[i]);
    }
    return text;
}

// Each read allocates its own list, so two values read from the same JSON with colours compare
// unequal. A copyWith that leaves the colours alone shares the list and can stay equal.
bool PeripheralRGB::operator==(const PeripheralRGB& other) const {
    return _mode == other._mode && _colors == other._colors && _speed == other._speed &&
           _brightness == other._brightness;
}

std::size_t PeripheralRGB::hash() const {
    std::size_t seed = std::hash<std::string>{}(_mode);
    combine(seed, std::hash<const void*>{}(_colors.get()));
    combine(seed, hashOptional(_speed));
    combine(seed, hashOptional(_brightness));
    return seed;
}

// A null or absent field in changes means keep, so copyWith can never turn a present field back
// into an absent one.
PeripheralRGB::Fields PeripheralRGB::changedFields(const Changes& changes) const {
    return Fields{changes.mode ? *changes.mode : _mode, changes.colors ? changes.colors : _colors,
                  changes.speed ? changes.speed : _speed,
                  changes.brightness ? changes.brightness : _brightness};
}

// Example: take a mode with 3 colour spots, speeds [2, 4] and no brightnesses. A value with 2
// colours, speed 7 and brightness 50 becomes 3 opaque red colours, speed 2 and no brightness. A
// list of matching length is kept as the same shared list.
PeripheralRGB::Fields PeripheralRGB::rectifiedFields(const RGBMode& mode) const {
    Fields fields;
    fields.mode = mode.isValidName(_mode) ? _mode : mode.name();
    // A negative spot count counts as zero, so absent colours become an empty list.
    const auto spots = mode.colorSpots() > 0 ? static_cast<std::size_t>(mode.colorSpots()) : 0;
    if (!_colors || _colors->size() != spots) {
        fields.colors = std::make_shared<const std::vector<std::int64_t>>(spots, kOpaqueRed);
    } else {
        fields.colors = _colors;
    }
    fields.speed = mode.isValidSpeed(_speed) ? _speed : mode.defaultSpeed();
    fields.brightness =
        mode.isValidBrightness(_brightness) ? _brightness : mode.defaultBrightness();
    return fields;
}

}  // namespace orrisk
