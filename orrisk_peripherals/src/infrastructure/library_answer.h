#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "domain/core/dynamic_library_client.h"

namespace orrisk {

// The answer's message parsed as JSON. A message that is not JSON raises LibraryError naming
// `request`; an unreadable message raises the binding's own error.
nlohmann::ordered_json decodeAnswer(const Response& response, const std::string& request);

}  // namespace orrisk
