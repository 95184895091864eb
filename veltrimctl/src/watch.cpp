/*
 * Runs the watch command: it loads the program settings for the device poll interval, then drives
 * a DeviceUpkeep on the caller's scheduler and prints each of its reports as a text line or, with
 * --json, one JSON object per line. The upkeep gets reloadForRestore to learn which stored
 * settings belong to each connected device. It also gets a report callback that stops the
 * scheduler after --count reports or once standard output fails. The first line lists the devices
 * found before the upkeep starts, and the same list is passed to upkeep.start as its starting
 * point.
 */
#include "watch.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "application/device_upkeep.h"
#include "application/peripherals_manager.h"
#include "application/program_settings.h"
#include "command_error.h"
#include "text.h"
#include "utils/errors.h"

namespace veltrimctl {

namespace {

using Json = nlohmann::ordered_json;
using veltrim::DeviceMonitor;
using veltrim::DeviceUpkeep;
using veltrim::ProgramSettingsFile;

// Supplies the type, id and name fields shared by the watching line's device list and every event
// object.
Json deviceJson(const DeviceMonitor::Device& device) {
    return Json{{"type", orrisk::peripheralTypeName(device.kind)},
                {"id", device.id},
                {"name", device.name}};
}

// Id and name go through `visible` because they are printed to the terminal as they are; the JSON
// form keeps them raw, since dump escapes control characters itself.
std::string deviceText(const DeviceMonitor::Device& device) {
    return orrisk::peripheralTypeName(device.kind) + " " + visible(device.id) + " " +
           visible(device.name);
}

const char* eventName(DeviceUpkeep::Report::Kind kind) {
    switch (kind) {
        case DeviceUpkeep::Report::Kind::arrived:
            return "arrived";
        case DeviceUpkeep::Report::Kind::removed:
            return "removed";
        case DeviceUpkeep::Report::Kind::restored:
            return "restored";
        case DeviceUpkeep::Report::Kind::notRestored:
            return "not-restored";
    }
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

void printLine(const Output& output, const Json& json, const std::string& text) {
    if (output.json) {
        // dump(-1) writes one compact line per object, and invalid UTF-8 in a device name is
        // replaced instead of making dump throw.
        output.out << json.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    } else {
        output.out << text << '\n';
    }
    // A script reads each line as it comes.
    output.out.flush();
}

// The connected devices with the settings that the profile the window selects at start holds
// for them (the first unlocked one by priority).
orrisk::Task<std::vector<DeviceUpkeep::Target>> reloadForRestore() {
    auto& manager = *orrisk::peripheralsManager;
    const auto peripherals = manager.getPeripherals();
    const auto profiles = co_await manager.getProfiles();
    std::shared_ptr<orrisk::Profile> profile;
    std::int64_t priority = 0;
    // The lowest priority number wins among unlocked profiles, and the strict < keeps the first of
    // equal priorities. For example, unlocked priorities 3, 1, 1 pick the first 1; if every
    // profile is locked, `profile` stays null.
    for (const auto& candidate : profiles) {
        if (candidate->isLocked()) continue;
        if (profile == nullptr || candidate->priority() < priority) {
            profile = candidate;
            priority = candidate->priority();
        }
    }
    std::vector<DeviceUpkeep::Target> targets;
    for (const auto& peripheral : *peripherals) {
        // Every connected device becomes a target. With no unlocked profile, its settings pointer
        // is null.
        targets.push_back(
            {peripheral, profile != nullptr ? profile->peripherals().find(*peripheral) : nullptr});
    }
    co_return targets;
}

}  // namespace

void watchDevices(Output output, WatchOptions options, RealTimeScheduler& scheduler) {
    std::int64_t reported = 0;
    DeviceUpkeep::Options upkeepOptions;
    // A notice from loading the settings goes to standard error, so it never mixes into the report
    // lines.
    const auto settings = ProgramSettingsFile().load();
    if (settings.notice) std::cerr << "veltrimctl watch: " << *settings.notice << std::endl;
    upkeepOptions.pollInterval = DeviceMonitor::pollInterval(settings.settings.devicePollInterval);
    upkeepOptions.restore = options.apply;
    // The upkeep's clock is the scheduler's clock in milliseconds, so its timings share one time
    // base with the scheduled work.
    upkeepOptions.now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            RealTimeScheduler::Clock::now().time_since_epoch());
    };
    // The scheduler is the caller's; this only borrows it for the run.
    std::shared_ptr<orrisk::Scheduler> borrowed(&scheduler, [](orrisk::Scheduler*) {});
    DeviceUpkeep upkeep(
        borrowed, [] { return reloadForRestore(); },
        [&](const DeviceUpkeep::Report& report) {
            using Kind = DeviceUpkeep::Report::Kind;
            Json json{{"event", eventName(report.kind)}};
            json.update(deviceJson(report.device));
            std::string text = std::string(eventName(report.kind)) + " " + deviceText(report.device);
            // Only restore results carry counts, for example "restored mouse ID NAME (12 writes,
            // 340 ms)".
            if (report.kind == Kind::restored || report.kind == Kind::notRestored) {
                json["writes"] = report.writes;
                json["ms"] = report.elapsed.count();
                text += " (" + std::to_string(report.writes) + " writes, " +
                        std::to_string(report.elapsed.count()) + " ms)";
            }
            if (report.kind == Kind::notRestored) {
                json["error"] = report.detail;
                text += ": " + visible(report.detail);
            }
            printLine(output, json, text);
            // `reported` counts every report alike: arrivals, removals and restore results. With
            // --count 2, the second report stops the scheduler.
            if (!output.out || (options.count && ++reported >= *options.count)) scheduler.stop();
        },
        upkeepOptions);

    // The devices are listed once here, and that list both fills the watching line and seeds the
    // upkeep, so the two agree.
    const auto known = DeviceUpkeep::listDevices();
    Json devices = Json::array();
    for (const auto& device : known) devices.push_back(deviceJson(device));
    printLine(output,
              Json{{"event", "watching"},
                   {"devices", devices},
                   {"apply", options.apply},
                   {"poll_ms", upkeepOptions.pollInterval.count()}},
              "watching " + std::to_string(known.size()) +
                  (known.size() == 1 ? " device" : " devices") + ", listing every " +
                  std::to_string(upkeepOptions.pollInterval.count()) + " ms" +
                  (options.apply ? ", restoring the profile's settings" : "") +
                  " (Ctrl+C ends)");
    upkeep.start(known);
    // --count 0 ends right after the watching line without running the scheduler.
    if (options.count && *options.count <= 0) return;
    scheduler.runUntilStopped();
    // A failed output only stopped the scheduler from inside the callback; once the run ends, it
    // is raised here as an error.
    if (!output.out) throw CommandError("cannot write to standard output");
}

}  // namespace veltrimctl
