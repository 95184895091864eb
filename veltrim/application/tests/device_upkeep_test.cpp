// Devices that come and go, through the real stand-in library: the device-set file plugs,
// unplugs, replugs and resumes them; a fake event source stands for the system's events; the
// clock is virtual. What reached the library is read back from its request log.

#include "application/device_upkeep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/local_headset_repository.h"
#include "infrastructure/local_mouse_repository.h"
#include "infrastructure/platform/shared_library.h"
#include "platform/fake_device_events.h"
#include "utils/async/manual_scheduler.h"

namespace veltrim {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs DeviceUpkeep end to end against the real library loaded from the executable's directory,
// steered by a JSON device-set file. Rewriting that file plugs, unplugs or replugs devices (a new
// "generation") and marks a resume. FakeDeviceEvents supplies the system's events, and a
// ManualScheduler drives all timing. A global environment points the library's store, device file
// and request log at a fresh temporary directory once per process. Each test then clears stored
// profiles, installs a new peripherals manager and application state, and calls start before
// acting. Tests check the upkeep's reports as text, whether a device reads back the selected
// profile's settings, and which library requests were logged after a mark.
constexpr milliseconds kUpkeepPoll{5000};
const char* const kMouseId = "258a:4401";
const char* const kMouseName = "Vireo Strike GEN 1";
const char* const kHeadsetId = "0d8c:0024";

// The last argument 1 makes setenv overwrite a value already set, matching _putenv_s on Windows.
void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The library reads its switches once per process: one store, device set and log for the run.
class LibraryEnvironment : public ::testing::Environment {
public:
    // Two random_device draws name the directory, so concurrent runs do not share a store, device
    // file or log.
    void SetUp() override {
        std::random_device random;
        directory = std::filesystem::temp_directory_path() /
                    ("veltrim_upkeep_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(directory);
        // Set during global SetUp, before any test loads the library, since its switches are read
        // only once per process.
        setEnvironment("CORVANE_HOME", (directory / "store").string());
        setEnvironment("CORVANE_DEVICES", (directory / "devices.json").string());
        setEnvironment("CORVANE_LOG", (directory / "requests.jsonl").string());
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

// gtest takes ownership of the environment; the pointer stays so tests can reach its directory.
LibraryEnvironment* const library = static_cast<LibraryEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment));

// update merges `extra` over the defaults, so keys such as "generation" or
// "ignore_sets_after_plug" are added or overridden per call.
Json mouse(const std::string& id = kMouseId, Json extra = Json::object()) {
    Json device = {{"vid_pid", id}, {"name", kMouseName}};
    device.update(extra);
    return device;
}

Json headset(Json extra = Json::object()) {
    Json device = {{"vid_pid", kHeadsetId}, {"name", "Ember Chorus GEN 2"}};
    device.update(extra);
    return device;
}

class DeviceUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store persists through the whole run, so every stored profile is deleted to start
        // each test without earlier ones.
        client->load();
        const auto stored = client->profile("get");
        if (stored.success()) {
            for (const auto& profile : nlohmann::json::parse(stored.message())) {
                client->profile("delete", profile.at("id").get<std::int64_t>());
            }
        }
        // The manager shares the test's client and manual scheduler, so its library calls run on
        // the virtual clock.
        orrisk::setPeripheralsManagerForTesting(
            std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
        AppState::resetForTesting();
    }

