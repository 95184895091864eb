// AppState against the real stand-in library in a temporary store. Device writes run on a
// virtual-time scheduler; a wrapper around the client can change which devices "List" reports.

#include "application/app_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "application/peripherals_manager.h"
#include "application/program_paths.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "child_process.h"
#include "infrastructure/platform/shared_library.h"
#include "utils/async/manual_scheduler.h"
#include "utils/errors.h"

namespace veltrim {
namespace {

using orrisk::Response;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The store lives for the whole run: the library reads its switches once per process.
class StoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::random_device random;
        directory = std::filesystem::temp_directory_path() /
                    ("veltrim_app_state_" + std::to_string(random()));
        std::filesystem::create_directories(directory);
        setEnvironment("CORVANE_HOME", directory.string());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

[[maybe_unused]] auto* const storeEnvironment = static_cast<StoreEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new StoreEnvironment));

const char* const kMouse = R"({"vid_pid":"258a:4401","name":"Vireo Strike GEN 1"})";
const char* const kKeyboard = R"({"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"})";
const char* const kHeadset = R"({"vid_pid":"0d8c:0024","name":"Ember Chorus GEN 2"})";

// The real binding, recording each request; "List" can report a chosen part of the demo set.
class RecordingClient : public orrisk::DynamicLibraryClient {
public:
    RecordingClient()
        : _library(orrisk::platform::executableDirectory() + orrisk::platform::pathSeparator() +
                   orrisk::platform::sharedLibraryFileName("corvane")) {}

    // Which demo devices "List" reports: any of kMouse, kKeyboard, kHeadset, in this order.
    void reportDevices(const std::vector<const char*>& mice,
                       const std::vector<const char*>& keyboards,
                       const std::vector<const char*>& headsets) {
        auto kind = [](const std::vector<const char*>& devices) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const char* device : devices)
                list.push_back(nlohmann::ordered_json::parse(device));
            return list;
        };
        nlohmann::ordered_json listing;
        listing["mouse"] = kind(mice);
        listing["keyboard"] = kind(keyboards);
        listing["headset"] = kind(headsets);
        _listing = listing.dump();
    }

    // Any listing text in place of the library's.
    void reportListing(std::string listing) { _listing = std::move(listing); }

    std::vector<std::string> requests;

    std::vector<std::string> requestsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& request : requests) {
            if (request.rfind(prefix, 0) == 0) found.push_back(request);
        }
        return found;
    }

    void load() override { _library.load(); }
    Response list(const std::string& kind, const std::string& second) override {
        requests.push_back("List");
        Response real = _library.list(kind, second);
        if (_listing.empty()) return real;
        return Response(1, _listing.c_str());
    }
    Response profile(const std::string& command, std::optional<std::int64_t> id = std::nullopt,
                     std::optional<std::string> json = std::nullopt) override {
        requests.push_back("Profile " + command + " " + std::to_string(id.value_or(0)));
        return _library.profile(command, id, json);
    }
    Response headset(const std::string& command, std::optional<std::string> key = std::nullopt,
                     std::optional<std::int64_t> value = std::nullopt) override {
        requests.push_back("Headset " + command + " " + key.value_or("") + " " +
                           std::to_string(value.value_or(0)));
        return _library.headset(command, key, value);
    }
    Response keyboardRGB(const std::string& id, const std::string& command,
                         std::optional<std::string> mode, std::optional<std::string> colors,
                         std::optional<std::int64_t> speed,
                         std::optional<std::int64_t> brightness) override {
        requests.push_back("KeyboardRGB " + command + " " + mode.value_or(""));
        // The keyboard's options cannot be read while refuseKeyboardOptions is set.
        if (refuseKeyboardOptions && command == "config") return Response(1, "not json {");
        return _library.keyboardRGB(id, command, mode, colors, speed, brightness);
    }
    Response mouseRGB(const std::string& id, const std::string& command,
                      std::optional<std::string> mode, std::optional<std::string> colors,
                      std::optional<std::int64_t> speed,
                      std::optional<std::int64_t> brightness) override {
        requests.push_back("MouseRGB " + command + " " + mode.value_or(""));
        return _library.mouseRGB(id, command, mode, colors, speed, brightness);
    }
    Response mouseDPI(const std::string& id, const std::string& command,
                      std::optional<std::string> value) override {
        requests.push_back("MouseDPI " + command + " " + value.value_or(""));
        Response answer = _library.mouseDPI(id, command, value);
        // The mouse's stages cannot be read while refuseDpiGet is set.
        if (refuseDpiGet && command == "get") answer.dSuccess = 0;
        return answer;
    }
    bool refuseDpiGet = false;
    bool refuseKeyboardOptions = false;
    Response mousePR(const std::string& id, const std::string& command,
                     std::optional<std::string> value = std::nullopt) override {
        requests.push_back("MousePollingRate " + command + " " + value.value_or(""));
        return _library.mousePR(id, command, value);
    }

