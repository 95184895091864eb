// veltrimctl as a user runs it: the program from the runtime layout, against the real stand-in
// library in a temporary store, with the library's request log read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace veltrimctl::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const char* const kDemoDpi = "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400";

// The build's path; under wine a Windows program sees the host's root as drive Z:.
std::filesystem::path programPath() {
    std::string path = VELTRIMCTL_PROGRAM;
#ifdef _WIN32
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
#endif
    return std::filesystem::path(path).make_preferred();
}

class VeltrimctlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        _home = std::filesystem::temp_directory_path() /
                ("veltrimctl_test_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(_home / "work");
        setEnvironment("CORVANE_HOME", _home.string());
        setEnvironment("CORVANE_LOG", logPath().string());
        setEnvironment("CORVANE_DEVICES", "");
        setEnvironment("CORVANE_FAULTS", "");
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(_home, ignored);
    }

    ProcessResult run(const std::vector<std::string>& arguments, const std::string& input = "") {
        return runProcess(programPath(), arguments, _home, _home / "work", input);
    }

    // The command's JSON output; the test fails when the command does.
    Json runJson(std::vector<std::string> arguments) {
        arguments.push_back("--json");
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        try {
            return Json::parse(result.out);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not JSON: " << result.out;
            return Json();
        }
    }

    void expectDone(const std::vector<std::string>& arguments) {
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }

    std::filesystem::path logPath() const { return _home / "requests.jsonl"; }
    std::filesystem::path file(const std::string& name) const { return _home / name; }

    // The request log's lines from the `from`th on.
    std::vector<Json> requests(std::size_t from = 0) const {
        std::ifstream stream(logPath());
        std::vector<Json> lines;
        std::string line;
        for (std::size_t i = 0; std::getline(stream, line); ++i) {
            if (i >= from) lines.push_back(Json::parse(line));
        }
        return lines;
    }

    // The requests that change a device, as "Export arguments" texts.
    std::vector<std::string> deviceWrites(std::size_t from = 0) const {
        std::vector<std::string> writes;
        for (const auto& request : requests(from)) {
            const Json& args = request["args"];
            const bool write = request["export"] == "Headset" ? args[0] == "set"
                               : request["export"] == "List" || request["export"] == "Profile"
                                   ? false
                                   : args[1] == "set";
            if (write) writes.push_back(request["export"].get<std::string>() + " " + args.dump());
        }
        return writes;
    }

    std::vector<Json> profileRequests(const std::string& command, std::size_t from = 0) const {
        std::vector<Json> found;
        for (const auto& request : requests(from)) {
            if (request["export"] == "Profile" && request["args"][0] == command) {
                found.push_back(request);
            }
        }
        return found;
    }

    void writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

    std::string readFile(const std::string& name) const {
        std::ifstream stream(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    std::filesystem::path _home;
};

// The configuration a profile holds for the device with this name.
Json storedConfiguration(const Json& profile, const std::string& device) {
    for (const auto& entry : profile["peripherals"]) {
        if (entry["name"] == device) return entry["configuration"];
    }
    return Json();
}

Json profileNamed(const Json& profiles, const std::string& name) {
    for (const auto& profile : profiles["profiles"]) {
        if (profile["name"] == name) return profile;
    }
    return Json();
}

TEST_F(VeltrimctlTest, ListShowsTheDevicesAndReadsNoProfiles) {
    const ProcessResult text = run({"list"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "#  KIND      ID         NAME                     SETTINGS\n"
              "1  mouse     258a:4401  Vireo Strike GEN 1       1000 Hz; DPI 400 500 600 800 "
              "1200 2400; colorful_streaming speed 3\n"
              "2  keyboard  2ea8:2123  Grandstand Lattice Keys  center_surfing speed 3 "
              "brightness 5\n"
              "3  headset   0d8c:0024  Ember Chorus GEN 2       volume 100 (left 100, right 100); "
              "mic 30\n");

    const Json devices = runJson({"list"});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2]["number"], 3);
    EXPECT_EQ(devices[2]["type"], "headset");
    EXPECT_EQ(
        devices[2]["configuration"].dump(),
        R"({"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":0,"volume":30}})");
    EXPECT_THAT(profileRequests("get"), IsEmpty());
    EXPECT_THAT(profileRequests("save"), IsEmpty());
    EXPECT_THAT(deviceWrites(), IsEmpty());
}

