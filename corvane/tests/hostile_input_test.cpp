// The library runs inside the application: whatever a hand-edited file, a failed set-up or a full
// memory does, an export answers and the process lives on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "corvane.h"
#include "failing_allocator.h"
#include "json.h"
#include "library.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::reply;
using test::Reply;

// The mouse id passed to every mouse export in this file; the first damaged-store case keys its
// settings as "mouse:" followed by it.
constexpr const char* kHostileMouse = "258a:4401";

// A bracket nesting that recursive copies and writers do not survive: 20,000 levels, a 40 KB
// file.
std::string deeplyNested() {
    // Each level is one opening and one closing bracket, so the result is 40,000 characters:
    // 20,000 '[' then 20,000 ']'.
    return std::string(20000, '[') + std::string(20000, ']');
}

// Each test gets a fresh store directory, with the library reset on both sides so that cached
// state never crosses from one test into another.
class HostileInputTest : public testing::Test {
protected:
    void SetUp() override {
        home = test::freshDirectory("hostile");
        test::useStore(home);
        // The reset comes after useStore so that the library starts again against the new
        // directory.
        Library::resetForTests();
    }
    void TearDown() override {
        // The reset comes before the directory is removed; remove_all takes an error_code so that
        // a failed removal cannot throw out of TearDown.
        Library::resetForTests();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // Writes the device-set file and starts afresh with it; returns what the library reported.
    std::string startWithDevices(const std::string& content) {
        // The device set is read when the library sets itself up, so the file and CORVANE_DEVICES
        // must be in place before the reset.
        const fs::path file = home / "devices.json";
        test::writeText(file, content);
        test::setEnv("CORVANE_DEVICES", file.string());
        Library::resetForTests();
        testing::internal::CaptureStderr();
        // Its answer is dropped: this first export triggers the set-up, and only the set-up's
        // report on stderr is returned.
        List("all", "false");
        return testing::internal::GetCapturedStderr();
    }

    fs::path home;
};

struct DamagedStore {
    const char* name;
    const char* file;
    std::string content;
    // The export that loads the damaged file; `write` is one that changes the same store
    // afterwards.
    std::function<Response()> read;
    bool readSucceeds;  // the damaged file is not served: an empty store answers instead
    std::function<Response()> write;
};

TEST_F(HostileInputTest, DamagedOrHostileStoreFilesAreMovedAsideAndNeverServed) {
    // Only the settings case expects its read to succeed, since MouseRGB still answers from an
    // empty settings store. The profile cases answer failure.
    const std::vector<DamagedStore> cases = {
        {"settings nested deeply", "settings.json",
         R"({"devices":{"mouse:258a:4401":{"rgb":{"deep":)" + deeplyNested() + "}}}}",
         [] { return MouseRGB(kHostileMouse, "get", "", "", 0, 0); }, true,
         [] { return MousePollingRate(kHostileMouse, "set", "500"); }},
        {"profiles nested deeply", "profiles.json",
         R"({"profiles":[{"id":1,"json":"{}","deep":)" + deeplyNested() + "}]}",
         [] { return Profile("get", 0, ""); }, false, [] { return Profile("save", 2, "{}"); }},
        {"profile text that is not JSON", "profiles.json",
         R"({"profiles":[{"id":1,"json":"{\"name\":\"A\"}"},{"id":2,"json":"nope"}]})",
         [] { return Profile("get", 0, ""); }, false, [] { return Profile("save", 3, "{}"); }},
        {"profile text that is not an object", "profiles.json",
         R"({"profiles":[{"id":1,"json":"[1,2]"}]})", [] { return Profile("get", 0, ""); }, false,
         [] { return Profile("save", 3, "{}"); }},
        {"profile text nested deeply", "profiles.json",
         R"({"profiles":[{"id":1,"json":"{\"a\":)" + deeplyNested() + "}\"}]}",
         [] { return Profile("get", 0, ""); }, false, [] { return Profile("save", 3, "{}"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home / c.file;
        fs::path aside = file;
        aside += ".corrupt";
        // Earlier cases may have left asides behind, so this picks the first free name. Trace: the
        // first profiles case expects profiles.json.corrupt, the next profiles.json.corrupt.1,
        // then .corrupt.2. The test relies on the library numbering the same way.
        for (int n = 1; fs::exists(aside); ++n) {
            aside = file;
            aside += ".corrupt." + std::to_string(n);
        }
        test::writeText(file, c.content);
        // Resetting drops any cached store, so the next export must load the damaged file from
        // disk.
        Library::resetForTests();

        testing::internal::CaptureStderr();
        Reply read = reply(c.read());
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.success, c.readSucceeds);
        // A read that still succeeds must answer with valid JSON.
        if (read.success) {
            EXPECT_TRUE(Json::accept(read.message));
        }
        EXPECT_NE(reported.find("moved aside"), std::string::npos) << reported;
        // EXPECT_TRUE on the comparison keeps the 40 KB content out of any failure message.
        EXPECT_TRUE(test::readText(aside) == c.content);

        // The next change starts a fresh file and leaves the damaged one where it was put.
        EXPECT_TRUE(reply(c.write()).success);
        // The written file must parse again, while the aside keeps the damaged bytes unchanged.
        EXPECT_TRUE(Json::accept(test::readText(file)));
        EXPECT_TRUE(test::readText(aside) == c.content);
    }
}

TEST_F(HostileInputTest, ProfileTextsThatALoadWouldRefuseAreNotSaved) {
    const std::string deep = "{\"a\":" + deeplyNested() + "}";
    // Nesting 20,000 levels deep must be refused at save time, so that no later load meets it.
    EXPECT_FALSE(reply(Profile("save", 1, deep.c_str())).success);
    // Nesting as deep as real profiles and well beyond still saves.
    const std::string fifty = "{\"a\":" + std::string(50, '[') + std::string(50, ']') + "}";
    EXPECT_TRUE(reply(Profile("save", 2, fifty.c_str())).success);
    Library::resetForTests();
    // After a reset the text comes back from disk exactly as saved, wrapped in a one-element list.
    EXPECT_TRUE(reply(Profile("get", 0, "")).message == "[" + fifty + "]");
}

TEST_F(HostileInputTest, ADeeplyNestedDeviceSetIsReportedAndListsNothing) {
    const std::string reported = startWithDevices(
        R"({"keyboard":[{"vid_pid":"2000:0001","name":"K","deep":)" + deeplyNested() + "}]}");
    EXPECT_NE(reported.find("nested deeper than"), std::string::npos) << reported;
    Reply listed = reply(List("all", "false"));
    // The set-up fails, yet List still answers with all three device lists present and empty.
    EXPECT_FALSE(listed.success);
    EXPECT_EQ(Json::parse(listed.message),
              Json::parse(R"({"mouse": [], "keyboard": [], "headset": []})"));
}

struct BadInitial {
    const char* name;
    const char* devices;
    const char* reported;  // names the device and the member
};

// Each text in `reported` must appear in stderr, and List must then fail, because the whole device
// set is refused.
TEST_F(HostileInputTest, InitialSettingsMustFitTheDevicesOptions) {
    const std::vector<BadInitial> cases = {
        {"lighting without mode",
         R"({"keyboard":[{"vid_pid":"2000:0001","name":"K","initial":{"rgb":{}}}]})",
         R"(keyboard[0] "2000:0001".initial.rgb: "mode" must be a text)"},
        {"mode not offered",
         R"({"mouse":[{"vid_pid":"1000:0001","name":"M","initial":
            {"rgb":{"mode":"disco","colors":[],"speed":null,"brightness":null},
             "pr":1000,"dpi":"ff0000:400"}}]})",
         R"(mouse[0] "1000:0001".initial.rgb: unknown mode "disco")"},
        {"colour count",
         R"({"keyboard":[{"vid_pid":"2000:0001","name":"K","initial":
            {"rgb":{"mode":"static","colors":[],"speed":null,"brightness":1}}}]})",
         R"(keyboard[0] "2000:0001".initial.rgb: the mode takes 1 colours)"},
        {"speed missing where the mode has speeds",
         R"({"keyboard":[{"vid_pid":"2000:0001","name":"K","initial":
            {"rgb":{"mode":"breathing","colors":["ff0000"],"speed":null,"brightness":1}}}]})",
         R"(keyboard[0] "2000:0001".initial.rgb: unsupported speed)"},
        {"polling rate not offered",
         R"({"mouse":[{"vid_pid":"1000:0001","name":"M","initial":
            {"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null},
             "pr":333,"dpi":"ff0000:400"}}]})",
         R"(mouse[0] "1000:0001".initial.pr: unsupported polling rate 333)"},
        {"DPI out of range",
         R"({"mouse":[{"vid_pid":"1000:0001","name":"M","initial":
            {"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null},
             "pr":1000,"dpi":"ff0000:50"}}]})",
         R"(mouse[0] "1000:0001".initial.dpi: DPI 50 outside 100 to 26000)"},
        {"headset value missing",
         R"({"headset":[{"vid_pid":"3000:0001","name":"H","initial":
            {"speaker":{"mute":0,"left_channel_volume":1,"right_channel_volume":1},
             "mic":{"mute":0,"volume":1}}}]})",
         R"(headset[0] "3000:0001".initial.speaker: "volume" must be an integer)"},
        {"headset value out of range",
         R"({"headset":[{"vid_pid":"3000:0001","name":"H","initial":
            {"speaker":{"mute":0,"volume":101,"left_channel_volume":1,"right_channel_volume":1},
             "mic":{"mute":0,"volume":1}}}]})",
         R"(headset[0] "3000:0001".initial.speaker: "volume" 101 outside 0 to 100)"},
        {"palette colour not hexadecimal",
         R"({"mouse":[{"vid_pid":"1000:0001","name":"M","rgb":{"predefined_colors":["red"],
            "modes":{"static":{"color_spots":1,"speed":[],"brightness":[]}}}}]})",
         R"(mouse[0] "1000:0001".rgb.predefined_colors: must be a list of six-digit hex colours)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reported = startWithDevices(c.devices);
        EXPECT_NE(reported.find(c.reported), std::string::npos) << reported;
        EXPECT_FALSE(reply(List("all", "false")).success);
    }
    // The same forms with fitting values are accepted.
    startWithDevices(R"({"headset":[{"vid_pid":"3000:0001","name":"H","initial":
        {"speaker":{"mute":1,"volume":100,"left_channel_volume":0,"right_channel_volume":7},
         "mic":{"mute":0,"volume":1}}}]})");
    // The headset case with values inside their ranges loads, and the value 7 set as its initial
    // right channel volume reads back.
    EXPECT_TRUE(reply(List("all", "false")).success);
    EXPECT_EQ(
        Json::parse(reply(Headset("get", "all", 0)).message)["speaker"]["right_channel_volume"], 7);
}

