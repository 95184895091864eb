// Profiles that follow the program in front: the rules' matching, and the switcher with a fake
// watcher and a manual clock, against the real stand-in library (its store is this program's
// temporary one). The last test counts the device requests of each switch.
#include "application/profile_switcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "application/peripherals_manager.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"
#include "platform/fake_front_application.h"
#include "utils/async/manual_scheduler.h"

namespace veltrim {
namespace {

using platform::FakeFrontApplication;
using platform::FrontProgram;
using std::chrono::milliseconds;
using Kind = ApplicationRule::Kind;

// ---- matching ---------------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    PathStyle style;
    ApplicationRule rule;
    // The program's full path and file name. An empty path stands for a program whose path could
    // not be read, so only name rules can match it.
    ProgramIdentity program;
    bool matches;
};

// gtest calls this to print a parameter, so a failure is labelled with the case's name.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

class RuleMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RuleMatchTest, NamesTheProgramsItShould) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(ruleMatches(c.rule, c.program, c.style), c.matches);
}

// A Windows path shared by several cases; its file name carries the ".exe" that name rules may
// leave out.
const ProgramIdentity kGame{"C:\\Games\\Foo\\bin\\Game.exe", "Game.exe"};

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleMatchTest,
    ::testing::Values(
        MatchCase{"path, exactly", PathStyle::posix, {Kind::path, "/usr/bin/xterm"},
                  {"/usr/bin/xterm", "xterm"}, true},
        MatchCase{"path, case differs on Linux", PathStyle::posix, {Kind::path, "/usr/bin/XTerm"},
                  {"/usr/bin/xterm", "xterm"}, false},
        MatchCase{"path, case and separators differ on Windows", PathStyle::windows,
                  {Kind::path, "c:/games/foo/BIN/game.EXE"}, kGame, true},
        MatchCase{"path of another program", PathStyle::windows,
                  {Kind::path, "C:\\Games\\Foo\\bin\\Launcher.exe"}, kGame, false},
        MatchCase{"path, the program's path unreadable", PathStyle::windows,
                  {Kind::path, "C:\\Games\\Foo\\bin\\Game.exe"}, {"", "Game.exe"}, false},
        MatchCase{"name, any folder", PathStyle::posix, {Kind::name, "xterm"},
                  {"/opt/x/xterm", "xterm"}, true},
        MatchCase{"name, case differs on Linux", PathStyle::posix, {Kind::name, "XTerm"},
                  {"/usr/bin/xterm", "xterm"}, false},
        MatchCase{"name, any case on Windows", PathStyle::windows, {Kind::name, "game.exe"},
                  kGame, true},
        MatchCase{"name without .exe on Windows", PathStyle::windows, {Kind::name, "GAME"},
                  kGame, true},
        MatchCase{"name, only the start", PathStyle::windows, {Kind::name, "Gam"}, kGame, false},
        MatchCase{"name from the process list (an elevated program)", PathStyle::windows,
                  {Kind::name, "game.exe"}, {"", "Game.exe"}, true},
        MatchCase{"folder, a program below it", PathStyle::windows, {Kind::folder, "C:\\Games\\Foo"},
                  kGame, true},
        MatchCase{"folder with a trailing separator", PathStyle::windows,
                  {Kind::folder, "c:\\games\\foo\\"}, kGame, true},
        MatchCase{"folder, a sibling sharing its start", PathStyle::windows,
                  {Kind::folder, "C:\\Games\\Fo"}, kGame, false},
        MatchCase{"folder, the path unreadable", PathStyle::windows, {Kind::folder, "C:\\Games"},
                  {"", "Game.exe"}, false},
        MatchCase{"folder on Linux", PathStyle::posix, {Kind::folder, "/home/me/.steam"},
                  {"/home/me/.steam/steamapps/common/Foo/foo", "foo"}, true}));

