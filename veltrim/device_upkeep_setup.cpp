/*
 * Connects a DeviceUpkeep to the system's device and power events, to a scheduler of its own and
 * to the application. The upkeep reloads the application state, and every report is logged to
 * standard error. A failed restore also puts the settings the device holds into the window's copy
 * of that device and posts a notice. Construction starts listening and starts the upkeep, with the
 * devices the manager lists now as the known ones. Destruction stops the events before the upkeep
 * goes.
 */
#include "device_upkeep_setup.h"

#include <QString>
#include <chrono>
#include <iostream>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "presentation/shared/notice.h"
#include "qt_scheduler.h"

namespace veltrim {

namespace {

// The quoted name, then the type's name and the id in parentheses.
std::string quotedName(const DeviceMonitor::Device& device) {
    return "\"" + device.name + "\" (" + orrisk::peripheralTypeName(device.kind) + " " + device.id +
           ")";
}

// After a restore that failed, the window shows what the device holds, not the settings it
// did not take (the next change on its page then starts from the truth).
void showHeldSettings(const DeviceUpkeep::Report& report) {
    // A report without held settings leaves the window as it is.
    if (report.held == nullptr) return;
    AppState& state = AppState::instance();
    if (state.peripherals() == nullptr) return;
    bool changed = false;
    for (const auto& peripheral : *state.peripherals()) {
        // A device matches on both kind and id; each matching entry takes the held settings.
        if (peripheral->type() != report.device.kind || peripheral->id() != report.device.id) {
            continue;
        }
        peripheral->setConfiguration(report.held);
        changed = true;
    }
    // Listeners are told once, and only if some device was updated.
    if (changed) state.notifyListeners();
}

}  // namespace

DeviceUpkeep::Options DeviceUpkeepSetup::defaultOptions() {
    DeviceUpkeep::Options options;
    options.pollInterval = DeviceMonitor::pollInterval();
    options.restore = true;
    // The steady clock cannot jump, so the upkeep's intervals stay right when the wall clock is
    // changed. Only differences between two readings mean anything.
    options.now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    return options;
}

std::string DeviceUpkeepSetup::describe(const DeviceUpkeep::Report& report) {
    using Kind = DeviceUpkeep::Report::Kind;
    const std::string device = quotedName(report.device);
    switch (report.kind) {
        case Kind::arrived:
            return "device connected: " + device;
        case Kind::removed:
            return "device disconnected: " + device;
        case Kind::restored:
            // For example, 1 write in 40 ms reads "(1 write, 40 ms)", and 3 writes read "(3
            // writes, …)".
            return "restored the settings of " + device + " (" + std::to_string(report.writes) +
                   (report.writes == 1 ? " write, " : " writes, ") +
                   std::to_string(report.elapsed.count()) + " ms)";
        case Kind::notRestored:
            return "could not restore the settings of " + device + " after " +
                   std::to_string(report.writes) + " writes: " + report.detail;
    }
    // Reached only for a kind outside the enumerators above.
    return {};
}

DeviceUpkeepSetup::DeviceUpkeepSetup(QObject* parent,
                                     std::unique_ptr<platform::DeviceEvents> events,
                                     DeviceUpkeep::Options options)
    : QObject(parent), _events(events != nullptr ? std::move(events) : platform::systemDeviceEvents()) {
    // A queue of its own: the safety poll is always pending, and "nothing left to do" on the
    // main scheduler must still mean the device writes are done.
    auto scheduler = std::make_shared<QtScheduler>();
    // Copied before `options` is moved into the upkeep, for the log line below.
    const auto pollInterval = options.pollInterval;
    _upkeep = std::make_unique<DeviceUpkeep>(
        scheduler, [] { return reloadApplicationState(); },
        [](const DeviceUpkeep::Report& report) {
            std::cerr << "veltrim: " << describe(report) << std::endl;
            if (report.kind == DeviceUpkeep::Report::Kind::notRestored) {
                showHeldSettings(report);
                notices::post(QStringLiteral("Could not restore the settings of ") +
                              QString::fromStdString(report.device.name));
            }
        },
        std::move(options));
    DeviceUpkeep& upkeep = *_upkeep;
    // The returned text describes what is being listened to; empty means no system events, leaving
    // the poll alone.
    const std::string listening = _events->start(
        {[&upkeep](const std::string& hint) { upkeep.monitor().devicesChanged(hint); },
         [&upkeep] { upkeep.monitor().resumed(); }});
    std::cerr << "veltrim: watching devices: "
              << (listening.empty() ? std::string("no system events") : listening)
              << "; listing every " << pollInterval.count() << " ms" << std::endl;
    std::vector<DeviceMonitor::Device> known;
    // With no manager or no list of connected devices, the upkeep starts without known devices.
    if (orrisk::peripheralsManager != nullptr &&
        orrisk::peripheralsManager->connectedPeripherals() != nullptr) {
        for (const auto& peripheral : *orrisk::peripheralsManager->connectedPeripherals()) {
            known.push_back({peripheral->type(), peripheral->id(), peripheral->name()});
        }
        _upkeep->start(std::move(known));
    } else {
        _upkeep->start();
    }
}

// The events first: nothing may reach the upkeep while it goes.
DeviceUpkeepSetup::~DeviceUpkeepSetup() {
    // Members go in reverse order of declaration, which would destroy _upkeep before _events.
    // Resetting _events here stops the callbacks that hold a reference to the upkeep first.
    _events.reset();
}

}  // namespace veltrim
