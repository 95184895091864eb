/*
 * Drives the library through its exported request functions and checks their answers and the files
 * they leave. It covers device listing and options, set-then-get round trips across a restart,
 * rejected requests, the profile store and its skipped writes, damaged store files, injected
 * faults, the request log, latency, a device set file, two writing processes, and the built
 * library loaded by path. Each fixture test starts from an empty store directory and a reset
 * library, and restart() resets the library again so the next request reads from the files as a
 * new process would.
 */
#include "corvane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "fault_plan.h"
#include "json.h"
#include "library.h"
#include "platform.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::reply;
using test::Reply;

// The demo mouse's and keyboard's vid_pid as List answers them; device requests name a device by
// it.
constexpr const char* kMouse = "258a:4401";
constexpr const char* kKeyboard = "2ea8:2123";

// Each test gets an empty store and a library that starts as in a new process.
class CorvaneTest : public testing::Test {
protected:
    // The store directory is selected before the reset, so the reset library starts over that
    // empty directory and not one left from an earlier test.
    void SetUp() override {
        home = test::freshDirectory("store");
        test::useStore(home);
        Library::resetForTests();
    }
    // Reset first so nothing of this test's state reaches the next; the error_code overload keeps
    // a failed removal from failing the test.
    void TearDown() override {
        Library::resetForTests();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    // What a new process would see.
    static void restart() { Library::resetForTests(); }

    fs::path home;
};

// Throws when the message is not JSON, so a test that parses a non-JSON answer fails there.
Json parsed(const Reply& r) {
    return Json::parse(r.message);
}

TEST_F(CorvaneTest, ListsTheDemoDevicesByKind) {
    Reply all = reply(List("all", "false"));
    EXPECT_TRUE(all.success);
    EXPECT_EQ(parsed(all), Json::parse(R"({
        "mouse": [{"vid_pid": "258a:4401", "name": "Vireo Strike GEN 1"}],
        "keyboard": [{"vid_pid": "2ea8:2123", "name": "Grandstand Lattice Keys"}],
        "headset": [{"vid_pid": "0d8c:0024", "name": "Ember Chorus GEN 2"}]})"));
    EXPECT_EQ(
        parsed(reply(List("keyboard", "false"))),
        Json::parse(
            R"({"keyboard": [{"vid_pid": "2ea8:2123", "name": "Grandstand Lattice Keys"}]})"));
    // An unknown kind is refused rather than answered with an empty list.
    EXPECT_FALSE(reply(List("printer", "false")).success);
}

TEST_F(CorvaneTest, OptionsCoverWhatTheDefaultProfileUses) {
    Json mouseRgb = parsed(reply(MouseRGB(kMouse, "config", "", "", 0, 0)));
    EXPECT_TRUE(mouseRgb["modes"].contains("colorful_streaming"));
    EXPECT_FALSE(mouseRgb["predefined_colors"].empty());

    Json keyboardRgb = parsed(reply(KeyboardRGB(kKeyboard, "config", "", "", 0, 0)));
    const Json& surfing = keyboardRgb["modes"]["center_surfing"];
    // The default profile's speed and brightness values must be among those offered for this mode.
    EXPECT_NE(std::find(surfing["speed"].begin(), surfing["speed"].end(), 3),
              surfing["speed"].end());
    EXPECT_NE(std::find(surfing["brightness"].begin(), surfing["brightness"].end(), 5),
              surfing["brightness"].end());
    EXPECT_EQ(keyboardRgb["modes"]["static"]["color_spots"], 1);
    EXPECT_EQ(keyboardRgb["modes"]["off"]["color_spots"], 0);

    // The polling rate options are an array of texts, not of numbers.
    EXPECT_EQ(parsed(reply(MousePollingRate(kMouse, "config", ""))),
              Json::parse(R"(["125", "250", "500", "1000"])"));
    Json dpi = parsed(reply(MouseDPI(kMouse, "config", "")));
    EXPECT_EQ(dpi["min_value"], 100);
    EXPECT_EQ(dpi["max_value"], 26000);
    EXPECT_EQ(dpi["dpi_slots"], 6);

    Json settings = parsed(reply(Headset("config", "", 0)))["settings"];
    std::vector<std::string> keys;
    for (const auto& [name, setting] : settings.items()) keys.push_back(setting["key"]);
    // The expected keys are compared in the order items() visits the settings.
    EXPECT_EQ(keys, (std::vector<std::string>{"mute", "volume", "left_channel_volume",
                                              "right_channel_volume", "mic_mute", "mic_volume"}));
}

TEST_F(CorvaneTest, FreshDevicesAnswerTheDefaultProfileSettings) {
    EXPECT_EQ(
        parsed(reply(MouseRGB(kMouse, "get", "", "", 0, 0))),
        Json::parse(
            R"({"mode": "colorful_streaming", "colors": [], "speed": 3, "brightness": null})"));
    // The polling rate is answered as plain text, not as a JSON value.
    EXPECT_EQ(reply(MousePollingRate(kMouse, "get", "")).message, "1000");
    // The DPI setting is answered as one JSON string of colour:value pairs, one pair per slot.
    EXPECT_EQ(parsed(reply(MouseDPI(kMouse, "get", ""))),
              "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");
    EXPECT_EQ(parsed(reply(Headset("get", "all", 0))),
              Json::parse(R"({"speaker": {"mute": 0, "volume": 100, "left_channel_volume": 100,
                              "right_channel_volume": 100}, "mic": {"mute": 0, "volume": 30}})"));
}