    void TearDown() override {
        // The upkeep goes first, then 20 s of virtual time drain anything already scheduled while
        // the manager and state still exist; only then are they reset.
        upkeep.reset();
        scheduler->advance(milliseconds(20'000));
        AppState::resetForTesting();
        orrisk::setPeripheralsManagerForTesting(nullptr);
    }

    // Replaces the device set the way a script should: whole, by a rename.
    static void writeDevices(const Json& devices) {
        const auto file = library->directory / "devices.json";
        const auto temp = library->directory / "devices.json.new";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the rename.
        std::ofstream(temp, std::ios::binary | std::ios::trunc) << devices.dump();
        std::error_code failed;
        // Writing aside and renaming means the library never reads a half-written device set.
        std::filesystem::rename(temp, file, failed);
        // A rename that does not replace (some Windows runtimes): a moment without the file,
        // which the library takes as damaged and keeps the devices it had.
        if (failed) {
            // On this path the file is briefly absent, and the library keeps the devices it had
            // until the new one appears.
            std::filesystem::remove(file);
            std::filesystem::rename(temp, file);
        }
    }

    // Starts the application state on `devices` with the personal profile selected, and the
    // upkeep with the devices it listed.
    void start(const Json& devices) {
        writeDevices(devices);
        auto init = AppState::instance().init(false);
        // One virtual second lets the initialisation's library work finish; the assert stops the
        // test if it did not.
        scheduler->advance(milliseconds(1000));
        ASSERT_TRUE(init.isReady());
        init.get();
        DeviceUpkeep::Options options;
        options.pollInterval = kUpkeepPoll;
        // The upkeep reads time from the scheduler, so its own timing agrees with the virtual
        // clock.
        options.now = [this] { return scheduler->now(); };
        upkeep = std::make_unique<DeviceUpkeep>(
            scheduler, [] { return reloadApplicationState(); },
            [this](const DeviceUpkeep::Report& report) { reports.push_back(text(report)); },
            options);
        // Wired only after the upkeep exists, because both callbacks dereference it.
        events.start({[this](const std::string& hint) { upkeep->monitor().devicesChanged(hint); },
                      [this] { upkeep->monitor().resumed(); }});
        upkeep->start();
    }

    static std::string text(const DeviceUpkeep::Report& report) {
        using Kind = DeviceUpkeep::Report::Kind;
        switch (report.kind) {
            case Kind::arrived:
                return "arrived " + report.device.id;
            case Kind::removed:
                return "removed " + report.device.id;
            case Kind::restored:
                // writes is the number of times the upkeep wrote the settings before the outcome.
                return "restored " + report.device.id + " in " + std::to_string(report.writes);
            case Kind::notRestored:
                return "not restored " + report.device.id + " in " +
                       std::to_string(report.writes);
        }
        // Reached only by a kind outside the enumeration; it also gives every path a return.
        return {};
    }

    static std::shared_ptr<orrisk::Peripheral> connected(const std::string& id) {
        for (const auto& peripheral : *AppState::instance().peripherals()) {
            // Matches by id, so devices of one model are told apart; nullptr means not connected.
            if (peripheral->id() == id) return peripheral;
        }
        return nullptr;
    }

    // Gives the device settings other than the profile's and records them in the selected
    // profile, so that a device back on its initial settings differs from the profile.
    void recordOtherSettings(const std::string& id) {
        const auto peripheral = connected(id);
        ASSERT_NE(peripheral, nullptr);
        Json json = peripheral->requireConfiguration()->toJson();
        if (peripheral->type() == orrisk::PeripheralType::mouse) {
            // 500 becomes 250 and anything else 500, so the new value always differs from the
            // current one; the volume toggles between 37 and 63 the same way. Types other than
            // mouse are edited as a headset.
            json["pr"] = json["pr"] == 500 ? 250 : 500;
        } else {
            json["speaker"]["volume"] = json["speaker"]["volume"] == 37 ? 63 : 37;
        }
        auto write = orrisk::peripheralsManager->update(
            peripheral, orrisk::Configuration::fromJson(json, peripheral->type()));
        auto record = AppState::instance().updateCurrentProfileFor(peripheral);
        // Both the write and the profile record run on the scheduler; 200 ms lets both finish
        // before their results are read.
        scheduler->advance(milliseconds(200));
        ASSERT_TRUE(write.isReady() && record.isReady());
        write.get();
        record.get();
    }

    // The device's settings read afresh, past the manager's repositories and what they keep.
    std::shared_ptr<const orrisk::Configuration> readDevice(const std::string& id) {
        const auto peripheral = connected(id);
        if (peripheral->type() == orrisk::PeripheralType::mouse) {
            // A new repository on the same client reads the device itself instead of any settings
            // the manager keeps.
            return orrisk::LocalMouseRepository(client).readConfiguration(*peripheral);
        }
        return orrisk::LocalHeadsetRepository(client).readConfiguration(*peripheral);
    }

    // Whether the device holds the selected profile's settings for it.
    bool holdsTheProfile(const std::string& id) {
        const auto peripheral = connected(id);
        // find gives nullptr when the profile has no entry for this device, which counts as not
        // holding it.
        const auto target = AppState::instance().selectedProfile()->peripherals().find(*peripheral);
        return target != nullptr &&
               SettingsRestorer::sameSettings(*readDevice(id), *target,
                                              *peripheral->requireConfigurationOptions());
    }

    // The requests logged from now on, as "Export command id".
    struct LogMark {
        // Size of the log in bytes when the mark was taken; later requests are read from there.
        std::uintmax_t offset;
    };
    static LogMark mark() {
        return {std::filesystem::file_size(library->directory / "requests.jsonl")};
    }
    static std::vector<std::string> requestsSince(LogMark from) {
        std::ifstream log(library->directory / "requests.jsonl", std::ios::binary);
        log.seekg(static_cast<std::streamoff>(from.offset));
        std::vector<std::string> requests;
        for (std::string line; std::getline(log, line);) {
            const auto request = Json::parse(line);
            const auto& args = request.at("args");
            std::string text = request.at("export").get<std::string>();
            // Profile, Headset and List requests show their first argument; any other shows its
            // second argument then its first, so one whose arguments are an id and "set" reads
            // "<export> set <id>".
            if (text == "Profile" || text == "Headset" || text == "List") {
                text += " " + args.at(0).get<std::string>();
            } else {
                text += " " + args.at(1).get<std::string>() + " " + args.at(0).get<std::string>();
            }
            requests.push_back(text);
        }
        return requests;
    }

    // Loads the library by its platform file name from the directory of the running test binary.
    std::shared_ptr<orrisk::LocalDynamicLibraryClient> client =
        std::make_shared<orrisk::LocalDynamicLibraryClient>(
            orrisk::platform::executableDirectory() + orrisk::platform::pathSeparator() +
            orrisk::platform::sharedLibraryFileName("corvane"));
    std::shared_ptr<orrisk::ManualScheduler> scheduler =
        std::make_shared<orrisk::ManualScheduler>();
    platform::FakeDeviceEvents events;
    std::unique_ptr<DeviceUpkeep> upkeep;
    std::vector<std::string> reports;
};

TEST_F(DeviceUpkeepTest, IdlePollsSendListOnlyAndNotifyNothing) {
    start(Json{{"mouse", {mouse()}}, {"headset", {headset()}}});
    int notifications = 0;
    AppState::instance().addListener([&] { ++notifications; });
    const auto from = mark();

    // Three poll intervals with nothing changed must give exactly three bare listing requests.
    scheduler->advance(kUpkeepPoll * 3);

    EXPECT_THAT(requestsSince(from), ElementsAre("List all", "List all", "List all"));
    EXPECT_EQ(notifications, 0);
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(DeviceUpkeepTest, ADeviceAddedToTheFileIsListedWithinOnePollAndGetsTheProfile) {
    // Seen missing first, so that adding it is a plug (from its first settings).
    start(Json{{"headset", {headset()}}});
    ASSERT_EQ(connected(kMouseId), nullptr);
    int notifications = 0;
    AppState::instance().addListener([&] { ++notifications; });

    writeDevices(Json{{"mouse", {mouse()}}, {"headset", {headset()}}});
    // No event is sent; one poll interval is enough for the listing to find the new mouse.
    scheduler->advance(kUpkeepPoll);

    ASSERT_NE(connected(kMouseId), nullptr);
    EXPECT_GE(notifications, 1);
    // Running to the first rewrite time lets the restore read back and report after a single
    // write.
    scheduler->advance(SettingsRestorer::kRewriteAt.front());
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId,
                                     std::string("restored ") + kMouseId + " in 1"));
    EXPECT_TRUE(holdsTheProfile(kMouseId));
}

TEST_F(DeviceUpkeepTest, AReplugIgnoringItsFirstTwoSetsEndsWithTheProfileAfterARewrite) {
    start(Json{{"mouse", {mouse(kMouseId, {{"generation", 1}})}}, {"headset", {headset()}}});
    recordOtherSettings(kMouseId);
    const auto from = mark();

    // The new generation is a replug whose first two settings writes the library ignores.
    writeDevices(Json{{"mouse", {mouse(kMouseId, {{"generation", 2}, {"ignore_sets_after_plug", 2}})}},
                      {"headset", {headset()}}});
    events.deviceChanged(kMouseId);
    // At this point the initial write and its read-back are done but the first rewrite is not.
    scheduler->advance(DeviceMonitor::kCoalesce + milliseconds(600));
    // The first writes were taken and ignored; the read-back saw it.
    EXPECT_FALSE(holdsTheProfile(kMouseId));
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId));

