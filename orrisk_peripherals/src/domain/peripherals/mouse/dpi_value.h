#pragma once

#include <cstdint>
#include <string>

namespace orrisk {

// One DPI stage: the colour shown while it is active and its DPI.
class DPIValue {
public:
    DPIValue(std::int64_t color, std::int64_t value) : _color(color), _value(value) {}

    std::int64_t color() const { return _color; }
    std::int64_t value() const { return _value; }

    // "rrggbb:dpi", e.g. "ff0000:400".
    std::string toString() const;

    bool operator==(const DPIValue&) const = default;

private:
    std::int64_t _color;
    std::int64_t _value;
};

}  // namespace orrisk
