// The time of one main-screen rebuild after an AppState notification, with the stand-in library.
//
//   main_screen_rebuild [--devices=N] [--profiles=M] [benchmark flags]
//
// Without --devices the library's 3 demo devices are used; with it, a device set of N devices
// (mice, keyboards and headsets in turn) is written to a temporary file. M stored profiles (8 by
// default, the locked default among them) each cover three of the devices.
//
// Each iteration changes the state with the clock stopped and notifies; the clock then runs over
// what the notification posted: the deferred rebuild, the relayouts it asks for and the deletion of
// the widgets it replaced (not the painting). The notifications:
//   SelectPeripheral  the peripheral selection moves: two menu rows replaced, every chip refreshed;
//   ProfileTouched    a profile gets a new configuration object that reads the same: the profile
//                     list must be read again, and the menus stay;
//   ProfileChanged    a profile's configuration changes: the profiles menu is built afresh.
// Runs from the build's runtime layout (it looks for data/resources/corvane_lib beside itself).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "presentation/main_screen.h"
#include "presentation/peripherals_menu.h"
#include "presentation/profiles_menu.h"
#include "qt_scheduler.h"
#include "startup.h"
#include "utils/async/scheduler.h"

namespace {

int deviceCount = 0;  // 0: the demo set
int profileCount = 8;

std::unique_ptr<veltrim::MainScreen> screen;

// What a notification leaves to the event loop, up to the painting.
// Not inlined, so that a profiler can single it out.
Q_NEVER_INLINE void runPostedRebuild() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The painting and anything else pending, off the clock.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void addCounters(benchmark::State& state) {
    const veltrim::AppState& appState = veltrim::AppState::instance();
    state.counters["devices"] = static_cast<double>(appState.peripherals()->size());
    state.counters["profiles"] = static_cast<double>(appState.profiles()->size());
}

void BM_SelectPeripheral(benchmark::State& state) {
    veltrim::AppState& appState = veltrim::AppState::instance();
    const auto& peripherals = *appState.peripherals();
    for (auto _ : state) {
        state.PauseTiming();
        // The first two rows in turn.
        appState.setSelectedPeripheral(*peripherals[appState.selectedPeripheralIndex() == 1 ? 0 : 1]);
        const QString before = screen->peripheralsMenu()->rowKeys()[1];
        state.ResumeTiming();
        runPostedRebuild();
        state.PauseTiming();
        if (screen->peripheralsMenu()->rowKeys()[1] == before) {
            state.SkipWithError("the notification did not rebuild the screen");
            break;
        }
        settle();
        state.ResumeTiming();
    }
    addCounters(state);
}
BENCHMARK(BM_SelectPeripheral)->Unit(benchmark::kMicrosecond);

// The configuration of the last profile's first entry (never the locked default), as a new object
// each time; with `changed`, with another polling rate, lighting speed or microphone volume.
void touchProfile(bool changed) {
    const auto& profile = veltrim::AppState::instance().profiles()->back();
    const auto& [peripheral, configuration] = profile->peripherals().entries().front();
    nlohmann::ordered_json json = configuration->toJson();
    if (changed) {
        auto toggle = [](nlohmann::ordered_json& value, int a, int b) { value = value == a ? b : a; };
        if (json.contains("pr")) {
            toggle(json["pr"], 500, 1000);
        } else if (json.contains("rgb")) {
            toggle(json["rgb"]["speed"], 1, 3);
        } else {
            toggle(json["mic"]["volume"], 20, 30);
        }
    }
    profile->peripherals().set(peripheral,
                               orrisk::Configuration::fromJson(json, peripheral->type()));
    veltrim::AppState::instance().notifyListeners();
}

void profileBenchmark(benchmark::State& state, bool changed) {
    for (auto _ : state) {
        state.PauseTiming();
        touchProfile(changed);
        const veltrim::ProfilesMenu* before = screen->profilesMenu();
        state.ResumeTiming();
        runPostedRebuild();
        state.PauseTiming();
        if ((screen->profilesMenu() != before) != changed) {
            state.SkipWithError(changed ? "the profiles menu was kept"
                                        : "the profiles menu was replaced");
            break;
        }
        settle();
        state.ResumeTiming();
    }
    addCounters(state);
}

void BM_ProfileTouched(benchmark::State& state) {
    profileBenchmark(state, false);
}
BENCHMARK(BM_ProfileTouched)->Unit(benchmark::kMicrosecond);

void BM_ProfileChanged(benchmark::State& state) {
    profileBenchmark(state, true);
}
BENCHMARK(BM_ProfileChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--devices=", 10) == 0) {
            deviceCount = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--profiles=", 11) == 0) {
            profileCount = std::atoi(argv[i] + 11);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(restCount, rest.data());

    QTemporaryDir work;
    qputenv("CORVANE_HOME", work.filePath("store").toUtf8());
    if (deviceCount > 0) {
        nlohmann::json set = {{"mouse", nlohmann::json::array()},
                              {"keyboard", nlohmann::json::array()},
                              {"headset", nlohmann::json::array()}};
        const char* kinds[] = {"mouse", "keyboard", "headset"};
        for (int i = 0; i < deviceCount; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "%04x:%04x", 0x1000 + i % 3, i);
            set[kinds[i % 3]].push_back(
                {{"vid_pid", id}, {"name", std::string("Bench ") + kinds[i % 3] + " " + std::to_string(i)}});
        }
        QFile file(work.filePath("devices.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(set.dump()));
        file.close();
        qputenv("CORVANE_DEVICES", file.fileName().toUtf8());
    }
    orrisk::setDefaultScheduler(std::make_shared<veltrim::QtScheduler>());
    if (const auto error = veltrim::initializeApplication(true)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*error));
        return 1;
    }
    // The stored profiles: the default plus M - 1 of ours, each covering three devices.
    veltrim::AppState& appState = veltrim::AppState::instance();
    const auto& peripherals = *appState.peripherals();
    for (int i = 1; i < profileCount; ++i) {
        std::vector<std::shared_ptr<orrisk::Peripheral>> covered;
        for (int k = 0; k < 3; ++k) covered.push_back(peripherals[(i + k) % peripherals.size()]);
        auto profile = orrisk::Profile::fromPeripherals(i, "Bench " + std::to_string(i), covered, i);
        orrisk::peripheralsManager->client()->profile("save", i, profile->toString());
    }
    appState.reload(true).detach();
    QCoreApplication::processEvents();

    screen = std::make_unique<veltrim::MainScreen>(std::nullopt);
    screen->resize(1400, 800);
    screen->show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screen.reset();
    return 0;
}
