// The program's own settings file: what is kept, what a damaged or newer file does, and that two
// writers never undo each other's choices.
#include "application/program_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace veltrim {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own empty folder under the system temp directory and a settings
// file path inside it; the folder is removed again after the test.
class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed and the test's name, so two tests never
        // share a folder. Clearing it first removes anything left by an earlier run that used the
        // same seed.
        _dir = fs::temp_directory_path() /
               ("veltrim-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    std::string path() const { return (_dir / "settings.json").string(); }
    // Binary mode puts the text into the file byte for byte. The temporary stream closes at the
    // end of the statement, so the file is complete before the next load reads it.
    void write(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
    static std::string read(const fs::path& file) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // Parses the settings file as it now stands on disk; it throws if the file is not JSON.
    nlohmann::json stored() const { return nlohmann::json::parse(read(path())); }

    fs::path _dir;
};

// Loading alone must not write: a missing file yields the default settings without a notice, and
// no file appears.
TEST_F(ProgramSettingsTest, AMissingFileGivesTheDefaultsAndCreatesNothing) {
    const auto loaded = ProgramSettingsFile(path()).load();
    EXPECT_EQ(loaded.settings, ProgramSettings{});
    EXPECT_FALSE(loaded.notice);
    EXPECT_FALSE(fs::exists(path()));
}

// update hands the function a settings object to change and then writes the result; the load that
// follows reads it back from disk.
TEST_F(ProgramSettingsTest, ChoicesSurviveAWriteAndARead) {
    const ProgramSettingsFile file(path());
    file.update([](ProgramSettings& s) {
        s.closeToTray = false;
        s.closeToTrayTold = true;
        s.devicePollInterval = std::chrono::milliseconds(1500);
    });
    const auto loaded = file.load();
    EXPECT_FALSE(loaded.notice);
    EXPECT_FALSE(loaded.settings.closeToTray);
    EXPECT_TRUE(loaded.settings.closeToTrayTold);
    EXPECT_EQ(loaded.settings.devicePollInterval, std::chrono::milliseconds(1500));
    // The written file carries version 1.
    EXPECT_EQ(stored()["version"], 1);
    // Written whole by renaming a new file over it: nothing left beside it.
    EXPECT_FALSE(fs::exists(path() + ".new"));
}

// Each text is damaged in its own way: not JSON, empty, an array, an object without a version, a
// string version, version 0, and a fractional version. Each one must be set aside.
TEST_F(ProgramSettingsTest, ADamagedFileIsMovedAsideWithANoticeAndTheDefaultsStand) {
    const char* damaged[] = {"not json {", "", "[]", "{}", R"({"version":"1"})", R"({"version":0})",
                             R"({"version":1.5,"close_to_tray":false})"};
    int n = 0;
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        write(text);
        const auto loaded = ProgramSettingsFile(path()).load();
        EXPECT_EQ(loaded.settings, ProgramSettings{});
        ASSERT_TRUE(loaded.notice);
        // The first aside file takes no suffix and later ones are numbered by n. For example, the
        // third damaged text (n == 2) must land in settings.json.corrupt.2, and the notice must
        // name that path.
        const std::string aside = path() + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        EXPECT_NE(loaded.notice->find(aside), std::string::npos) << *loaded.notice;
        // The damaged text is kept as it was; earlier damaged files are not overwritten.
        EXPECT_EQ(read(aside), text);
        // The damaged file is moved rather than copied, so the next pass writes its text into a
        // fresh settings.json.
        EXPECT_FALSE(fs::exists(path()));
        ++n;
    }
}

TEST_F(ProgramSettingsTest, AMemberOfTheWrongTypeOrRangeFallsBackAlone) {
    // close_to_tray holds a string and device_poll_ms holds 10. Both must fall back to their
    // defaults, while close_to_tray_told keeps its true and no notice is raised, because the file
    // as a whole is valid.
    write(R"({"version":1,"close_to_tray":"no","close_to_tray_told":true,"device_poll_ms":10})");
    const auto loaded = ProgramSettingsFile(path()).load();
    EXPECT_FALSE(loaded.notice);
    EXPECT_TRUE(loaded.settings.closeToTray);
    EXPECT_TRUE(loaded.settings.closeToTrayTold);
    EXPECT_EQ(loaded.settings.devicePollInterval, ProgramSettings::kDefaultPollInterval);
}

