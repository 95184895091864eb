#pragma once

#include <memory>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/rgb/keyboard_rgb.h"

namespace orrisk {

// A keyboard's settings: its lighting alone. {"rgb": lighting}.
class KeyboardConfiguration : public Configuration {
public:
    explicit KeyboardConfiguration(std::shared_ptr<const KeyboardRGB> rgb);

    static std::shared_ptr<const KeyboardConfiguration> fromJson(
        const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const override;

    // Corrects the lighting against the offered mode of the same name, else the first offered
    // mode. Needs KeyboardConfigurationOptions (TypeError otherwise) offering at least one mode.
    std::shared_ptr<const Configuration> rectified(
        const ConfigurationOptions& options) const override;

    const std::shared_ptr<const KeyboardRGB>& rgb() const { return _rgb; }

private:
    std::shared_ptr<const KeyboardRGB> _rgb;
};

}  // namespace orrisk
