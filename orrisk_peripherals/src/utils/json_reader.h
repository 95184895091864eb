#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orrisk::json {

using Json = nlohmann::ordered_json;

// Checked reads of JSON members. Every failure is a TypeError naming the member, so nlohmann's own
// exceptions never reach callers. "Integer" means a JSON number without fraction or exponent that
// fits in 64 signed bits.

// Fails unless `value` is an object; `what` names it in the message.
void expectObject(const Json& value, const std::string& what);

bool isInteger(const Json& value);
// `value` as an integer; `what` names it in the message.
std::int64_t toInteger(const Json& value, const std::string& what);

// The member, or nullptr when it is missing or null. `object` must be an object.
const Json* optionalMember(const Json& object, const std::string& key);
// The member; fails when it is missing.
const Json& requiredMember(const Json& object, const std::string& key);

std::int64_t requiredInt(const Json& object, const std::string& key);
// Missing or null gives none.
std::optional<std::int64_t> optionalInt(const Json& object, const std::string& key);
std::string requiredString(const Json& object, const std::string& key);
// Missing or null gives none.
std::optional<bool> optionalBool(const Json& object, const std::string& key);
const Json& requiredObject(const Json& object, const std::string& key);
const Json& requiredList(const Json& object, const std::string& key);
// Lists longer than limits::kMaxListLength fail with a RangeError.
std::vector<std::int64_t> requiredIntList(const Json& object, const std::string& key);
// Every element of `list` must be a text; `key` names the list in the message.
std::vector<std::string> toStringList(const Json& list, const std::string& key);

}  // namespace orrisk::json
