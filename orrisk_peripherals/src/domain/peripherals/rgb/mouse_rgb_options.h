/*
 * Declares mouse lighting options on top of PeripheralRGBOptions, which does the reading, drawing
 * and mode lookup; this type adds its kind and its own JSON factory.
 */
#pragma once

#include "domain/peripherals/rgb/peripheral_rgb_options.h"

namespace orrisk {

// Lighting options of a mouse.
class MouseRGBOptions : public PeripheralRGBOptions {
public:
    MouseRGBOptions(std::vector<std::int64_t> colors,
                    std::vector<std::shared_ptr<const RGBMode>> modes);

    static std::shared_ptr<const MouseRGBOptions> fromJson(const nlohmann::ordered_json& json);

    PeripheralType type() const override { return PeripheralType::mouse; }
};

}  // namespace orrisk
