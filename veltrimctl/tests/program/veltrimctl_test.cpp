// veltrimctl as a user runs it: the program from the runtime layout, against the real stand-in
// library in a temporary store, with the library's request log read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/instance_channel.h"

#ifndef _WIN32
// Files that are not regular files, for the export's tests.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#endif

namespace veltrimctl::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The mouse's DPI setting before any change: six colour:DPI pairs, one per stage. `set dpi.N`
// edits a pair by its position, so dpi.2 is the 500 pair.
const char* const kDemoDpi = "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400";

// The build's path; under wine a Windows program sees the host's root as drive Z:.
std::filesystem::path programPath() {
    std::string path = VELTRIMCTL_PROGRAM;
#ifdef _WIN32
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
#endif
    // make_preferred turns the separators into the platform's own, so on Windows the "/" of the
    // build path become "\".
    return std::filesystem::path(path).make_preferred();
}

// Gives each test its own home directory, environment and request log. The helpers run the program
// there and read back what it asked of the library.
class VeltrimctlTest : public ::testing::Test {
protected:
    // The home is named from two random numbers, so concurrent runs get separate homes. Every
    // variable set here is inherited by each program the test starts.
    void SetUp() override {
        std::random_device random;
        _home = std::filesystem::temp_directory_path() /
                ("veltrimctl_test_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(_home / "work");
        setEnvironment("CORVANE_HOME", _home.string());
        setEnvironment("CORVANE_LOG", logPath().string());
        // An empty value removes the variable, so each test starts with the library's own devices
        // and no injected faults, whatever an earlier test set.
        setEnvironment("CORVANE_DEVICES", "");
        setEnvironment("CORVANE_FAULTS", "");
        // The program settings (the programs each profile follows) and the locks of this test.
        setEnvironment("VELTRIM_CONFIG_DIR", (_home / "config").string());
    }

    void TearDown() override {
        std::error_code ignored;
        // Errors are ignored, so a directory already gone or a file still held open cannot fail
        // the test during teardown.
        std::filesystem::remove_all(_home, ignored);
    }

    ProcessResult run(const std::vector<std::string>& arguments, const std::string& input = "") {
        // The working directory is the test home, so relative names such as backup.json land in
        // _home. The scratch stream files go to _home/work, which SetUp creates.
        return runProcess(programPath(), arguments, _home, _home / "work", input);
    }

    // The command's JSON output; the test fails when the command does.
    Json runJson(std::vector<std::string> arguments) {
        // --json goes after every argument the caller passed. A failed command or output that is
        // not JSON records a test failure, and a null JSON value comes back instead of an
        // exception.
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

    // Set as CORVANE_LOG in SetUp; requests() reads this file as one JSON object per line, each
    // with an "export" name and an "args" array.
    std::filesystem::path logPath() const { return _home / "requests.jsonl"; }
    std::filesystem::path file(const std::string& name) const { return _home / name; }

    // The request log's lines from the `from`th on.
    std::vector<Json> requests(std::size_t from = 0) const {
        std::ifstream stream(logPath());
        std::vector<Json> lines;
        std::string line;
        // `from` is usually a count taken earlier with requests().size(), so only the lines
        // written since then are returned.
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
            // Headset calls carry no device id, so their verb is args[0]. List and Profile calls
            // are never counted as writes. Every other export has the id in args[0] and the verb
            // in args[1]. For example
            // {"export":"MousePollingRate","args":["258a:4401","set","500"]} becomes
            // MousePollingRate ["258a:4401","set","500"].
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
            // Profile requests name their operation in args[0], such as get, save or delete.
            if (request["export"] == "Profile" && request["args"][0] == command) {
                found.push_back(request);
            }
        }
        return found;
    }

    void writeFile(const std::string& name, const std::string& text) const {
        // Binary mode writes the text byte for byte, so on Windows no "\r" is added before line
        // feeds.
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
    // A profile without an entry of that name gives a null JSON value, which equals no expected
    // setting.
    for (const auto& entry : profile["peripherals"]) {
        if (entry["name"] == device) return entry["configuration"];
    }
    return Json();
}

Json profileNamed(const Json& profiles, const std::string& name) {
    for (const auto& profile : profiles["profiles"]) {
        // Gives the first profile with that name, or null JSON when none has it. Tests compare
        // with Json() to show a profile is gone.
        if (profile["name"] == name) return profile;
    }
    return Json();
}

TEST_F(VeltrimctlTest, ListShowsTheDevicesAndReadsNoProfiles) {
    const ProcessResult text = run({"list"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The text table's exact layout: one row per device in the library's order, with a settings
    // summary built from each device's configuration.
    EXPECT_EQ(text.out,
              "#  KIND      ID         NAME                     SETTINGS\n"
              "1  mouse     258a:4401  Vireo Strike GEN 1       1000 Hz; DPI 400 500 600 800 "
              "1200 2400; colorful_streaming speed 3\n"
              "2  keyboard  2ea8:2123  Grandstand Lattice Keys  center_surfing speed 3 "
              "brightness 5\n"
              "3  headset   0d8c:0024  Ember Chorus GEN 2       volume 100 (left 100, right 100); "
              "mic 30\n");

    // The same listing as JSON: an array of devices, each with its number, type and full
    // configuration object.
    const Json devices = runJson({"list"});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2]["number"], 3);
    EXPECT_EQ(devices[2]["type"], "headset");
    EXPECT_EQ(
        devices[2]["configuration"].dump(),
        R"({"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":0,"volume":30}})");
    // Listing may not touch the stored profiles at all: neither a profile read nor a save reaches
    // the library, and no device is written.
    EXPECT_THAT(profileRequests("get"), IsEmpty());
    EXPECT_THAT(profileRequests("save"), IsEmpty());
    EXPECT_THAT(deviceWrites(), IsEmpty());
}

TEST_F(VeltrimctlTest, GetShowsSettingsWithWhatIsAllowedAndTheModelsJson) {
    const ProcessResult text = run({"get", "vireo"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The text view starts with a heading of kind, id and device number. Then comes one row per
    // setting with what may be set; dpi.1 is the first DPI stage.
    EXPECT_THAT(text.out, StartsWith("Vireo Strike GEN 1 (mouse 258a:4401), device 1\n\n"
                                     "SETTING      VALUE               ALLOWED\n"
                                     "pr           1000                125, 250, 500, 1000\n"
                                     "dpi.1        400                 100 to 26000 in steps of "
                                     "100\n"));
    EXPECT_THAT(text.out, HasSubstr("\nwave                2 colours; speed 1 to 3; brightness "
                                    "1 to 5\n"));

    // A device is found by its vendor:product id as well as by part of its name or its number.
    const Json mouse = runJson({"get", "258a:4401"});
    EXPECT_EQ(mouse["name"], "Vireo Strike GEN 1");
    EXPECT_EQ(mouse["configuration"]["dpi"], kDemoDpi);
    EXPECT_EQ(mouse["options"]["prs"], Json::parse("[125, 250, 500, 1000]"));
    EXPECT_EQ(mouse["options"]["dpi"]["max"], 26000);
}

TEST_F(VeltrimctlTest, GetShowsTheLightingPaletteAndGivesEveryColourAsText) {
    const char* const palette =
        "ff0000, ff8000, ffff00, 00ff00, 00ffff, 0000ff, 8000ff, ff00ff, ffffff";
    // The mouse and the keyboard show the same palette, checked in the text output of each.
    for (const char* device : {"mouse", "keyboard"}) {
        const ProcessResult text = run({"get", device});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_THAT(text.out, HasSubstr(std::string("\nLighting palette: ") + palette + "\n"));
    }
    // The options' palettes in the "rrggbb" form of the configurations, not as integers.
    const Json mouse = runJson({"get", "mouse"});
    // In JSON the palettes are lists of six-digit hex strings, the form the stored configurations
    // use for colours.
    EXPECT_EQ(mouse["options"]["rgb"]["colors"],
              Json::parse(R"(["ff0000", "ff8000", "ffff00", "00ff00", "00ffff", "0000ff",
                              "8000ff", "ff00ff", "ffffff"])"));
    EXPECT_EQ(mouse["options"]["dpi"]["colors"],
              Json::parse(R"(["ff0000", "00ff00", "0000ff", "00ffff", "ffff00", "ff00ff",
                              "ffffff", "ff8000"])"));
    EXPECT_EQ(runJson({"get", "keyboard"})["options"]["rgb"]["colors"],
              mouse["options"]["rgb"]["colors"]);
}

TEST_F(VeltrimctlTest, SetSendsOnlyWhatChangedAndRecordsItInTheSelectedProfile) {
    // A profile other than the locked Default must exist, or set records nothing, as the next test
    // shows.
    expectDone({"create", "Gaming"});

    // The log's length before the command, so the checks below see only this command's requests.
    std::size_t mark = requests().size();
    ProcessResult result = run({"set", "Vireo", "dpi.2=1600"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Vireo Strike GEN 1 (mouse 258a:4401): 1000 Hz; DPI 400 1600 600 800 1200 2400; "
              "colorful_streaming speed 3\nRecorded in profile \"Gaming\" (id 1).\n");
    // Only the setting that changed is sent: the whole DPI string with the second pair changed
    // from 500 to 1600. Polling rate and lighting are not written.
    EXPECT_THAT(
        deviceWrites(mark),
        ElementsAre(
            R"(MouseDPI ["258a:4401","set","ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"])"));
    // Recorded after the write: the last request saves the selected profile with the change.
    const Json last = requests(mark).back();
    // A profile save carries the profile id in args[1] and the whole profile as a JSON string in
    // args[2], which is parsed here to read the stored DPI.
    ASSERT_EQ(last["args"][0], "save");
    EXPECT_EQ(last["args"][1], 1);
    EXPECT_EQ(storedConfiguration(Json::parse(last["args"][2].get<std::string>()),
                                  "Vireo Strike GEN 1")["dpi"],
              "ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");

    mark = requests().size();
    const Json set = runJson({"set", "headset", "volume=40"});
    // The profile recorded in is the one just created, id 1; the Default has id 0 and is locked.
    EXPECT_EQ(set["recorded_in"], Json::parse(R"({"id": 1, "name": "Gaming"})"));
    EXPECT_EQ(set["configuration"]["speaker"]["volume"], 40);
    // A headset write names the setting and its new value; only volume is sent, though the headset
    // also holds channel and mic values.
    EXPECT_THAT(deviceWrites(mark), ElementsAre(R"(Headset ["set","volume",40])"));

    // The devices keep the changes, and so does the profile.
    EXPECT_EQ(runJson({"get", "1"})["configuration"]["dpi"],
              "ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");
    const Json gaming = profileNamed(runJson({"profiles"}), "Gaming");
    EXPECT_EQ(storedConfiguration(gaming, "Ember Chorus GEN 2")["speaker"]["volume"], 40);
}

TEST_F(VeltrimctlTest, SetWithOnlyLockedProfilesChangesTheDeviceAndNoProfile) {
    const std::size_t mark = requests().size();
    // With only the Default profile, which is locked, the device is still changed but no profile
    // is saved.
    const ProcessResult result = run({"set", "mouse", "pr=500", "mode=wave"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Not recorded in a profile: every profile is locked"));
    // Two settings give two writes, the lighting before the polling rate, though pr came first on
    // the command line.
    EXPECT_THAT(deviceWrites(mark),
                ElementsAre(R"(MouseRGB ["258a:4401","set","wave","ff0000,ff0000",3,1])",
                            R"(MousePollingRate ["258a:4401","set","500"])"));
    // The last request is the device write, so no profile save followed it.
    EXPECT_EQ(requests().back()["export"], "MousePollingRate");

    // Naming a locked profile with --profile fails with exit code 1 before any write, so the count
    // since the mark stays at two.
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
    // Exit code 1 is for a well-formed command that fails, such as an unknown device, a value off
    // the allowed steps or a missing file. Exit code 2 is for a malformed command line, such as a
    // missing argument or a setting without "=". Every case must leave standard output empty.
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
    // Checked once after all cases: none of them may have written a device or deleted a profile.
    EXPECT_THAT(deviceWrites(), IsEmpty());
    EXPECT_THAT(profileRequests("delete"), IsEmpty());
}

// What the library could not give is a failure, not a partial answer: profiles it holds but
// cannot hand out, a device set that does not read.
TEST_F(VeltrimctlTest, AnswersThatCouldNotBeReadAreFailures) {
    expectDone({"create", "Gaming"});
    // vid_pid is a number here instead of a "vvvv:pppp" string, so this device set cannot be read.
    writeFile("devices.json", "{\"mouse\": [{\"vid_pid\": 7}]}");
    const std::size_t mark = requests().size();
    struct Case {
        const char* fault;
        const char* devices;
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each fault names an export and a call: "Profile:get" with flag_false or wrong_shape makes
    // the profile read fail. The devices.json file makes the device listing fail.
    const std::vector<Case> cases = {
        {"Profile:get=flag_false", "", {"profiles"}, "the stored profiles could not be read"},
        {"Profile:get=wrong_shape", "", {"export", "-"}, "the stored profiles could not be read"},
        {"Profile:get=flag_false", "", {"create", "Other"}, "the stored profiles could not be read"},
        {"", "devices.json", {"list"}, "could not list the devices"},
        {"", "devices.json", {"apply", "Gaming"}, "could not list the devices"},
    };
    for (const auto& test : cases) {
        // Each case sets both variables, so a fault or device file from one case never carries
        // into the next.
        setEnvironment("CORVANE_FAULTS", test.fault);
        setEnvironment("CORVANE_DEVICES",
                       *test.devices == '\0' ? std::string() : file(test.devices).string());
        const ProcessResult result = run(test.arguments);
        EXPECT_EQ(result.exitCode, 1) << test.arguments[0] << ": " << result.out;
        EXPECT_THAT(result.err, HasSubstr(test.message)) << test.arguments[0];
    }
    setEnvironment("CORVANE_FAULTS", "");
    setEnvironment("CORVANE_DEVICES", "");
    // None of the failures, create Other included, may have saved a profile, and afterwards no
    // profile named Other exists.
    EXPECT_THAT(profileRequests("save", mark), IsEmpty());
    EXPECT_EQ(profileNamed(runJson({"profiles"}), "Other"), Json());
}

TEST_F(VeltrimctlTest, WithJsonAFailureIsAlsoAJsonDocument) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // --json may stand anywhere among the arguments, even before positional ones. With it, a
    // failure also gives a JSON object on standard output, while the message still goes to
    // standard error.
    const std::vector<Case> cases = {
        {{"get", "Orb", "--json"}, 1, "no device matches \"Orb\""},
        {{"delete", "--json", "Default"}, 1, "profile \"Default\" (id 0) is locked"},
        {{"set", "mouse", "dpi.2", "--json"}, 2, "\"dpi.2\" is not a setting"},
        {{"create", "P", "--priority", "x", "--json"}, 2, "--priority \"x\": not a whole number"},
        {{"get", "--json"}, 2, "DEVICE is required"},
    };
    for (const auto& test : cases) {
        const ProcessResult result = run(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments[0];
        EXPECT_THAT(result.err, HasSubstr(test.message)) << test.arguments[0];
        // Parsing without exceptions gives a discarded value on bad input, which is_object()
        // rejects, so output that is not JSON fails the assertion instead of throwing.
        const Json error = Json::parse(result.out, nullptr, false);
        ASSERT_TRUE(error.is_object()) << test.arguments[0] << ": " << result.out;
        EXPECT_THAT(error.value("error", ""), HasSubstr(test.message)) << test.arguments[0];
    }
}

TEST_F(VeltrimctlTest, AmbiguousNamesAskForANumber) {
    // Two mice whose names both contain "bench", so the name alone cannot pick one.
    writeFile("devices.json", R"({"mouse": [{"vid_pid": "1000:0001", "name": "Bench Mouse 1"},
                                            {"vid_pid": "1000:0002", "name": "Bench Mouse 2"}]})");
    setEnvironment("CORVANE_DEVICES", file("devices.json").string());

    const ProcessResult ambiguous = run({"set", "bench", "dpi.1=800"});
    EXPECT_EQ(ambiguous.exitCode, 1);
    // The message lists each match with its number, so the user can run the command again with
    // that number.
    EXPECT_THAT(ambiguous.err, HasSubstr("\"bench\" matches 2 devices: 1 Bench Mouse 1 (mouse "
                                         "1000:0001); 2 Bench Mouse 2 (mouse 1000:0002)"));

    const std::size_t mark = requests().size();
    // Device number 2 picks the second mouse, and the one write goes to its id, 1000:0002.
    expectDone({"set", "2", "dpi.1=800"});
    const auto writes = deviceWrites(mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0], StartsWith(R"(MouseDPI ["1000:0002","set",")"));
}

TEST_F(VeltrimctlTest, NamesReachTheTerminalWithTheirControlCharactersEscaped) {
    // A device whose name sets the terminal's title and whose lighting mode clears the screen,
    // and a profile whose name breaks a line and turns the rest of it around.
    writeFile("devices.json", R"({"mouse": [{"vid_pid": "1000:0001",
        "name": "Evil\u001b]0;pwned\u0007 Mouse\u202e",
        "rgb": {"predefined_colors": ["ff0000"],
                "modes": {"glow\u001b[2J": {"color_spots": 0, "speed": [], "brightness": []}}}}]})");
    setEnvironment("CORVANE_DEVICES", file("devices.json").string());
    writeFile("names.json", R"({"format": "veltrim-profiles", "version": 1, "profiles": [
        {"id": 5, "name": "Line\nBreak\u001b[2J\u202eevil"}]})");
    expectDone({"import", "names.json"});

    const std::string device = R"(Evil\e]0;pwned\x07 Mouse\u202e)";
    const std::string mode = R"(glow\e[2J)";
    // Profile names are shown in quotes, with the line feed also written as \n.
    const std::string profile = R"("Line\nBreak\e[2J\u202eevil")";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{"list"}, 0, {"1  mouse  1000:0001  " + device + "  125 Hz; DPI", "; " + mode + "\n"}},
        {{"get", "1"},
         0,
         {device + " (mouse 1000:0001), device 1\n", "\n" + mode + "  no colours"}},
        {{"profiles"},
         0,
         {R"(5   999       Line\nBreak\e[2J\u202eevil  0)"
          "\n"}},
        {{"apply", "5"}, 0, {"Profile " + profile + " (id 5) covers none"}},
        {{"export", "5", "out.json"}, 0, {"to out.json: " + profile + " (id 5)."}},
        {{"apply", "Travel"}, 1, {"the profiles are \"Default\" (id 0), " + profile + " (id 5)"}},
        {{"set", "evil", "speed=1"}, 1, {"lighting mode \"" + mode + "\" has no speed"}},
        {{"import", "names.json"},
         0,
         {"added \"Line\\nBreak\\e[2J\\u202eevil (2)\" (id 6): id 5 is taken by " + profile}},
    };
    for (const auto& test : cases) {
        const ProcessResult result = run(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments[0] << ": " << result.err;
        // Standard output and standard error are checked together, as failures report names on
        // standard error.
        const std::string output = result.out + result.err;
        for (const auto& shown : test.shown) {
            EXPECT_THAT(output, HasSubstr(shown)) << test.arguments[0];
        }
        // Every byte written must be a line feed or printable. Bytes from 0x80 up pass, so UTF-8
        // text is allowed.
        for (const char c : output) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f))
                << test.arguments[0] << " wrote control character " << int(byte);
        }
        // The override character is checked on its own, since each byte of its UTF-8 form passes
        // the byte check above.
        EXPECT_THAT(output, Not(HasSubstr("\u202e"))) << test.arguments[0];
    }

    // JSON carries the names as they are.
    EXPECT_EQ(runJson({"list"})[0]["name"], "Evil\x1b]0;pwned\x07 Mouse\u202e");
    EXPECT_EQ(runJson({"get", "1"})["configuration"]["rgb"]["mode"], "glow\x1b[2J");
    EXPECT_EQ(profileNamed(runJson({"profiles"}),
                           "Line\nBreak\x1b[2J\u202e"
                           "evil")["id"],
              5);
}

