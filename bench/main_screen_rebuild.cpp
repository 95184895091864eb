// The time of one main-screen rebuild after an AppState notification, with the stand-in library.
//
//   main_screen_rebuild [--devices=N] [--profiles=M] [benchmark flags]
//
// Without --devices the library's 3 demo devices are used; with it, a device set of N devices
// (mice, keyboards and headsets in turn) is written to a temporary file. M stored profiles (8 by
// default, the locked default among them) each cover three of the devices. Each iteration moves
// the peripheral selection (which replaces two menu rows and refreshes every chip) and rebuilds.
// Runs from the build's runtime layout (it looks for data/resources/corvane_lib beside itself).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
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
#include "qt_scheduler.h"
#include "startup.h"
#include "utils/async/scheduler.h"

namespace {

int deviceCount = 0;  // 0: the demo set
int profileCount = 8;

std::unique_ptr<veltrim::MainScreen> screen;

void BM_MainScreenRebuild(benchmark::State& state) {
    veltrim::AppState& appState = veltrim::AppState::instance();
    const auto& peripherals = *appState.peripherals();
    std::size_t next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // What the event loop does between two rebuilds in the program: the pages a kind change
        // replaced are deleted (deleteLater); without it they pile up and every rebuild gets slower.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appState.setSelectedPeripheral(*peripherals[next]);
        next = (next + 1) % 2;
        state.ResumeTiming();
        screen->rebuild();
    }
    state.counters["devices"] = static_cast<double>(peripherals.size());
    state.counters["profiles"] = static_cast<double>(appState.profiles()->size());
}
BENCHMARK(BM_MainScreenRebuild)->Unit(benchmark::kMicrosecond);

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
