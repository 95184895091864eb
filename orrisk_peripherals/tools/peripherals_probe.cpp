// Lists the connected peripherals through the device library of the runtime layout, with their
// options and configurations, the way the application reads them at start.
//
//   peripherals_probe                      list
//   peripherals_probe --polling-rate 500   list, then set the first mouse's polling rate
//
// The library's own switches (CORVANE_HOME, CORVANE_DEVICES, CORVANE_LOG, ...) apply.

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "application/peripherals_manager.h"
#include "domain/peripherals/mouse/mouse.h"
#include "utils/async/manual_scheduler.h"
#include "utils/errors.h"

namespace {

const char* kindName(const orrisk::Peripheral& peripheral) {
    return orrisk::peripheralTypeName(peripheral.type()).c_str();
}

// The tool has no event loop: the manager's delayed writes run on this clock, in real time.
void runPendingWrites(orrisk::ManualScheduler& scheduler) {
    while (scheduler.pending() > 0) {
        std::this_thread::sleep_for(orrisk::PeripheralsManager::kWriteDelay);
        scheduler.advance(orrisk::PeripheralsManager::kWriteDelay);
    }
}

int run(int argc, char** argv) {
    std::optional<std::int64_t> pollingRate;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--polling-rate" && i + 1 < argc) {
            pollingRate = std::stoll(argv[++i]);
        } else {
            std::cerr << "usage: peripherals_probe [--polling-rate <rate>]\n";
            return 2;
        }
    }

    auto scheduler = std::make_shared<orrisk::ManualScheduler>();
    orrisk::setDefaultScheduler(scheduler);
    std::cout << "library: " << orrisk::peripheralsLibraryPath() << '\n';
    orrisk::createPeripheralsManager();

    const auto peripherals = orrisk::peripheralsManager->getPeripherals();
    std::cout << peripherals->size() << " peripherals\n";
    for (const auto& peripheral : *peripherals) {
        std::cout << kindName(*peripheral) << ' ' << peripheral->toString() << '\n'
                  << "  options: " << peripheral->configOptions()->toString() << '\n'
                  << "  configuration: " << peripheral->config()->toString() << '\n';
    }

    if (pollingRate) {
        for (const auto& peripheral : *peripherals) {
            auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(peripheral);
            if (mouse == nullptr) continue;
            auto task = orrisk::peripheralsManager->update(
                mouse, mouse->configuration()->copyWith({.pr = *pollingRate}));
            runPendingWrites(*scheduler);
            task.get();
            std::cout << "set " << mouse->toString() << " polling rate " << *pollingRate << '\n'
                      << "  configuration: " << mouse->config()->toString() << '\n';
            break;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "peripherals_probe: " << e.what() << '\n';
        return 1;
    }
}
