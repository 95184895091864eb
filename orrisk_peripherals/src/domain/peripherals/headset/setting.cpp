#include "domain/peripherals/headset/setting.h"

#include "utils/json_reader.h"
#include "utils/limits.h"

namespace orrisk {

Setting::Setting(std::string key, std::string type, std::int64_t min, std::int64_t max)
    : _key(std::move(key)), _type(std::move(type)), _min(min), _max(max) {}

std::shared_ptr<const Setting> Setting::fromJson(const nlohmann::ordered_json& json) {
    json::expectObject(json, "setting");
    auto key = json::requiredString(json, "key");
    auto type = json::requiredString(json, "type");
    const auto min = json::requiredInt(json, "min_value");
    const auto max = json::requiredInt(json, "max_value");
    // The headset's sliders offer every whole number from min to max, each sent as a 32-bit
    // integer: ends beyond that could never be set.
    limits::checkSliderRange(min, max, 1, "setting \"" + key + "\"");
    limits::checkInt32(min, "setting \"" + key + "\" minimum");
    limits::checkInt32(max, "setting \"" + key + "\" maximum");
    return std::make_shared<const Setting>(std::move(key), std::move(type), min, max);
}

nlohmann::ordered_json Setting::toJson() const {
    nlohmann::ordered_json json;
    json["name"] = _key;
    json["type"] = _type;
    json["min"] = _min;
    json["max"] = _max;
    return json;
}

std::shared_ptr<const Setting> Setting::copyWith(std::string key) const {
    return std::make_shared<const Setting>(std::move(key), _type, _min, _max);
}

}  // namespace orrisk
