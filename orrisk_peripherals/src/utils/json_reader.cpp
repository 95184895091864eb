/*
 * Reads typed members out of nlohmann JSON objects and turns every shape mismatch into a TypeError
 * that names the member. The typed readers first find the member through requiredMember or
 * optionalMember, which reject a non-object container, then check the JSON type and convert. The
 * list readers also cap the length through limits before allocating. Optional readers treat null
 * like a missing member, while required readers accept a present null and then fail on its type.
 */
#include "utils/json_reader.h"

#include <limits>

#include "utils/errors.h"
#include "utils/limits.h"

namespace orrisk::json {

namespace {

[[noreturn]] void fail(const std::string& key, const std::string& requirement) {
    throw TypeError("member \"" + key + "\" " + requirement);
}

void expectContainer(const Json& object, const std::string& key) {
    // nlohmann's find on a non-object just reports nothing found, so without this check a wrong
    // container would read as a missing member.
    if (!object.is_object()) {
        throw TypeError("expected an object holding member \"" + key + "\"");
    }
}

}  // namespace

void expectObject(const Json& value, const std::string& what) {
    if (!value.is_object()) throw TypeError(what + " must be an object");
}

bool isInteger(const Json& value) {
    // Non-negative numbers are stored as unsigned and count as integers only up to INT64_MAX, so
    // 2^63 is rejected rather than wrapping negative in toInteger.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    // Floats fail here, so 1.0 is not an integer.
    return value.is_number_integer();
}

std::int64_t toInteger(const Json& value, const std::string& what) {
    if (!isInteger(value)) throw TypeError(what + " must be an integer");
    return value.is_number_unsigned() ? static_cast<std::int64_t>(value.get<std::uint64_t>())
                                      : value.get<std::int64_t>();
}

const Json* optionalMember(const Json& object, const std::string& key) {
    expectContainer(object, key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& requiredMember(const Json& object, const std::string& key) {
    expectContainer(object, key);
    const auto it = object.find(key);
    // A null member passes here; the typed readers below then reject it by its type.
    if (it == object.end()) fail(key, "is missing");
    return *it;
}

std::int64_t requiredInt(const Json& object, const std::string& key) {
    const Json& value = requiredMember(object, key);
    if (!isInteger(value)) fail(key, "must be an integer");
    return toInteger(value, key);
}

std::optional<std::int64_t> optionalInt(const Json& object, const std::string& key) {
    const Json* value = optionalMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (!isInteger(*value)) fail(key, "must be an integer");
    return toInteger(*value, key);
}

std::string requiredString(const Json& object, const std::string& key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_string()) fail(key, "must be a text");
    return value.get<std::string>();
}

std::optional<bool> optionalBool(const Json& object, const std::string& key) {
    const Json* value = optionalMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) fail(key, "must be a boolean");
    return value->get<bool>();
}

const Json& requiredObject(const Json& object, const std::string& key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_object()) fail(key, "must be an object");
    return value;
}

const Json& requiredList(const Json& object, const std::string& key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_array()) fail(key, "must be a list");
    return value;
}

std::vector<std::int64_t> requiredIntList(const Json& object, const std::string& key) {
    const Json& list = requiredList(object, key);
    // The length is checked before reserve, so a huge list fails with a RangeError instead of
    // allocating.
    limits::checkListLength(list.size(), key);
    std::vector<std::int64_t> result;
    result.reserve(list.size());
    for (const Json& element : list) {
        // One bad element fails the whole list; no partial result is returned.
        if (!isInteger(element)) fail(key, "must be a list of integers");
        result.push_back(toInteger(element, key));
    }
    return result;
}

std::vector<std::string> toStringList(const Json& list, const std::string& key) {
    if (!list.is_array()) fail(key, "must be a list");
    limits::checkListLength(list.size(), key);
    std::vector<std::string> result;
    result.reserve(list.size());
    for (const Json& element : list) {
        if (!element.is_string()) fail(key, "must be a list of texts");
        result.push_back(element.get<std::string>());
    }
    return result;
}

}  // namespace orrisk::json
