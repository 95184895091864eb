#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/core/types.h"
#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/random_source.h"
#include "domain/peripherals/rgb/peripheral_rgb.h"
#include "domain/peripherals/rgb/rgb_mode.h"

namespace orrisk {

// The lighting options of one device: predefined colours and offered modes.
class PeripheralRGBOptions : public ConfigurationOptions {
public:
    // `keyboard` gives KeyboardRGBOptions, `mouse` MouseRGBOptions; others fail with "Not
    // supported".
    static std::shared_ptr<const PeripheralRGBOptions> fromJson(const nlohmann::ordered_json& json,
                                                                PeripheralType type);
    // {"colors": [integers], "modes": [written modes]}; never read back.
    nlohmann::ordered_json toJson() const override;

    virtual PeripheralType type() const = 0;

    const std::vector<std::int64_t>& colors() const { return _colors; }
    const std::vector<std::shared_ptr<const RGBMode>>& modes() const { return _modes; }

    // A random lighting value of `kind` (mouse or keyboard), drawn with this object's generator:
    // mode, then each colour spot's colour, then speed, then brightness.
    std::shared_ptr<const PeripheralRGB> random(PeripheralType kind) const;
    // The first mode named `name`, or null.
    std::shared_ptr<const RGBMode> modeNamed(const std::string& name) const;

    // Reseeds the generator so that tests can reproduce draws.
    void seedRandom(std::uint64_t seed) const { _random.seed(seed); }

protected:
    PeripheralRGBOptions(std::vector<std::int64_t> colors,
                         std::vector<std::shared_ptr<const RGBMode>> modes);

    struct Fields {
        std::vector<std::int64_t> colors;
        std::vector<std::shared_ptr<const RGBMode>> modes;
    };
    // Missing or null "predefined_colors" gives `defaultColors`.
    static Fields readFields(const nlohmann::ordered_json& json,
                             const std::vector<std::int64_t>& defaultColors);

private:
    std::vector<std::int64_t> _colors;
    std::vector<std::shared_ptr<const RGBMode>> _modes;
    // Drawing changes only the generator, never the options' value.
    mutable RandomSource _random;
};

}  // namespace orrisk
