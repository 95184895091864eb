/*
 * Implements the upkeep by listing through the global peripherals manager and feeding the
 * monitor's changes into reports and restores. Each change reports removals and arrivals. With
 * restoring on, it also starts a detached reload that picks the devices to restore, and each of
 * those gets its own detached restore. A per-device generation counter, bumped on removal and on
 * each new restore, tells a running restore through its `wanted` check that it is no longer
 * wanted. The shared `_alive` flag lets these coroutines stop once the upkeep is destroyed.
 */
#include "application/device_upkeep.h"

#include <algorithm>
#include <exception>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

// Only kind and id matter to sameAs, so this is how a loaded peripheral is matched against listed
// devices.
DeviceMonitor::Device deviceOf(const orrisk::Peripheral& peripheral) {
    return {peripheral.type(), peripheral.id(), peripheral.name()};
}

}  // namespace

std::vector<DeviceMonitor::Device> DeviceUpkeep::listDevices() {
    // Throwing rather than returning an empty list makes the monitor keep its known devices until
    // a listing works.
    if (orrisk::peripheralsManager == nullptr) {
        throw orrisk::NotInitializedError("The peripherals manager has not been created");
    }
    auto& manager = *orrisk::peripheralsManager;
    const auto peripherals = manager.listPeripherals();
    // A failed listing is not "no devices": that would unplug every device at once.
    if (manager.lastListingFlaggedFailed()) {
        throw orrisk::Exception("The device library could not list the devices");
    }
    std::vector<DeviceMonitor::Device> devices;
    devices.reserve(peripherals.size());
    for (const auto& peripheral : peripherals) devices.push_back(deviceOf(*peripheral));
    return devices;
}

// `_monitor` is declared after `_options`, so `_options.pollInterval` is already set when the
// monitor is built; the handler's `this` cannot outlive the upkeep because the monitor is a
// member.
DeviceUpkeep::DeviceUpkeep(std::shared_ptr<orrisk::Scheduler> scheduler, Reload reload,
                           Reporter report, Options options)
    : _scheduler(scheduler),
      _reload(std::move(reload)),
      _report(std::move(report)),
      _options(std::move(options)),
      _monitor(
          scheduler, [] { return listDevices(); },
          [this](const DeviceMonitor::Change& change) { _changed(change); },
          _options.pollInterval) {}

DeviceUpkeep::~DeviceUpkeep() {
    *_alive = false;
}

// The generation key, for example a type name, a colon, then the id, so the same id under two
// kinds counts apart.
std::string DeviceUpkeep::_key(orrisk::PeripheralType kind, const std::string& id) {
    return orrisk::peripheralTypeName(kind) + ":" + id;
}

void DeviceUpkeep::_changed(const DeviceMonitor::Change& change) {
    for (const auto& device : change.removed) {
        // A running restore for this device compares against this counter, so the bump makes it
        // end quietly.
        ++_generations[_key(device.kind, device.id)];
        _report(Report{Report::Kind::removed, device, 0, {}, {}, nullptr});
    }
    for (const auto& device : change.arrived) {
        _report(Report{Report::Kind::arrived, device, 0, {}, {}, nullptr});
    }
    if (!_options.restore) return;
    // Detached, the task outlives this call; it guards itself with `_alive`.
    _reloadAndRestore(change).detach();
}

orrisk::Task<void> DeviceUpkeep::_reloadAndRestore(DeviceMonitor::Change change) {
    // A copy held in the coroutine frame stays readable after the upkeep is gone.
    const auto alive = _alive;
    ++_busy;
    std::vector<Target> targets;
    std::exception_ptr failure;
    try {
        targets = co_await _reload();
    } catch (...) {
        failure = std::current_exception();
    }
    // The upkeep may have been destroyed during the reload, so members are not touched after this.
    if (!*alive) co_return;
    --_busy;
    // A failed reload goes to the task reporter, as the refresh control's does.
    if (failure) std::rethrow_exception(failure);
    for (auto& target : targets) {
        if (target.configuration == nullptr) continue;
        const auto& peripheral = *target.peripheral;
        const bool appeared =
            std::any_of(change.arrived.begin(), change.arrived.end(),
                        [&](const auto& device) { return device.sameAs(deviceOf(peripheral)); });
        // Without a resume only devices in `arrived` are restored; after a resume every covered
        // device is.
        if (!change.resumed && !appeared) continue;
        // The new restore gets a number above every earlier one: if generation 3 is running, this
        // one gets 4, and the older check 4 == 3 turns false.
        const auto generation = ++_generations[_key(peripheral.type(), peripheral.id())];
        _restore(std::move(target), generation).detach();
    }
}

orrisk::Task<void> DeviceUpkeep::_restore(Target target, std::uint64_t generation) {
    const auto alive = _alive;
    const auto key = _key(target.peripheral->type(), target.peripheral->id());
    SettingsRestorer::Environment environment;
    environment.scheduler = _scheduler;
    environment.now = _options.now;
    environment.listed = [](const orrisk::Peripheral& peripheral) {
        try {
            const auto devices = listDevices();
            return std::any_of(devices.begin(), devices.end(), [&](const auto& device) {
                return device.sameAs(deviceOf(peripheral));
            });
        } catch (const std::exception&) {
            // Unknown: taken as still there, so the restore goes on.
            return true;
        }
    };
    // Reads the map on each call, so a later removal or restore ends this one between its steps.
    environment.wanted = [this, alive, key, generation] {
        return *alive && _generations[key] == generation;
    };
    ++_busy;
    const auto device = deviceOf(*target.peripheral);
    const auto outcome = co_await SettingsRestorer::restore(
        std::move(environment), std::move(target.peripheral), std::move(target.configuration));
    if (!*alive) co_return;
    --_busy;
    using Kind = SettingsRestorer::Outcome::Kind;
    // Other outcome kinds are not reported.
    if (outcome.kind == Kind::restored || outcome.kind == Kind::notRestored) {
        _report({outcome.kind == Kind::restored ? Report::Kind::restored
                                                : Report::Kind::notRestored,
                 device, outcome.writes, outcome.elapsed, outcome.detail, outcome.held});
    }
}

orrisk::Task<std::vector<DeviceUpkeep::Target>> reloadApplicationState() {
    AppState& state = AppState::instance();
    co_await state.reload();
    std::vector<DeviceUpkeep::Target> targets;
    const auto profile = state.selectedProfile();
    // With no peripherals loaded the list is empty; with no selected profile every target's
    // configuration is null and is skipped.
    if (state.peripherals() != nullptr) {
        for (const auto& peripheral : *state.peripherals()) {
            targets.push_back(
                {peripheral, profile != nullptr ? profile->peripherals().find(*peripheral)
                                                : nullptr});
        }
    }
    co_return targets;
}

}  // namespace veltrim
