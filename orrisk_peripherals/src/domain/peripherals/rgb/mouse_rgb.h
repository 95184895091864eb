#pragma once

#include "domain/peripherals/rgb/peripheral_rgb.h"

namespace orrisk {

// Lighting of a mouse.
class MouseRGB : public PeripheralRGB {
public:
    MouseRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
             std::optional<std::int64_t> brightness);

    static std::shared_ptr<const MouseRGB> fromJson(const nlohmann::ordered_json& json);

    PeripheralType type() const override { return PeripheralType::mouse; }

    std::shared_ptr<const MouseRGB> copyWith(const Changes& changes) const;
    // Corrected against `mode`: name, colour count, speed and brightness made valid for it.
    std::shared_ptr<const MouseRGB> rectified(const RGBMode& mode) const;
};

}  // namespace orrisk