// One set request, the get that reads it back, and the check applied to that get's answer before
// and after a restart.
struct RoundTrip {
    const char* name;
    std::function<Response()> set;
    std::function<Response()> get;
    std::function<void(const Reply&)> check;
};

TEST_F(CorvaneTest, SetIsWhatGetAnswersAlsoAfterARestart) {
    // Every case changes a different part of some device, so the checks after the loop can see
    // whether an earlier case's setting outlived the later ones.
    const std::vector<RoundTrip> cases = {
        {"mouse lighting", [] { return MouseRGB(kMouse, "set", "wave", "00ff00,0000FF", 2, 4); },
         [] { return MouseRGB(kMouse, "get", "", "", 0, 0); },
         [](const Reply& r) {
             // The colours were sent as "00ff00,0000FF" and come back lower-cased.
             EXPECT_EQ(
                 parsed(r),
                 Json::parse(
                     R"({"mode":"wave","colors":["00ff00","0000ff"],"speed":2,"brightness":4})"));
         }},
        {"keyboard lighting", [] { return KeyboardRGB(kKeyboard, "set", "off", "", 0, 0); },
         [] { return KeyboardRGB(kKeyboard, "get", "", "", 0, 0); },
         [](const Reply& r) {
             EXPECT_EQ(parsed(r),
                       Json::parse(R"({"mode":"off","colors":[],"speed":null,"brightness":null})"));
         }},
        {"keyboard static", [] { return KeyboardRGB(kKeyboard, "set", "static", "8000ff", 0, 2); },
         [] { return KeyboardRGB(kKeyboard, "get", "", "", 0, 0); },
         [](const Reply& r) {
             EXPECT_EQ(parsed(r),
                       Json::parse(
                           R"({"mode":"static","colors":["8000ff"],"speed":null,"brightness":2})"));
         }},
        {"dpi", [] { return MouseDPI(kMouse, "set", "FF0000:100,00ff00:26000"); },
         [] { return MouseDPI(kMouse, "get", ""); },
         [](const Reply& r) { EXPECT_EQ(parsed(r), "ff0000:100,00ff00:26000"); }},
        {"polling rate", [] { return MousePollingRate(kMouse, "set", "250"); },
         [] { return MousePollingRate(kMouse, "get", ""); },
         [](const Reply& r) { EXPECT_EQ(r.message, "250"); }},
        {"speaker", [] { return Headset("set", "left_channel_volume", 12); },
         [] { return Headset("get", "all", 0); },
         [](const Reply& r) { EXPECT_EQ(parsed(r)["speaker"]["left_channel_volume"], 12); }},
        {"speaker mute", [] { return Headset("set", "mute", 1); },
         [] { return Headset("get", "all", 0); },
         [](const Reply& r) { EXPECT_EQ(parsed(r)["speaker"]["mute"], 1); }},
        {"microphone", [] { return Headset("set", "mic_volume", 77); },
         [] { return Headset("get", "all", 0); },
         [](const Reply& r) {
             EXPECT_EQ(parsed(r)["mic"], Json::parse(R"({"mute":0,"volume":77})"));
         }},
    };
    for (const auto& c : cases) {
        // Names the case in any failure, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(reply(c.set()).success);
        Reply now = reply(c.get());
        EXPECT_TRUE(now.success);
        c.check(now);
        // After the restart the second check can only pass if the set reached the files.
        restart();
        c.check(reply(c.get()));
    }
    // The settings of the other cases were kept too: each set changed only its own part.
    EXPECT_EQ(reply(MousePollingRate(kMouse, "get", "")).message, "250");
    EXPECT_EQ(parsed(reply(Headset("get", "all", 0)))["speaker"]["left_channel_volume"], 12);
}

