/*
 * Holds what a mouse allows for lighting, polling rate and DPI, reads it from JSON and draws a
 * random polling rate. Lighting and DPI options are parsed by their own types; the polling rates
 * come as a list of decimal texts and are kept in that order.
 */
#include "domain/peripherals/mouse/mouse_configuration_options.h"

#include "domain/peripherals/decimal_text.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

MouseConfigurationOptions::MouseConfigurationOptions(std::shared_ptr<const MouseRGBOptions> rgb,
                                                     std::vector<std::int64_t> prs,
                                                     std::shared_ptr<const MouseDPIOptions> dpi)
    : _rgb(std::move(rgb)), _prs(std::move(prs)), _dpi(std::move(dpi)) {}

std::shared_ptr<const MouseConfigurationOptions> MouseConfigurationOptions::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "mouse options");
    auto rgb = MouseRGBOptions::fromJson(json::requiredObject(json, "rgb"));
    std::vector<std::int64_t> prs;
    for (const auto& text : json::toStringList(json::requiredMember(json, "pr"), "pr")) {
        // An unreadable entry does not fail the read; it becomes 125, so ["500", "x"] gives rates
        // 500 and 125, one rate per entry.
        prs.push_back(parseDecimal(text).value_or(125));
    }
    auto dpi = MouseDPIOptions::fromJson(json::requiredObject(json, "dpi"));
    return std::make_shared<const MouseConfigurationOptions>(std::move(rgb), std::move(prs),
                                                             std::move(dpi));
}

nlohmann::ordered_json MouseConfigurationOptions::toJson() const {
    nlohmann::ordered_json json;
    json["rgb"] = _rgb->toJson();
    json["prs"] = _prs;
    json["dpi"] = _dpi->toJson();
    return json;
}

std::int64_t MouseConfigurationOptions::randomPR() const {
    if (_prs.empty()) throw ArgumentError("no polling rate to draw from");
    // The index comes from this object's generator; the emptiness check above means nextInt is
    // never asked for a draw below 0 items.
    return _prs[static_cast<std::size_t>(_random.nextInt(static_cast<std::int64_t>(_prs.size())))];
}

}  // namespace orrisk
