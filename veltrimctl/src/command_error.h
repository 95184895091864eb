#pragma once

#include <stdexcept>
#include <string>

namespace veltrimctl {

// A command that could not be done (unknown device, value not allowed, damaged file): exit 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that failed in part after its report was written (a profile that some devices did
// not take): exit 1 with the message on standard error; the report already says what failed.
class ReportedError : public CommandError {
public:
    using CommandError::CommandError;
};

// A command line that does not say what to do (a setting without "="): exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace veltrimctl
