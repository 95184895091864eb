// The repositories, the peripherals manager and the application state's start-up fed by a client
// whose answers come from the input: one answer per request, in request order, each
// "<flag><message>" with the flag '1' (true), '0' (false) or 'N' (true, null message), separated
// by 0x1e. Requests after the last answer get "1{}". Whatever the answers, every operation ends
// with its result or the core's own error, and the writes that follow run.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "domain/core/dynamic_library_client.h"
#include "fuzz_support.h"
#include "utils/async/manual_scheduler.h"
#include "utils/async/task.h"

namespace {

using veltrim::fuzz::expectOnlyCoreErrors;

class FuzzClient : public orrisk::DynamicLibraryClient {
public:
    FuzzClient(const std::uint8_t* data, std::size_t size)
        : _input(reinterpret_cast<const char*>(data), size) {}

    void load() override {}
    orrisk::Response list(const std::string&, const std::string&) override { return next(); }
    orrisk::Response profile(const std::string&, std::optional<std::int64_t>,
                             std::optional<std::string>) override {
        return next();
    }
    orrisk::Response headset(const std::string&, std::optional<std::string>,
                             std::optional<std::int64_t>) override {
        return next();
    }
    orrisk::Response keyboardRGB(const std::string&, const std::string&, std::optional<std::string>,
                                 std::optional<std::string>, std::optional<std::int64_t>,
                                 std::optional<std::int64_t>) override {
        return next();
    }
    orrisk::Response mouseRGB(const std::string&, const std::string&, std::optional<std::string>,
                              std::optional<std::string>, std::optional<std::int64_t>,
                              std::optional<std::int64_t>) override {
        return next();
    }
    orrisk::Response mouseDPI(const std::string&, const std::string&,
                              std::optional<std::string>) override {
        return next();
    }
    orrisk::Response mousePR(const std::string&, const std::string&,
                             std::optional<std::string>) override {
        return next();
    }

private:
    orrisk::Response next() {
        if (_at > _input.size()) {
            _texts.emplace_back("{}");
            return orrisk::Response(1, _texts.back().c_str());
        }
        auto end = _input.find('\x1e', _at);
        if (end == std::string::npos) end = _input.size();
        const std::string record = _input.substr(_at, end - _at);
        _at = end + 1;
        if (record.empty()) return orrisk::Response(1, "");
        if (record[0] == 'N') return orrisk::Response(1, nullptr);
        // The message lives as long as the client, as the library's would until its next call.
        _texts.push_back(record.substr(1));
        return orrisk::Response(record[0] == '0' ? 0 : 1, _texts.back().c_str());
    }

    std::string _input;
    std::size_t _at = 0;
    std::deque<std::string> _texts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A failure of a task nobody waits for (a delayed write) must be the core's own, too.
    static const bool reporterSet = [] {
        orrisk::setTaskErrorReporter([](std::exception_ptr failure) {
            expectOnlyCoreErrors("detached task", [&] { std::rethrow_exception(failure); });
        });
        return true;
    }();
    (void)reporterSet;

    auto scheduler = std::make_shared<orrisk::ManualScheduler>();
    orrisk::setDefaultScheduler(scheduler);
    auto client = std::make_shared<FuzzClient>(data, size);
    orrisk::setPeripheralsManagerForTesting(
        std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
    veltrim::AppState::resetForTesting();
    auto& state = veltrim::AppState::instance();
    auto& manager = *orrisk::peripheralsManager;

    // The start-up, with one profile or several as the input's length says.
    const bool started = expectOnlyCoreErrors("start-up", [&] {
        auto init = state.init(size % 2 == 0);
        for (int i = 0; i < 10 && !init.isReady(); ++i)
            scheduler->advance(std::chrono::milliseconds(100));
        if (init.isReady()) init.get();
    });
    scheduler->advance(std::chrono::seconds(1));
    if (started && state.peripherals() != nullptr) {
        // What the screens do next: write each device's configuration again, record it in the
        // profile, apply every profile, reload.
        for (const auto& peripheral : *state.peripherals()) {
            expectOnlyCoreErrors("update", [&] {
                auto written = manager.update(peripheral);
                scheduler->advance(std::chrono::milliseconds(200));
                if (written.isReady()) written.get();
                auto recorded = state.updateCurrentProfileFor(peripheral);
                if (recorded.isReady()) recorded.get();
            });
        }
        if (state.profiles() != nullptr) {
            for (const auto& profile : *state.profiles()) {
                expectOnlyCoreErrors("apply", [&] { manager.applyProfile(*profile); });
            }
        }
        expectOnlyCoreErrors("reload", [&] {
            auto reload = state.reload();
            if (reload.isReady()) reload.get();
        });
    }
    scheduler->advance(std::chrono::seconds(1));
    veltrim::AppState::resetForTesting();
    orrisk::setPeripheralsManagerForTesting(nullptr);
    orrisk::setDefaultScheduler(nullptr);
    return 0;
}
