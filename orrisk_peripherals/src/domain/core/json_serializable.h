#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orrisk {

// A model value whose text form is its compact JSON text.
class JsonSerializable {
public:
    virtual ~JsonSerializable() = default;

    virtual nlohmann::ordered_json toJson() const = 0;
    // Compact JSON text of toJson(); keys in insertion order, non-ASCII written as is.
    std::string toString() const;
};

// Compact dump that never throws: texts that are not valid UTF-8 (device names come from a
// foreign library) are written with replacement characters instead of failing the write.
std::string compactJson(const nlohmann::ordered_json& json);

}  // namespace orrisk
