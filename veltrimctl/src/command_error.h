#pragma once

#include <stdexcept>
#include <string>

namespace veltrimctl {

// A command that could not be done (unknown device, value not allowed, damaged file): exit 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that does not say what to do (a setting without "="): exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace veltrimctl
