/*
 * Holds what a mouse allows for its DPI stages and draws random stages from it. fromJson reads the
 * preset colours, slot count and DPI range, then rejects ranges the sliders cannot offer before
 * building the object. random takes every draw from this object's own generator, each stage
 * drawing its colour before its value, so a fixed seed gives a fixed list.
 */
#include "domain/peripherals/mouse/mouse_dpi_options.h"

#include <limits>

#include "utils/color.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

MouseDPIOptions::MouseDPIOptions(std::vector<std::int64_t> colors, std::int64_t slots,
                                 std::int64_t min, std::int64_t max)
    : _colors(std::move(colors)), _slots(slots), _min(min), _max(max) {}

std::shared_ptr<const MouseDPIOptions> MouseDPIOptions::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "DPI options");
    std::vector<std::int64_t> colors;
    for (const auto& text :
         json::toStringList(json::requiredMember(json, "predefined_colors"), "predefined_colors")) {
        // Colours are stored as integers, so toJson writes integers rather than the texts read.
        colors.push_back(hexColorToInt(text));
    }
    const auto slots = json::requiredInt(json, "dpi_slots");
    const auto min = json::requiredInt(json, "min_value");
    const auto max = json::requiredInt(json, "max_value");
    // The DPI sliders offer every hundred from min to max, each sent as a 32-bit integer: ends
    // beyond that could never be set (and leave no room to step past them).
    limits::checkSliderRange(min, max, 100, "DPI");
    limits::checkInt32(min, "DPI minimum");
    limits::checkInt32(max, "DPI maximum");
    return std::make_shared<const MouseDPIOptions>(std::move(colors), slots, min, max);
}

nlohmann::ordered_json MouseDPIOptions::toJson() const {
    nlohmann::ordered_json json;
    json["colors"] = _colors;
    json["slots"] = _slots;
    json["min"] = _min;
    json["max"] = _max;
    return json;
}

std::shared_ptr<const MouseDPI> MouseDPIOptions::random() const {
    // max - min must be a positive 64-bit number; checked without overflowing.
    if (_max <= _min || (_min < 0 && _max > std::numeric_limits<std::int64_t>::max() + _min)) {
        throw ArgumentError("DPI range " + std::to_string(_min) + ".." + std::to_string(_max) +
                            " cannot be drawn from");
    }
    const std::int64_t range = _max - _min;
    std::vector<DPIValue> values;
    // The count of six does not depend on the slot count read from JSON.
    for (int stage = 0; stage < 6; ++stage) {
        std::int64_t color = kOpaqueRed;
        if (!_colors.empty()) {
            color = _colors[static_cast<std::size_t>(
                _random.nextInt(static_cast<std::int64_t>(_colors.size())))];
        }
        // Integer division cuts the sum to a whole hundred: min 100 with a draw of 1234 gives
        // 1334, stored as 1300.
        const std::int64_t value = (_min + _random.nextInt(range)) / 100 * 100;
        values.emplace_back(color, value);
    }
    return std::make_shared<const MouseDPI>(std::move(values));
}

}  // namespace orrisk
