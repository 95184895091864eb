/*
 * Reads a mouse's lighting options through the base reader, falling back to a single colour when
 * none are predefined.
 */
#include "domain/peripherals/rgb/mouse_rgb_options.h"

#include "utils/color.h"

namespace orrisk {

MouseRGBOptions::MouseRGBOptions(std::vector<std::int64_t> colors,
                                 std::vector<std::shared_ptr<const RGBMode>> modes)
    : PeripheralRGBOptions(std::move(colors), std::move(modes)) {}

std::shared_ptr<const MouseRGBOptions> MouseRGBOptions::fromJson(
    const nlohmann::ordered_json& json) {
    // Without predefined colours a mouse offers opaque red alone.
    auto fields = readFields(json, {kOpaqueRed});
    // With that fallback, random() fills every colour spot with opaque red, since it is the only
    // colour to draw from.
    return std::make_shared<const MouseRGBOptions>(std::move(fields.colors),
                                                   std::move(fields.modes));
}

}  // namespace orrisk
