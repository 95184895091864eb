#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace veltrim {

// Makes errors record the stack where they are raised (orrisk::Error takes it at construction).
void installStackTraceCapture();

// "Error:\n" + description + "\n\nStack trace:\n" + stack trace. The description of the
// application's own errors is their text form ("Exception: Not supported"); the trace is the one
// recorded where the error was raised, or, for other failures, the one of the catch site.
QString startupErrorText(std::exception_ptr error);

// The failure capture of the start-up: creates the peripherals manager (which loads the device
// library) and initialises the application state, running a local event loop while it waits.
// Returns the start-up error text, or nothing when both steps succeeded. Nothing is undone after
// a failure.
std::optional<QString> initializeApplication(bool profiles);

}  // namespace veltrim
