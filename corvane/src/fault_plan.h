// Faults injected into answers, chosen per export and command (CORVANE_FAULTS).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace corvane {

enum class Fault { FlagFalse, NullMessage, BadUtf8, NonJson, WrongShape, Empty, Slow };

class FaultPlan {
public:
    // "Export:command=kind[,Export:command=kind...]"; "*" stands for any export or command.
    // Throws std::invalid_argument on a malformed entry.
    static FaultPlan parse(const std::string& text);

    std::optional<Fault> find(const std::string& exportName, const std::string& command) const;
    bool empty() const { return _faults.empty(); }

private:
    std::map<std::string, Fault> _faults;  // "Export:command"
};

}  // namespace corvane
