/*
 * Builds mouse lighting values the same way: base-class fields from JSON, from changes or from
 * rectification, wrapped in a new shared const MouseRGB.
 */
#include "domain/peripherals/rgb/mouse_rgb.h"

namespace orrisk {

namespace {
// The parameter type is deduced, since the protected Fields type cannot be named here; mode and
// colours are moved out.
std::shared_ptr<const MouseRGB> makeMouseRGB(auto fields) {
    return std::make_shared<const MouseRGB>(std::move(fields.mode), std::move(fields.colors),
                                            fields.speed, fields.brightness);
}
}  // namespace

MouseRGB::MouseRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
                   std::optional<std::int64_t> brightness)
    : PeripheralRGB(std::move(mode), std::move(colors), speed, brightness) {}

std::shared_ptr<const MouseRGB> MouseRGB::fromJson(const nlohmann::ordered_json& json) {
    return makeMouseRGB(readFields(json));
}

std::shared_ptr<const MouseRGB> MouseRGB::copyWith(const Changes& changes) const {
    return makeMouseRGB(changedFields(changes));
}

std::shared_ptr<const MouseRGB> MouseRGB::rectified(const RGBMode& mode) const {
    return makeMouseRGB(rectifiedFields(mode));
}

}  // namespace orrisk
