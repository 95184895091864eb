#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/mouse/mouse_dpi.h"
#include "domain/peripherals/rgb/mouse_rgb.h"

namespace orrisk {

// A mouse's settings: lighting, polling rate and DPI stages.
class MouseConfiguration : public Configuration {
public:
    // Fields for copyWith: each one given replaces the field, none keeps (shares) it.
    struct Changes {
        std::shared_ptr<const MouseRGB> rgb = {};
        std::optional<std::int64_t> pr = {};
        std::shared_ptr<const MouseDPI> dpi = {};
    };

    MouseConfiguration(std::shared_ptr<const MouseRGB> rgb, std::int64_t pr,
                       std::shared_ptr<const MouseDPI> dpi);

    // {"rgb": lighting, "pr": integer, "dpi": stage list or DPI text}.
    static std::shared_ptr<const MouseConfiguration> fromJson(const nlohmann::ordered_json& json);
    // {"rgb","pr","dpi": DPI text}.
    nlohmann::ordered_json toJson() const override;

    std::shared_ptr<const MouseConfiguration> copyWith(const Changes& changes) const;
    // Corrects only the lighting (against the offered mode of the same name, else the first);
    // polling rate and DPI stay. Needs MouseConfigurationOptions offering at least one mode.
    std::shared_ptr<const Configuration> rectified(
        const ConfigurationOptions& options) const override;

    const std::shared_ptr<const MouseRGB>& rgb() const { return _rgb; }
    std::int64_t pr() const { return _pr; }
    const std::shared_ptr<const MouseDPI>& dpi() const { return _dpi; }

private:
    std::shared_ptr<const MouseRGB> _rgb;
    std::int64_t _pr;
    std::shared_ptr<const MouseDPI> _dpi;
};

}  // namespace orrisk
