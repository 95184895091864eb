/*
 * Checks and normalises request arguments against a device's option document: lighting settings,
 * DPI stage lists and polling rates. Small text helpers (split, decimal, isHexColor, lowered) feed
 * the three checks. On bad input, lightingFrom and dpiStages write a short reason through their
 * problem pointer and return nullopt; otherwise they return a normalised value with colours in
 * lower-case hex.
 */
#include "device_rules.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads every element as an integer, so the list is expected to hold numbers only.
bool contains(const Json& list, std::int64_t value) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Json& element) { return element.get<std::int64_t>() == value; });
}

}  // namespace

bool isHexColor(const std::string& text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Always yields at least one piece, and keeps empty ones: "" gives {""}, "a,,b" gives {"a","","b"}
// and "a," gives {"a",""}.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Accepts only unsigned digit strings of 1 to 12 characters. The length cap keeps stoll far inside
// the int64 range, so it cannot throw. Leading zeros pass: "0800" gives 800.
std::optional<std::int64_t> decimal(const std::string& text) {
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// problem must point to a string, since every rejection writes to it before returning.
std::optional<Json> lightingFrom(const Json& options, const std::string& modeName,
                                 const std::string& colors, std::int32_t speed,
                                 std::int32_t brightness, std::string* problem) {
    const Json& modes = options["modes"];
    auto mode = modes.find(modeName);
    if (mode == modes.end()) {
        *problem = "unknown mode \"" + modeName + "\"";
        return std::nullopt;
    }
    Json colorList = Json::array();
    // Empty text means zero colours, so it only suits a mode whose color_spots is 0. Splitting ""
    // would give one empty piece, which isHexColor rejects.
    if (!colors.empty()) {
        for (const auto& piece : split(colors, ',')) {
            if (!isHexColor(piece)) {
                *problem = "malformed colours";
                return std::nullopt;
            }
            colorList.push_back(lowered(piece));
        }
    }
    if (static_cast<std::int64_t>(colorList.size()) != (*mode)["color_spots"].get<std::int64_t>()) {
        *problem = "the mode takes " + std::to_string((*mode)["color_spots"].get<std::int64_t>()) +
                   " colours";
        return std::nullopt;
    }
    // A mode with no list (or an empty one) for key accepts only 0 and stores null. Otherwise the
    // value must be listed: with speed [1,2,3], 2 gives 2 and 4 is rejected.
    auto pick = [&](const char* key, std::int32_t value) -> std::optional<Json> {
        const Json allowed = mode->value(key, Json::array());
        if (allowed.empty()) return value == 0 ? std::optional<Json>(Json()) : std::nullopt;
        return contains(allowed, value) ? std::optional<Json>(Json(value)) : std::nullopt;
    };
    auto speedValue = pick("speed", speed);
    if (!speedValue) {
        *problem = "unsupported speed";
        return std::nullopt;
    }
    auto brightnessValue = pick("brightness", brightness);
    if (!brightnessValue) {
        *problem = "unsupported brightness";
        return std::nullopt;
    }
    return Json{{"mode", modeName},
                {"colors", colorList},
                {"speed", *speedValue},
                {"brightness", *brightnessValue}};
}

// With min 100, max 16000 and 5 slots, "FF0000:800,00ff00:1600" becomes "ff0000:800,00ff00:1600".
std::optional<std::string> dpiStages(const Json& options, const std::string& text,
                                     std::string* problem) {
    const auto low = options["min_value"].get<std::int64_t>();
    const auto high = options["max_value"].get<std::int64_t>();
    const auto slots = options["dpi_slots"].get<std::int64_t>();
    if (text.empty()) {
        *problem = "no DPI stages";
        return std::nullopt;
    }
    const auto pieces = split(text, ',');
    // The stage count is checked before any stage is parsed, so too many stages is reported even
    // when one is also malformed.
    if (static_cast<std::int64_t>(pieces.size()) > slots) {
        *problem = "more stages than the " + std::to_string(slots) + " DPI slots";
        return std::nullopt;
    }
    std::string normalised;
    for (const auto& piece : pieces) {
        const auto parts = split(piece, ':');
        // decimal is only tried when the stage has exactly one colon.
        auto value = parts.size() == 2 ? decimal(parts[1]) : std::nullopt;
        if (parts.size() != 2 || !isHexColor(parts[0]) || !value) {
            *problem = "malformed DPI stage \"" + piece + "\"";
            return std::nullopt;
        }
        if (*value < low || *value > high) {
            *problem = "DPI " + std::to_string(*value) + " outside " + std::to_string(low) +
                       " to " + std::to_string(high);
            return std::nullopt;
        }
        if (!normalised.empty()) normalised += ",";
        normalised += lowered(parts[0]) + ":" + std::to_string(*value);
    }
    return normalised;
}

// rates holds decimal texts. An entry that decimal rejects becomes nullopt, which never equals a
// rate, so it is skipped.
bool offersPollingRate(const Json& rates, std::int64_t rate) {
    return std::any_of(rates.begin(), rates.end(),
                       [&](const Json& text) { return decimal(text.get<std::string>()) == rate; });
}

}  // namespace corvane
