// Drives the application's own operations against the device library at a given path, the way the
// screens do, and prints what each one gave. The fault matrix runs it with injected faults.
//
//   fault_driver <library file>
//
// Output, one line each, in this order (start-up failure: only the "init" line):
//   init: ok | error <kind>: <message>
//   profiles: <ids in order>
//   config <kind>: <configuration as read>          for each peripheral
//   update <kind>: true | false | error <kind>: ...  a change written and recorded in the profile
//   save: ...                                        a new profile saved
//   reload profiles: ok | error ...
//   delete: ...                                      the new profile deleted
//   reload: ok | error ...                           a full reload
//   alive
// The exit code is 0 whenever the program got to the end.

#include <chrono>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "domain/peripherals/configuration.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "utils/async/manual_scheduler.h"
#include "utils/errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::string kindOf(const std::exception& error) {
    if (dynamic_cast<const orrisk::TypeError*>(&error)) return "TypeError";
    if (dynamic_cast<const orrisk::RangeError*>(&error)) return "RangeError";
    if (dynamic_cast<const orrisk::ArgumentError*>(&error)) return "ArgumentError";
    if (dynamic_cast<const orrisk::LibraryError*>(&error)) return "LibraryError";
    if (dynamic_cast<const orrisk::NotInitializedError*>(&error)) return "NotInitializedError";
    if (dynamic_cast<const orrisk::Exception*>(&error)) return "Exception";
    if (dynamic_cast<const orrisk::Error*>(&error)) return "Error";
    return "std::exception";
}

std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return "error " + kindOf(error) + ": " + error.what();
    } catch (...) {
        return "error: unknown";
    }
}

// Runs the virtual clock until `task` completes (the delayed device writes are due after 100 ms)
// and gives its result as text.
template <typename T>
std::string finish(orrisk::Task<T> task, orrisk::ManualScheduler& scheduler) {
    for (int step = 0; !task.isReady() && step < 100; ++step) {
        scheduler.advance(orrisk::PeripheralsManager::kWriteDelay);
    }
    if (!task.isReady()) return "never completed";
    try {
        if constexpr (std::is_void_v<T>) {
            task.get();
            return "ok";
        } else {
            return task.get() ? "true" : "false";
        }
    } catch (...) {
        return describe(std::current_exception());
    }
}

// A changed configuration of the peripheral's kind, every part different from the demo devices'
// and from the store the fault matrix starts with.
std::shared_ptr<const orrisk::Configuration> changed(const orrisk::Peripheral& peripheral) {
    Json json = peripheral.config()->toJson();
    switch (peripheral.type()) {
        case orrisk::PeripheralType::mouse:
            json["rgb"] = Json::parse(
                R"({"mode":"wave","colors":["00ff00","0000ff"],"speed":2,"brightness":4})");
            json["pr"] = 250;
            json["dpi"] = "00ff00:700,0000ff:1500";
            break;
        case orrisk::PeripheralType::keyboard:
            json["rgb"] =
                Json::parse(R"({"mode":"breathing","colors":["0000ff"],"speed":2,"brightness":4})");
            break;
        default:
            json["speaker"]["volume"] = 30;
            json["mic"]["volume"] = 20;
            break;
    }
    return orrisk::Configuration::fromJson(json, peripheral.type());
}

// Each operation ends on its own: a failure is printed and the next one runs.
void step(const std::string& name, const std::function<std::string()>& operation) {
    std::string result;
    try {
        result = operation();
    } catch (...) {
        result = describe(std::current_exception());
    }
    std::cout << name << ": " << result << std::endl;
}

int run(const std::string& libraryPath) {
    auto scheduler = std::make_shared<orrisk::ManualScheduler>();
    orrisk::setDefaultScheduler(scheduler);
    // Detached tasks that fail (the writes of a profile applied at start) report on stderr.
    try {
        auto client = std::make_shared<orrisk::LocalDynamicLibraryClient>(libraryPath);
        orrisk::setPeripheralsManagerForTesting(
            std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
    } catch (...) {
        std::cout << "init: " << describe(std::current_exception()) << std::endl;
        return 0;
    }
    auto& state = veltrim::AppState::instance();
    auto& manager = *orrisk::peripheralsManager;

    const std::string init = finish(state.init(true), *scheduler);
    std::cout << "init: " << init << std::endl;
    if (init != "ok") return 0;

    std::string ids;
    for (const auto& profile : *state.profiles()) {
        ids += (ids.empty() ? "" : ",") + std::to_string(profile->id());
    }
    std::cout << "profiles: " << ids << std::endl;
    for (const auto& peripheral : *state.peripherals()) {
        std::cout << "config " << orrisk::peripheralTypeName(peripheral->type()) << ": "
                  << peripheral->config()->toString() << std::endl;
    }

    for (const auto& peripheral : *state.peripherals()) {
        step("update " + orrisk::peripheralTypeName(peripheral->type()), [&] {
            const std::string written =
                finish(manager.update(peripheral, changed(*peripheral)), *scheduler);
            const std::string recorded =
                finish(state.updateCurrentProfileFor(peripheral), *scheduler);
            return recorded == "ok" ? written : recorded;
        });
    }

    std::shared_ptr<orrisk::Profile> created;
    step("save", [&] {
        created =
            orrisk::Profile::fromPeripherals(state.maxProfileId() + 1, "Fault drive",
                                             *state.peripherals(), state.maxProfilePriority() + 1);
        return finish(manager.saveProfile(created), *scheduler);
    });
    step("reload profiles", [&] { return finish(state.reload(true), *scheduler); });
    step("delete", [&] {
        if (created == nullptr) return std::string("no profile");
        return finish(manager.deleteProfile(created), *scheduler);
    });
    step("reload", [&] { return finish(state.reload(false), *scheduler); });
    // Writes the reload applied.
    scheduler->advance(std::chrono::seconds(1));
    std::cout << "alive" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fault_driver <library file>\n";
        return 2;
    }
    return run(argv[1]);
}
