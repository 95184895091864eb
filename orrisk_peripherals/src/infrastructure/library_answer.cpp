/*
 * Turns library responses into parsed JSON, or into a report of one write: decodeAnswer wraps
 * parse failures in LibraryError naming the request, and WriteOutcome keeps the first refusal, so
 * the write can finish sending before throwIfFailed raises DeviceWriteError.
 */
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

void WriteOutcome::check(const Response& response, const std::string& request) {
    // Later refusals are ignored once one is recorded, so the report names the first.
    if (response.success() || _failed) return;
    _failed = true;
    std::string text;
    try {
        text = response.message();
    } catch (const std::exception&) {
        text.clear();
    }
    // A report, not a dump: a long answer is cut.
    constexpr std::size_t kMaxReason = 200;
    // A 250-character answer becomes its first 200 characters plus "...", 203 in all.
    if (text.size() > kMaxReason) text = text.substr(0, kMaxReason) + "...";
    _reason = request + " was refused" + (text.empty() ? std::string() : ": " + text);
}

void WriteOutcome::throwIfFailed(const std::string& deviceName) const {
    if (_failed) throw DeviceWriteError(deviceName + " did not take the settings (" + _reason + ")");
}

}  // namespace orrisk
