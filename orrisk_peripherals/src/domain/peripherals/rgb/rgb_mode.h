#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/core/json_serializable.h"

namespace orrisk {

// One lighting mode that a device offers.
class RGBMode : public JsonSerializable {
public:
    RGBMode(std::string name, std::int64_t colorSpots, std::vector<std::int64_t> speeds,
            std::vector<std::int64_t> brightnesses);

    // Reads one member of the options' "modes" object: `name` is the member's key.
    static std::shared_ptr<const RGBMode> fromJson(const std::string& name,
                                                   const nlohmann::ordered_json& json);
    // {"name","color_spots","speeds","brightnesses"}.
    nlohmann::ordered_json toJson() const override;

    const std::string& name() const { return _name; }
    std::int64_t colorSpots() const { return _colorSpots; }
    const std::vector<std::int64_t>& speeds() const { return _speeds; }
    const std::vector<std::int64_t>& brightnesses() const { return _brightnesses; }

    // First speed / brightness, none when the mode has none.
    std::optional<std::int64_t> defaultSpeed() const;
    std::optional<std::int64_t> defaultBrightness() const;

    bool isValidName(const std::string& name) const { return name == _name; }
    // Absent is valid only for a mode without speeds; a value only when listed.
    bool isValidSpeed(std::optional<std::int64_t> speed) const;
    bool isValidBrightness(std::optional<std::int64_t> brightness) const;

private:
    std::string _name;
    std::int64_t _colorSpots;
    std::vector<std::int64_t> _speeds;
    std::vector<std::int64_t> _brightnesses;
};

}  // namespace orrisk
