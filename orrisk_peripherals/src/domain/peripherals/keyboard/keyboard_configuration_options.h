#pragma once

#include <memory>

#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/rgb/keyboard_rgb_options.h"

namespace orrisk {

// A keyboard's options: its lighting options alone. Read as {"rgb": lighting options}.
class KeyboardConfigurationOptions : public ConfigurationOptions {
public:
    explicit KeyboardConfigurationOptions(std::shared_ptr<const KeyboardRGBOptions> rgb);

    static std::shared_ptr<const KeyboardConfigurationOptions> fromJson(
        const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const override;

    const std::shared_ptr<const KeyboardRGBOptions>& rgb() const { return _rgb; }

private:
    std::shared_ptr<const KeyboardRGBOptions> _rgb;
};

}  // namespace orrisk