TEST_F(VeltrimctlTest, GetShowsSettingsWithWhatIsAllowedAndTheModelsJson) {
    const ProcessResult text = run({"get", "vireo"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_THAT(text.out, StartsWith("Vireo Strike GEN 1 (mouse 258a:4401), device 1\n\n"
                                     "SETTING      VALUE               ALLOWED\n"
                                     "pr           1000                125, 250, 500, 1000\n"
                                     "dpi.1        400                 100 to 26000 in steps of "
                                     "100\n"));
    EXPECT_THAT(text.out, HasSubstr("\nwave                2 colours; speed 1 to 3; brightness "
                                    "1 to 5\n"));

    const Json mouse = runJson({"get", "258a:4401"});
    EXPECT_EQ(mouse["name"], "Vireo Strike GEN 1");
    EXPECT_EQ(mouse["configuration"]["dpi"], kDemoDpi);
    EXPECT_EQ(mouse["options"]["prs"], Json::parse("[125, 250, 500, 1000]"));
    EXPECT_EQ(mouse["options"]["dpi"]["max"], 26000);
}

TEST_F(VeltrimctlTest, SetSendsOnlyWhatChangedAndRecordsItInTheSelectedProfile) {
    expectDone({"create", "Gaming"});

    std::size_t mark = requests().size();
    ProcessResult result = run({"set", "Vireo", "dpi.2=1600"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Vireo Strike GEN 1 (mouse 258a:4401): 1000 Hz; DPI 400 1600 600 800 1200 2400; "
              "colorful_streaming speed 3\nRecorded in profile \"Gaming\" (id 1).\n");
    EXPECT_THAT(
        deviceWrites(mark),
        ElementsAre(
            R"(MouseDPI ["258a:4401","set","ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"])"));
    // Recorded after the write: the last request saves the selected profile with the change.
    const Json last = requests(mark).back();
    ASSERT_EQ(last["args"][0], "save");
    EXPECT_EQ(last["args"][1], 1);
    EXPECT_EQ(storedConfiguration(Json::parse(last["args"][2].get<std::string>()),
                                  "Vireo Strike GEN 1")["dpi"],
              "ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");

    mark = requests().size();
    const Json set = runJson({"set", "headset", "volume=40"});
    EXPECT_EQ(set["recorded_in"], Json::parse(R"({"id": 1, "name": "Gaming"})"));
    EXPECT_EQ(set["configuration"]["speaker"]["volume"], 40);
    EXPECT_THAT(deviceWrites(mark), ElementsAre(R"(Headset ["set","volume",40])"));

    // The devices keep the changes, and so does the profile.
    EXPECT_EQ(runJson({"get", "1"})["configuration"]["dpi"],
              "ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");
    const Json gaming = profileNamed(runJson({"profiles"}), "Gaming");
    EXPECT_EQ(storedConfiguration(gaming, "Ember Chorus GEN 2")["speaker"]["volume"], 40);
}

TEST_F(VeltrimctlTest, SetWithOnlyLockedProfilesChangesTheDeviceAndNoProfile) {
    const std::size_t mark = requests().size();
    const ProcessResult result = run({"set", "mouse", "pr=500", "mode=wave"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Not recorded in a profile: every profile is locked"));
    EXPECT_THAT(deviceWrites(mark),
                ElementsAre(R"(MouseRGB ["258a:4401","set","wave","ff0000,ff0000",3,1])",
                            R"(MousePollingRate ["258a:4401","set","500"])"));
    EXPECT_EQ(requests().back()["export"], "MousePollingRate");

    const ProcessResult locked = run({"set", "--profile", "Default", "mouse", "pr=125"});
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_THAT(locked.err, HasSubstr("profile \"Default\" (id 0) is locked"));
    EXPECT_EQ(deviceWrites(mark).size(), 2u);
}

TEST_F(VeltrimctlTest, BadInputFailsWithItsExitCodeNamingTheProblemAndWritesNothing) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"set", "Orb", "dpi.2=1600"}, 1, "veltrimctl set: no device matches \"Orb\""},
        {{"set", "mouse", "dpi.2=1650"},
         1,
         "dpi.2=1650: DPI 1650 is not allowed; allowed: 100 to 26000 in steps of 100"},
        {{"set", "mouse", "dpi.2=1600", "pr=300"}, 1, "allowed: 125, 250, 500, 1000"},
        {{"set", "keyboard", "color.1=123456"}, 1, "this lighting mode has no colours"},
        {{"set", "mouse", "dpi.2"}, 2, "\"dpi.2\" is not a setting; write KEY=VALUE"},
        {{"set", "mouse"}, 2, "KEY=VALUE is required"},
        {{"get"}, 2, "DEVICE is required"},
        {{"frobnicate"}, 2, "veltrimctl: unknown command \"frobnicate\"; the commands are list,"},
        {{"apply", "Travel"}, 1, "no profile \"Travel\"; the profiles are \"Default\" (id 0)"},
        {{"delete", "Default"}, 1, "profile \"Default\" (id 0) is locked and cannot be deleted"},
        {{"import", "missing.json"}, 1, "cannot read missing.json: no such file"},
    };
    for (const auto& test : cases) {
        const ProcessResult result = run(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments[0] << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(test.message)) << test.arguments[0];
        EXPECT_THAT(result.out, IsEmpty()) << test.arguments[0];
    }
    EXPECT_THAT(deviceWrites(), IsEmpty());
    EXPECT_THAT(profileRequests("delete"), IsEmpty());
}

TEST_F(VeltrimctlTest, AmbiguousNamesAskForANumber) {
    writeFile("devices.json", R"({"mouse": [{"vid_pid": "1000:0001", "name": "Bench Mouse 1"},
                                            {"vid_pid": "1000:0002", "name": "Bench Mouse 2"}]})");
    setEnvironment("CORVANE_DEVICES", file("devices.json").string());

    const ProcessResult ambiguous = run({"set", "bench", "dpi.1=800"});
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_THAT(ambiguous.err, HasSubstr("\"bench\" matches 2 devices: 1 Bench Mouse 1 (mouse "
                                         "1000:0001); 2 Bench Mouse 2 (mouse 1000:0002)"));

    const std::size_t mark = requests().size();
    expectDone({"set", "2", "dpi.1=800"});
    const auto writes = deviceWrites(mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0], StartsWith(R"(MouseDPI ["1000:0002","set",")"));
}