// A bare word becomes a name rule, an existing folder a folder rule, and a path to nothing
// existing a path rule stored as an absolute path. A given kind overrides the guess. An empty word
// throws, and so does a path forced to be a name.
TEST(RuleWordTest, AWordIsANameAPathOrAFolder) {
    const auto folder = std::filesystem::temp_directory_path();
    const std::string folderText = folder.string();
    EXPECT_EQ(ruleFromWord("game.exe", std::nullopt, nativePathStyle()).kind, Kind::name);
    EXPECT_EQ(ruleFromWord(folderText, std::nullopt, nativePathStyle()).kind, Kind::folder);
    const auto path = ruleFromWord((folder / "no-such-program").string(), std::nullopt,
                                   nativePathStyle());
    EXPECT_EQ(path.kind, Kind::path);
    EXPECT_TRUE(std::filesystem::path(path.program).is_absolute());
    // With the kind given, "shooter" becomes a folder rule even though no such folder exists.
    EXPECT_EQ(ruleFromWord("shooter", Kind::folder, nativePathStyle()).kind, Kind::folder);
    EXPECT_THROW(ruleFromWord("", std::nullopt, nativePathStyle()), std::invalid_argument);
    EXPECT_THROW(ruleFromWord("/usr/bin/xterm", Kind::name, PathStyle::posix),
                 std::invalid_argument);
}

// ---- switching ------------------------------------------------------------------------------

// The real binding; each device request is written down ("MousePollingRate set 500").
class DeviceRequests : public orrisk::DynamicLibraryClient {
public:
    // Loads the "corvane" shared library from the executable's directory, so the switch tests talk
    // to the real library next to the test binary.
    DeviceRequests()
        : _library(orrisk::platform::executableDirectory() + orrisk::platform::pathSeparator() +
                   orrisk::platform::sharedLibraryFileName("corvane")) {}

    // Filled by the "set" overrides below in call order. Tests clear it before each step whose
    // requests they count.
    std::vector<std::string> sets;

    // Loading, listing and profile calls only forward. Only "set" commands are written down.
    void load() override { _library.load(); }
    orrisk::Response list(const std::string& kind, const std::string& second) override {
        return _library.list(kind, second);
    }
    orrisk::Response profile(const std::string& command, std::optional<std::int64_t> id,
                             std::optional<std::string> json) override {
        return _library.profile(command, id, json);
    }
    orrisk::Response headset(const std::string& command, std::optional<std::string> key,
                             std::optional<std::int64_t> value) override {
        // Records the key. An absent key records an empty word after "Headset set ".
        if (command == "set") sets.push_back("Headset set " + key.value_or(""));
        return _library.headset(command, key, value);
    }
    orrisk::Response keyboardRGB(const std::string& id, const std::string& command,
                                 std::optional<std::string> mode, std::optional<std::string> colors,
                                 std::optional<std::int64_t> speed,
                                 std::optional<std::int64_t> brightness) override {
        if (command == "set") sets.push_back("KeyboardRGB set");
        return _library.keyboardRGB(id, command, mode, colors, speed, brightness);
    }
    orrisk::Response mouseRGB(const std::string& id, const std::string& command,
                              std::optional<std::string> mode, std::optional<std::string> colors,
                              std::optional<std::int64_t> speed,
                              std::optional<std::int64_t> brightness) override {
        if (command == "set") sets.push_back("MouseRGB set");
        return _library.mouseRGB(id, command, mode, colors, speed, brightness);
    }
    orrisk::Response mouseDPI(const std::string& id, const std::string& command,
                              std::optional<std::string> value) override {
        // Records the value sent, so a DPI change shows which value went to the device.
        if (command == "set") sets.push_back("MouseDPI set " + value.value_or(""));
        return _library.mouseDPI(id, command, value);
    }
    orrisk::Response mousePR(const std::string& id, const std::string& command,
                             std::optional<std::string> value) override {
        // Written as "MousePollingRate set " plus the value, the form the last test expects.
        if (command == "set") sets.push_back("MousePollingRate set " + value.value_or(""));
        return _library.mousePR(id, command, value);
    }

private:
    orrisk::LocalDynamicLibraryClient _library;
};