// A running window hears of every change (a failed one too: a part may have been made), and of
// nothing else. The test listens where the window would, and after each command sends its own
// marker: what came before the marker came from the command.
TEST_F(VeltrimctlTest, ChangesTellTheRunningWindowToReloadAndReadsDoNot) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> lines;
    const veltrim::InstanceAddress address = veltrim::instanceAddress();
    // Listens at the address a running window would use. Each line received is stored under the
    // mutex and wakes the loop waiting below.
    const auto server = veltrim::InstanceServer::listen(address, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
        arrived.notify_all();
    });
    struct Case {
        std::vector<std::string> arguments;
        bool reloads;
    };
    // Each case pairs a command with whether it must send exactly one "reload". A failed apply of
    // an unknown profile still sends one, while reads, rule list and a set with a malformed
    // setting send none.
    for (const Case& test : std::vector<Case>{{{"list"}, false},
                                              {{"get", "mouse"}, false},
                                              {{"profiles"}, false},
                                              {{"set", "mouse", "pr=500"}, true},
                                              {{"set", "mouse", "pr"}, false},  // a bad command line reaches no device
                                              {{"create", "Evening"}, true},
                                              {{"apply", "Evening"}, true},
                                              {{"apply", "Nowhere"}, true},
                                              {{"rule", "add", "Evening", "shooter"}, true},
                                              {{"rule", "list"}, false},
                                              {{"rule", "remove", "Evening", "shooter"}, true},
                                              {{"export", "-"}, false},
                                              {{"delete", "Evening"}, true}}) {
        run(test.arguments);
        ASSERT_TRUE(veltrim::sendInstanceMessage(address, "marker"));
        std::unique_lock lock(mutex);
        // Waits up to 30 seconds for the marker to be the last line. The marker is then removed,
        // and what remains must be exactly one "reload" or nothing.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] {
            return !lines.empty() && lines.back() == "marker";
        }));
        lines.pop_back();
        EXPECT_EQ(lines, test.reloads ? std::vector<std::string>{"reload"}
                                      : std::vector<std::string>{})
            << ::testing::PrintToString(test.arguments);
        // Cleared so the next command's lines start from none.
        lines.clear();
    }
}