TEST_F(VeltrimctlTest, ExportDeleteImportRestoresTheProfilesExactly) {
    expectDone({"create", "Café ☕"});
    expectDone({"set", "mouse", "mode=breathing", "color.1=00ff00", "brightness=2"});
    expectDone({"create", "Work", "--priority", "5"});
    const Json before = runJson({"profiles"});
    ASSERT_EQ(before["profiles"].size(), 3u);

    const ProcessResult exported = run({"export", "backup.json"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "Exported 2 profiles to backup.json: \"Café ☕\" (id 1), \"Work\" (id 2).\n");
    // Names outside ASCII arrive intact from the command line.
    expectDone({"delete", "Café ☕"});
    expectDone({"delete", "2"});
    EXPECT_EQ(runJson({"profiles"})["profiles"].size(), 1u);

    const ProcessResult imported = run({"import", "backup.json"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Imported 2 profiles from backup.json:\n  added \"Café ☕\" (id 1)\n"
              "  added \"Work\" (id 2)\n");
    EXPECT_EQ(runJson({"profiles"}), before);

    expectDone({"export", "again.json"});
    EXPECT_EQ(readFile("again.json"), readFile("backup.json"));
}

TEST_F(VeltrimctlTest, ImportOfADamagedFileChangesNothing) {
    expectDone({"create", "Gaming"});
    const Json before = runJson({"profiles"});
    writeFile("damaged.json", R"({"format": "veltrim-profiles", "version": 1, "profiles": [
        {"id": 7, "name": "Fine"},
        {"id": 8, "name": "Broken", "peripherals": [{"id": "258a:4401", "name": "M",
         "type": "mouse", "configuration": {"rgb": {"mode": "wave"}, "pr": 1000}}]}]})");

    const std::size_t mark = requests().size();
    const ProcessResult result = run({"import", "damaged.json"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot import damaged.json: profile 2 of the file "
                                      "(\"Broken\"): "));
    EXPECT_THAT(result.err, HasSubstr("nothing imported"));
    EXPECT_THAT(requests(mark), IsEmpty());
    EXPECT_EQ(runJson({"profiles"}), before);
}