struct Rejected {
    const char* name;
    std::function<Response()> set;
};

// Each case must fail, and together they must leave every answer and the settings file as they
// were.
TEST_F(CorvaneTest, RejectedRequestsAnswerFalseAndChangeNothing) {
    const std::vector<Rejected> cases = {
        {"unknown mode", [] { return MouseRGB(kMouse, "set", "disco", "", 0, 0); }},
        {"colour count", [] { return MouseRGB(kMouse, "set", "wave", "ff0000", 1, 1); }},
        {"bad colour", [] { return KeyboardRGB(kKeyboard, "set", "static", "#ff000", 0, 1); }},
        {"speed not offered",
         [] { return KeyboardRGB(kKeyboard, "set", "center_surfing", "", 9, 5); }},
        {"speed on a mode without", [] { return KeyboardRGB(kKeyboard, "set", "off", "", 3, 0); }},
        {"unknown device", [] { return KeyboardRGB("ffff:ffff", "set", "off", "", 0, 0); }},
        {"dpi above max", [] { return MouseDPI(kMouse, "set", "ff0000:26100"); }},
        {"dpi below min", [] { return MouseDPI(kMouse, "set", "ff0000:50"); }},
        {"dpi without value", [] { return MouseDPI(kMouse, "set", "ff0000"); }},
        {"dpi empty", [] { return MouseDPI(kMouse, "set", ""); }},
        {"dpi over slots",
         [] {
             return MouseDPI(
                 kMouse, "set",
                 "ff0000:400,ff0000:400,ff0000:400,ff0000:400,ff0000:400,ff0000:400,ff0000:400");
         }},
        {"rate not offered", [] { return MousePollingRate(kMouse, "set", "300"); }},
        {"rate not a number", [] { return MousePollingRate(kMouse, "set", "fast"); }},
        {"volume above range", [] { return Headset("set", "volume", 101); }},
        {"mute above range", [] { return Headset("set", "mic_mute", 2); }},
        {"unknown setting", [] { return Headset("set", "bass", 3); }},
        {"unknown command", [] { return MousePollingRate(kMouse, "reset", ""); }},
        {"unknown profile command", [] { return Profile("list", 0, ""); }},
        {"null command", [] { return Headset(nullptr, nullptr, 0); }},
    };
    // All the get answers joined into one text, so a single comparison shows whether any of them
    // changed.
    auto snapshot = [] {
        return reply(MouseRGB(kMouse, "get", "", "", 0, 0)).message +
               reply(KeyboardRGB(kKeyboard, "get", "", "", 0, 0)).message +
               reply(MouseDPI(kMouse, "get", "")).message +
               reply(MousePollingRate(kMouse, "get", "")).message +
               reply(Headset("get", "all", 0)).message + reply(Profile("get", 0, "")).message;
    };
    const std::string before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = reply(c.set());
        EXPECT_FALSE(r.success);
        EXPECT_FALSE(r.nullMessage);
        // A refusal carries a message, neither null nor empty.
        EXPECT_FALSE(r.message.empty());
    }
    EXPECT_EQ(snapshot(), before);
    // Not even an unchanged document may be written for a refused set.
    EXPECT_FALSE(fs::exists(home / "settings.json"));
}

