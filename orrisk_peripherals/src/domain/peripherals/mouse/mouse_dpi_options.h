#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/mouse/mouse_dpi.h"
#include "domain/peripherals/random_source.h"

namespace orrisk {

// What a mouse allows for its DPI stages.
class MouseDPIOptions : public ConfigurationOptions {
public:
    MouseDPIOptions(std::vector<std::int64_t> colors, std::int64_t slots, std::int64_t min,
                    std::int64_t max);

    // {"predefined_colors": [texts], "dpi_slots", "min_value", "max_value"}, all required.
    static std::shared_ptr<const MouseDPIOptions> fromJson(const nlohmann::ordered_json& json);
    // {"colors": [integers], "slots", "min", "max"}; never read back.
    nlohmann::ordered_json toJson() const override;

    const std::vector<std::int64_t>& colors() const { return _colors; }
    std::int64_t slots() const { return _slots; }
    std::int64_t min() const { return _min; }
    std::int64_t max() const { return _max; }

    // Six stages, each a colour draw (red without draw when no colours) then a value draw
    // min + nextInt(max - min) truncated to hundreds. ArgumentError when max - min < 1.
    std::shared_ptr<const MouseDPI> random() const;

    void seedRandom(std::uint64_t seed) const { _random.seed(seed); }

private:
    std::vector<std::int64_t> _colors;
    std::int64_t _slots;
    std::int64_t _min;
    std::int64_t _max;
    mutable RandomSource _random;
};

}  // namespace orrisk
