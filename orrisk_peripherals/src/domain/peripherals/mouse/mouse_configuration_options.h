#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/mouse/mouse_dpi_options.h"
#include "domain/peripherals/random_source.h"
#include "domain/peripherals/rgb/mouse_rgb_options.h"

namespace orrisk {

// A mouse's options: lighting, allowed polling rates and DPI.
class MouseConfigurationOptions : public ConfigurationOptions {
public:
    MouseConfigurationOptions(std::shared_ptr<const MouseRGBOptions> rgb,
                              std::vector<std::int64_t> prs,
                              std::shared_ptr<const MouseDPIOptions> dpi);

    // {"rgb": lighting options, "pr": [decimal texts, 125 when unreadable], "dpi": DPI options}.
    static std::shared_ptr<const MouseConfigurationOptions> fromJson(
        const nlohmann::ordered_json& json);
    // {"rgb","prs","dpi"}; never read back.
    nlohmann::ordered_json toJson() const override;

    const std::shared_ptr<const MouseRGBOptions>& rgb() const { return _rgb; }
    const std::vector<std::int64_t>& prs() const { return _prs; }
    const std::shared_ptr<const MouseDPIOptions>& dpi() const { return _dpi; }

    // prs[nextInt(prs.size)]; ArgumentError on an empty list.
    std::int64_t randomPR() const;

    // Seeds only this object's own generator (the polling rate draw).
    void seedRandom(std::uint64_t seed) const { _random.seed(seed); }

private:
    std::shared_ptr<const MouseRGBOptions> _rgb;
    std::vector<std::int64_t> _prs;
    std::shared_ptr<const MouseDPIOptions> _dpi;
    mutable RandomSource _random;
};

}  // namespace orrisk