TEST_F(CorvaneTest, ProfilesAreStoredAsSavedAndSurviveARestart) {
    // An empty store answers failure rather than an empty array.
    EXPECT_FALSE(reply(Profile("get", 0, "")).success);

    // Non-ASCII text is kept byte for byte.
    const std::string one = R"({"id":1,"name":"Jeu 🎮 é","priority":1})";
    const std::string two = R"({"id": 2, "name": "Work"})";
    EXPECT_TRUE(reply(Profile("save", 1, one.c_str())).success);
    EXPECT_TRUE(reply(Profile("save", 2, two.c_str())).success);
    // The list joins the saved texts unchanged, in first-saved order; the second keeps its spaces,
    // so nothing is reformatted.
    EXPECT_EQ(reply(Profile("get", 0, "")).message, "[" + one + "," + two + "]");

    const std::string renamed = R"({"id":1,"name":"Renamed"})";
    EXPECT_TRUE(reply(Profile("save", 1, renamed.c_str())).success);
    restart();
    Reply stored = reply(Profile("get", 0, ""));
    EXPECT_TRUE(stored.success);
    // Replacing profile 1 keeps it in its first place, ahead of 2.
    EXPECT_EQ(stored.message, "[" + renamed + "," + two + "]");

    EXPECT_TRUE(reply(Profile("delete", 1, "")).success);
    // Deleting an id that is no longer stored answers false.
    EXPECT_FALSE(reply(Profile("delete", 1, "")).success);
    restart();
    EXPECT_EQ(reply(Profile("get", 0, "")).message, "[" + two + "]");
    EXPECT_TRUE(reply(Profile("delete", 2, "")).success);
    // With the last profile deleted the store is empty again and get fails, as before the first
    // save.
    EXPECT_FALSE(reply(Profile("get", 0, "")).success);
}

TEST_F(CorvaneTest, MalformedProfilesAreRefused) {
    for (const char* text :
         {"{", "", "[1]", "\"name\"", "{\"name\":\"x\"} trailing", "{\"a\":\"\xC3\x28\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(reply(Profile("save", 3, text)).success);
    }
    EXPECT_FALSE(reply(Profile("save", 3, nullptr)).success);
    EXPECT_FALSE(reply(Profile("get", 0, "")).success);
}

TEST_F(CorvaneTest, SavingAnUnchangedProfileWritesNothing) {
    // A small store is rewritten on each change; from 16 KiB on, changes go to the journal.
    for (const int padding : {0, 17 * 1024}) {
        SCOPED_TRACE(padding);
        // A separate directory per padding, so the second pass does not start from the first
        // pass's files.
        const fs::path store = home / std::to_string(padding);
        test::useStore(store);
        restart();
        // The stamps of both files; unchanged stamps mean neither file was written.
        auto stamps = [&] {
            return std::vector{platform::stamp(store / "profiles.json"),
                               platform::stamp(store / "profiles.journal")};
        };
        const std::string one = test::savedText(1, padding);
        ASSERT_TRUE(reply(Profile("save", 1, one.c_str())).success);
        ASSERT_TRUE(reply(Profile("save", 2, R"({"name":"B"})")).success);
        const auto first = stamps();
        // Two rounds with a restart between them, so repeats are skipped both by the process that
        // saved and by a fresh one.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(reply(Profile("save", 1, one.c_str())).success);
            EXPECT_TRUE(reply(Profile("save", 2, R"({"name":"B"})")).success);
            // Deleting an id that was never saved answers false and writes nothing.
            EXPECT_FALSE(reply(Profile("delete", 3, "")).success);
            EXPECT_EQ(stamps(), first);
            restart();
        }
        EXPECT_TRUE(reply(Profile("save", 2, R"({"name":"C"})")).success);
        // A real change must reach one of the files.
        EXPECT_NE(stamps(), first);
    }
}

TEST_F(CorvaneTest, ChangesByAnotherProcessAreSeen) {
    ASSERT_TRUE(reply(Profile("save", 1, R"({"name":"A"})")).success);
    // A second process (here: a second library state over the same files) changes the store.
    const std::string fromOther = R"({"profiles":[{"id":1,"json":"{\"name\":\"B\"}"}]})";
    test::writeText(home / "profiles.json.new", fromOther);
    // The rename replaces the file in one step, so no partly written profiles.json is ever read.
    fs::rename(home / "profiles.json.new", home / "profiles.json");
    // Seen without a restart: the next read notices that profiles.json changed.
    EXPECT_EQ(reply(Profile("get", 0, "")).message, R"([{"name":"B"}])");
    // Saving what this process last saw must not skip the write: the store holds something else.
    EXPECT_TRUE(reply(Profile("save", 1, R"({"name":"A"})")).success);
    restart();
    // The save reached the files even though this process had earlier saved the same text.
    EXPECT_EQ(reply(Profile("get", 0, "")).message, R"([{"name":"A"}])");
}

