/*
 * Turns a comma-separated fault specification into a map keyed "Export:command" and looks up the
 * fault for one request. parse trims each entry and each of its three parts, rejects entries whose
 * first '=' does not follow the first ':' with a non-empty export and command, and maps the kind's
 * name to a Fault. A later entry for the same key replaces an earlier one. find tries the exact
 * key first, then each wildcard form.
 */
#include "fault_plan.h"

#include <stdexcept>

namespace corvane {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

Fault faultNamed(const std::string& name) {
    if (name == "flag_false") return Fault::FlagFalse;
    if (name == "null_message") return Fault::NullMessage;
    if (name == "bad_utf8") return Fault::BadUtf8;
    if (name == "non_json") return Fault::NonJson;
    if (name == "wrong_shape") return Fault::WrongShape;
    if (name == "empty") return Fault::Empty;
    if (name == "slow") return Fault::Slow;
    throw std::invalid_argument("unknown fault kind \"" + name + "\"");
}

}  // namespace

FaultPlan FaultPlan::parse(const std::string& text) {
    FaultPlan plan;
    std::size_t start = 0;
    // The `<=` lets the piece after the last comma, or the whole text when there is no comma, be
    // read; start then passes size and ends the loop. Empty pieces, as in "a,,b" or a trailing
    // comma, are skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty()) continue;
        const auto colon = entry.find(':');
        const auto equals = entry.find('=');
        // Rejects "Export:command" without a kind, "Export=kind" without a command, ":cmd=kind"
        // and "Export:=kind"; an empty kind passes here and is rejected by faultNamed.
        if (colon == std::string::npos || equals == std::string::npos || equals < colon ||
            colon == 0 || equals == colon + 1) {
            throw std::invalid_argument("malformed fault \"" + entry +
                                        "\" (expected Export:command=kind)");
        }
        const std::string exportName = trimmed(entry.substr(0, colon));
        const std::string command = trimmed(entry.substr(colon + 1, equals - colon - 1));
        plan._faults[exportName + ":" + command] = faultNamed(trimmed(entry.substr(equals + 1)));
    }
    return plan;
}

std::optional<Fault> FaultPlan::find(const std::string& exportName,
                                     const std::string& command) const {
    // Precedence runs from exact to export wildcard to command wildcard to both: with "*:get=slow"
    // and "List:*=empty", a List "get" request gets Empty.
    for (const std::string& key :
         {exportName + ":" + command, exportName + ":*", "*:" + command, std::string("*:*")}) {
        auto it = _faults.find(key);
        if (it != _faults.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace corvane
