/*
 * Turns model values into compact JSON text, replacing invalid UTF-8 instead of failing the dump.
 */
#include "domain/core/json_serializable.h"

namespace orrisk {

std::string compactJson(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string JsonSerializable::toString() const {
    return compactJson(toJson());
}

}  // namespace orrisk