// A store file, the damaged content written into it, a read that must find the damage, and a write
// that must then succeed.
struct Damage {
    const char* file;
    const char* content;
    std::function<Reply()> read;
    std::function<Response()> write;
};

TEST_F(CorvaneTest, ADamagedStoreFileIsMovedAsideNotOverwritten) {
    const std::vector<Damage> cases = {
        {"profiles.json", "{\"profiles\": [{\"id\": 1, \"json\"",
         [] { return reply(Profile("get", 0, "")); }, [] { return Profile("save", 5, "{}"); }},
        {"profiles.json", "[]", [] { return reply(Profile("get", 0, "")); },
         [] { return Profile("save", 5, "{}"); }},
        {"settings.json", "\x01\x02", [] { return reply(MousePollingRate(kMouse, "get", "")); },
         [] { return MousePollingRate(kMouse, "set", "125"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.content);
        const fs::path file = home / c.file;
        fs::path aside = file;
        aside += ".corrupt";
        // The second profiles.json case finds the first case's .corrupt file already there, so its
        // copy must go to ".corrupt.1".
        const bool earlier = fs::exists(aside);
        test::writeText(file, c.content);
        restart();
        // A read alone moves the damaged file aside; no write is needed.
        c.read();  // finds the damage
        fs::path expected = aside;
        if (earlier) expected += ".1";
        EXPECT_EQ(test::readText(expected), c.content);
        EXPECT_TRUE(reply(c.write()).success);
        // The write leaves a parseable file where the damaged one was.
        EXPECT_TRUE(Json::accept(test::readText(file)));
    }
    // The first damaged profile store is still where it was put, not replaced by the second one.
    EXPECT_EQ(test::readText(home / "profiles.json.corrupt"), cases[0].content);
    // The second case's save into an emptied store leaves profile 5 with "{}" as the only profile.
    EXPECT_EQ(reply(Profile("get", 0, "")).message, "[{}]");
}

TEST_F(CorvaneTest, InjectedFaultsAlterOnlyTheNamedAnswers) {
    // Each entry names export:command, either side possibly "*", and the fault applied to that
    // answer.
    test::setEnv(
        "CORVANE_FAULTS",
        "MouseDPI:get=flag_false, Profile:get=non_json,MouseRGB:*=null_message,"
        "Headset:get=bad_utf8,KeyboardRGB:config=wrong_shape,MousePollingRate:set=flag_false,"
        "*:delete=wrong_shape,Headset:config=empty,List:all=slow");
    test::setEnv("CORVANE_SLOW_MS", "150");
    // The plan is read when the library starts, so the restart picks up the variables just set.
    restart();
    Reply dpi = reply(MouseDPI(kMouse, "get", ""));
    EXPECT_FALSE(dpi.success);
    // flag_false turns success to false but keeps the correct message.
    EXPECT_EQ(parsed(dpi), "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400");
    // Only the named command is affected; config of the same export answers normally.
    EXPECT_TRUE(reply(MouseDPI(kMouse, "config", "")).success);

    ASSERT_TRUE(reply(Profile("save", 1, "{}")).success);
    Reply profiles = reply(Profile("get", 0, ""));
    EXPECT_TRUE(profiles.success);
    // non_json keeps success but gives a message that does not parse.
    EXPECT_FALSE(Json::accept(profiles.message));

    Reply lighting = reply(MouseRGB(kMouse, "get", "", "", 0, 0));
    EXPECT_TRUE(lighting.success);
    // "MouseRGB:*" alters every MouseRGB command, so get answers a null message.
    EXPECT_TRUE(lighting.nullMessage);

    Reply headset = reply(Headset("get", "all", 0));
    EXPECT_FALSE(Json::accept(headset.message));
    // The raw 0xC3 byte is left in the message, which is what makes it invalid.
    EXPECT_NE(headset.message.find('\xC3'), std::string::npos);

    // Config, normally an object of modes, is answered as an array; get on the same export is
    // untouched.
    EXPECT_TRUE(parsed(reply(KeyboardRGB(kKeyboard, "config", "", "", 0, 0))).is_array());
    EXPECT_TRUE(parsed(reply(KeyboardRGB(kKeyboard, "get", "", "", 0, 0))).is_object());
    // "*:delete" alters delete for any export; here the delete answer is an object.
    EXPECT_TRUE(parsed(reply(Profile("delete", 1, ""))).is_object());

    Reply empty = reply(Headset("config", "", 0));
    EXPECT_TRUE(empty.success);
    // "empty" is a non-null message of length zero, unlike null_message.
    EXPECT_FALSE(empty.nullMessage);
    EXPECT_EQ(empty.message, "");

    const auto start = std::chrono::steady_clock::now();
    Reply slow = reply(List("all", "false"));
    // "slow" delays the answer by CORVANE_SLOW_MS, 150 ms here, but leaves its content intact.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(parsed(slow)["mouse"][0]["vid_pid"], kMouse);

    // The request is still carried out; only its answer is altered.
    EXPECT_FALSE(reply(MousePollingRate(kMouse, "set", "500")).success);
    EXPECT_EQ(reply(MousePollingRate(kMouse, "get", "")).message, "500");
    // The faulted delete above still removed profile 1, so this delete finds nothing.
    EXPECT_FALSE(reply(Profile("delete", 1, "")).success);
}

TEST(FaultPlanTest, ParsesEntriesAndRefusesMalformedOnes) {
    FaultPlan plan =
        FaultPlan::parse("MouseDPI:get=flag_false,*:config=non_json,Headset:*=null_message");
    EXPECT_EQ(plan.find("MouseDPI", "get"), Fault::FlagFalse);
    EXPECT_EQ(plan.find("MouseRGB", "config"), Fault::NonJson);
    EXPECT_EQ(plan.find("Headset", "set"), Fault::NullMessage);
    // A pair matching no entry has no fault.
    EXPECT_EQ(plan.find("MouseDPI", "set"), std::nullopt);
    EXPECT_TRUE(FaultPlan::parse("").empty());
    for (const char* text : {"MouseDPI=flag_false", "MouseDPI:get", "MouseDPI:get=explode",
                             ":get=flag_false", "MouseDPI:=flag_false"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FaultPlan::parse(text), std::invalid_argument);
    }
}

TEST_F(CorvaneTest, RequestLogHoldsEveryRequestAsOneJsonLine) {
    const fs::path log = home / "requests.log";
    // An existing line that must survive: the log is appended to, not truncated.
    test::writeText(log, "{\"export\":\"earlier\"}\n");
    test::setEnv("CORVANE_LOG", log.string());
    restart();
    // The requests' results are not checked; only what the log records matters here.
    Profile("get", 0, "");
    MousePollingRate(kMouse, "get", "");
    KeyboardRGB(kKeyboard, "set", "static", "ff0000", 0, -5);
    Profile("save", 7, "{\"name\":\"Café\"}");
    // A null text is logged as null in both "args" and "bytes".
    Headset("set", nullptr, 3);
    // The invalid byte is logged as a replacement character, while "bytes" still counts the one
    // byte that was passed.
    List("all", "\xFF");
    const std::string expected =
        "{\"export\":\"earlier\"}\n"
        R"({"export":"Profile","args":["get",0,""],"bytes":[3,null,0]})"
        "\n"
        R"({"export":"MousePollingRate","args":["258a:4401","get",""],"bytes":[9,3,0]})"
        "\n"
        R"({"export":"KeyboardRGB","args":["2ea8:2123","set","static","ff0000",0,-5],"bytes":[9,3,6,6,null,null]})"
        "\n"
        R"({"export":"Profile","args":["save",7,"{\"name\":\"Café\"}"],"bytes":[4,null,16]})"
        "\n"
        R"({"export":"Headset","args":["set",null,3],"bytes":[3,null,null]})"
        "\n"
        R"({"export":"List","args":["all","�"],"bytes":[3,1]})"
        "\n";
    EXPECT_EQ(test::readText(log), expected);
}

