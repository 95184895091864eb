#pragma once

#include <QString>
#include <QTemporaryDir>

namespace veltrim::testing {

// Starts the application core once per process against the real stand-in library, in a
// temporary store, with the given device-set document ("" for the library's demo devices).
// Fails the calling test when the start-up reports an error.
void startCore(const QString& deviceSet);

// The device-set file that startCore wrote; a test rewrites it to plug and unplug devices.
QString deviceSetPath();

// The requests the library has logged so far to the given export ("List", "Profile", ...).
int countRequests(const QString& exportName);

}  // namespace veltrim::testing