private:
    orrisk::LocalDynamicLibraryClient _library;
    std::string _listing;
};

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        client->load();
        clearStore();
        // The demo mouse at its default polling rate, so a test can see a profile applied.
        client->mousePR("258a:4401", "set", "1000");
        client->requests.clear();
        orrisk::setPeripheralsManagerForTesting(
            std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
        AppState::resetForTesting();
    }

    void TearDown() override {
        // Every pending write runs before the manager and the state go.
        scheduler->advance(milliseconds(10'000));
        AppState::resetForTesting();
        orrisk::setPeripheralsManagerForTesting(nullptr);
    }

    void clearStore() {
        const Response stored = client->profile("get");
        if (!stored.success()) return;
        for (const auto& profile : nlohmann::json::parse(stored.message())) {
            client->profile("delete", profile.at("id").get<std::int64_t>());
        }
    }

    void store(std::int64_t id, std::int64_t priority, bool locked = false,
               const std::string& name = "Stored") {
        nlohmann::ordered_json profile = {{"id", id},
                                          {"name", name},
                                          {"priority", priority},
                                          {"is_locked", locked},
                                          {"peripherals", nlohmann::ordered_json::array()}};
        ASSERT_TRUE(client->profile("save", id, profile.dump()).success());
        client->requests.clear();
    }

    // Runs `task` to its end, moving the clock as far as needed.
    void finish(orrisk::Task<void> task) {
        scheduler->advance(milliseconds(1000));
        ASSERT_TRUE(task.isReady());
        task.get();
    }

    std::vector<std::int64_t> profileIds() const {
        std::vector<std::int64_t> ids;
        for (const auto& profile : *state().profiles()) ids.push_back(profile->id());
        return ids;
    }

    static AppState& state() { return AppState::instance(); }

    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    std::shared_ptr<orrisk::ManualScheduler> scheduler =
        std::make_shared<orrisk::ManualScheduler>();
};

TEST_F(AppStateTest, InitWithNothingStoredSelectsAndAppliesTheLockedDefault) {
    int notifications = 0;
    state().addListener([&] { ++notifications; });
    client->mousePR("258a:4401", "set", "500");

    auto task = state().init(true);

    // Reading and writing back are done before the first frame; only device writes wait.
    ASSERT_TRUE(task.isReady());
    task.get();
    EXPECT_EQ(state().singleProfile(), false);
    ASSERT_EQ(state().peripherals()->size(), 3u);
    EXPECT_EQ(state().peripherals(), orrisk::peripheralsManager->connectedPeripherals());
    EXPECT_EQ(state().selectedPeripheral(), state().peripherals()->at(0));
    EXPECT_THAT(profileIds(), ElementsAre(0));
    EXPECT_EQ(state().selectedProfile(), state().profiles()->at(0));
    EXPECT_TRUE(state().selectedProfile()->isLocked());
    EXPECT_THAT(client->requestsStartingWith("Profile save"), ElementsAre("Profile save 0"));

    client->requests.clear();
    scheduler->advance(milliseconds(100));
    // Applied: the mouse goes back to the default profile's rate.
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate"),
                ElementsAre("MousePollingRate set 1000"));
    EXPECT_EQ(notifications, 0);
}

