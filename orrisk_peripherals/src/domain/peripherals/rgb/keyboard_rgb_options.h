/*
 * Declares keyboard lighting options; reading, drawing and mode lookup come from
 * PeripheralRGBOptions, and this type adds its kind and its own JSON factory.
 */
#pragma once

#include "domain/peripherals/rgb/peripheral_rgb_options.h"

namespace orrisk {

// Lighting options of a keyboard.
class KeyboardRGBOptions : public PeripheralRGBOptions {
public:
    KeyboardRGBOptions(std::vector<std::int64_t> colors,
                       std::vector<std::shared_ptr<const RGBMode>> modes);

    static std::shared_ptr<const KeyboardRGBOptions> fromJson(const nlohmann::ordered_json& json);

    PeripheralType type() const override { return PeripheralType::keyboard; }
};

}  // namespace orrisk