// What a later start reads back: each profile's programs and the lock; a malformed rule, or one
// under an id that is no profile id, is left out alone; a deleted profile's rules go.
TEST_F(ProgramSettingsTest, TheProgramsOfEachProfileAndTheLockSurviveARestart) {
    // Under "3", only the first three rules survive, each with a single known key and a non-empty
    // string. The rules with an unknown key, an empty name, a numeric name, a bare string or two
    // keys are dropped. "x" and "-1" are not profile ids, and "4" holds an object instead of a
    // list.
    write(R"({"version":1,"keep_profile":true,"application_rules":{
        "3":[{"path":"/usr/bin/xterm"},{"name":"game.exe"},{"folder":"C:\\Games"},
             {"size":"big"},{"name":""},{"name":1},"game.exe",{"path":"a","name":"b"}],
        "x":[{"name":"lost.exe"}],"-1":[{"name":"lost.exe"}],"4":{"name":"lost.exe"}}})");
    const ProgramSettingsFile file(path());
    const auto loaded = file.load().settings;
    EXPECT_TRUE(loaded.keepProfile);
    const ApplicationRules expected = {
        {3,
         {{ApplicationRule::Kind::path, "/usr/bin/xterm"},
          {ApplicationRule::Kind::name, "game.exe"},
          {ApplicationRule::Kind::folder, "C:\\Games"}}}};
    EXPECT_EQ(loaded.applicationRules, expected);

    // Adding rules for 9 and clearing the lock must leave profile 3's rules stored as they were
    // read.
    file.update([](ProgramSettings& s) {
        s.applicationRules[9] = {{ApplicationRule::Kind::name, "xeyes"}};
        s.keepProfile = false;
    });
    EXPECT_EQ(stored()["application_rules"]["9"], nlohmann::json::parse(R"([{"name":"xeyes"}])"));
    const auto again = ProgramSettingsFile(path()).load().settings;
    EXPECT_EQ(again.applicationRules.at(3), expected.at(3));
    EXPECT_FALSE(again.keepProfile);

    // forgetProfile writes only when the profile has rules: forgetting 5 leaves the file byte for
    // byte unchanged, and forgetting 3 leaves the rules of 9 alone.
    const auto written = read(path());
    file.forgetProfile(5);
    EXPECT_EQ(read(path()), written) << "no rules for it: nothing written";
    file.forgetProfile(3);
    EXPECT_EQ(ProgramSettingsFile(path()).load().settings.applicationRules.size(), 1u);
}

TEST_F(ProgramSettingsTest, ALaterVersionKeepsItsVersionAndTheMembersThisProgramDoesNotKnow) {
    // Version 3 is above the version this program writes. A later write keeps that version and the
    // unknown "rules" member, while the known members are still read and written.
    write(R"({"version":3,"close_to_tray":false,"rules":{"7":["game.exe"]}})");
    const ProgramSettingsFile file(path());
    EXPECT_FALSE(file.load().settings.closeToTray);
    file.update([](ProgramSettings& s) { s.closeToTrayTold = true; });
    const auto json = stored();
    EXPECT_EQ(json["version"], 3);
    EXPECT_EQ(json["rules"], nlohmann::json::parse(R"({"7":["game.exe"]})"));
    EXPECT_EQ(json["close_to_tray"], false);
    EXPECT_EQ(json["close_to_tray_told"], true);
}

TEST_F(ProgramSettingsTest, AWriteThatFailsLeavesTheFileAsItWas) {
    const ProgramSettingsFile file(path());
    file.update([](ProgramSettings& s) { s.closeToTray = false; });
    const std::string before = read(path());
    // The new file cannot be made where a folder stands in its place.
    fs::create_directories(path() + ".new/inside");
    // With a folder standing at the path of the new file, the update must throw
    // ProgramSettingsError, and settings.json must keep the bytes it had before.
    EXPECT_THROW(file.update([](ProgramSettings& s) { s.closeToTray = true; }),
                 ProgramSettingsError);
    EXPECT_EQ(read(path()), before);
}

// Each thread makes 25 read-change-write increments of its own key in the others map. Ending with
// exactly 25 under each key shows that no update wrote over another's increment.
TEST_F(ProgramSettingsTest, TwoWritersAtOnceLoseNeitherOnesChanges) {
    const ProgramSettingsFile file(path());
    constexpr int kEach = 25;
    auto writer = [&](const std::string& key) {
        for (int i = 0; i < kEach; ++i) {
            file.update([&](ProgramSettings& s) { s.others[key] = s.others.value(key, 0) + 1; });
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    const auto json = stored();
    EXPECT_EQ(json["a"], kEach);
    EXPECT_EQ(json["b"], kEach);
}

}  // namespace
}  // namespace veltrim
