/*
 * Reads, writes, copies and corrects a mouse's settings: lighting, polling rate and DPI stages.
 * Instances are immutable, so copyWith and rectified build new objects that share the unchanged
 * parts. fromJson reads the members in the order rgb, pr, dpi, so the first missing or malformed
 * one is the error reported.
 */
#include "domain/peripherals/mouse/mouse_configuration.h"

#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

MouseConfiguration::MouseConfiguration(std::shared_ptr<const MouseRGB> rgb, std::int64_t pr,
                                       std::shared_ptr<const MouseDPI> dpi)
    : _rgb(std::move(rgb)), _pr(pr), _dpi(std::move(dpi)) {}

std::shared_ptr<const MouseConfiguration> MouseConfiguration::fromJson(
    const nlohmann::ordered_json& json) {
    json::expectObject(json, "mouse configuration");
    auto rgb = MouseRGB::fromJson(json::requiredObject(json, "rgb"));
    const auto pr = json::requiredInt(json, "pr");
    auto dpi = MouseDPI::fromData(json::requiredMember(json, "dpi"));
    return std::make_shared<const MouseConfiguration>(std::move(rgb), pr, std::move(dpi));
}

nlohmann::ordered_json MouseConfiguration::toJson() const {
    nlohmann::ordered_json json;
    json["rgb"] = _rgb->toJson();
    json["pr"] = _pr;
    // DPI is always written as text, so a stage list read by fromJson comes back out as
    // "rrggbb:dpi" pieces, a form fromData also accepts.
    json["dpi"] = _dpi->toString();
    return json;
}

std::shared_ptr<const MouseConfiguration> MouseConfiguration::copyWith(
    const Changes& changes) const {
    // A null pointer or empty optional keeps the current field, but an engaged pr of 0 still
    // replaces it: Changes{.pr = 0} gives pr 0 with the same lighting and DPI objects.
    return std::make_shared<const MouseConfiguration>(changes.rgb ? changes.rgb : _rgb,
                                                      changes.pr.value_or(_pr),
                                                      changes.dpi ? changes.dpi : _dpi);
}

std::shared_ptr<const Configuration> MouseConfiguration::rectified(
    const ConfigurationOptions& options) const {
    // The options arrive through the base type, so their kind is checked at run time before any
    // lighting is looked at.
    const auto* mouseOptions = dynamic_cast<const MouseConfigurationOptions*>(&options);
    if (mouseOptions == nullptr) {
        throw TypeError("a mouse configuration needs MouseConfigurationOptions");
    }
    const auto& rgbOptions = *mouseOptions->rgb();
    auto mode = rgbOptions.modeNamed(_rgb->mode());
    if (!mode) {
        if (rgbOptions.modes().empty()) throw NoMatchingElementError("no lighting mode offered");
        mode = rgbOptions.modes().front();
    }
    return std::make_shared<const MouseConfiguration>(_rgb->rectified(*mode), _pr, _dpi);
}

}  // namespace orrisk
