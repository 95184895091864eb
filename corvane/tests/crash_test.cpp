// A process saving profiles is killed at random instants; the store must always hold the state
// before or after the last acknowledged save, and lose nothing another process saved meanwhile.
// CORVANE_CRASH_KILLS sets the number of kills (make soak: 1,000).
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "corvane.h"
#include "json.h"
#include "library.h"
#include "profile_store.h"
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
    // Long enough that a write spans several blocks and a torn file would show, and that twelve
    // of them take profiles.json past 16 KiB, from where saves go to the journal.
    return "{\"id\":" + std::to_string(idFor(version)) + ",\"name\":\"Profile " +
           std::to_string(idFor(version)) + "\",\"version\":" + std::to_string(version) +
           ",\"padding\":\"" + std::string(2000, 'x') + "\"}";
}

[[noreturn]] void saveForever(int pipeOut) {
    Library::resetForTests();
    std::int64_t version = 0;
    Response stored = Profile("get", 0, "");
    if (stored.dSuccess) {
        for (const auto& profile : Json::parse(stored.dMessage)) {
            // Profiles of another writer have no version.
            if (profile.contains("version")) {
                version = std::max(version, profile["version"].get<std::int64_t>());
            }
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

// The stored profiles as a restarted program reads them: profiles.json with the journal applied.
// An empty list when nothing is stored.
Json storedProfiles() {
    Library::resetForTests();
    const Response stored = Profile("get", 0, "");
    return stored.dSuccess ? Json::parse(stored.dMessage) : Json::array();
}

// How many kills a run makes: CORVANE_CRASH_KILLS, 120 by default (make soak: 1,000).
int killsWanted() {
    const char* text = std::getenv("CORVANE_CRASH_KILLS");
    return text ? std::max(1, std::atoi(text)) : 120;
}

// Starts a writer of the profiles 1 to 12 (saveForever), kills it at a random instant and checks
// the store: its newest save is the last acknowledged one or the one in flight, and the twelve
// saves before it are intact.
class KillLoop {
public:
    explicit KillLoop(fs::path home)
        : seed(std::random_device{}()), _home(std::move(home)), _random(seed) {}

    void killOnce() {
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
        std::uniform_int_distribution<int> delayMicros(0, _maxDelayMicros);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(_random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;
        const std::int64_t before = acknowledged;
        acknowledged = lastAcknowledged(fds[0], acknowledged);
        // Where saves are slow (sanitizers, a loaded disk, a second writer holding the lock), kills
        // that keep falling inside the first save widen the window, so that some of them fall
        // between saves; kills after saves narrow it again.
        _maxDelayMicros = acknowledged == before ? std::min(_maxDelayMicros * 3 / 2, 150000)
                                                 : std::max(_maxDelayMicros * 2 / 3, 30000);
        maxDelayReached = std::max(maxDelayReached, _maxDelayMicros);
        ::close(fds[0]);
        ++done;

        // Where the kill fell, from what it left: a temp file, a journal that belongs to an older
        // profiles.json (killed in a rewrite of profiles.json), or a journal that ends inside a
        // line (killed in an append).
        for (const auto& entry : fs::directory_iterator(_home)) {
            if (entry.path().filename().string().find(".tmp.") != std::string::npos) ++leftTemps;
        }
        const std::string journal = test::readText(_home / "profiles.journal");
        if (!journal.empty() && journal.back() != '\n') ++tornJournals;
        if (!journal.empty() && fs::exists(_home / "profiles.json") &&
            journal.rfind(journalHeaderFor(test::readText(_home / "profiles.json")), 0) != 0) {
            ++staleJournals;
        }
        const Json profiles = storedProfiles();
        ASSERT_FALSE(fs::exists(_home / "profiles.json.corrupt") ||
                     fs::exists(_home / "profiles.journal.corrupt"))
            << "damaged store after kill " << done;
        if (acknowledged == 0 && profiles.empty()) return;
        ++filesChecked;
        std::map<int, std::string> stored;
        std::int64_t newest = 0;
        for (const auto& profile : profiles) {
            if (!profile.contains("version")) continue;  // another writer's
            const int id = profile["id"].get<int>();
            stored[id] = profile.dump();
            newest = std::max(newest, profile["version"].get<std::int64_t>());
        }
        // The save in flight at the kill may or may not have landed; nothing earlier may be lost.
        bool intact = newest == acknowledged || newest == acknowledged + 1;
        for (std::int64_t version = std::max<std::int64_t>(1, newest - kProfileIds + 1);
             version <= newest; ++version) {
            intact = intact && stored[idFor(version)] == Json::parse(textFor(version)).dump();
        }
        if (!intact) ++losses;
        if (newest == acknowledged + 1) ++landedUnacknowledged;
        acknowledged = newest;
    }

    void report(const char* name) {
        std::cout << name << ": seed " << seed << ", kills " << done << ", stores checked "
                  << filesChecked << ", losses " << losses << ", saves acknowledged "
                  << acknowledged << "; kills that left a temp file " << leftTemps
                  << ", a journal of an older profiles.json " << staleJournals
                  << ", a journal ending inside a line " << tornJournals
                  << ", a save on disk but not acknowledged " << landedUnacknowledged
                  << "; longest delay before a kill " << maxDelayReached / 1000 << " ms"
                  << std::endl;
        ::testing::Test::RecordProperty("kills", done);
        ::testing::Test::RecordProperty("files_checked", filesChecked);
        ::testing::Test::RecordProperty("losses", losses);
        ::testing::Test::RecordProperty("kills_in_rewrite", leftTemps + staleJournals);
        ::testing::Test::RecordProperty("kills_in_append", tornJournals);
        EXPECT_EQ(losses, 0);
        EXPECT_GT(acknowledged, 0);
        for (const auto& entry : fs::directory_iterator(_home)) {
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
        }
    }

    const unsigned seed;
    std::int64_t acknowledged = 0;
    int done = 0;
    int filesChecked = 0;
    int losses = 0;
    int leftTemps = 0;
    int staleJournals = 0;
    int tornJournals = 0;
    int landedUnacknowledged = 0;
    int maxDelayReached = 0;

private:
    fs::path _home;
    std::mt19937 _random;
    int _maxDelayMicros = 30000;
};

TEST(CrashTest, KilledWritersNeverLeaveLessThanTheLastSave) {
    const fs::path home = test::freshDirectory("crash");
    test::useStore(home);
    const int kills = killsWanted();
    // Enough for the default run on a slow, loaded machine (sanitizers beside other builds); a long
    // run gets time in proportion.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::max<std::chrono::milliseconds>(
                              std::chrono::seconds(90), std::chrono::milliseconds(kills * 300));
    KillLoop loop(home);
    while (loop.done < kills && std::chrono::steady_clock::now() < deadline) {
        loop.killOnce();
        if (HasFatalFailure()) return;
    }
    loop.report("crash test");
    EXPECT_GE(loop.done, kills == 120 ? 100 : kills);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

std::string liveText(std::int64_t n) {
    return "{\"id\":" + std::to_string(1000 + n) + ",\"name\":\"Live " + std::to_string(n) + "\"}";
}

// Two processes save at once while one of them is killed over and over: every save the other one
// was told had succeeded is in the store, besides what the killed one acknowledged.
TEST(CrashTest, AWriterBesideAKilledOneLosesNothing) {
    const fs::path home = test::freshDirectory("crash-two");
    test::useStore(home);
    const int saves = killsWanted();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::close(fds[0]);
        Library::resetForTests();
        for (std::int64_t n = 1; n <= saves; ++n) {
            const std::string text = liveText(n);
            if (!Profile("save", static_cast<int>(1000 + n), text.c_str()).dSuccess) _exit(3);
            if (::write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
            // About as long as a kill takes, so that kills fall between and during its saves.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        _exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);

    KillLoop loop(home);
    std::int64_t liveAcknowledged = 0;
    int liveStatus = 0;
    bool liveEnded = false;
    int liveLosses = 0;
    while (!liveEnded) {
        loop.killOnce();
        if (HasFatalFailure()) break;
        liveEnded = ::waitpid(live, &liveStatus, WNOHANG) == live;
        // Acknowledged before the store is read: each of them must be in it.
        liveAcknowledged = lastAcknowledged(fds[0], liveAcknowledged);
        std::map<std::int64_t, std::string> stored;
        for (const auto& profile : storedProfiles()) {
            stored[profile["id"].get<std::int64_t>()] = profile.dump();
        }
        for (std::int64_t n = 1; n <= liveAcknowledged; ++n) {
            if (stored[1000 + n] != Json::parse(liveText(n)).dump()) {
                ++liveLosses;
                break;
            }
        }
    }
    if (!liveEnded) {
        ::kill(live, SIGKILL);
        ::waitpid(live, &liveStatus, 0);
    }
    ::close(fds[0]);
    loop.report("two writers");
    std::cout << "two writers: the other writer's saves " << liveAcknowledged << ", checks that "
              << "missed one " << liveLosses << std::endl;
    EXPECT_TRUE(WIFEXITED(liveStatus) && WEXITSTATUS(liveStatus) == 0);
    EXPECT_EQ(liveAcknowledged, saves);
    EXPECT_EQ(liveLosses, 0);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

#else

TEST(CrashTest, KilledWritersNeverLeaveLessThanTheLastSave) {
    GTEST_SKIP() << "kills with SIGKILL; POSIX only";
}

TEST(CrashTest, AWriterBesideAKilledOneLosesNothing) {
    GTEST_SKIP() << "kills with SIGKILL; POSIX only";
}

#endif

}  // namespace
}  // namespace corvane