TEST_F(CorvaneTest, LatencyDelaysEveryAnswer) {
    test::setEnv("CORVANE_LATENCY_MS", "60");
    restart();
    const auto start = std::chrono::steady_clock::now();
    List("all", "false");
    Profile("get", 0, "");
    // Two answers at 60 ms each take at least 120 ms; the bound is set lower than that.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(100));  // timer granularity
}

TEST_F(CorvaneTest, ADeviceSetFileReplacesTheDemoDevices) {
    Json set{{"mouse", Json::array()}, {"keyboard", Json::array()}};
    // Sixty mice make a list longer than the demo set's single mouse.
    for (int i = 0; i < 60; ++i) {
        char id[16];
        // Four lower-case hex digits, so mouse 59 gets id "1000:003b".
        std::snprintf(id, sizeof id, "1000:%04x", i);
        set["mouse"].push_back(Json{{"vid_pid", id}, {"name", "Mouse " + std::to_string(i)}});
    }
    set["keyboard"].push_back(Json::parse(R"({
        "vid_pid": "aaaa:0001", "name": "Tiny",
        "rgb": {"modes": {"glow": {"color_spots": 1, "speed": [7], "brightness": []}}}})"));
    const fs::path file = home / "devices.json";
    test::writeText(file, set.dump());
    test::setEnv("CORVANE_DEVICES", file.string());
    restart();

    Json listed = parsed(reply(List("all", "false")));
    ASSERT_EQ(listed["mouse"].size(), 60u);
    EXPECT_EQ(listed["mouse"][59], Json::parse(R"({"vid_pid": "1000:003b", "name": "Mouse 59"})"));
    // The file has no headset entry, so none is listed.
    EXPECT_TRUE(listed["headset"].empty());
    // The demo devices are no longer known once the file replaces them.
    EXPECT_FALSE(reply(MouseRGB(kMouse, "get", "", "", 0, 0)).success);
    EXPECT_FALSE(reply(Headset("get", "all", 0)).success);

    // Devices given without options take the demo device's options and start from them.
    EXPECT_EQ(parsed(reply(MousePollingRate("1000:003b", "config", ""))).size(), 4u);
    EXPECT_TRUE(reply(MousePollingRate("1000:003b", "set", "125")).success);
    EXPECT_EQ(reply(MousePollingRate("1000:003b", "get", "")).message, "125");
    // The untouched mouse 1000:0000 answers 125, not the 1000 that the demo mouse starts from.
    EXPECT_EQ(reply(MousePollingRate("1000:0000", "get", "")).message,
              "125");  // first offered rate
    Json dpi = parsed(reply(MouseDPI("1000:0000", "get", "")));
    // A device's own default DPI answer must be accepted back as a set.
    EXPECT_TRUE(reply(MouseDPI("1000:0000", "set", dpi.get<std::string>().c_str())).success);

    // The mode's single speed and no brightness give speed 7 and brightness null.
    EXPECT_EQ(
        parsed(reply(KeyboardRGB("aaaa:0001", "get", "", "", 0, 0))),
        Json::parse(R"({"mode": "glow", "colors": ["ff0000"], "speed": 7, "brightness": null})"));
}

