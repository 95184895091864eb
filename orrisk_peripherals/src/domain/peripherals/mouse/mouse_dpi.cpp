/*
 * Turns a mouse's DPI stages from JSON into a MouseDPI and back into text. fromData picks the
 * parser by JSON type: a text goes to fromString, a list of stage objects to fromJsonList. Both
 * parsers check the stage count against the shared list limit before building anything, and
 * toString joins the stages back with commas.
 */
#include "domain/peripherals/mouse/mouse_dpi.h"

#include <algorithm>

#include "domain/peripherals/decimal_text.h"
#include "utils/color.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

namespace {

// Splits on every separator and keeps empty parts, so "a,,b" gives "a", "", "b" and an empty text
// gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// One DPI control per stage in the screens.
void checkStageCount(std::size_t count) {
    if (count > limits::kMaxListLength) {
        throw RangeError(std::to_string(count) + " DPI stages, more than the " +
                         std::to_string(limits::kMaxListLength) + " any device has");
    }
}

}  // namespace

std::shared_ptr<const MouseDPI> MouseDPI::fromString(const std::string& text) {
    // The count comes from the commas before any piece is parsed, so an overlong text fails at
    // once; "ff0000:400,00ff00:800" has one comma and counts as two stages.
    checkStageCount(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
    std::vector<DPIValue> values;
    for (const auto& piece : split(text, ',')) {
        const auto parts = split(piece, ':');
        // A piece without ':' splits into one part, so an empty text or a trailing comma ends
        // here.
        if (parts.size() < 2) {
            throw RangeError("DPI stage \"" + piece + "\" has no ':' between colour and value");
        }
        values.emplace_back(hexColorToInt(parts[0]), parseDecimal(parts[1]).value_or(100));
    }
    return std::make_shared<const MouseDPI>(std::move(values));
}

std::shared_ptr<const MouseDPI> MouseDPI::fromJsonList(const nlohmann::ordered_json& list) {
    if (!list.is_array()) throw TypeError("member \"dpi\" must be a list");
    checkStageCount(list.size());
    std::vector<DPIValue> values;
    for (const auto& stage : list) {
        json::expectObject(stage, "DPI stage");
        // An absent "color" is passed on as an empty optional; a present one must be text.
        std::optional<std::string_view> color;
        const auto* colorMember = json::optionalMember(stage, "color");
        if (colorMember != nullptr) {
            if (!colorMember->is_string()) throw TypeError("member \"color\" must be a text");
            color = colorMember->get_ref<const std::string&>();
        }
        values.emplace_back(hexColorToInt(color), json::requiredInt(stage, "x"));
    }
    return std::make_shared<const MouseDPI>(std::move(values));
}

std::shared_ptr<const MouseDPI> MouseDPI::fromData(const nlohmann::ordered_json& value) {
    if (value.is_array()) return fromJsonList(value);
    if (!value.is_string()) throw TypeError("member \"dpi\" must be a list or a text");
    return fromString(value.get<std::string>());
}

std::string MouseDPI::toString() const {
    std::string text;
    for (std::size_t i = 0; i < _values.size(); ++i) {
        if (i > 0) text += ',';
        text += _values[i].toString();
    }
    return text;
}

}  // namespace orrisk