// The shooter's path matches Gaming's path rule and Racing's name rule "shooter". The two racing
// paths test the folder rule "/games/racing" against a sibling folder sharing its start.
const FrontProgram kShooter = FakeFrontApplication::program(101, "/games/shooter/bin/shooter");
const FrontProgram kTracker = FakeFrontApplication::program(102, "/usr/bin/tracker");
const FrontProgram kRacing = FakeFrontApplication::program(103, "/games/racing/launcher/start");
const FrontProgram kRacing2 = FakeFrontApplication::program(104, "/games/racing2/start");
const FrontProgram kBrowser = FakeFrontApplication::program(105, "/usr/bin/browser");
// Kinds the switcher ignores. kShell and kTaskSwitcher share the second argument 8 and differ only
// in kind.
const FrontProgram kOwn = FakeFrontApplication::of(FrontProgram::Kind::own, 7);
const FrontProgram kShell = FakeFrontApplication::of(FrontProgram::Kind::shell, 8);
const FrontProgram kTaskSwitcher = FakeFrontApplication::of(FrontProgram::Kind::switcher, 8);
const FrontProgram kLockScreen = FakeFrontApplication::of(FrontProgram::Kind::lockScreen, 9);
const FrontProgram kNoWindow = FakeFrontApplication::of(FrontProgram::Kind::none);

// The process-wide state, which SetUp and TearDown reset around each test.
AppState& state() {
    return AppState::instance();
}

// Looks a profile up by name in the current list and returns nullptr when none has it. With
// duplicate names, the first one listed wins.
std::shared_ptr<orrisk::Profile> find(const std::string& name) {
    for (const auto& profile : *state().profiles()) {
        if (profile->name() == name) return profile;
    }
    return nullptr;
}

