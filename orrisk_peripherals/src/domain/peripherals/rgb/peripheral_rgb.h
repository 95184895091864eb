#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/core/json_serializable.h"
#include "domain/core/types.h"
#include "domain/peripherals/rgb/rgb_mode.h"

namespace orrisk {

// A shared, never-changed list of colours; null means absent.
using ColorList = std::shared_ptr<const std::vector<std::int64_t>>;

// A lighting configuration: mode, colours, speed and brightness.
class PeripheralRGB : public JsonSerializable {
public:
    // Fields for copyWith: each one given replaces the field, none keeps it.
    struct Changes {
        std::optional<std::string> mode = {};
        ColorList colors = {};
        std::optional<std::int64_t> speed = {};
        std::optional<std::int64_t> brightness = {};
    };

    // `mouse` gives a MouseRGB, `keyboard` a KeyboardRGB; other kinds fail with "Not supported".
    static std::shared_ptr<const PeripheralRGB> fromJson(const nlohmann::ordered_json& json,
                                                         PeripheralType type);
    // {"mode","colors" (hex texts or null),"speed","brightness"}.
    nlohmann::ordered_json toJson() const override;

    // The device kind the value belongs to (mouse or keyboard).
    virtual PeripheralType type() const = 0;

    const std::string& mode() const { return _mode; }
    const ColorList& colors() const { return _colors; }
    std::optional<std::int64_t> speed() const { return _speed; }
    std::optional<std::int64_t> brightness() const { return _brightness; }

    // The colours' hex texts joined by ","; none when the colours are absent.
    std::optional<std::string> stringifiedColors() const;

    // Either kind; colour lists compared by identity, so any colour edit counts as a change.
    bool operator==(const PeripheralRGB& other) const;
    std::size_t hash() const;

protected:
    PeripheralRGB(std::string mode, ColorList colors, std::optional<std::int64_t> speed,
                  std::optional<std::int64_t> brightness);

    // The fields of copyWith and rectified, built once for both kinds.
    struct Fields {
        std::string mode;
        ColorList colors;
        std::optional<std::int64_t> speed;
        std::optional<std::int64_t> brightness;
    };
    Fields changedFields(const Changes& changes) const;
    Fields rectifiedFields(const RGBMode& mode) const;
    static Fields readFields(const nlohmann::ordered_json& json);

private:
    std::string _mode;
    ColorList _colors;
    std::optional<std::int64_t> _speed;
    std::optional<std::int64_t> _brightness;
};

}  // namespace orrisk

template <>
struct std::hash<orrisk::PeripheralRGB> {
    std::size_t operator()(const orrisk::PeripheralRGB& rgb) const { return rgb.hash(); }
};
