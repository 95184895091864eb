#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace orrisk {

// One adjustable headset value with the range the device reports.
class Setting {
public:
    Setting(std::string key, std::string type, std::int64_t min, std::int64_t max);

    // {"key","type": texts, "min_value","max_value": integers}, all required.
    static std::shared_ptr<const Setting> fromJson(const nlohmann::ordered_json& json);
    // {"name": key, "type", "min", "max"}.
    nlohmann::ordered_json toJson() const;

    std::shared_ptr<const Setting> copyWith(std::string key) const;

    const std::string& key() const { return _key; }
    const std::string& type() const { return _type; }
    std::int64_t min() const { return _min; }
    std::int64_t max() const { return _max; }

private:
    std::string _key;
    std::string _type;
    std::int64_t _min;
    std::int64_t _max;
};

}  // namespace orrisk
