/*
 * Builds errors that record a stack trace through an optional process-wide capture function;
 * without one the trace stays empty.
 */
#include "utils/errors.h"

namespace orrisk {

namespace {
StackTraceCapture g_capture = nullptr;
}

void setStackTraceCapture(StackTraceCapture capture) { g_capture = capture; }

Error::Error(const std::string& what)
    : std::runtime_error(what), _stackTrace(g_capture ? g_capture() : std::string()) {}

Exception::Exception(std::string message)
    : Error("Exception: " + message), _message(std::move(message)) {}

}  // namespace orrisk