TEST_F(VeltrimctlTest, ImportOfATakenIdGetsTheNextIdUnlessItReplaces) {
    expectDone({"create", "Gaming"});
    const ProcessResult file = run({"export", "Gaming", "-"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const Json exported = Json::parse(file.out)["profiles"][0];
    expectDone({"set", "headset", "volume=10"});

    const ProcessResult added = run({"import", "-"}, file.out);
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out,
              "Imported 1 profile from -:\n  added \"Gaming (2)\" (id 2): id 1 is taken by "
              "\"Gaming\"; stored as id 2; the name \"Gaming\" is taken; named \"Gaming (2)\"\n");
    Json profiles = runJson({"profiles"});
    EXPECT_EQ(storedConfiguration(profileNamed(profiles, "Gaming"),
                                  "Ember Chorus GEN 2")["speaker"]["volume"],
              10);
    EXPECT_EQ(profileNamed(profiles, "Gaming (2)")["peripherals"], exported["peripherals"]);

    writeFile("gaming.json", file.out);
    const Json report = runJson({"import", "--replace", "gaming.json"});
    EXPECT_EQ(report["profiles"][0]["action"], "replaced");
    EXPECT_EQ(report["profiles"][0]["id"], 1);
    profiles = runJson({"profiles"});
    EXPECT_EQ(profileNamed(profiles, "Gaming"), exported);
    EXPECT_EQ(profiles["profiles"].size(), 3u);
}

TEST_F(VeltrimctlTest, ALibraryThatRefusesToStoreOrDeleteIsAFailure) {
    expectDone({"create", "Gaming"});
    expectDone({"export", "gaming.json"});
    setEnvironment("CORVANE_FAULTS", "Profile:save=flag_false,Profile:delete=flag_false");

    const ProcessResult created = run({"create", "Work"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_THAT(created.err, HasSubstr("the device library did not store the profile \"Work\""));
    const ProcessResult imported = run({"import", "gaming.json"});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_THAT(imported.out, HasSubstr("  failed \"Gaming (2)\""));
    EXPECT_THAT(imported.err, HasSubstr("did not store \"Gaming (2)\""));
    const ProcessResult deleted = run({"delete", "Gaming"});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_THAT(deleted.err, HasSubstr("did not delete profile \"Gaming\" (id 1)"));
}

TEST_F(VeltrimctlTest, ApplySetsTheCoveredDevicesBeforeItExits) {
    expectDone({"create", "Quiet"});
    expectDone({"set", "headset", "volume=10"});
    expectDone({"create", "Loud"});
    expectDone({"set", "--profile", "Loud", "headset", "volume=90", "mic_mute=on"});

    const std::size_t mark = requests().size();
    const ProcessResult result = run({"apply", "Quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Applied profile \"Quiet\" (id 1) to:\n  Vireo Strike GEN 1 (mouse 258a:4401)\n"
              "  Grandstand Lattice Keys (keyboard 2ea8:2123)\n"
              "  Ember Chorus GEN 2 (headset 0d8c:0024)\n");
    // The writes were made before the program ended, in device order. Of the headset only what
    // differs is sent; a keyboard's lighting always goes whole, and a mouse's lighting from a
    // profile counts as changed (its colour list is another object than the one last written).
    EXPECT_THAT(deviceWrites(mark),
                ElementsAre(R"(MouseRGB ["258a:4401","set","colorful_streaming","",3,0])",
                            R"(KeyboardRGB ["2ea8:2123","set","center_surfing","",3,5])",
                            R"(Headset ["set","volume",10])", R"(Headset ["set","mic_mute",0])"));
    EXPECT_EQ(runJson({"get", "headset"})["configuration"]["speaker"]["volume"], 10);
}

TEST_F(VeltrimctlTest, EveryCommandHasHelp) {
    for (const char* command :
         {"list", "get", "set", "profiles", "create", "apply", "delete", "export", "import"}) {
        const ProcessResult result = run({command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_THAT(result.out, HasSubstr(std::string("Usage: veltrimctl ") + command)) << command;
    }
    const ProcessResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, StartsWith("veltrimctl "));
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(VeltrimctlTest, WithoutTheLibraryItFailsNamingWhereItLooked) {
    const auto lonely = _home / "elsewhere" / programPath().filename();
    std::filesystem::create_directories(lonely.parent_path());
    std::filesystem::copy_file(programPath(), lonely);
    const ProcessResult result = runProcess(lonely, {"list"}, _home, _home / "work");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("veltrimctl list: "));
    EXPECT_THAT(result.err, HasSubstr("corvane_lib"));
}

}  // namespace
}  // namespace veltrimctl::testing
