// The start-up road of the stored profiles through the stand-in library, at several store sizes:
//
//   read                       the "get" request and the profiles made from its answer
//   read + write back          the manager's getProfiles: the read, then one "save" per profile
//   read + write back + sort   AppState's profiles-only reload: getProfiles, the sort by priority,
//                              the selection followed by id and the selected profile applied
//
//   profiles_road [benchmark flags]      (the argument of each run is the number of profiles)
//
// Each iteration starts from a store file the library has not read yet (the same content put in
// place again), as at start-up. The store holds the built-in default profile and N - 1 profiles
// of the demo devices with priorities in random order; every text is what the program would save,
// so the write-back changes nothing, as on every start but the first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/local_profiles_repository.h"
#include "utils/async/manual_scheduler.h"

namespace {

namespace fs = std::filesystem;

fs::path storeDir;
std::shared_ptr<orrisk::ManualScheduler> scheduler;
std::shared_ptr<orrisk::LocalDynamicLibraryClient> client;
int storedCount = -1;
std::string storeText;

// The store document with `count` profiles, as the library keeps it.
std::string storeDocument(int count) {
    const auto& peripherals = *veltrim::AppState::instance().peripherals();
    std::mt19937 random(count);
    nlohmann::json entries = nlohmann::json::array();
    const auto addEntry = [&](const orrisk::Profile& profile) {
        entries.push_back({{"id", profile.id()}, {"json", profile.toString()}});
    };
    addEntry(*orrisk::Profile::fromDefault());
    for (int i = 1; i < count; ++i) {
        std::uniform_int_distribution<int> priority(1, count);
        addEntry(*orrisk::Profile::fromPeripherals(i, "Profile " + std::to_string(i), peripherals,
                                                   priority(random)));
    }
    return nlohmann::json{{"profiles", entries}}.dump();
}

// Puts the store back as a new file, so the library reads and parses it again.
void replaceStore(int count) {
    if (count != storedCount) {
        storeText = storeDocument(count);
        storedCount = count;
    }
    const fs::path temp = storeDir / "profiles.json.bench";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << storeText;
    }
    fs::rename(temp, storeDir / "profiles.json");
    // The same bytes again would keep a journal of changes made to them; the store is this file.
    std::error_code ignored;
    fs::remove(storeDir / "profiles.journal", ignored);
}

template <typename T>
T await(orrisk::Task<T> task) {
    if (!task.isReady()) {
        std::fprintf(stderr, "profiles_road: a profile operation did not complete at once\n");
        std::exit(1);
    }
    return task.get();
}

void await(orrisk::Task<void> task) {
    if (!task.isReady()) {
        std::fprintf(stderr, "profiles_road: the reload did not complete at once\n");
        std::exit(1);
    }
    task.get();
}

// Runs the deferred device writes that applying the selected profile scheduled.
void drainWrites() {
    while (scheduler->pending() > 0) scheduler->advance(std::chrono::milliseconds(200));
}

void BM_Read(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    orrisk::LocalProfilesRepository repository(client);
    for (auto _ : state) {
        state.PauseTiming();
        replaceStore(count);
        state.ResumeTiming();
        const auto profiles = await(repository.get());
        if (static_cast<int>(profiles.size()) != count) state.SkipWithError("wrong profile count");
    }
    state.SetComplexityN(count);
}

void BM_ReadWriteBack(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        replaceStore(count);
        state.ResumeTiming();
        const auto profiles = await(orrisk::peripheralsManager->getProfiles());
        if (static_cast<int>(profiles.size()) != count) state.SkipWithError("wrong profile count");
    }
    state.SetComplexityN(count);
}

void BM_ReadWriteBackSort(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto& appState = veltrim::AppState::instance();
    for (auto _ : state) {
        state.PauseTiming();
        replaceStore(count);
        drainWrites();
        state.ResumeTiming();
        await(appState.reload(true));
        if (static_cast<int>(appState.profiles()->size()) != count) {
            state.SkipWithError("wrong profile count");
        }
    }
    drainWrites();
    state.SetComplexityN(count);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
}

BENCHMARK(BM_Read)->Apply(sizes);
BENCHMARK(BM_ReadWriteBack)->Apply(sizes);
BENCHMARK(BM_ReadWriteBackSort)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::temp_directory_path() /
                          ("veltrim_profiles_road_" + std::to_string(std::random_device()()));
    storeDir = work / "store";
    fs::create_directories(storeDir);
    setenv("CORVANE_HOME", storeDir.string().c_str(), 1);
    unsetenv("CORVANE_DEVICES");
    unsetenv("CORVANE_LOG");
    unsetenv("CORVANE_LATENCY_MS");
    unsetenv("CORVANE_FAULTS");

    scheduler = std::make_shared<orrisk::ManualScheduler>();
    orrisk::setDefaultScheduler(scheduler);
    client = std::make_shared<orrisk::LocalDynamicLibraryClient>(VELTRIM_BENCH_CORVANE_PATH);
    orrisk::setPeripheralsManagerForTesting(
        std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
    // The demo devices, read once; the profiles are made from them.
    await(veltrim::AppState::instance().init(true));
    drainWrites();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
