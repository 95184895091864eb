#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/peripherals/mouse/dpi_value.h"

namespace orrisk {

// A mouse's DPI stages, in stage order. Its text form is what the device library takes.
class MouseDPI {
public:
    explicit MouseDPI(std::vector<DPIValue> values) : _values(std::move(values)) {}

    // "rrggbb:dpi" pieces joined by ","; a bad colour reads as white, a bad DPI as 100, extra
    // ":" parts are ignored. A piece without ":" (also the empty text) fails with RangeError.
    static std::shared_ptr<const MouseDPI> fromString(const std::string& text);
    // One stage per object {"color": optional text, "x": required integer}.
    static std::shared_ptr<const MouseDPI> fromJsonList(const nlohmann::ordered_json& list);
    // A list goes to fromJsonList, a text to fromString; anything else is a TypeError.
    static std::shared_ptr<const MouseDPI> fromData(const nlohmann::ordered_json& value);

    const std::vector<DPIValue>& values() const { return _values; }

    std::string toString() const;

    // Equal text forms.
    bool operator==(const MouseDPI& other) const { return toString() == other.toString(); }
    std::size_t hash() const { return std::hash<std::string>{}(toString()); }

private:
    std::vector<DPIValue> _values;
};

}  // namespace orrisk

template <>
struct std::hash<orrisk::MouseDPI> {
    std::size_t operator()(const orrisk::MouseDPI& dpi) const { return dpi.hash(); }
};