TEST_F(VeltrimctlTest, ExportDeleteImportRestoresTheProfilesExactly) {
    // A name outside ASCII checks that UTF-8 arrives intact through creation, export, deletion by
    // name and import.
    expectDone({"create", "Café ☕"});
    expectDone({"set", "mouse", "mode=breathing", "color.1=00ff00", "brightness=2"});
    expectDone({"create", "Work", "--priority", "5"});
    const Json before = runJson({"profiles"});
    ASSERT_EQ(before["profiles"].size(), 3u);

    const ProcessResult exported = run({"export", "backup.json"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The locked Default is not exported, so two of the three profiles are written.
    EXPECT_EQ(exported.out,
              "Exported 2 profiles to backup.json: \"Café ☕\" (id 1), \"Work\" (id 2).\n");
    // Names outside ASCII arrive intact from the command line.
    expectDone({"delete", "Café ☕"});
    // A profile can be deleted by its id as well as by its name.
    expectDone({"delete", "2"});
    EXPECT_EQ(runJson({"profiles"})["profiles"].size(), 1u);

    const ProcessResult imported = run({"import", "backup.json"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Imported 2 profiles from backup.json:\n  added \"Café ☕\" (id 1)\n"
              "  added \"Work\" (id 2)\n");
    // After the import the whole profile list, ids and settings included, must equal the one from
    // before the export.
    EXPECT_EQ(runJson({"profiles"}), before);

    expectDone({"export", "again.json"});
    // A second export of the restored profiles must give the same bytes as the first.
    EXPECT_EQ(readFile("again.json"), readFile("backup.json"));
}

// The programs a profile follows: a word is a path, a name or a folder; each is kept once; a
// locked profile takes none; a deleted profile's programs go and a new profile that gets its id
// follows nothing.
TEST_F(VeltrimctlTest, RulesAreAddedListedAndRemovedAndGoWithTheirProfile) {
    expectDone({"create", "Gaming"});
    const std::filesystem::path games = _home / "games";
    std::filesystem::create_directories(games);
    // A full path that need not exist, built with the platform's separators; it is kept as a path
    // rule.
    const std::string shooter = (games / "shooter" / "bin" / "shooter").make_preferred().string();

    ProcessResult added = run({"rule", "add", "Gaming", shooter});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "Profile \"Gaming\" (id 1) now follows " + shooter + ".\n");
    // Profile names match without regard to case, and a bare file name becomes a name rule.
    expectDone({"rule", "add", "gaming", "game.exe"});
    // An existing directory becomes a folder rule, and here the profile is picked by its id.
    expectDone({"rule", "add", "1", games.string()});
    // A rule already present is reported, not added again; the list below still has four entries.
    EXPECT_EQ(run({"rule", "add", "Gaming", "game.exe"}).out,
              "Profile \"Gaming\" (id 1) already follows any program named game.exe.\n");
    // --kind folder makes the relative word "launcher" a folder rule, stored as an absolute path,
    // as checked below.
    expectDone({"rule", "add", "Gaming", "launcher", "--kind", "folder"});

    const Json listed = runJson({"rule", "list"});
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["id"], 1);
    // Only the kinds are compared against this list; the programs are checked one by one below,
    // since two of them are absolute paths made at run time.
    const Json expected = Json::parse(R"([{"kind":"path"},{"kind":"name","program":"game.exe"},
        {"kind":"folder"},{"kind":"folder"}])");
    ASSERT_EQ(listed[0]["applications"].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(listed[0]["applications"][i]["kind"], expected[i]["kind"]) << i;
    }
    EXPECT_EQ(listed[0]["applications"][0]["program"], shooter);
    EXPECT_EQ(listed[0]["applications"][2]["program"], games.string());
    EXPECT_TRUE(std::filesystem::path(listed[0]["applications"][3]["program"].get<std::string>())
                    .is_absolute());
    // The text listing shows id, profile name, kind and program in columns.
    EXPECT_THAT(run({"rule", "list"}).out, HasSubstr("1   Gaming   name    game.exe\n"));

    const ProcessResult removed = run({"rule", "remove", "Gaming", "game.exe"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    // Removing a rule that is already gone fails with exit code 1.
    const ProcessResult missing = run({"rule", "remove", "Gaming", "game.exe"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, HasSubstr("does not follow any program named game.exe"));
    const ProcessResult locked = run({"rule", "add", "Default", "game.exe"});
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_THAT(locked.err, HasSubstr("is locked"));
    // An unknown --kind and an empty program are command-line errors with code 2, and an unknown
    // profile is a failure with code 1. Three rules remain, since game.exe was removed.
    EXPECT_EQ(run({"rule", "add", "Gaming", "x", "--kind", "program"}).exitCode, 2);
    EXPECT_EQ(run({"rule", "add", "Gaming", ""}).exitCode, 2);
    EXPECT_EQ(run({"rule", "add", "Nobody", "x"}).exitCode, 1);
    EXPECT_EQ(runJson({"rule", "list", "Gaming"})[0]["applications"].size(), 3u);

    expectDone({"delete", "Gaming"});
    expectDone({"create", "Later"});
    // Index 1 is the first profile after the Default; its id 1 is the one Gaming had before it was
    // deleted.
    ASSERT_EQ(runJson({"profiles"})["profiles"][1]["id"], 1) << "the id comes back";
    // The new profile holding the reused id follows nothing, so the JSON listing is an empty
    // array.
    EXPECT_EQ(runJson({"rule", "list"}), Json::array());
    EXPECT_EQ(run({"rule", "list"}).out,
              "No profile follows a program (\"veltrimctl rule add PROFILE PROGRAM\" adds one).\n");
}

// The profile file carries each profile's programs; an older file without them still imports,
// adding profiles that follow nothing and leaving a replaced profile's programs as they were.
TEST_F(VeltrimctlTest, ExportAndImportCarryTheProgramsOfEachProfile) {
    expectDone({"create", "Gaming"});
    expectDone({"create", "Work"});
    expectDone({"rule", "add", "Gaming", "game.exe"});
    expectDone({"rule", "add", "Work", "editor"});
    expectDone({"export", "backup.json"});
    const Json file = Json::parse(readFile("backup.json"));
    // In the file a name rule is written as {"name": ...}, not in the kind/program form of the
    // rule list's JSON.
    EXPECT_EQ(file["profiles"][0]["applications"], Json::parse(R"([{"name":"game.exe"}])"));

    expectDone({"delete", "Gaming"});
    expectDone({"delete", "Work"});
    expectDone({"import", "backup.json"});
    const Json rules = runJson({"rule", "list"});
    // Importing into a store without these profiles gives both back with their rules.
    ASSERT_EQ(rules.size(), 2u) << rules.dump();
    EXPECT_EQ(rules[0]["name"], "Gaming");
    EXPECT_EQ(rules[0]["applications"][0]["program"], "game.exe");
    EXPECT_EQ(rules[1]["applications"][0]["program"], "editor");
    expectDone({"export", "again.json"});
    EXPECT_EQ(readFile("again.json"), readFile("backup.json"));

    // An older file: no "applications" anywhere.
    Json older = file;
    // Removing "applications" from every profile gives a file in the older form.
    for (auto& profile : older["profiles"]) profile.erase("applications");
    writeFile("older.json", older.dump(2));
    // With --replace the profiles with the same ids are overwritten, yet their rules stay, so the
    // rule list is unchanged.
    expectDone({"import", "older.json", "--replace"});
    EXPECT_EQ(runJson({"rule", "list"}), rules) << "replaced profiles keep their programs";
    // Without --replace the ids are taken, so two copies are added that follow nothing: 1 Default
    // + 2 originals + 2 copies = 5 profiles.
    expectDone({"import", "older.json"});
    const Json afterAdd = runJson({"rule", "list"});
    EXPECT_EQ(afterAdd, rules) << "the added copies follow nothing";
    EXPECT_EQ(runJson({"profiles"})["profiles"].size(), 5u);
}

TEST_F(VeltrimctlTest, ExportReplacesAFileWholeThroughLinksAndRefusesADirectory) {
    expectDone({"create", "Gaming"});
    // "export -" writes to standard output; this text is what every file export below must hold.
    const std::string text = run({"export", "-"}).out;
    ASSERT_THAT(text, HasSubstr("\"Gaming\""));

    writeFile("old.json", "old text");
    // An existing file is replaced whole, with nothing of "old text" left.
    expectDone({"export", "old.json"});
    EXPECT_EQ(readFile("old.json"), text);
    expectDone({"export", "new.json"});
    EXPECT_EQ(readFile("new.json"), text);

    std::filesystem::create_directory(file("folder"));
    const ProcessResult folder = run({"export", "folder"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_THAT(folder.err, HasSubstr("cannot write folder: it is a directory"));
    // A directory is refused with exit code 1 and left in place.
    EXPECT_TRUE(std::filesystem::is_directory(file("folder")));

    // The file a link points to is replaced and the link stays, also one that points to no
    // file yet.
    std::error_code noLinks;
    std::filesystem::create_symlink("old.json", file("link.json"), noLinks);
    // Where symbolic links cannot be made, the rest of the test is skipped.
    if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
    // later.json does not exist, so this link points nowhere until the export writes through it.
    std::filesystem::create_symlink("later.json", file("dangling.json"));
    writeFile("old.json", "old text");
    for (const char* link : {"link.json", "dangling.json"}) {
        expectDone({"export", link});
        EXPECT_TRUE(std::filesystem::is_symlink(file(link))) << link;
    }
    // Both link targets now hold the export, and the links themselves are still links.
    EXPECT_EQ(readFile("old.json"), text);
    EXPECT_EQ(readFile("later.json"), text);
}

#ifndef _WIN32

// Everything that the file descriptor holds until its writers are gone.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, count);
    return text;
}

// A character device of the memory driver (1: 3 null, 7 full). As root a node of our own, so
// that a faulty export can replace no device of the system; else the system's, which a user
// cannot replace.
std::optional<std::filesystem::path> memoryDevice(const std::filesystem::path& directory,
                                                  const std::string& name, unsigned minor) {
    if (geteuid() != 0) return std::filesystem::path("/dev") / name;
    const auto path = directory / name;
    // A failed mknod gives no path, and the caller skips the device checks.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return std::nullopt;
    return path;
}

TEST_F(VeltrimctlTest, ExportWritesIntoAFifoASocketAndACharacterDeviceAndKeepsThem) {
    expectDone({"create", "Gaming"});
    const std::string text = run({"export", "-"}).out;
    ASSERT_THAT(text, HasSubstr("\"Gaming\""));

    // A regular file keeps who may read it.
    writeFile("private.json", "old");
    // Only the owner may read and write. The export must keep exactly these permissions on the
    // file it replaces.
    std::filesystem::permissions(file("private.json"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
    expectDone({"export", "private.json"});
    EXPECT_EQ(std::filesystem::status(file("private.json")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The FIFO's reader is there first, so the export does not wait for one.
    const auto fifo = file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened non-blocking, so this open does not wait for a writer; with the reader there, the
    // export's open for writing does not block either.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    expectDone({"export", fifo.string()});
    // After the export has exited no writer is left, so readAll gets the whole text and then end
    // of file.
    EXPECT_EQ(readAll(reader), text);
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // The socket queues the export's connection; not waiting for one, accept fails when none
    // came.
    const auto socketPath = file("socket");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating null must fit in sun_path before strcpy copies it.
    ASSERT_LT(socketPath.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // A backlog of one holds the export's single connection until accept below.
    ASSERT_EQ(listen(listener, 1), 0);
    expectDone({"export", socketPath.string()});
    const int connection = accept(listener, nullptr, nullptr);
    EXPECT_GE(connection, 0) << "the export did not connect";
    if (connection >= 0) {
        EXPECT_EQ(readAll(connection), text);
        close(connection);
    }
    close(listener);
    EXPECT_TRUE(std::filesystem::is_socket(socketPath));

    const auto null = memoryDevice(_home, "null", 3);
    const auto full = memoryDevice(_home, "full", 7);
    if (!null || !full) GTEST_SKIP() << "no character devices of our own here";
    // Writing into the null device succeeds, and the node stays a character device.
    expectDone({"export", null->string()});
    EXPECT_TRUE(std::filesystem::is_character_file(*null));
    // The full device fails each write with ENOSPC. The program reports this with the system's
    // message, exits with code 1 and leaves the node in place.
    const ProcessResult failed = run({"export", full->string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err,
                HasSubstr("cannot write " + full->string() + ": No space left on device"));
    EXPECT_TRUE(std::filesystem::is_character_file(*full));

    // Standard output that takes nothing.
    const ProcessResult toFull =
        runProcess(programPath(), {"export", "-"}, _home, _home / "work", "", *full);
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_THAT(toFull.err,
                HasSubstr("veltrimctl export: cannot write the profiles to standard output"));
    // A command that prints a table must also notice that its standard output took nothing.
    const ProcessResult listToFull =
        runProcess(programPath(), {"list"}, _home, _home / "work", "", *full);
    EXPECT_EQ(listToFull.exitCode, 1);
    EXPECT_THAT(listToFull.err, HasSubstr("veltrimctl list: cannot write to standard output"));
}

#endif

TEST_F(VeltrimctlTest, ExportToAClosedStandardOutputFails) {
    // An empty path makes the platform code close descriptor 1 on POSIX, or pass no output handle
    // on Windows, so the program has no standard output.
    const ProcessResult result = runProcess(programPath(), {"export", "-"}, _home, _home / "work",
                                            "", std::filesystem::path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write the profiles to standard output"));
}

TEST_F(VeltrimctlTest, ImportOfADamagedFileChangesNothing) {
    expectDone({"create", "Gaming"});
    const Json before = runJson({"profiles"});
    // The first profile is sound and the second is the one reported. Since nothing is imported,
    // the sound profile is not stored either.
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
    // Not one library request follows the mark, so the file was refused before the store was
    // touched.
    EXPECT_THAT(requests(mark), IsEmpty());
    EXPECT_EQ(runJson({"profiles"}), before);
}

TEST_F(VeltrimctlTest, InputBeyondTheLimitsIsRefusedNamingThemAndNothingIsStored) {
    // Wraps profile entries in the file's format and version header.
    const auto profileFile = [](const std::string& entries) {
        return R"({"format": "veltrim-profiles", "version": 1, "profiles": [)" + entries + "]}";
    };
    // A sound profile file, padded past 16 MiB.
    std::string big = profileFile(R"({"id": 9, "name": "Big"})");
    // Spaces keep the JSON valid, so only the size can refuse it: 16 MiB is 16777216 bytes, and
    // the file is one byte more.
    big.resize(16 * 1024 * 1024 + 1, ' ');
    writeFile("big.json", big);
    // 257 characters, one past the limit; the error shows the first 40 and then "...".
    writeFile("long-name.json", profileFile(R"({"id": 7, "name": "Fine"}, {"name": ")" +
                                            std::string(257, 'n') + "\"}"));
    writeFile(
        "priority.json",
        profileFile(R"({"id": 7, "name": "Fine"}, {"name": "High", "priority": 2147483648})"));
    writeFile("id.json",
              profileFile(R"({"id": 7, "name": "Fine"}, {"id": 4294967297, "name": "Wide"})"));

    const std::string range = "allowed range -2147483648 to 2147483647";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"import", "big.json"}, "", 1, "cannot import big.json: it is larger than 16 MiB"},
        {{"import", "-"}, big, 1, "cannot import standard input: it is larger than 16 MiB"},
        {{"import", "long-name.json"},
         "",
         1,
         "profile 2 of the file (\"" + std::string(40, 'n') +
             "...\"): a profile name has at most 256 characters; this one has 257"},
        {{"import", "priority.json"},
         "",
         1,
         "(\"High\"): priority 2147483648 is outside the " + range},
        {{"import", "id.json"},
         "",
         1,
         "(\"Wide\"): profile id 4294967297 is outside the allowed range 0 to 2147483647"},
        {{"import", "."}, "", 1, "cannot import .: it is a directory"},
        {{"create", std::string(257, 'n')}, "", 1, "a profile name has at most 256 characters"},
        // An option's value that is no number, or out of range, is a bad command line.
        {{"create", "P", "--priority", ""},
         "",
         2,
         "--priority \"\": not a whole number; allowed: -2147483648 to 2147483647"},
        {{"create", "P", "--priority", "high"}, "", 2, "--priority \"high\": not a whole number"},
        {{"create", "P", "--priority", "2147483648"},
         "",
         2,
         "priority 2147483648 is outside the " + range},
        {{"create", "P", "--priority", "-2147483649"},
         "",
         2,
         "priority -2147483649 is outside the " + range},
        {{"create", "P", "--priority", "99999999999999999999"}, "", 2, "outside the " + range},
    };
    for (const auto& test : cases) {
        const ProcessResult result = run(test.arguments, test.input);
        // arguments[1] labels each case, as every case has a second argument.
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments[1] << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(test.message)) << test.arguments[1];
        EXPECT_THAT(result.out, IsEmpty()) << test.arguments[1];
    }
    // No case may have saved a profile.
    EXPECT_THAT(profileRequests("save"), IsEmpty());

    // At the limits, taken.
    expectDone({"create", std::string(256, 'n'), "--priority", "2147483647"});
    expectDone({"create", "Low", "--priority", "-2147483648"});
    const Json profiles = runJson({"profiles"});
    // Index 0 holds the lowest priority and index 2 the highest, with the Default between them.
    EXPECT_EQ(profiles["profiles"][0]["priority"], -2147483648);
    EXPECT_EQ(profiles["profiles"][2]["priority"], 2147483647);
}

TEST_F(VeltrimctlTest, ImportOfATakenIdGetsTheNextIdUnlessItReplaces) {
    expectDone({"create", "Gaming"});
    // Only Gaming, exported to standard output before the headset change below.
    const ProcessResult file = run({"export", "Gaming", "-"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const Json exported = Json::parse(file.out)["profiles"][0];
    // The change is recorded in Gaming, so the stored profile now differs from the exported copy.
    expectDone({"set", "headset", "volume=10"});

    // The same file on standard input: id 1 and the name are taken, so the copy gets id 2 and the
    // name "Gaming (2)".
    const ProcessResult added = run({"import", "-"}, file.out);
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out,
              "Imported 1 profile from -:\n  added \"Gaming (2)\" (id 2): id 1 is taken by "
              "\"Gaming\"; stored as id 2; the name \"Gaming\" is taken; named \"Gaming (2)\"\n");
    Json profiles = runJson({"profiles"});
    EXPECT_EQ(storedConfiguration(profileNamed(profiles, "Gaming"),
                                  "Ember Chorus GEN 2")["speaker"]["volume"],
              10);
    // The copy holds the settings as exported, not the later volume of 10.
    EXPECT_EQ(profileNamed(profiles, "Gaming (2)")["peripherals"], exported["peripherals"]);

    writeFile("gaming.json", file.out);
    // --replace overwrites the profile with id 1 in place, bringing back the exported settings.
    // The count stays at three: Default, Gaming and Gaming (2).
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
    // From here on, save and delete calls report failure while reads still work.
    setEnvironment("CORVANE_FAULTS", "Profile:save=flag_false,Profile:delete=flag_false");

    const ProcessResult created = run({"create", "Work"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_THAT(created.err, HasSubstr("The device library did not store the profile \"Work\""));
    const ProcessResult imported = run({"import", "gaming.json"});
    EXPECT_EQ(imported.exitCode, 1);
    // The import report on standard output lists the profile as failed, and the reason goes to
    // standard error.
    EXPECT_THAT(imported.out, HasSubstr("  failed \"Gaming (2)\""));
    EXPECT_THAT(imported.err, HasSubstr("did not store \"Gaming (2)\""));
    const ProcessResult deleted = run({"delete", "Gaming"});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_THAT(deleted.err, HasSubstr("did not delete the profile \"Gaming\""));
}

TEST_F(VeltrimctlTest, ApplySetsTheCoveredDevicesBeforeItExits) {
    expectDone({"create", "Quiet"});
    expectDone({"set", "headset", "volume=10"});
    expectDone({"create", "Loud"});
    // Loud differs from Quiet in volume and mic mute, so applying Quiet after it must change both
    // back.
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
    // The headset reads volume 10 again, so the write took effect before apply exited.
    EXPECT_EQ(runJson({"get", "headset"})["configuration"]["speaker"]["volume"], 10);
}

TEST_F(VeltrimctlTest, EveryCommandHasHelp) {
    for (const char* command :
         {"list", "get", "set", "profiles", "create", "apply", "delete", "export", "import",
          "rule"}) {
        const ProcessResult result = run({command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_THAT(result.out, HasSubstr(std::string("Usage: veltrimctl ") + command)) << command;
        EXPECT_THAT(result.out, HasSubstr("Exit codes: 0 done, 1 failed")) << command;
    }
    const ProcessResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, StartsWith("veltrimctl "));
    // Help and version send no request to the library, so the log stays empty.
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(VeltrimctlTest, WithoutTheLibraryItFailsNamingWhereItLooked) {
    // A copy of the program alone in a new directory. Run from there, it cannot find the library,
    // and its message must name the library.
    const auto lonely = _home / "elsewhere" / programPath().filename();
    std::filesystem::create_directories(lonely.parent_path());
    std::filesystem::copy_file(programPath(), lonely);
    const ProcessResult result = runProcess(lonely, {"list"}, _home, _home / "work");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("veltrimctl list: "));
    EXPECT_THAT(result.err, HasSubstr("corvane_lib"));
}


// --- Settings that cannot be read, writes that are refused ----------------------------------

struct UnreadCase {
    // Also names the test instance, through the lambda at the end of the instantiation.
    const char* name;
    const char* fault;       // CORVANE_FAULTS while the device cannot be read
    const char* device;
    const char* assignment;  // the user's change
    const char* told;        // what the user is told
    std::vector<std::string> applied;  // the writes of applying the profile meanwhile
};

// The writes applying Gaming sends to the mouse: lighting, polling rate, then DPI with the
// starting pairs of kDemoDpi.
const std::string kApplyMouse[] = {
    R"(MouseRGB ["258a:4401","set","colorful_streaming","",3,0])",
    R"(MousePollingRate ["258a:4401","set","1000"])",
    std::string(R"(MouseDPI ["258a:4401","set",")") + kDemoDpi + "\"]"};
const std::string kApplyKeyboard = R"(KeyboardRGB ["2ea8:2123","set","center_surfing","",3,5])";

// Runs the test below once for each UnreadCase in the instantiation further down.
class UnreadSettings : public VeltrimctlTest, public ::testing::WithParamInterface<UnreadCase> {};

// Nothing drawn at random in place of unreadable settings reaches a device or a profile; the user
// is told; once the device reads again, a change goes through as usual.
TEST_P(UnreadSettings, AChangeSendsAndRecordsNothingUntilTheDeviceReadsAgain) {
    expectDone({"create", "Gaming"});
    const Json before = runJson({"profiles"});
    // The fault makes one of the device's reads fail until it is cleared below.
    setEnvironment("CORVANE_FAULTS", GetParam().fault);
    const std::size_t mark = requests().size();

    const ProcessResult refused = run({"set", GetParam().device, GetParam().assignment});
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_THAT(refused.err, HasSubstr(GetParam().told));
    EXPECT_THAT(deviceWrites(mark), IsEmpty());
    EXPECT_THAT(profileRequests("save", mark), IsEmpty());

    // Applying a profile to it writes the profile whole, never values compared with drawn ones.
    const std::size_t applied = requests().size();
    // Apply fails with exit code 1 only in the headset case, whose write list is empty. Otherwise
    // it succeeds and sends exactly the listed writes.
    EXPECT_EQ(run({"apply", "Gaming"}).exitCode, GetParam().applied.empty() ? 1 : 0);
    EXPECT_EQ(deviceWrites(applied), GetParam().applied);

    setEnvironment("CORVANE_FAULTS", "");
    const std::size_t readable = requests().size();
    const ProcessResult done = run({"set", GetParam().device, GetParam().assignment});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    // With the fault cleared, the same change sends one write and is recorded, so the profiles
    // differ from before.
    EXPECT_THAT(deviceWrites(readable), ::testing::SizeIs(1));
    EXPECT_NE(runJson({"profiles"}), before);
}

// The three mouse cases expect the whole mouse and the keyboard lighting on apply. The keyboard
// case expects the mouse lighting and the keyboard, and the headset case expects no write and a
// failed apply.
INSTANTIATE_TEST_SUITE_P(
    Reads, UnreadSettings,
    ::testing::Values(
        UnreadCase{"MouseLighting", "MouseRGB:get=flag_false", "mouse", "pr=500",
                   "could not be read",
                   {kApplyMouse[0], kApplyMouse[1], kApplyMouse[2], kApplyKeyboard}},
        UnreadCase{"MouseRate", "MousePollingRate:get=flag_false", "mouse", "dpi.2=1600",
                   "could not be read",
                   {kApplyMouse[0], kApplyMouse[1], kApplyMouse[2], kApplyKeyboard}},
        UnreadCase{"MouseDpi", "MouseDPI:get=flag_false", "mouse", "dpi.2=1600",
                   "could not be read",
                   {kApplyMouse[0], kApplyMouse[1], kApplyMouse[2], kApplyKeyboard}},
        // The mouse's lighting is sent too: its object differs from the one read.
        UnreadCase{"Keyboard", "KeyboardRGB:get=non_json", "keyboard", "speed=1",
                   "could not be read", {kApplyMouse[0], kApplyKeyboard}},
        // A headset's settings have no stand-in: the listing itself fails.
        UnreadCase{"Headset", "Headset:get=non_json", "headset", "volume=40", "not JSON", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VeltrimctlTest, RefusedWritesAreFailuresAndAreNotRecorded) {
    expectDone({"create", "Gaming"});
    const Json before = runJson({"profiles"});
    // The wildcard makes each set call, on any export, report failure.
    setEnvironment("CORVANE_FAULTS", "*:set=flag_false");

    const ProcessResult set = run({"set", "mouse", "pr=500"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_THAT(set.err, HasSubstr("Vireo Strike GEN 1 did not take the settings"));
    EXPECT_THAT(set.out, ::testing::Not(HasSubstr("Recorded")));

    const ProcessResult apply = run({"apply", "Default", "--json"});
    EXPECT_EQ(apply.exitCode, 1);
    // Apply reports each device under "applied" or "failed"; the failures come in device order,
    // mouse then keyboard.
    const Json report = Json::parse(apply.out);
    // The headset holds the default's settings already: nothing was sent to it.
    ASSERT_EQ(report["applied"].size(), 1u);
    EXPECT_EQ(report["applied"][0]["type"], "headset");
    ASSERT_EQ(report["failed"].size(), 2u);
    EXPECT_EQ(report["failed"][0]["type"], "mouse");
    EXPECT_THAT(report["failed"][1]["error"].get<std::string>(),
                HasSubstr("Grandstand Lattice Keys did not take the settings"));

    setEnvironment("CORVANE_FAULTS", "");
    // Neither failed command may have changed the stored profiles.
    EXPECT_EQ(runJson({"profiles"}), before);
}

// --- Several programs at once -----------------------------------------------------------------

// Runs each command line as its own process, all at once.
std::vector<ProcessResult> runAll(const std::filesystem::path& home,
                                  const std::vector<std::vector<std::string>>& commands) {
    // Each result has its own slot, written by one thread only. Each process gets its own scratch
    // directory, so their stream files never collide.
    std::vector<ProcessResult> results(commands.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // `i` is captured by value; `commands`, `results` and `home` by reference, which stay
        // valid because every thread is joined before the return.
        threads.emplace_back([&, i] {
            const auto scratch = home / ("scratch" + std::to_string(i));
            std::filesystem::create_directories(scratch);
            results[i] = runProcess(programPath(), commands[i], home, scratch);
        });
    }
    for (auto& thread : threads) thread.join();
    return results;
}

TEST_F(VeltrimctlTest, ParallelProgramsKeepEveryChange) {
    constexpr int kCount = 50;
    setEnvironment("CORVANE_LATENCY_MS", "2");
    std::vector<std::vector<std::string>> creates;
    for (int i = 1; i <= kCount; ++i) creates.push_back({"create", "P" + std::to_string(i)});
    for (const auto& result : runAll(_home, creates)) EXPECT_EQ(result.exitCode, 0) << result.err;

    Json profiles = runJson({"profiles"});
    std::set<std::int64_t> ids;
    std::set<std::string> names;
    for (const auto& profile : profiles["profiles"]) {
        ids.insert(profile["id"].get<std::int64_t>());
        names.insert(profile["name"].get<std::string>());
    }
    // Fifty creates plus the Default give 51 profiles, each with a distinct id and name, so no two
    // creates took the same id.
    EXPECT_EQ(profiles["profiles"].size(), kCount + 1u);
    EXPECT_EQ(ids.size(), kCount + 1u);
    EXPECT_EQ(names.size(), kCount + 1u);

    // Each change recorded in a profile of its own, beside listings and a delete of another.
    std::vector<std::vector<std::string>> changes;
    // P2 to P50 each get a volume equal to the number in their name, with a profiles listing after
    // every tenth and P1 deleted alongside.
    for (int i = 2; i <= kCount; ++i) {
        changes.push_back({"set", "headset", "volume=" + std::to_string(i), "--profile",
                           "P" + std::to_string(i)});
        if (i % 10 == 0) changes.push_back({"profiles"});
    }
    changes.push_back({"delete", "P1"});
    for (const auto& result : runAll(_home, changes)) EXPECT_EQ(result.exitCode, 0) << result.err;
    setEnvironment("CORVANE_LATENCY_MS", "");

    profiles = runJson({"profiles"});
    EXPECT_EQ(profileNamed(profiles, "P1"), Json());
    for (int i = 2; i <= kCount; ++i) {
        const Json headset =
            storedConfiguration(profileNamed(profiles, "P" + std::to_string(i)),
                                "Ember Chorus GEN 2");
        // Every profile must hold its own volume, so no concurrent save dropped another's change.
        EXPECT_EQ(headset["speaker"]["volume"], i) << "P" << i;
    }
}

TEST_F(VeltrimctlTest, AReadOfTheProfilesWritesNothingBack) {
    expectDone({"create", "A"});
    expectDone({"create", "B"});
    const std::size_t mark = requests().size();
    // Listing and exporting only read the profiles; neither may save them back.
    expectDone({"profiles"});
    expectDone({"export", "out.json"});
    EXPECT_THAT(profileRequests("save", mark), IsEmpty());
}

// --- What the library takes: 32-bit values ----------------------------------------------------

struct RangeCase {
    const char* name;
    std::int64_t id;
    // Whether the import must succeed with this id.
    bool imported;
};

class ImportedIds : public VeltrimctlTest, public ::testing::WithParamInterface<RangeCase> {};

// An id beyond 32 bits used to be cut to its low bits and overwrite another profile.
TEST_P(ImportedIds, AreStoredUnderTheirOwnIdOrRefused) {
    expectDone({"create", "Kept"});
    // A one-profile file with every field given, built as JSON so the id keeps its full 64-bit
    // value.
    Json profileFile = {{"format", "veltrim-profiles"}, {"version", 1}, {"profiles", Json::array()}};
    profileFile["profiles"].push_back({{"id", GetParam().id},
                                {"name", "Imported"},
                                {"priority", 5},
                                {"is_locked", false},
                                {"peripherals", Json::array()}});
    writeFile("in.json", profileFile.dump());

    const ProcessResult result = run({"import", file("in.json").string()});
    const Json profiles = runJson({"profiles"});
    // Kept keeps id 1 and the Default stays locked in every case, so no out-of-range id landed on
    // either.
    EXPECT_EQ(profileNamed(profiles, "Kept")["id"], 1);
    EXPECT_EQ(profileNamed(profiles, "Default")["is_locked"], true);
    if (GetParam().imported) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(profileNamed(profiles, "Imported")["id"], GetParam().id);
    } else {
        EXPECT_EQ(result.exitCode, 1);
        // The refusal names the upper end of the id range.
        EXPECT_THAT(result.err, HasSubstr("2147483647"));
        EXPECT_EQ(profileNamed(profiles, "Imported"), Json());
    }
}

// 4294967296 is 2^32, whose low 32 bits are 0, the Default's id. 4294967297 has low bits 1, Kept's
// id. The last case is the largest 64-bit signed value.
INSTANTIATE_TEST_SUITE_P(Ids, ImportedIds,
                         ::testing::Values(RangeCase{"Top", 2147483647, true},
                                           RangeCase{"PastTop", 2147483648, false},
                                           RangeCase{"OnTheDefault", 4294967296, false},
                                           RangeCase{"OnProfileOne", 4294967297, false},
                                           RangeCase{"Largest", 9223372036854775807, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VeltrimctlTest, CreateAfterTheTopIdTakesAFreeOne) {
    Json profileFile = {{"format", "veltrim-profiles"}, {"version", 1}, {"profiles", Json::array()}};
    profileFile["profiles"].push_back({{"id", 2147483647},
                                {"name", "Top"},
                                {"priority", 5},
                                {"is_locked", false},
                                {"peripherals", Json::array()}});
    writeFile("in.json", profileFile.dump());
    expectDone({"import", file("in.json").string()});
    expectDone({"create", "Next"});
    expectDone({"create", "Then"});
    const Json profiles = runJson({"profiles"});
    // With 2147483647 taken, create takes the lowest free ids, 1 and 2.
    EXPECT_EQ(profileNamed(profiles, "Next")["id"], 1);
    EXPECT_EQ(profileNamed(profiles, "Then")["id"], 2);
}

// `watch` beside a test that plugs and unplugs devices: the program runs on its own thread, its
// output goes to a file that the test reads as it grows.
class WatchTest : public VeltrimctlTest {
protected:
    void SetUp() override {
        VeltrimctlTest::SetUp();
        // The device set comes from devices.json, which the tests rewrite to plug and unplug
        // devices. VELTRIM_DEVICE_POLL_MS is set to 100 and removed in TearDown.
        setEnvironment("CORVANE_DEVICES", file("devices.json").string());
        setEnvironment("VELTRIM_DEVICE_POLL_MS", "100");
    }
    void TearDown() override {
        // Joined before the base teardown removes the home the program may still write into.
        if (_watch.joinable()) _watch.join();
        setEnvironment("VELTRIM_DEVICE_POLL_MS", "");
        VeltrimctlTest::TearDown();
    }

    void startWatch(const std::vector<std::string>& arguments) {
        _watch = std::thread([this, arguments] {
            // Standard output goes straight to watch.out, so it can be read while the program
            // runs. _result is read only after the thread is joined.
            _result = runProcess(programPath(), arguments, _home, _home / "work", "",
                                 file("watch.out"));
        });
        // Returns once the first line, the initial device list, is in the file.
        waitForLines(1);
    }

    // The JSON lines written so far, once there are at least `count` (the test fails after a
    // minute without them).
    std::vector<Json> waitForLines(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            std::vector<Json> lines;
            std::istringstream text(readFile("watch.out"));
            for (std::string line; std::getline(text, line);) {
                // A Windows program ends lines with "\r\n"; the "\r" is dropped before the check
                // for a whole line.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // A line still being written is not whole yet.
                if (!line.empty() && line.back() == '}') lines.push_back(Json::parse(line));
            }
            // On time-out the EXPECT fails showing the file's text, and the lines found so far are
            // returned.
            if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) {
                EXPECT_GE(lines.size(), count) << readFile("watch.out");
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ProcessResult finishWatch() {
        _watch.join();
        return _result;
    }

    std::thread _watch;
    ProcessResult _result;
};

const char* const kBenchMouse = R"({"vid_pid": "1000:0001", "name": "Bench Mouse"})";

TEST_F(WatchTest, ReportsArrivalsAndRemovalsAsJsonLinesAndWritesNothing) {
    writeFile("devices.json", std::string(R"({"mouse": [)") + kBenchMouse + "]}");
    // --count 2 ends watch after two events following the initial list, so finishWatch returns
    // once the removal is reported.
    startWatch({"watch", "--json", "--count", "2"});
    EXPECT_EQ(waitForLines(1)[0]["devices"],
              Json::parse(R"([{"type":"mouse","id":"1000:0001","name":"Bench Mouse"}])"));

    writeFile("devices.json", std::string(R"({"mouse": [)") + kBenchMouse +
                                  R"(], "headset": [{"vid_pid": "0d8c:0024", "name": "Ember"}]})");
    // Waits for the arrival before removing the mouse, so the two changes come as separate events.
    waitForLines(2);
    writeFile("devices.json", R"({"headset": [{"vid_pid": "0d8c:0024", "name": "Ember"}]})");

    const ProcessResult result = finishWatch();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Read again after the program ended, so all three lines are in the file.
    const auto lines = waitForLines(3);
    EXPECT_EQ(lines[1], Json::parse(R"({"event":"arrived","type":"headset","id":"0d8c:0024",)"
                                    R"("name":"Ember"})"));
    EXPECT_EQ(lines[2], Json::parse(R"({"event":"removed","type":"mouse","id":"1000:0001",)"
                                    R"("name":"Bench Mouse"})"));
    // Watching alone sends no device write and saves no profile.
    EXPECT_THAT(deviceWrites(), IsEmpty());
    EXPECT_THAT(profileRequests("save"), IsEmpty());
}

TEST_F(WatchTest, WithApplyADeviceThatComesBackGetsTheProfileVerified) {
    writeFile("devices.json", std::string(R"({"mouse": [)") + kBenchMouse + "]}");
    expectDone({"create", "Mine"});
    // pr=500 is recorded in Mine, the profile whose settings watch --apply restores below.
    expectDone({"set", "mouse", "pr=500"});
    startWatch({"watch", "--apply", "--json", "--count", "3"});

    writeFile("devices.json", "{}");
    EXPECT_EQ(waitForLines(2)[1]["event"], "removed");
    // Back from its first settings, as a device without on-board memory is.
    writeFile("devices.json", std::string(R"({"mouse": [)") + kBenchMouse + "]}");

    const ProcessResult result = finishWatch();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto lines = waitForLines(4);
    EXPECT_EQ(lines[2]["event"], "arrived");
    EXPECT_EQ(lines[3]["event"], "restored");
    EXPECT_EQ(lines[3]["id"], "1000:0001");
    // The restored line counts the writes sent, at least one. Afterwards the mouse reads pr 500
    // again.
    EXPECT_GE(lines[3]["writes"].get<int>(), 1);
    EXPECT_EQ(runJson({"get", "mouse"})["configuration"]["pr"], 500);
}

#ifndef _WIN32
TEST_F(WatchTest, AnInterruptEndsItCleanly) {
    writeFile("devices.json", "{}");
    const std::string program = programPath().string();
    const std::string output = file("watch.out").string();
    // Started directly rather than through runProcess, so the test holds the process id to signal;
    // only standard output is redirected.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("watch"),
                               nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Text output: wait for the first line, then interrupt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Polls every 20 ms for the first line end, for up to a minute.
    while (readFile("watch.out").find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THAT(readFile("watch.out"), StartsWith("watching 0 devices"));

    // SIGINT must end watch with a normal exit and code 0, not a death by the signal.
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace veltrimctl::testing
