/*
 * Implements one lighting mode, read from a member of the options' "modes" object: a colour spot
 * count within limits plus the allowed speeds and brightnesses. Rectifying a lighting value relies
 * on the validity checks here, and on the first listed speed and brightness as defaults.
 */
#include "domain/peripherals/rgb/rgb_mode.h"

#include <algorithm>

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

namespace {

// Example: with allowed [] an absent value is valid and 3 is not; with allowed [1, 2] an absent
// value is not valid and 2 is.
bool isValidIn(const std::vector<std::int64_t>& allowed, std::optional<std::int64_t> value) {
    if (!value) return allowed.empty();
    return std::find(allowed.begin(), allowed.end(), *value) != allowed.end();
}

}  // namespace

RGBMode::RGBMode(std::string name, std::int64_t colorSpots, std::vector<std::int64_t> speeds,
                 std::vector<std::int64_t> brightnesses)
    : _name(std::move(name)),
      _colorSpots(colorSpots),
      _speeds(std::move(speeds)),
      _brightnesses(std::move(brightnesses)) {}

std::shared_ptr<const RGBMode> RGBMode::fromJson(const std::string& name,
                                                 const nlohmann::ordered_json& json) {
    json::expectObject(json, "mode \"" + name + "\"");
    auto colorSpots = json::requiredInt(json, "color_spots");
    // One colour (and one colour control) per spot.
    if (colorSpots < 0 || colorSpots > limits::kMaxColorSpots) {
        throw RangeError("member \"color_spots\" is " + std::to_string(colorSpots) +
                         "; a lighting mode has 0 to " + std::to_string(limits::kMaxColorSpots) +
                         " colour spots");
    }
    // Read from the singular keys "speed" and "brightness"; toJson writes the plural "speeds" and
    // "brightnesses".
    auto speeds = json::requiredIntList(json, "speed");
    auto brightnesses = json::requiredIntList(json, "brightness");
    return std::make_shared<const RGBMode>(name, colorSpots, std::move(speeds),
                                           std::move(brightnesses));
}

nlohmann::ordered_json RGBMode::toJson() const {
    nlohmann::ordered_json json;
    // The name becomes a member because the written mode stands alone rather than under its key.
    json["name"] = _name;
    json["color_spots"] = _colorSpots;
    json["speeds"] = _speeds;
    json["brightnesses"] = _brightnesses;
    return json;
}

std::optional<std::int64_t> RGBMode::defaultSpeed() const {
    if (_speeds.empty()) return std::nullopt;
    return _speeds.front();
}

std::optional<std::int64_t> RGBMode::defaultBrightness() const {
    if (_brightnesses.empty()) return std::nullopt;
    return _brightnesses.front();
}

bool RGBMode::isValidSpeed(std::optional<std::int64_t> speed) const {
    return isValidIn(_speeds, speed);
}

bool RGBMode::isValidBrightness(std::optional<std::int64_t> brightness) const {
    return isValidIn(_brightnesses, brightness);
}

}  // namespace orrisk