    scheduler->advance(SettingsRestorer::kRewriteAt.front());
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId,
                                     std::string("restored ") + kMouseId + " in 2"));
    EXPECT_TRUE(holdsTheProfile(kMouseId));
    // Nothing transient was stored, and the headset was left alone.
    const auto requests = requestsSince(from);
    // A restore writes the device only: nothing is saved to the profile, and the untouched headset
    // gets no set request.
    EXPECT_THAT(requests, Not(Contains("Profile save")));
    EXPECT_THAT(requests, Not(Contains("Headset set")));
}

TEST_F(DeviceUpkeepTest, ADeviceThatNeverTakesTheSettingsIsReportedAfterTheLastRewrite) {
    start(Json{{"mouse", {mouse(kMouseId, {{"generation", 1}})}}});
    recordOtherSettings(kMouseId);

    writeDevices(Json{
        {"mouse", {mouse(kMouseId, {{"generation", 2}, {"ignore_sets_after_plug", 1000}})}}});
    events.deviceChanged(kMouseId);
    scheduler->advance(DeviceMonitor::kCoalesce);
    const auto restoreStart = scheduler->now();
    // The last rewrite goes at 8 s; its read-back half a second after it is written.
    scheduler->advance(SettingsRestorer::kRewriteAt.back() + milliseconds(500));
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId));

    // 200 ms more passes the last read-back, which comes 700 ms after the last rewrite here, and
    // the failure is reported once after four writes.
    scheduler->advance(milliseconds(200));
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId,
                                     std::string("not restored ") + kMouseId + " in 4"));
    EXPECT_GE(scheduler->now() - restoreStart, SettingsRestorer::kRewriteAt.back());
    // busy counts restores in progress; none remains after the failure.
    EXPECT_EQ(upkeep->busy(), 0);
}