TEST_F(CorvaneTest, AnEmptyOrUnreadableDeviceSetListsNothing) {
    const fs::path file = home / "devices.json";
    test::setEnv("CORVANE_DEVICES", file.string());
    for (const char* content :
         {"{}", "{\"mouse\": [{\"name\": \"no id\"}]}", "{\"printer\": []}", "not json"}) {
        SCOPED_TRACE(content);
        test::writeText(file, content);
        restart();
        Reply listed = reply(List("all", "false"));
        // Only "{}" is a readable set with no devices; the rest fail, yet every answer still lists
        // empty kinds.
        EXPECT_EQ(listed.success, std::string(content) == "{}");
        EXPECT_EQ(parsed(listed), Json::parse(R"({"mouse": [], "keyboard": [], "headset": []})"));
        // With no headset in any of these sets, the headset options are refused.
        EXPECT_FALSE(reply(Headset("config", "", 0)).success);
    }
}

TEST_F(CorvaneTest, TwoProcessesWritingAtOnceLoseNothing) {
    test::ChildProcesses children;
    // Two writer processes at once on the same store: ids from 1 and from 101, 40 each, one
    // changing the mouse and the other the headset.
    children.start({"--child", "writer", "1", "40", "mouse"});
    children.start({"--child", "writer", "101", "40", "headset"});
    EXPECT_EQ(children.waitAll(), (std::vector<int>{0, 0}));

    Json profiles = parsed(reply(Profile("get", 0, "")));
    std::set<int> ids;
    for (const auto& profile : profiles) ids.insert(profile["id"].get<int>());
    // 80 distinct ids, 1 to 40 and 101 to 140, so neither process's saves were lost.
    EXPECT_EQ(ids.size(), 80u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 140);
    // The mouse and headset values the writer processes leave.
    EXPECT_EQ(reply(MousePollingRate(kMouse, "get", "")).message, "500");
    EXPECT_EQ(parsed(reply(Headset("get", "all", 0)))["speaker"]["volume"], 42);
}

