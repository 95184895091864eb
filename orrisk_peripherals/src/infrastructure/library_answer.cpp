#include "infrastructure/library_answer.h"

#include "utils/errors.h"

namespace orrisk {

nlohmann::ordered_json decodeAnswer(const Response& response, const std::string& request) {
    const std::string text = response.message();
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw LibraryError("The library's answer to " + request + " is not JSON: " + e.what());
    }
}

}  // namespace orrisk