// Each slider should start at the middle of its range. Volume: (5e18 + 9e18) / 2 = 7e18, but the
// sum 1.4e19 is beyond the int64 maximum of about 9.22e18. Mic: the exact middle is -7e18 - 0.5,
// which is expected as -7e18.
TEST_F(HostileInputTest, InitialValuesInTheMiddleOfHugeRangesStayInRange) {
    startWithDevices(R"({"headset":[{"vid_pid":"3000:0001","name":"H","settings":{
        "volume":{"key":"volume","type":"slider","min_value":5000000000000000000,
                  "max_value":9000000000000000000},
        "mic_volume":{"key":"mic_volume","type":"slider","min_value":-9000000000000000000,
                      "max_value":-5000000000000000001}}}]})");
    Json state = Json::parse(reply(Headset("get", "all", 0)).message);
    EXPECT_EQ(state["speaker"]["volume"].get<std::int64_t>(), 7000000000000000000);
    EXPECT_EQ(state["mic"]["volume"].get<std::int64_t>(), -7000000000000000000);
}

#if !defined(_WIN32)
// The library cannot start (here: no store directory can be found, as in a process whose working
// directory was removed and that has no home): every export still answers, each with its own text.
TEST_F(HostileInputTest, AFailedSetUpAnswersEachExportWithItsOwnText) {
    const fs::path gone = test::freshDirectory("gone");
    const fs::path previous = fs::current_path();
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    test::unsetEnv("CORVANE_HOME");
    test::unsetEnv("HOME");
    test::unsetEnv("XDG_DATA_HOME");
    // The working directory is removed after entering it. With HOME, XDG_DATA_HOME and
    // CORVANE_HOME also unset, no place for the store is left.
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    fs::remove(gone);
    Library::resetForTests();

    testing::internal::CaptureStderr();
    Response rgb = MouseRGB(kHostileMouse, "get", "", "", 0, 0);
    Response pr = MousePollingRate(kHostileMouse, "get", "");
    Response dpi = MouseDPI(kHostileMouse, "get", "");
    const std::string reported = testing::internal::GetCapturedStderr();

    // The directory and environment are restored before any assertion, so that a failure cannot
    // leave them changed.
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    if (home) test::setEnv("HOME", savedHome);
    if (xdg) test::setEnv("XDG_DATA_HOME", savedXdg);

    // Read only after all three calls, as the mouse repository does.
    for (const auto& [answer, name] :
         {std::pair{rgb, "MouseRGB"}, std::pair{pr, "MousePollingRate"},
          std::pair{dpi, "MouseDPI"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(answer.dSuccess, 0);
        ASSERT_NE(answer.dMessage, nullptr);
        // An rfind at position 0 tests for a prefix: each message must start with "error: " and
        // then its own export's name.
        EXPECT_EQ(std::string(answer.dMessage).rfind(std::string("error: ") + name + ":", 0), 0u)
            << answer.dMessage;
    }
    // Distinct pointers show that each export answers from its own buffer, so a later call does
    // not overwrite an earlier answer.
    EXPECT_NE(rgb.dMessage, pr.dMessage);
    EXPECT_NE(pr.dMessage, dpi.dMessage);
    // The set-up failure is reported on stderr, and the report names MouseDPI.
    EXPECT_NE(reported.find("MouseDPI"), std::string::npos) << reported;
}
#endif

struct Request {
    const char* name;
    // The n-th attempt's text argument, made before allocations start to fail.
    std::function<std::string(int)> text;
    std::function<Response(const char*)> call;
};

// The n-th allocation of a request fails, for n from 0 until the request needs fewer. Whatever
// fails, the export answers without throwing and the store stays readable.
TEST_F(HostileInputTest, RunningOutOfMemoryNeverThrowsOutOfAnExport) {
    // Used by requests that take no text argument; the call ignores the empty string.
    auto none = [](int) { return std::string(); };
    const std::vector<Request> cases = {
        {"set-up and List", none, [](const char*) { return List("all", "false"); }},
        {"Profile save", [](int n) { return "{\"name\":\"P" + std::to_string(n) + "\"}"; },
         [](const char* text) { return Profile("save", 1, text); }},
        {"Profile get", none, [](const char*) { return Profile("get", 0, ""); }},
        {"Headset set", [](int n) { return std::to_string(n % 101); },
         [](const char* value) { return Headset("set", "volume", std::atoi(value)); }},
        {"KeyboardRGB set", [](int n) { return std::string(n % 2 ? "ff0000" : "00ff00"); },
         [](const char* color) { return KeyboardRGB("2ea8:2123", "set", "static", color, 0, 3); }},
        {"MouseRGB get", none,
         [](const char*) { return MouseRGB(kHostileMouse, "get", "", "", 0, 0); }},
        {"MouseDPI set", [](int n) { return "ff0000:" + std::to_string(100 + 100 * (n % 200)); },
         [](const char* stages) { return MouseDPI(kHostileMouse, "set", stages); }},
        {"MousePollingRate get", none,
         [](const char*) { return MousePollingRate(kHostileMouse, "get", ""); }},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case resets the library on every attempt, so that each attempt's allocations
        // include the whole set-up.
        const bool setUp = &c == &cases.front();
        // The counter `n` picks which allocation fails. The loop ends at the first attempt where
        // no allocation was failed, meaning the request needed fewer than n + 1 allocations and
        // must then have succeeded.
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 200000) << "the request never completed";
            // Where only the first allocation can be chosen, the second round fails none.
            const bool inject = n == 0 || test::canFailAnyAllocation();
            if (setUp) Library::resetForTests();
            // The text is built before injection starts, so that its own allocation does not use
            // up the count.
            const std::string text = c.text(n);
            Response answer{};
            bool threw = false;
            // The text generators vary the argument with `n`: volume runs 0 to 100, DPI 100 to
            // 20,000, and the colour alternates.
            if (inject) test::failAllocation(n);
            try {
                answer = c.call(text.c_str());
            } catch (...) {
                threw = true;
            }
            // This is called after every injected attempt, threw or not, because each
            // failAllocation needs its matching stop to restore normal allocation and leak checks.
            const bool failed = inject && test::stopFailingAllocations();
            ASSERT_FALSE(threw) << "an exception left the export at allocation " << n;
            ASSERT_NE(answer.dMessage, nullptr) << "allocation " << n;
            // Copying into a std::string reads the message up to its terminating null, so a
            // message that cannot be read shows here.
            std::string message = answer.dMessage;  // readable
            // When no allocation was failed, the request ran normally and must report success.
            if (!failed) {
                EXPECT_EQ(answer.dSuccess, 1) << message;
                break;
            }
        }
    }
    // The captured stderr, where the failed requests report, is discarded.
    testing::internal::GetCapturedStderr();
    // What the successful requests stored is intact and reads back.
    Library::resetForTests();
    Json profiles = Json::parse(reply(Profile("get", 0, "")).message);
    // Only the "Profile save" case writes profile 1, so after a reset exactly one profile must
    // read back from disk.
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_TRUE(Json::accept(test::readText(home / "settings.json")));
}

}  // namespace
}  // namespace corvane
