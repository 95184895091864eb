// A process saving profiles is killed at random instants; the store must always hold the state
// before or after the last acknowledged save.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "corvane.h"
#include "json.h"
#include "library.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

constexpr int kProfileIds = 12;

int idFor(std::int64_t version) {
    return static_cast<int>(version % kProfileIds) + 1;
}

std::string textFor(std::int64_t version) {
    // Long enough that a write spans several blocks and a torn file would show.
    return "{\"id\":" + std::to_string(idFor(version)) + ",\"name\":\"Profile " +
           std::to_string(idFor(version)) + "\",\"version\":" + std::to_string(version) +
           ",\"padding\":\"" + std::string(600, 'x') + "\"}";
}

[[noreturn]] void saveForever(int pipeOut) {
    Library::resetForTests();
    std::int64_t version = 0;
    Response stored = Profile("get", 0, "");
    if (stored.dSuccess) {
        for (const auto& profile : Json::parse(stored.dMessage)) {
            version = std::max(version, profile["version"].get<std::int64_t>());
        }
    }
    // Ready: the store holds `version`; the parent starts its random delay from here, so slow
    // start-ups (sanitizers, loaded machines) do not eat the window in which saves happen.
    if (::write(pipeOut, &version, sizeof version) != sizeof version) _exit(4);
    while (true) {
        ++version;
        const std::string text = textFor(version);
        if (!Profile("save", idFor(version), text.c_str()).dSuccess) _exit(3);
        // Acknowledged only once the save has returned.
        if (::write(pipeOut, &version, sizeof version) != sizeof version) _exit(4);
    }
}

// The latest version acknowledged through the pipe, or `previous` when none arrived.
std::int64_t lastAcknowledged(int pipeIn, std::int64_t previous) {
    std::int64_t version = 0;
    std::int64_t last = previous;
    while (::read(pipeIn, &version, sizeof version) == sizeof version) last = version;
    return last;
}

TEST(CrashTest, KilledWritersNeverLeaveLessThanTheLastSave) {
    const fs::path home = test::freshDirectory("crash");
    test::setEnv("CORVANE_HOME", home.string());
    for (const char* name : {"CORVANE_DEVICES", "CORVANE_LOG", "CORVANE_FAULTS",
                             "CORVANE_LATENCY_MS", "CORVANE_SLOW_MS"}) {
        test::unsetEnv(name);
    }
    const char* killsText = std::getenv("CORVANE_CRASH_KILLS");
    const int kills = killsText ? std::max(1, std::atoi(killsText)) : 120;
    const auto seed = static_cast<unsigned>(std::random_device{}());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);

    std::int64_t acknowledged = 0;
    int done = 0, filesChecked = 0, losses = 0, leftTemps = 0;
    for (; done < kills && std::chrono::steady_clock::now() < deadline; ++done) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(fds[1]);
        }
        ::close(fds[1]);
        std::int64_t ready = 0;
        ASSERT_EQ(::read(fds[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
        EXPECT_EQ(ready, acknowledged)
            << "a restarted writer sees another state than the last check";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;
        acknowledged = lastAcknowledged(fds[0], acknowledged);
        ::close(fds[0]);

        for (const auto& entry : fs::directory_iterator(home)) {
            if (entry.path().filename().string().find(".tmp.") != std::string::npos) ++leftTemps;
        }
        if (acknowledged == 0 && !fs::exists(home / "profiles.json")) continue;
        ++filesChecked;
        Json document = Json::parse(test::readText(home / "profiles.json"), nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << "torn store after kill " << done;
        std::map<int, std::string> stored;
        std::int64_t newest = 0;
        for (const auto& entry : document["profiles"]) {
            stored[entry["id"].get<int>()] = entry["json"].get<std::string>();
            newest = std::max(
                newest,
                Json::parse(entry["json"].get<std::string>())["version"].get<std::int64_t>());
        }
        // The save in flight at the kill may or may not have landed; nothing earlier may be lost.
        bool intact = newest == acknowledged || newest == acknowledged + 1;
        for (std::int64_t version = std::max<std::int64_t>(1, newest - kProfileIds + 1);
             version <= newest; ++version) {
            intact = intact && stored[idFor(version)] == textFor(version);
        }
        if (!intact) ++losses;
        acknowledged = newest;
    }
    std::cout << "crash test: seed " << seed << ", kills " << done << ", files checked "
              << filesChecked << ", losses " << losses << ", saves acknowledged " << acknowledged
              << ", kills that left a temp file " << leftTemps << std::endl;
    RecordProperty("kills", done);
    RecordProperty("files_checked", filesChecked);
    RecordProperty("losses", losses);
    EXPECT_GE(done, std::min(kills, 100));
    EXPECT_EQ(losses, 0);
    EXPECT_GT(acknowledged, 0);
    for (const auto& entry : fs::directory_iterator(home)) {
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

#else

TEST(CrashTest, KilledWritersNeverLeaveLessThanTheLastSave) {
    GTEST_SKIP() << "kills with SIGKILL; POSIX only";
}

#endif

}  // namespace
}  // namespace corvane