TEST_F(AppStateTest, InitWithProfilesOffAddsSavesAndAppliesMyProfile) {
    client->mousePR("258a:4401", "set", "500");
    client->requests.clear();
    finish(state().init(false));

    EXPECT_EQ(state().singleProfile(), true);
    EXPECT_THAT(profileIds(), ElementsAre(0, 1));
    const auto personal = state().selectedProfile();
    ASSERT_NE(personal, nullptr);
    EXPECT_EQ(personal->name(), "My Profile");
    EXPECT_EQ(personal->id(), 1);
    EXPECT_EQ(personal->priority(), 1);
    EXPECT_FALSE(personal->isLocked());
    EXPECT_EQ(personal->peripherals().size(), 6u);
    EXPECT_THAT(client->requestsStartingWith("Profile save"),
                ElementsAre("Profile save 0", "Profile save 1"));
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate set"),
                ElementsAre("MousePollingRate set 1000"));

    // Stored: the next start finds it and adds nothing.
    const Response stored = client->profile("get");
    EXPECT_THAT(stored.message(), ::testing::HasSubstr("My Profile"));
}

TEST_F(AppStateTest, InitWithProfilesOffAndAStoredUnlockedProfileSelectsTheFirstByPriority) {
    store(5, 3);
    store(6, 2);
    finish(state().init(false));
    EXPECT_THAT(profileIds(), ElementsAre(0, 6, 5));
    EXPECT_EQ(state().selectedProfile()->id(), 6);
    // Only the default, which the read had to add, is stored; the others are stored as read.
    EXPECT_THAT(client->requestsStartingWith("Profile save"), ElementsAre("Profile save 0"));
}

TEST_F(AppStateTest, ProfilesSortByPriorityKeepingEqualOnesInOrder) {
    store(7, 3);
    store(8, 1);
    store(9, 1);
    finish(state().init(true));
    EXPECT_THAT(profileIds(), ElementsAre(0, 8, 9, 7));
    EXPECT_EQ(state().maxProfileId(), 9);
    EXPECT_EQ(state().maxProfilePriority(), 3);
}

TEST_F(AppStateTest, TheProfileSelectionFollowsItsIdThroughAReload) {
    store(7, 3);
    store(8, 1);
    store(9, 1);
    finish(state().init(true));
    // Sorted 0, 8, 9, 7; the library lists them as stored, 7 first and the default last, so the
    // old position 3 would land on the default.
    ASSERT_THAT(profileIds(), ElementsAre(0, 8, 9, 7));
    state().setSelectedProfile(state().profiles()->at(3));
    store(7, 1);  // now sorts second: first of the three with priority 1, as the library lists it

    for (const bool profilesOnly : {true, false}) {
        SCOPED_TRACE(profilesOnly ? "profiles only" : "full");
        finish(state().reload(profilesOnly));
        EXPECT_THAT(profileIds(), ElementsAre(0, 7, 8, 9));
        ASSERT_NE(state().selectedProfile(), nullptr);
        EXPECT_EQ(state().selectedProfile()->id(), 7);
        EXPECT_EQ(state().selectedProfileIndex(), 1);
    }

    // Deleted: nothing is selected afterwards.
    client->profile("delete", 7);
    finish(state().reload(true));
    EXPECT_EQ(state().selectedProfile(), nullptr);
}

