#pragma once

#include <cstdint>
#include <optional>

#include "commands.h"
#include "real_time_scheduler.h"

namespace veltrimctl {

struct WatchOptions {
    // Restore the profile's settings on devices that come back, as the window does.
    bool apply = false;
    // End after this many reported events.
    std::optional<std::int64_t> count;
};

// `veltrimctl watch`: one line (with --json one JSON object) per device that arrives or goes
// and, with `apply`, per restore's result, until `scheduler` is stopped (Ctrl+C) or `count`
// events were reported. Starts with a "watching" line once the devices are known, so a script
// knows from when on a change is seen. The devices are listed on the safety poll's interval:
// the program has no system events of its own.
void watchDevices(Output output, WatchOptions options, RealTimeScheduler& scheduler);

}  // namespace veltrimctl
