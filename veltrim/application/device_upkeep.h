#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/device_monitor.h"
#include "application/settings_restorer.h"
#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"
#include "utils/async/scheduler.h"
#include "utils/async/task.h"

namespace veltrim {

// What the programs do when devices come and go: the monitor's changes are reported; with
// restoring on, a changed list or a resume reloads what the program shows, and every device that
// (re)appeared, or after a resume every device, gets the selected profile's settings back,
// verified by SettingsRestorer. A device that goes away meanwhile ends its restore quietly.
class DeviceUpkeep {
public:
    struct Target {
        std::shared_ptr<orrisk::Peripheral> peripheral;
        // The selected profile's settings for it; null when the profile does not cover it.
        std::shared_ptr<const orrisk::Configuration> configuration;
    };
    // Reloads what the program shows and gives the connected devices with their targets.
    using Reload = std::function<orrisk::Task<std::vector<Target>>()>;

    struct Report {
        enum class Kind { arrived, removed, restored, notRestored };
        Kind kind = Kind::arrived;
        DeviceMonitor::Device device;
        // restored, notRestored: the writes made and the time to the deciding read-back.
        int writes = 0;
        std::chrono::milliseconds elapsed{0};
        std::string detail;
        // notRestored: the settings the device was last read with (null when unreadable).
        std::shared_ptr<const orrisk::Configuration> held;
    };
    using Reporter = std::function<void(const Report&)>;

    struct Options {
        std::chrono::milliseconds pollInterval = DeviceMonitor::kDefaultPollInterval;
        // Off: only reports arrivals and removals (nothing is reloaded or written).
        bool restore = true;
        // The clock of the scheduler.
        std::function<std::chrono::milliseconds()> now;
    };

    // Lists and reads through the global peripherals manager.
    DeviceUpkeep(std::shared_ptr<orrisk::Scheduler> scheduler, Reload reload, Reporter report,
                 Options options);
    ~DeviceUpkeep();
    DeviceUpkeep(const DeviceUpkeep&) = delete;
    DeviceUpkeep& operator=(const DeviceUpkeep&) = delete;

    // The first listing and the poll; or, with the devices the program has just listed, the
    // poll alone.
    void start() { _monitor.start(); }
    void start(std::vector<DeviceMonitor::Device> known) { _monitor.start(std::move(known)); }
    // Where the platform's events go.
    DeviceMonitor& monitor() { return _monitor; }
    // Reloads and restores under way.
    int busy() const { return _busy; }

    // The library's listing as the monitor compares it; throws when the library flagged it
    // failed.
    static std::vector<DeviceMonitor::Device> listDevices();

private:
    void _changed(const DeviceMonitor::Change& change);
    orrisk::Task<void> _reloadAndRestore(DeviceMonitor::Change change);
    orrisk::Task<void> _restore(Target target, std::uint64_t generation);
    static std::string _key(orrisk::PeripheralType kind, const std::string& id);

    std::shared_ptr<orrisk::Scheduler> _scheduler;
    Reload _reload;
    Reporter _report;
    Options _options;
    DeviceMonitor _monitor;
    // Per kind and id: bumped when the device goes or a newer restore starts, which ends an
    // older restore.
    std::map<std::string, std::uint64_t> _generations;
    int _busy = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The window's reload: AppState's full reload (the refresh control's), then the selected
// profile's entry for each connected peripheral.
orrisk::Task<std::vector<DeviceUpkeep::Target>> reloadApplicationState();

}  // namespace veltrim