TEST_F(DeviceUpkeepTest, ADeviceRemovedDuringItsRestoreEndsItQuietly) {
    start(Json{{"mouse", {mouse(kMouseId, {{"generation", 1}})}}, {"headset", {headset()}}});
    recordOtherSettings(kMouseId);
    writeDevices(Json{
        {"mouse", {mouse(kMouseId, {{"generation", 2}, {"ignore_sets_after_plug", 1000}})}},
        {"headset", {headset()}}});
    events.deviceChanged(kMouseId);
    // Past the first read-back, which found the settings not taken.
    scheduler->advance(DeviceMonitor::kCoalesce + milliseconds(700));
    ASSERT_EQ(upkeep->busy(), 1);
    const auto from = mark();

    writeDevices(Json{{"headset", {headset()}}});
    // Twelve seconds cover a poll interval and every rewrite, so the removal is seen and no
    // further restore outcome follows.
    scheduler->advance(milliseconds(12'000));

    EXPECT_EQ(upkeep->busy(), 0);
    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + kMouseId,
                                     std::string("removed ") + kMouseId));
    EXPECT_THAT(requestsSince(from), Not(Contains("Profile save")));
    EXPECT_EQ(connected(kMouseId), nullptr);
}

TEST_F(DeviceUpkeepTest, AResumeRestoresEveryDevice) {
    start(Json{{"resume", 1}, {"mouse", {mouse()}}, {"headset", {headset()}}});
    recordOtherSettings(kMouseId);
    recordOtherSettings(kHeadsetId);

    // A changed "resume" value together with the resume event makes every device reload; both are
    // restored with no arrival reports, mouse first.
    writeDevices(Json{{"resume", 2}, {"mouse", {mouse()}}, {"headset", {headset()}}});
    events.resume();
    scheduler->advance(DeviceMonitor::kCoalesce + SettingsRestorer::kRewriteAt.front());

    EXPECT_THAT(reports, ElementsAre(std::string("restored ") + kMouseId + " in 1",
                                     std::string("restored ") + kHeadsetId + " in 1"));
    EXPECT_TRUE(holdsTheProfile(kMouseId));
    EXPECT_TRUE(holdsTheProfile(kHeadsetId));
}

TEST_F(DeviceUpkeepTest, TwoDevicesOfOneModelAreToldApartByTheirIds) {
    // Same name, other ids. A profile holds one entry per name: the one recorded last, the twin.
    const char* const twinId = "258a:4402";
    // Both mice share a name; only the twin's settings are recorded, so the profile's entry for
    // that name is the twin's.
    start(Json{{"mouse", {mouse(kMouseId), mouse(twinId, {{"generation", 1}})}}});
    recordOtherSettings(twinId);
    const auto untouched = readDevice(kMouseId)->toJson();
    const auto from = mark();

    writeDevices(Json{{"mouse", {mouse(kMouseId), mouse(twinId, {{"generation", 2}})}}});
    events.deviceChanged(twinId);
    // Only the twin is replugged and named by the event.
    scheduler->advance(DeviceMonitor::kCoalesce + SettingsRestorer::kRewriteAt.front());

    EXPECT_THAT(reports, ElementsAre(std::string("arrived ") + twinId,
                                     std::string("restored ") + twinId + " in 1"));
    EXPECT_TRUE(holdsTheProfile(twinId));
    EXPECT_EQ(readDevice(kMouseId)->toJson(), untouched);
    for (const auto& request : requestsSince(from)) {
        // No request may write the other mouse: the search looks for "set " followed by its id.
        EXPECT_EQ(request.find(std::string("set ") + kMouseId), std::string::npos) << request;
    }
}

}  // namespace
}  // namespace veltrim
