#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domain/core/types.h"
#include "utils/async/scheduler.h"

namespace veltrim {

// Keeps the list of connected devices current without reading them: lists ("List" only) when
// the system reports a device event, coalescing bursts, and on a slow safety poll for devices
// whose coming and going the system does not report (wireless receivers). Tells its owner what
// changed, compared by kind and id, and when the computer resumed. Platform-free: events come
// from platform::DeviceEvents through devicesChanged and resumed; time from the scheduler.
class DeviceMonitor {
public:
    // Events within this time of the first one cause one listing (a hub sends many at once).
    static constexpr std::chrono::milliseconds kCoalesce{400};
    // The safety poll: the program settings' interval, which VELTRIM_DEVICE_POLL_MS overrides
    // (tests, measurements).
    static constexpr std::chrono::milliseconds kDefaultPollInterval{5000};
    static std::chrono::milliseconds pollInterval(
        std::chrono::milliseconds configured = kDefaultPollInterval);

    struct Device {
        orrisk::PeripheralType kind = orrisk::PeripheralType::mouse;
        std::string id;
        std::string name;

        // The same device: kind and id (the name may be reworded by the library).
        bool sameAs(const Device& other) const { return kind == other.kind && id == other.id; }
    };

    struct Change {
        // New to the list, or named by an event while listed before and after: unplugged and
        // plugged back within one coalescing window, so it lost its settings all the same.
        std::vector<Device> arrived;
        std::vector<Device> removed;
        bool resumed = false;
    };

    // The library's listing; throws when it could not be had (the known list then stays).
    using Lister = std::function<std::vector<Device>()>;
    using ChangeHandler = std::function<void(const Change&)>;

    DeviceMonitor(std::shared_ptr<orrisk::Scheduler> scheduler, Lister lister,
                  ChangeHandler onChange,
                  std::chrono::milliseconds pollInterval = kDefaultPollInterval);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // Takes the first listing as the known devices (a change of nothing) and starts the poll.
    void start();
    // The same with the devices known already (listed by the caller just before).
    void start(std::vector<Device> known);

    // A device event; `idHint` names the device when the event did ("" otherwise).
    void devicesChanged(const std::string& idHint = {});
    // The computer resumed or the session was unlocked: reported with the next listing, which
    // comes as for a device event.
    void resumed();

    // The devices of the last listing that succeeded.
    const std::vector<Device>& known() const { return _known; }
    // No event is waiting for its listing.
    bool settled() const { return !_windowOpen; }

private:
    void _openWindow();
    void _list();
    void _schedulePoll();

    std::shared_ptr<orrisk::Scheduler> _scheduler;
    Lister _lister;
    ChangeHandler _onChange;
    std::chrono::milliseconds _pollInterval;
    std::vector<Device> _known;
    bool _started = false;
    bool _windowOpen = false;
    bool _resumePending = false;
    std::set<std::string> _hints;
    // Scheduled work checks it: the monitor may be gone when it falls due.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace veltrim
