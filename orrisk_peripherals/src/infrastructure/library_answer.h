#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "domain/core/dynamic_library_client.h"

namespace orrisk {

// The answer's message parsed as JSON. A message that is not JSON raises LibraryError naming
// `request`; an unreadable message raises the binding's own error.
nlohmann::ordered_json decodeAnswer(const Response& response, const std::string& request);

// The outcome of the "set" requests of one write. Each answer is checked as soon as it arrives
// (an export's text lasts only until its next call); the first refusal is kept for the report.
class WriteOutcome {
public:
    // Records `response` to `request` (e.g. "MouseDPI set"); a false flag is a refusal.
    void check(const Response& response, const std::string& request);
    bool failed() const { return _failed; }
    // DeviceWriteError naming the device and the library's text, when a request was refused.
    void throwIfFailed(const std::string& deviceName) const;

private:
    bool _failed = false;
    std::string _reason;
};

}  // namespace orrisk