// Three profiles besides the locked default: Work (chosen at start), Gaming and Racing. Gaming
// follows the shooter by its path and the tracker by name; Racing the racing folder and, with a
// larger priority number than Gaming's, the shooter by name.
class SwitcherTest : public ::testing::Test {
public:
    void SetUp() override {
        // A random folder name keeps each test's settings file apart.
        _folder = std::filesystem::temp_directory_path() /
                  ("veltrim_switcher_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(_folder);
        client->load();
        // The library's store outlives a test, so every stored profile is deleted before the state
        // is built again.
        for (const auto& stored : nlohmann::json::parse(client->profile("get", std::nullopt, std::nullopt).message())) {
            client->profile("delete", stored.at("id").get<std::int64_t>(), std::nullopt);
        }
        // Installed before AppState is reset and initialised, so the calls below go through this
        // recording client and the manual clock.
        orrisk::setPeripheralsManagerForTesting(
            std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
        AppState::resetForTesting();
        // Deleting a profile also removes its rules from the settings file, which the deletion
        // case checks.
        state().setProfileDeletedHandler([this](std::int64_t id) { settings().forgetProfile(id); });
        // Tasks here complete only as the manual clock advances, which is why each is passed to
        // finish.
        finish(state().init(true));
        // Priority numbers 1 to 3. For the shooter, matched by both Gaming (2) and Racing (3), the
        // lower number, Gaming, wins.
        work = make("Work", 1);
        gaming = make("Gaming", 2);
        racing = make("Racing", 3);
        // Reloads so the list holds the three new profiles before Work is selected by name.
        finish(state().reload(true));
        state().setSelectedProfile(find("Work"));
        // Rules are keyed by profile id, which is why make returns the id.
        settings().update([this](ProgramSettings& s) {
            s.applicationRules[gaming] = {{Kind::path, "/games/shooter/bin/shooter"},
                                          {Kind::name, "tracker"}};
            s.applicationRules[racing] = {{Kind::folder, "/games/racing"}, {Kind::name, "shooter"}};
        });
    }

    void TearDown() override {
        // The switcher goes first. The clock then runs 10 s, so any delayed work it queued runs
        // out before the state and manager it uses are reset.
        switcher.reset();
        scheduler->advance(milliseconds(10'000));
        AppState::resetForTesting();
        orrisk::setPeripheralsManagerForTesting(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    std::int64_t make(const std::string& name, std::int64_t priority) {
        auto task = state().createProfile(name, priority, *state().peripherals());
        // createProfile completes only once the clock runs. One second is taken as enough, and
        // get() passes on any failure.
        scheduler->advance(milliseconds(1000));
        return task.get()->id();
    }

    // Runs the clock one second, then requires the task to be done. get() rethrows any error it
    // holds.
    void finish(orrisk::Task<void> task) {
        scheduler->advance(milliseconds(1000));
        ASSERT_TRUE(task.isReady());
        task.get();
    }

    // Builds a new file object on the same path at each call, so the test and the switcher read
    // the same file.
    ProgramSettingsFile settings() const {
        return ProgramSettingsFile((_folder / "settings.json").string());
    }

    // The switcher on the fake watcher; `apply` is the chip's path, or only the selection
    // (writes nothing) when `select` alone.
    void start(ProfileSwitcher::Apply apply) {
        ProfileSwitcher::Options options;
        options.scheduler = scheduler;
        options.settings = settings();
        options.apply = std::move(apply);
        // Lets the switcher ask whether a program is still open; the fake watcher answers until
        // close is called. The posix style keeps matching the same on every platform.
        options.isRunning = [this](const FrontProgram& p) { return watcher.isRunning(p); };
        options.style = PathStyle::posix;
        switcher = std::make_unique<ProfileSwitcher>(std::move(options));
        // Started only after switcher exists, because its callback dereferences switcher.
        watcher.start([this](const FrontProgram& p) { switcher->frontChanged(p); });
    }

    // Brings the program to the front and lets the clock run.
    void bring(const FrontProgram& program, milliseconds stay = milliseconds(600)) {
        watcher.bring(program);
        scheduler->advance(stay);
    }

    // Shared with the manager installed in SetUp, so its record shows every request the switches
    // cause.
    std::shared_ptr<DeviceRequests> client = std::make_shared<DeviceRequests>();
    std::shared_ptr<orrisk::ManualScheduler> scheduler =
        std::make_shared<orrisk::ManualScheduler>();
    FakeFrontApplication watcher;
    // Reset first in TearDown, before the state it reads.
    std::unique_ptr<ProfileSwitcher> switcher;
    // Ids of the three profiles, filled in by SetUp and used as keys in the rules.
    std::int64_t work = 0;
    std::int64_t gaming = 0;
    std::int64_t racing = 0;
    std::filesystem::path _folder;
};

struct SwitchCase {
    const char* name;
    // Run after start. Failures inside it are reported against the case.
    std::function<void(SwitcherTest&)> steps;
    // Each switch the switcher made, "Gaming*" when automatic.
    std::vector<std::string> switches;
    // Expected at the end: the selected profile's name, and whether it was chosen automatically.
    std::string selectedAtEnd;
    bool automaticAtEnd;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class SwitchTable : public SwitcherTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTable, SwitchesAsTheRulesSay) {
    const SwitchCase& c = GetParam();
    std::vector<std::string> switches;
    // Records each switch, adding * when automatic, then selects the profile as the window would,
    // sending nothing to devices.
    start([&](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        switches.push_back(profile->name() + (automatically ? "*" : ""));
        state().setSelectedProfile(profile, automatically);
    });
    c.steps(*this);
    EXPECT_EQ(switches, c.switches);
    // Asserted first, because calling name() on a null profile would crash.
    ASSERT_NE(state().selectedProfile(), nullptr);
    EXPECT_EQ(state().selectedProfile()->name(), c.selectedAtEnd);
    EXPECT_EQ(state().selectedAutomatically(), c.automaticAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Switching, SwitchTable,
    ::testing::Values(
        SwitchCase{"by path; the lower priority number of two matching profiles wins",
                   [](SwitcherTest& t) { t.bring(kShooter); }, {"Gaming*"}, "Gaming", true},
        SwitchCase{"by name", [](SwitcherTest& t) { t.bring(kTracker); }, {"Gaming*"}, "Gaming",
                   true},
        SwitchCase{"by folder, not its sibling",
                   [](SwitcherTest& t) {
                       // The sibling folder racing2 must not switch. The racing launcher below
                       // "/games/racing" does.
                       t.bring(kRacing2);
                       t.bring(kRacing);
                   },
                   {"Racing*"}, "Racing", true},
        SwitchCase{"a program no rule names brings back the hand-chosen profile",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // The browser matches no rule, so the hand-chosen Work returns, not marked
                       // automatic.
                       t.bring(kBrowser);
                   },
                   {"Gaming*", "Work"}, "Work", false},
        SwitchCase{"only after 500 ms in front: an Alt-Tab pass writes nothing",
                   [](SwitcherTest& t) {
                       // The shooter leaves after 499 ms, one short of the threshold. Every later
                       // program is either too brief or matches nothing, so nothing switches and
                       // Work stays.
                       t.bring(kShooter, milliseconds(499));
                       t.bring(kTaskSwitcher, milliseconds(100));
                       t.bring(kRacing, milliseconds(300));
                       t.bring(kBrowser, milliseconds(2000));
                   },
                   {}, "Work", false},
        SwitchCase{"ours, the shell, the task switcher and the lock screen never switch",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // None of these count as the front program, so the shooter stays counted,
                       // and bringing it back writes nothing.
                       for (const auto& ignored :
                            {kOwn, kShell, kTaskSwitcher, kLockScreen, kNoWindow}) {
                           t.bring(ignored);
                       }
                       t.bring(kShooter);
                   },
                   {"Gaming*"}, "Gaming", true},
        SwitchCase{"the program closed and the desktop came: the chosen profile comes back",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // Unlike the previous case, the shooter is closed first, so the desktop no
                       // longer keeps Gaming and Work returns.
                       t.watcher.close(kShooter);
                       t.bring(kShell);
                   },
                   {"Gaming*", "Work"}, "Work", false},
        SwitchCase{"two programs of one profile: nothing written for the second",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // The tracker also maps to Gaming, so no second switch is written, nor on
                       // returning to the shooter.
                       t.bring(kTracker);
                       t.bring(kShooter);
                   },
                   {"Gaming*"}, "Gaming", true},
        SwitchCase{"kept: no switch until released, then the program in front counts",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // While kept, the browser and racing switch nothing. Releasing counts the
                       // front program, racing, without the clock running.
                       t.switcher->setKept(true);
                       t.bring(kBrowser);
                       t.bring(kRacing);
                       EXPECT_EQ(state().selectedProfile()->name(), "Gaming");
                       t.switcher->setKept(false);
                   },
                   {"Gaming*", "Racing*"}, "Racing", true},
        SwitchCase{"a hand choice while a program is in front is the one that comes back",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       t.bring(kOwn);
                       // Selecting Racing directly bypasses the switcher, so it is not recorded.
                       // The browser then finds Racing already selected; after the tracker brings
                       // Gaming again, the browser brings back Racing rather than Work.
                       state().setSelectedProfile(find("Racing"));
                       t.bring(kBrowser);
                       t.bring(kTracker);
                       t.bring(kBrowser);
                   },
                   {"Gaming*", "Gaming*", "Racing"}, "Racing", false},
        SwitchCase{"the profile chosen automatically is deleted: its rules go, the next one "
                   "that names the program takes over",
                   [](SwitcherTest& t) {
                       t.bring(kShooter);
                       // Gaming's deletion hands the shooter to Racing by its name rule. The
                       // tracker afterwards has no rule left, so Work returns.
                       t.finish(state().deleteProfile(find("Gaming")));
                       t.finish(state().reload(true));
                       // Lets work queued by the deletion run on the manual clock before the
                       // settings file is checked.
                       t.scheduler->advance(milliseconds(10));
                       EXPECT_FALSE(t.settings().load().settings.applicationRules.contains(
                           t.gaming));
                       t.bring(kTracker);
                   },
                   {"Gaming*", "Racing*", "Work"}, "Work", false}));

TEST_F(SwitcherTest, TheLockSurvivesARestartAndItsWriteFailureChangesNothing) {
    start([](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        state().setSelectedProfile(profile, automatically);
    });
    std::vector<bool> told;
    // Each change is told to listeners, so one setKept(true) gives exactly one notification.
    switcher->addKeptListener([&](bool kept) { told.push_back(kept); });
    switcher->setKept(true);
    EXPECT_EQ(told, std::vector<bool>{true});
    switcher.reset();
    // A new switcher on the same settings file reads kept back as true. Its apply fails the test
    // if it is ever called.
    start([](std::shared_ptr<orrisk::Profile>, bool) { ADD_FAILURE() << "kept, yet switched"; });
    EXPECT_TRUE(switcher->kept());
    bring(kShooter);

    // A settings file that cannot be written: the lock stays as it was.
    std::filesystem::remove(settings().path());
    std::filesystem::create_directories(settings().path());
    EXPECT_THROW(switcher->setKept(false), std::exception);
    EXPECT_TRUE(switcher->kept());
}

// Through the chip's path and the real library: each switch sends only what differs between the
// two profiles (here the mouse's polling rate), and the way back likewise.
TEST_F(SwitcherTest, EachSwitchWritesOnlyWhatDiffersBetweenTheTwoProfiles) {
    // Takes the first peripheral and requires it to be a mouse.
    auto mouse = state().peripherals()->at(0);
    ASSERT_EQ(mouse->type(), orrisk::PeripheralType::mouse);
    // Each profile's own objects, read from text as the store gives them: equal lighting in two
    // profiles is never the same object.
    const auto rate = [](std::int64_t pr) {
        return [pr](const orrisk::Configuration& c) {
            auto json = c.toJson();
            json["pr"] = pr;
            return orrisk::Configuration::fromJson(json, orrisk::PeripheralType::mouse);
        };
    };
    // Gaming differs from Work in the polling rate alone.
    const auto workProfile = find("Work");
    const auto gamingProfile = find("Gaming");
    // Both values derive from Work's original configuration. Gaming takes its copy before Work's
    // own is replaced by 1000.
    gamingProfile->peripherals().set(mouse, rate(500)(*workProfile->peripherals().find(*mouse)));
    workProfile->peripherals().set(mouse, rate(1000)(*workProfile->peripherals().find(*mouse)));
    // What the window's switch does (the chip's path, with the part that differs).
    const auto apply = [](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        // Applies only what differingPart returns for the profile against the current peripherals,
        // then selects it.
        orrisk::peripheralsManager->applyProfile(*differingPart(*profile, *state().peripherals()));
        state().setSelectedProfile(profile, automatically);
    };
    // Work is applied in full so the devices match it. The clock runs so those writes finish, and
    // the record is cleared so only the switches count.
    orrisk::peripheralsManager->applyProfile(*workProfile);
    state().setSelectedProfile(workProfile);
    scheduler->advance(milliseconds(1000));
    start(apply);
    client->sets.clear();

    bring(kShooter);
    EXPECT_THAT(client->sets, ::testing::ElementsAre("MousePollingRate set 500"));
    client->sets.clear();
    // The tracker maps to Gaming too, so there is no switch and nothing is sent.
    bring(kTracker);
    EXPECT_THAT(client->sets, ::testing::IsEmpty()) << "the same profile";
    bring(kBrowser);
    // Back to Work, only the polling rate is sent, now 1000.
    EXPECT_THAT(client->sets, ::testing::ElementsAre("MousePollingRate set 1000"));
}

}  // namespace
}  // namespace veltrim