// A device changed without being recorded (the locked default is selected) goes back to the
// selected profile's configuration at every reload.
TEST_F(AppStateTest, EveryReloadAppliesTheSelectedProfileAgain) {
    finish(state().init(true));
    ASSERT_TRUE(state().selectedProfile()->isLocked());
    for (const bool profilesOnly : {true, false}) {
        SCOPED_TRACE(profilesOnly ? "profiles only" : "full");
        auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
        client->requests.clear();
        orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
            .detach();
        scheduler->advance(milliseconds(100));
        ASSERT_THAT(client->requestsStartingWith("MousePollingRate set"),
                    ElementsAre("MousePollingRate set 250"));
        client->requests.clear();

        auto task = state().reload(profilesOnly);
        scheduler->advance(milliseconds(100));
        ASSERT_TRUE(task.isReady());
        task.get();

        EXPECT_THAT(client->requestsStartingWith("MousePollingRate set"),
                    ElementsAre("MousePollingRate set 1000"));
    }
}

struct SelectionCase {
    const char* name;
    bool devicesAtInit;
    int select;                                          // -1: keep what init selected
    std::vector<const char*> mice, keyboards, headsets;  // reported by the reload
    const char* expectedId;                              // null: none selected
};

class AppStateSelectionTest : public AppStateTest,
                              public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AppStateSelectionTest, PeripheralPositionsSurviveAFullReloadOnlyWhileTheyFit) {
    const SelectionCase& c = GetParam();
    if (c.devicesAtInit) {
        client->reportDevices({kMouse}, {kKeyboard}, {kHeadset});
    } else {
        client->reportDevices({}, {}, {});
    }
    finish(state().init(true));
    if (c.select >= 0) state().setSelectedPeripheral(*state().peripherals()->at(c.select));
    int notifications = 0;
    state().addListener([&] { ++notifications; });

    client->reportDevices(c.mice, c.keyboards, c.headsets);
    finish(state().reload());

    const auto selected = state().selectedPeripheral();
    if (c.expectedId == nullptr) {
        EXPECT_EQ(selected, nullptr);
        EXPECT_EQ(state().selectedPeripheralIndex(), -1);
    } else {
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->id(), c.expectedId);
    }
    EXPECT_EQ(notifications, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStateSelectionTest,
    ::testing::Values(
        SelectionCase{"LastOfThreeThenTwo", true, 2, {kMouse}, {kKeyboard}, {}, nullptr},
        SelectionCase{"FirstUnplugged", true, 0, {}, {kKeyboard}, {kHeadset}, "2ea8:2123"},
        SelectionCase{
            "NoneAtInitStaysNone", false, -1, {kMouse}, {kKeyboard}, {kHeadset}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, SelectingNotifiesAndMatchesByIdentity) {
    finish(state().init(true));
    int notifications = 0;
    state().addListener([&] { ++notifications; });

    const auto headset =
        orrisk::Peripheral::fromStrings("0d8c:0024", "Ember Chorus GEN 2", "headset");
    state().setSelectedPeripheral(*headset);
    EXPECT_EQ(state().selectedPeripheral(), state().peripherals()->at(2));
    state().setSelectedPeripheral(
        *orrisk::Peripheral::fromStrings("0d8c:0024", "Other", "headset"));
    EXPECT_EQ(state().selectedPeripheral(), nullptr);

    state().setSelectedProfile(nullptr);
    EXPECT_EQ(state().selectedProfile(), nullptr);
    // Equal by id: a different object with id 0 selects the default.
    state().setSelectedProfile(orrisk::Profile::fromDefault());
    EXPECT_EQ(state().selectedProfile(), state().profiles()->at(0));
    EXPECT_EQ(notifications, 4);
}

TEST_F(AppStateTest, AChangeUnderALockedProfileIsStoredNowhere) {
    finish(state().init(true));
    int notifications = 0;
    state().addListener([&] { ++notifications; });
    const auto mouse = state().peripherals()->at(0);
    const std::string before = state().selectedProfile()->toString();
    client->requests.clear();

    finish(state().updateCurrentProfileFor(mouse));

    EXPECT_THAT(client->requests, IsEmpty());
    EXPECT_EQ(state().selectedProfile()->toString(), before);
    EXPECT_EQ(notifications, 1);
}

TEST_F(AppStateTest, AChangeIsRecordedInTheSelectedProfileAndSaved) {
    store(5, 1);
    finish(state().init(true));
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
        .detach();
    scheduler->advance(milliseconds(100));
    client->requests.clear();
    int notifications = 0;
    state().addListener([&] { ++notifications; });

    finish(state().updateCurrentProfileFor(mouse));

    const auto selected = state().selectedProfile();
    EXPECT_EQ(selected->id(), 5);
    EXPECT_EQ(selected->peripherals().find(*mouse), mouse->config());
    // Read again under the lock, then saved.
    EXPECT_THAT(client->requests, ElementsAre("Profile get 0", "Profile save 5"));
    EXPECT_THAT(client->profile("get").message(), ::testing::HasSubstr(R"("pr":250)"));
    EXPECT_EQ(notifications, 1);
}

TEST_F(AppStateTest, ToDefaultTakesTheFirstProfilesConfigurationWritesItAndSaves) {
    store(5, 1);
    finish(state().init(true));
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    state().selectedProfile()->peripherals().set(mouse,
                                                 mouse->configuration()->copyWith({.pr = 250}));
    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
        .detach();
    scheduler->advance(milliseconds(100));
    client->requests.clear();
    int notifications = 0;
    state().addListener([&] { ++notifications; });

    auto task = state().updateCurrentProfileFor(mouse, true);

    // Set at once; written 100 ms later, and only then recorded and saved: a write the mouse
    // refused is recorded nowhere.
    EXPECT_EQ(mouse->configuration()->pr(), 1000);
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(notifications, 0);
    scheduler->advance(milliseconds(100));
    ASSERT_TRUE(task.isReady());
    task.get();
    EXPECT_EQ(std::dynamic_pointer_cast<const orrisk::MouseConfiguration>(
                  state().selectedProfile()->peripherals().find(*mouse))
                  ->pr(),
              1000);
    // The lighting object differs from the one last written, so it is sent again too.
    EXPECT_THAT(client->requests,
                ElementsAre("MouseRGB set colorful_streaming", "MousePollingRate set 1000",
                            "Profile get 0", "Profile save 5"));
    EXPECT_EQ(notifications, 1);
}

TEST_F(AppStateTest, ToDefaultWithoutAnEntryInTheFirstProfileChangesNothing) {
    // A locked first profile without entries; the unlocked one is selected.
    store(2, 0, true);
    store(3, 1);
    finish(state().init(true));
    ASSERT_EQ(state().selectedProfile()->id(), 3);
    const auto mouse = state().peripherals()->at(0);
    client->requests.clear();

    finish(state().updateCurrentProfileFor(mouse, true));

    EXPECT_TRUE(state().selectedProfile()->peripherals().empty());
    EXPECT_THAT(client->requests, IsEmpty());
}

// Another program (veltrimctl, a second window) changes the store between the window's reads.
TEST_F(AppStateTest, RecordingAChangeKeepsWhatAnotherProgramChangedMeanwhile) {
    store(5, 1);
    store(6, 2, false, "Other");
    finish(state().init(true));
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    // Meanwhile: profile 5 renamed, profile 6 deleted.
    store(5, 1, false, "Renamed elsewhere");
    ASSERT_TRUE(client->profile("delete", 6).success());

    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
        .detach();
    scheduler->advance(milliseconds(100));
    finish(state().updateCurrentProfileFor(mouse));
    // The window selects 6 and records there: it must not come back.
    state().setSelectedProfile(state().profiles()->at(2));
    ASSERT_EQ(state().selectedProfile()->id(), 6);
    finish(state().updateCurrentProfileFor(mouse));

    const std::string stored = client->profile("get").message();
    EXPECT_THAT(stored, ::testing::HasSubstr(R"("name":"Renamed elsewhere")"));
    EXPECT_THAT(stored, ::testing::HasSubstr(R"("pr":250)"));
    EXPECT_THAT(stored, ::testing::Not(::testing::HasSubstr(R"("id":6)")));
}

TEST_F(AppStateTest, SettingsThatCouldNotBeReadAreNeverRecorded) {
    store(5, 1);
    client->refuseDpiGet = true;
    finish(state().init(true));
    const auto mouse = state().peripherals()->at(0);
    ASSERT_TRUE(mouse->configurationDrawn());
    client->requests.clear();

    finish(state().updateCurrentProfileFor(mouse));
    EXPECT_THAT(client->requestsStartingWith("Profile save"), IsEmpty());

    // A new profile of the devices' settings holds the keyboard and the headset only.
    auto created = state().createProfile("Mine", std::nullopt, *state().peripherals());
    scheduler->advance(milliseconds(1000));
    ASSERT_TRUE(created.isReady());
    EXPECT_FALSE(created.get()->peripherals().contains(*mouse));
    EXPECT_EQ(created.get()->peripherals().size(), 2u);
}

struct NextIdCase {
    const char* name;
    std::vector<std::int64_t> ids;
    std::int64_t next;
};

class NextProfileId : public ::testing::TestWithParam<NextIdCase> {};

TEST_P(NextProfileId, NeverLeavesTheLibrarysRange) {
    AppState::ProfileList profiles;
    for (const auto id : GetParam().ids) {
        profiles.push_back(std::make_shared<orrisk::Profile>(id, "P", 1, false,
                                                             orrisk::PeripheralConfigurationMap()));
    }
    EXPECT_EQ(AppState::nextProfileId(profiles), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextProfileId,
    ::testing::Values(NextIdCase{"Empty", {}, 1}, NextIdCase{"AboveTheHighest", {0, 3, 7, 4}, 8},
                      NextIdCase{"BelowTheTop", {0, 2147483646}, 2147483647},
                      NextIdCase{"TopTakenLowestFree", {0, 1, 2, 2147483647}, 3},
                      NextIdCase{"TopTakenGap", {0, 2147483647, 1, 5}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, NewProfilesTakeIdsFromTheStoreAsItIsNow) {
    store(5, 1);
    finish(state().init(true));
    // Another program stored profile 9 after the window read the list.
    store(9, 2, false, "Elsewhere");

    auto created = state().createProfile("New", std::nullopt, *state().peripherals());
    scheduler->advance(milliseconds(1000));
    ASSERT_TRUE(created.isReady());
    EXPECT_EQ(created.get()->id(), 10);
    EXPECT_EQ(created.get()->priority(), 3);

    // Edits of a profile deleted meanwhile do not bring it back.
    ASSERT_TRUE(client->profile("delete", 9).success());
    auto saved = state().saveProfile(9, "Edited", 2, false, {}, {});
    scheduler->advance(milliseconds(1000));
    ASSERT_TRUE(saved.isReady());
    EXPECT_THROW(saved.get(), orrisk::Exception);
    EXPECT_THAT(client->profile("get").message(), ::testing::Not(::testing::HasSubstr("Edited")));

    // A name or priority beyond what the library and the screens take is refused.
    EXPECT_THROW(state().createProfile(std::string(257, 'n'), std::nullopt, {}).get(),
                 orrisk::RangeError);
    EXPECT_THROW(state().createProfile("High", std::int64_t{1} << 40, {}).get(),
                 orrisk::RangeError);
}

// The build's path; under wine a Windows program sees the host's root as drive Z:.
std::filesystem::path veltrimctlPath() {
    std::string path = VELTRIMCTL_PROGRAM;
#ifdef _WIN32
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
#endif
    return std::filesystem::path(path).make_preferred();
}

// The window records a change while veltrimctl, another process, records one in the same
// profile: whichever comes second waits for the first and builds on it, so both are kept.
TEST_F(AppStateTest, TheWindowAndVeltrimctlKeepEachOthersChanges) {
    const auto work = storeEnvironment->directory / "beside";
    std::filesystem::create_directories(work);
    setEnvironment("VELTRIM_CONFIG_DIR", (work / "config").string());
    orrisk::peripheralsManager->setProfilesLockFile(profilesLockPath());
    store(5, 1, false, "Shared");
    finish(state().init(true));
    ASSERT_EQ(state().selectedProfile()->id(), 5);
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
        .detach();
    scheduler->advance(milliseconds(100));

    // veltrimctl, slowed down by the library's latency, records a headset change in profile 5.
    // Its requests are logged before they wait.
    const auto childLog = work / "veltrimctl.jsonl";
    setEnvironment("CORVANE_LATENCY_MS", "100");
    setEnvironment("CORVANE_LOG", childLog.string());
    veltrimctl::testing::ProcessResult result;
    std::thread beside([&] {
        result = veltrimctl::testing::runProcess(
            veltrimctlPath(), {"set", "headset", "volume=40", "--profile", "5"}, work, work);
    });
    // veltrimctl has read profile 5 and is about to store it with its change: the window records
    // its own now. Without the lock the window's save would land between veltrimctl's read and
    // its save, and veltrimctl would store its older copy over it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool saving = false;
    while (!saving && std::chrono::steady_clock::now() < deadline) {
        std::ifstream log(childLog);
        const std::string text{std::istreambuf_iterator<char>(log), {}};
        saving = text.find(R"("export":"Profile","args":["save")") != std::string::npos;
    }
    finish(state().updateCurrentProfileFor(mouse));
    beside.join();
    setEnvironment("CORVANE_LATENCY_MS", "");
    setEnvironment("CORVANE_LOG", "");
    setEnvironment("VELTRIM_CONFIG_DIR", "");
    ASSERT_TRUE(saving) << "veltrimctl never saved";
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::string stored = client->profile("get").message();
    EXPECT_THAT(stored, ::testing::HasSubstr(R"("pr":250)"));
    EXPECT_THAT(stored, ::testing::HasSubstr(R"("volume":40)"));
}

// Another program (veltrimctl) changed a device and asks the window to reload: the window shows
// the change and writes nothing. Its own refresh sets the devices to the selected profile again.
TEST_F(AppStateTest, AReloadForAnotherProgramsChangeShowsItAndSetsNothing) {
    for (const bool applySelected : {false, true}) {
        SCOPED_TRACE(applySelected ? "the window's own refresh" : "another program's change");
        clearStore();
        AppState::resetForTesting();
        client->mousePR("258a:4401", "set", "1000");
        finish(state().init(true));
        scheduler->advance(milliseconds(10'000));
        client->mousePR("258a:4401", "set", "500");
        client->requests.clear();

        finish(state().reload(false, applySelected));
        scheduler->advance(milliseconds(10'000));

        const auto sets = client->requestsStartingWith("MousePollingRate set");
        const auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
        ASSERT_NE(mouse, nullptr);
        if (applySelected) {
            EXPECT_EQ(sets, std::vector<std::string>{"MousePollingRate set 1000"});
        } else {
            EXPECT_THAT(sets, ::testing::IsEmpty());
            EXPECT_EQ(mouse->configuration()->pr(), 500);
        }
    }
}

TEST_F(AppStateTest, MaxIdAndPriorityWithoutProfilesAreZero) {
    EXPECT_EQ(state().maxProfileId(), 0);
    EXPECT_EQ(state().maxProfilePriority(), 0);
    store(5, 7);
    store(2, 4);
    finish(state().init(true));
    EXPECT_EQ(state().maxProfileId(), 5);
    EXPECT_EQ(state().maxProfilePriority(), 7);
}

TEST_F(AppStateTest, AFailedReloadKeepsThePeripheralsAndReachesTheCaller) {
    finish(state().init(true));
    const auto peripherals = state().peripherals();
    const auto selected = state().selectedPeripheral();
    int notifications = 0;
    state().addListener([&] { ++notifications; });
    client->reportListing(R"({"gamepad":[{"vid_pid":"1:2","name":"Pad"}]})");

    auto task = state().reload();

    ASSERT_TRUE(task.isReady());
    EXPECT_THROW(task.get(), orrisk::Exception);
    EXPECT_EQ(state().peripherals(), peripherals);
    EXPECT_EQ(state().selectedPeripheral(), selected);
    EXPECT_EQ(notifications, 0);
}

// A listing that fails part way (the keyboard's options unreadable) leaves the manager holding
// the devices listed so far: the state shows those it could read whole, each one the manager
// holds, tells the screens, and the failure goes on to the caller.
TEST_F(AppStateTest, AListingThatFailsPartWayShowsOnlyWhatTheManagerHoldsAndRead) {
    finish(state().init(true));
    int notifications = 0;
    state().addListener([&] { ++notifications; });
    client->refuseKeyboardOptions = true;
    // Read by the listing below, so that the default profile has a rate to set again.
    client->mousePR("258a:4401", "set", "500");

    auto task = state().reload();

    ASSERT_TRUE(task.isReady());
    EXPECT_THROW(task.get(), orrisk::LibraryError);
    EXPECT_EQ(notifications, 1);
    const auto& held = *orrisk::peripheralsManager->connectedPeripherals();
    ASSERT_EQ(state().peripherals()->size(), 1u);
    EXPECT_EQ(state().peripherals()->at(0)->name(), "Vireo Strike GEN 1");
    EXPECT_EQ(state().peripherals()->at(0), held.at(0));
    EXPECT_EQ(state().selectedPeripheral(), held.at(0));

    // A profile covering the keyboard and the headset the manager holds unread (the default
    // covers every demo device), applied as a chip does: their failures go to the task reporter,
    // the mouse is written all the same, and nothing is thrown at the caller.
    ASSERT_EQ(held.size(), 3u);
    ASSERT_FALSE(held.at(1)->hasConfigurationOptions());
    ASSERT_FALSE(held.at(2)->hasConfigurationOptions());
    std::vector<std::string> failures;
    const auto previous = orrisk::setTaskErrorReporter([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const orrisk::NotInitializedError&) {
            failures.push_back("not initialised");
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    });
    client->requests.clear();
    EXPECT_NO_THROW(orrisk::peripheralsManager->applyProfile(*state().selectedProfile()));
    scheduler->advance(milliseconds(100));
    orrisk::setTaskErrorReporter(previous);
    EXPECT_THAT(failures, ElementsAre("not initialised", "not initialised"));
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate"),
                ElementsAre("MousePollingRate set 1000"));
    client->refuseKeyboardOptions = false;
}

// --- Listeners -----------------------------------------------------------------------------

TEST_F(AppStateTest, ListenersRunInOrderAndRemovalTakesOneRegistration) {
    std::vector<int> calls;
    auto first = [&] { calls.push_back(1); };
    const auto a = state().addListener(first);
    const auto b = state().addListener(first);  // the same callback twice
    state().addListener([&] { calls.push_back(2); });

    state().notifyListeners();
    EXPECT_THAT(calls, ElementsAre(1, 1, 2));

    calls.clear();
    state().removeListener(a);
    state().removeListener(a);     // already gone
    state().removeListener(9999);  // never registered
    state().notifyListeners();
    EXPECT_THAT(calls, ElementsAre(1, 2));

    calls.clear();
    state().removeListener(b);
    state().notifyListeners();
    EXPECT_THAT(calls, ElementsAre(2));
}

TEST_F(AppStateTest, ChangingTheListenersDuringANotificationIsAnError) {
    int later = 0;
    AppState::ListenerToken self = 0;
    self = state().addListener([&] { state().removeListener(self); });
    state().addListener([&] { ++later; });
    EXPECT_THROW(state().notifyListeners(), orrisk::ConcurrentModificationError);
    EXPECT_EQ(later, 0);

    AppState::resetForTesting();
    state().addListener([&] { state().addListener([] {}); });
    // Detected after the last listener too.
    EXPECT_THROW(state().notifyListeners(), orrisk::ConcurrentModificationError);
}

}  // namespace
}  // namespace veltrim
