#include "application/device_monitor.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "domain/peripherals/decimal_text.h"

namespace veltrim {

namespace {

// `from` less one equal device of `less` per device there: a multiset difference, so two
// devices listed under the same kind and id count twice.
std::vector<DeviceMonitor::Device> without(std::vector<DeviceMonitor::Device> from,
                                           const std::vector<DeviceMonitor::Device>& less) {
    for (const auto& device : less) {
        const auto found = std::find_if(from.begin(), from.end(),
                                        [&](const auto& d) { return d.sameAs(device); });
        if (found != from.end()) from.erase(found);
    }
    return from;
}

}  // namespace

std::chrono::milliseconds DeviceMonitor::pollInterval(std::chrono::milliseconds configured) {
    if (const char* text = std::getenv("VELTRIM_DEVICE_POLL_MS")) {
        const auto value = orrisk::parseDecimal(text);
        if (value && *value >= 10 && *value <= 24 * 3600 * 1000) {
            return std::chrono::milliseconds(*value);
        }
    }
    return configured;
}

DeviceMonitor::DeviceMonitor(std::shared_ptr<orrisk::Scheduler> scheduler, Lister lister,
                             ChangeHandler onChange, std::chrono::milliseconds pollInterval)
    : _scheduler(std::move(scheduler)),
      _lister(std::move(lister)),
      _onChange(std::move(onChange)),
      _pollInterval(pollInterval) {}

DeviceMonitor::~DeviceMonitor() {
    *_alive = false;
}

void DeviceMonitor::start() {
    if (_started) return;
    _started = true;
    try {
        _known = _lister();
    } catch (const std::exception&) {
        // Nothing known yet: the first listing that works reports every device as arrived.
    }
    _schedulePoll();
}

void DeviceMonitor::start(std::vector<Device> known) {
    if (_started) return;
    _started = true;
    _known = std::move(known);
    _schedulePoll();
}

void DeviceMonitor::devicesChanged(const std::string& idHint) {
    if (!idHint.empty()) _hints.insert(idHint);
    _openWindow();
}

void DeviceMonitor::resumed() {
    _resumePending = true;
    _openWindow();
}

void DeviceMonitor::_openWindow() {
    if (_windowOpen) return;
    _windowOpen = true;
    std::weak_ptr<bool> alive = _alive;
    _scheduler->schedule(kCoalesce, [this, alive] {
        if (alive.expired()) return;
        _windowOpen = false;
        _list();
    });
}

void DeviceMonitor::_schedulePoll() {
    std::weak_ptr<bool> alive = _alive;
    _scheduler->schedule(_pollInterval, [this, alive] {
        if (alive.expired()) return;
        // An event's listing is coming within kCoalesce: it tells the change with its hints.
        if (!_windowOpen) _list();
        _schedulePoll();
    });
}

void DeviceMonitor::_list() {
    std::vector<Device> listed;
    try {
        listed = _lister();
    } catch (const std::exception&) {
        // Unknown is not empty: the known list, the hints and a resume wait for a listing that
        // works (the next poll).
        return;
    }
    Change change;
    change.arrived = without(listed, _known);
    change.removed = without(_known, listed);
    // Listed before and after, but an event named it: it went and came back. (A poll finds
    // hints or a resume only when the event's own listing failed.)
    const auto stayed = without(listed, change.arrived);
    for (const auto& device : stayed) {
        if (_hints.count(device.id) != 0) change.arrived.push_back(device);
    }
    _hints.clear();
    change.resumed = std::exchange(_resumePending, false);
    _known = std::move(listed);
    if (change.arrived.empty() && change.removed.empty() && !change.resumed) return;
    _onChange(change);
}

}  // namespace veltrim
