#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"
#include "utils/async/scheduler.h"
#include "utils/async/task.h"

namespace veltrim {

// Puts a device back on a profile's settings and checks that it took them: a device that has
// just been plugged in or woke up may answer its first writes with success and keep its own
// settings. Writes through the peripherals manager (only the parts that differ from what was
// last read), reads the settings back kReadBackAfter each write, and while they differ writes
// again at kRewriteAt after the start.
class SettingsRestorer {
public:
    static constexpr std::chrono::milliseconds kReadBackAfter{500};
    static constexpr std::array<std::chrono::milliseconds, 3> kRewriteAt = {
        std::chrono::milliseconds(1000), std::chrono::milliseconds(3000),
        std::chrono::milliseconds(8000)};

    struct Outcome {
        enum class Kind {
            // The read-back matched.
            restored,
            // It still differed after the last write (or every write was refused).
            notRestored,
            // The device went away meanwhile.
            gone,
            // Someone else decided the device's settings meanwhile (the user, another profile,
            // a newer restore): this one has nothing left to do.
            superseded,
        };
        Kind kind = Kind::restored;
        int writes = 0;
        // From the start to the read-back that decided.
        std::chrono::milliseconds elapsed{0};
        // For the log: why it was not restored.
        std::string detail;
        // notRestored: what the last read-back found on the device, when it could be read;
        // what the program should show instead of the settings it failed to write.
        std::shared_ptr<const orrisk::Configuration> held;
    };

    struct Environment {
        std::shared_ptr<orrisk::Scheduler> scheduler;
        // The time, for the rewrite times and the elapsed figure.
        std::function<std::chrono::milliseconds()> now;
        // Whether the device is still listed (asked after a refused write or unreadable
        // settings, to tell a gone device from a broken one).
        std::function<bool(const orrisk::Peripheral&)> listed;
        // Whether this restore is still wanted.
        std::function<bool()> wanted = [] { return true; };
    };

    // Restores `target` on `peripheral` through the global peripherals manager.
    static orrisk::Task<Outcome> restore(Environment environment,
                                         std::shared_ptr<orrisk::Peripheral> peripheral,
                                         std::shared_ptr<const orrisk::Configuration> target);

    // The same settings once both are corrected against `options`, compared as values.
    static bool sameSettings(const orrisk::Configuration& a, const orrisk::Configuration& b,
                             const orrisk::ConfigurationOptions& options);
};

}  // namespace veltrim
