#pragma once

#include "domain/peripherals/rgb/peripheral_rgb.h"

namespace orrisk {

// Lighting of a keyboard.
class KeyboardRGB : public PeripheralRGB {
public:
    KeyboardRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
                std::optional<std::int64_t> brightness);

    static std::shared_ptr<const KeyboardRGB> fromJson(const nlohmann::ordered_json& json);

    PeripheralType type() const override { return PeripheralType::keyboard; }

    std::shared_ptr<const KeyboardRGB> copyWith(const Changes& changes) const;
    // Corrected against `mode`: name, colour count, speed and brightness made valid for it.
    std::shared_ptr<const KeyboardRGB> rectified(const RGBMode& mode) const;
};

}  // namespace orrisk