// The built library in the runtime layout, called through its exports as the application does.
TEST_F(CorvaneTest, TheBuiltLibraryAnswersThroughItsSevenExports) {
    // The library file next to the test executable.
    const fs::path file =
        (test::selfPath().parent_path() / CORVANE_RUNTIME_LIBRARY).lexically_normal();
    void* library = test::loadLibrary(file);
    using Texts2 = Response (*)(const char*, const char*);
    using Texts3 = Response (*)(const char*, const char*, const char*);
    using Lighting =
        Response (*)(const char*, const char*, const char*, const char*, int32_t, int32_t);
    // Each export is looked up by name and called through the signature declared for it.
    auto list = reinterpret_cast<Texts2>(test::findSymbol(library, "List"));
    auto profile = reinterpret_cast<Response (*)(const char*, int32_t, const char*)>(
        test::findSymbol(library, "Profile"));
    auto headset = reinterpret_cast<Response (*)(const char*, const char*, int32_t)>(
        test::findSymbol(library, "Headset"));
    auto keyboardRgb = reinterpret_cast<Lighting>(test::findSymbol(library, "KeyboardRGB"));
    auto mouseRgb = reinterpret_cast<Lighting>(test::findSymbol(library, "MouseRGB"));
    auto mouseDpi = reinterpret_cast<Texts3>(test::findSymbol(library, "MouseDPI"));
    auto mousePr = reinterpret_cast<Texts3>(test::findSymbol(library, "MousePollingRate"));

    EXPECT_EQ(Json::parse(list("all", "false").dMessage)["mouse"][0]["vid_pid"], kMouse);
    EXPECT_TRUE(profile("save", 4, "{\"name\":\"Ü\"}").dSuccess);
    // The message is a C string; non-ASCII text comes back byte for byte.
    EXPECT_STREQ(profile("get", 0, "").dMessage, "[{\"name\":\"Ü\"}]");
    EXPECT_TRUE(headset("set", "volume", 55).dSuccess);
    EXPECT_EQ(Json::parse(headset("get", "all", 0).dMessage)["speaker"]["volume"], 55);
    EXPECT_TRUE(keyboardRgb(kKeyboard, "set", "breathing", "00ff00", 5, 1).dSuccess);
    EXPECT_TRUE(mousePr(kMouse, "set", "125").dSuccess);

    // Each export keeps its own answer: the mouse's three answers are read after all three calls.
    Response rgb = mouseRgb(kMouse, "get", "", "", 0, 0);
    Response pr = mousePr(kMouse, "get", "");
    Response dpi = mouseDpi(kMouse, "get", "");
    Response keyboard = keyboardRgb(kKeyboard, "get", "", "", 0, 0);
    // Each message stays readable after the later calls, so no export's answer is overwritten by
    // another's.
    EXPECT_EQ(Json::parse(rgb.dMessage)["mode"], "colorful_streaming");
    EXPECT_STREQ(pr.dMessage, "125");
    EXPECT_TRUE(Json::parse(dpi.dMessage).is_string());
    EXPECT_EQ(Json::parse(keyboard.dMessage)["mode"], "breathing");
    // dSuccess is compared as the integer 1.
    EXPECT_EQ(rgb.dSuccess, 1);
}

}  // namespace
}  // namespace corvane
