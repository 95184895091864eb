/*
 * Builds keyboard lighting values. Each factory asks the base class for a set of fields, read from
 * JSON, changed or rectified against a mode, and wraps them in a new shared const KeyboardRGB.
 */
#include "domain/peripherals/rgb/keyboard_rgb.h"

namespace orrisk {

namespace {
// Takes its parameter as auto because the base's protected Fields type cannot be named from this
// free function.
std::shared_ptr<const KeyboardRGB> makeKeyboardRGB(auto fields) {
    return std::make_shared<const KeyboardRGB>(std::move(fields.mode), std::move(fields.colors),
                                               fields.speed, fields.brightness);
}
}  // namespace

KeyboardRGB::KeyboardRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
                         std::optional<std::int64_t> brightness)
    : PeripheralRGB(std::move(mode), std::move(colors), speed, brightness) {}

std::shared_ptr<const KeyboardRGB> KeyboardRGB::fromJson(const nlohmann::ordered_json& json) {
    return makeKeyboardRGB(readFields(json));
}

std::shared_ptr<const KeyboardRGB> KeyboardRGB::copyWith(const Changes& changes) const {
    return makeKeyboardRGB(changedFields(changes));
}

std::shared_ptr<const KeyboardRGB> KeyboardRGB::rectified(const RGBMode& mode) const {
    return makeKeyboardRGB(rectifiedFields(mode));
}

}  // namespace orrisk
