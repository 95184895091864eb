/*
 * Reads a keyboard's lighting options through the base reader, with an empty default colour list.
 */
#include "domain/peripherals/rgb/keyboard_rgb_options.h"

#include "utils/color.h"

namespace orrisk {

KeyboardRGBOptions::KeyboardRGBOptions(std::vector<std::int64_t> colors,
                                       std::vector<std::shared_ptr<const RGBMode>> modes)
    : PeripheralRGBOptions(std::move(colors), std::move(modes)) {}

std::shared_ptr<const KeyboardRGBOptions> KeyboardRGBOptions::fromJson(
    const nlohmann::ordered_json& json) {
    // Without predefined colours a keyboard offers none.
    auto fields = readFields(json, {});
    // With no predefined colours, random() fails with ArgumentError whenever it draws a mode that
    // has colour spots.
    return std::make_shared<const KeyboardRGBOptions>(std::move(fields.colors),
                                                      std::move(fields.modes));
}

}  // namespace orrisk
