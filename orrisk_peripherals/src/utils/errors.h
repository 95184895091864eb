#pragma once

#include <stdexcept>
#include <string>

namespace orrisk {

// Base of every error the core raises. Carries the stack trace taken where the error was made,
// when the process installed a capture function (the application does; the core cannot).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what);
    const std::string& stackTrace() const { return _stackTrace; }

private:
    std::string _stackTrace;
};

using StackTraceCapture = std::string (*)();
// Installs the function that errors call at construction to record their stack trace.
void setStackTraceCapture(StackTraceCapture capture);

// The application's own exception; its text form is "Exception: " + message.
class Exception : public Error {
public:
    explicit Exception(std::string message);
    const std::string& message() const { return _message; }

private:
    std::string _message;
};

// A JSON member missing or of the wrong type; the message names the member.
class TypeError : public Error {
public:
    using Error::Error;
};

// A value outside what an operation accepts (for example a DPI text piece without ':').
class RangeError : public Error {
public:
    using Error::Error;
};

// An argument an operation cannot work with (for example drawing from an empty list).
class ArgumentError : public Error {
public:
    using Error::Error;
};

// A field read before it was ever set; the message names the field.
class NotInitializedError : public Error {
public:
    using Error::Error;
};

// A search that must find an element found none.
class NoMatchingElementError : public Error {
public:
    using Error::Error;
};

// The device library: load failure (names the path), missing export, unreadable message.
class LibraryError : public Error {
public:
    using Error::Error;
};

// A device did not take what was written to it (a "set" answered with a false flag). The message
// names the device and carries the library's own text.
class DeviceWriteError : public Error {
public:
    using Error::Error;
};

// A change was asked of a device whose settings could not be read, and reading them again failed
// too: nothing was sent, since the change would carry values the device never had.
class UnreadSettingsError : public Error {
public:
    using Error::Error;
};

// The profiles are held by another of our programs for longer than a change may wait.
class ProfilesLockedError : public Error {
public:
    using Error::Error;
};

// A listener list changed while it was being notified.
class ConcurrentModificationError : public Error {
public:
    using Error::Error;
};

}  // namespace orrisk
