#pragma once

#include <functional>
#include <memory>
#include <string>

namespace veltrim::platform {

// What the system tells us about devices and power: "the set of devices may have changed" and
// "the computer has resumed or the session was unlocked". The logic above it (coalescing,
// listing, re-applying) is platform-free; this only forwards the system's events, on the UI
// thread, while the main window is hidden too.
class DeviceEvents {
public:
    struct Handlers {
        // A device arrived or went. `idHint` is the device's vid_pid ("258a:4401") when the
        // event names one, else empty.
        std::function<void(const std::string& idHint)> devicesChanged;
        // The computer woke from sleep, or the user's session was unlocked.
        std::function<void()> resumed;
    };

    virtual ~DeviceEvents() = default;

    // Starts listening. What could not be set up is left out (the caller's poll still runs);
    // the returned text says what listens, for the log ("udev hidraw, logind").
    virtual std::string start(Handlers handlers) = 0;
};

// The system's events: Windows (device interface arrival and removal of HID devices, resume,
// session unlock) or Linux (udev hidraw, logind). Made on the UI thread, which must run an event
// loop; lives as long as it is to listen.
std::unique_ptr<DeviceEvents> systemDeviceEvents();

// "258a:4401" from a vendor and product id; the form in which the device library names devices.
std::string vidPidText(unsigned vendor, unsigned product);

}  // namespace veltrim::platform
