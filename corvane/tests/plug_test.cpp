// Devices plugged in and out by editing the device-set file: what a real device does when it is
// unplugged, plugged back, or the computer sleeps, seen through the exports and by a second
// process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvane.h"
#include "json.h"
#include "library.h"
#include "platform.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::reply;
using test::Reply;

constexpr const char* kPlugMouse = "1000:0001";
constexpr const char* kOtherMouse = "1000:0002";
constexpr const char* kPlugKeyboard = "2000:0001";
constexpr const char* kHeadset = "3000:0001";

// A device of the file with the demo device's options and `members` on top.
Json device(const char* id, const Json& members = Json::object()) {
    Json entry{{"vid_pid", id}, {"name", std::string("Device ") + id}};
    entry.update(members);
    return entry;
}

Json onboard() {
    return Json{{"onboard_memory", true}};
}

// The kind and id of every listed device; List must succeed.
std::vector<std::string> listed() {
    Reply answer = reply(List("all", "false"));
    EXPECT_TRUE(answer.success) << answer.message;
    std::vector<std::string> devices;
    const Json document = Json::parse(answer.message);
    for (const char* kind : {"mouse", "keyboard", "headset"}) {
        for (const auto& entry : document[kind]) {
            devices.push_back(std::string(kind) + " " + entry["vid_pid"].get<std::string>());
        }
    }
    return devices;
}

std::string mouseSettings(const char* id) {
    return reply(MouseRGB(id, "get", "", "", 0, 0)).message + " " +
           reply(MousePollingRate(id, "get", "")).message + " " +
           reply(MouseDPI(id, "get", "")).message;
}

// Moves all three mouse settings away from the initial ones.
void changeMouse(const char* id) {
    EXPECT_TRUE(reply(MouseRGB(id, "set", "static", "00ff00", 0, 2)).success);
    EXPECT_TRUE(reply(MousePollingRate(id, "set", "500")).success);
    EXPECT_TRUE(reply(MouseDPI(id, "set", "ff0000:800")).success);
}

// Each test starts with an empty store and a library that has not read the file yet.
class PlugTest : public testing::Test {
public:
    void SetUp() override { startAfresh(); }
    void TearDown() override {
        Library::resetForTests();
        std::error_code ignored;
        for (const auto& dir : homes) fs::remove_all(dir, ignored);
    }

    void startAfresh() {
        homes.push_back(test::freshDirectory("plug"));
        test::useStore(homes.back());
        file = homes.back() / "devices.json";
        test::setEnv("CORVANE_DEVICES", file.string());
        Library::resetForTests();
    }
    // What a new process would see.
    static void restart() { Library::resetForTests(); }

    // Replaced whole, as a careful writer does: a new file each time, so the change shows in the
    // stamp whatever the clock.
    void writeDevices(const Json& set) const { platform::writeAtomically(file, set.dump()); }

    std::vector<fs::path> homes;
    fs::path file;
};

struct Unplugged {
    const char* name;
    std::function<Response()> request;
    const char* message;
};

TEST_F(PlugTest, DevicesComeAndGoWithTheFile) {
    writeDevices(Json::object());
    EXPECT_EQ(listed(), std::vector<std::string>{});

    writeDevices({{"mouse", {device(kPlugMouse)}},
                  {"keyboard", {device(kPlugKeyboard)}},
                  {"headset", {device(kHeadset)}}});
    EXPECT_EQ(listed(), (std::vector<std::string>{"mouse 1000:0001", "keyboard 2000:0001",
                                                  "headset 3000:0001"}));
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);
    EXPECT_TRUE(reply(Headset("set", "volume", 10)).success);

    // Gone at once: the requests are refused before any List has shown the new set.
    writeDevices({{"mouse", {device(kOtherMouse)}}});
    const char* noMouse = R"(no mouse "1000:0001" is connected)";
    const char* noKeyboard = R"(no keyboard "2000:0001" is connected)";
    const std::vector<Unplugged> cases = {
        {"MouseRGB config", [] { return MouseRGB(kPlugMouse, "config", "", "", 0, 0); }, noMouse},
        {"MouseRGB get", [] { return MouseRGB(kPlugMouse, "get", "", "", 0, 0); }, noMouse},
        {"MouseRGB set", [] { return MouseRGB(kPlugMouse, "set", "off", "", 0, 0); }, noMouse},
        {"MouseDPI config", [] { return MouseDPI(kPlugMouse, "config", ""); }, noMouse},
        {"MouseDPI get", [] { return MouseDPI(kPlugMouse, "get", ""); }, noMouse},
        {"MouseDPI set", [] { return MouseDPI(kPlugMouse, "set", "ff0000:800"); }, noMouse},
        {"MousePollingRate config", [] { return MousePollingRate(kPlugMouse, "config", ""); },
         noMouse},
        {"MousePollingRate get", [] { return MousePollingRate(kPlugMouse, "get", ""); }, noMouse},
        {"MousePollingRate set", [] { return MousePollingRate(kPlugMouse, "set", "500"); },
         noMouse},
        {"KeyboardRGB config", [] { return KeyboardRGB(kPlugKeyboard, "config", "", "", 0, 0); },
         noKeyboard},
        {"KeyboardRGB get", [] { return KeyboardRGB(kPlugKeyboard, "get", "", "", 0, 0); },
         noKeyboard},
        {"KeyboardRGB set", [] { return KeyboardRGB(kPlugKeyboard, "set", "off", "", 0, 0); },
         noKeyboard},
        {"a mouse's id as a keyboard's",
         [] { return KeyboardRGB(kOtherMouse, "get", "", "", 0, 0); },
         R"(no keyboard "1000:0002" is connected)"},
        {"an id that is not text", [] { return MouseDPI("a\"\xFF", "get", ""); },
         "no mouse \"a\\\"\xEF\xBF\xBD\" is connected"},
        {"Headset config", [] { return Headset("config", "", 0); }, "no headset is connected"},
        {"Headset get", [] { return Headset("get", "all", 0); }, "no headset is connected"},
        {"Headset set", [] { return Headset("set", "volume", 20); }, "no headset is connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply answer = reply(c.request());
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.message, c.message);
    }
    EXPECT_EQ(listed(), std::vector<std::string>{"mouse 1000:0002"});
}

struct Replug {
    const char* name;
    bool onboardMemory;
    // Between the settings made and the look at them; the file holds `set` before and after.
    std::function<void(PlugTest&, const Json& set)> between;
    bool backToInitial;
};

TEST_F(PlugTest, AReplugResetsTheSettingsOfADeviceWithoutOnboardMemory) {
    auto removedAndAdded = [](PlugTest& t, const Json& set) {
        t.writeDevices({{"mouse", {device(kOtherMouse)}}});
        listed();
        t.writeDevices(set);
    };
    auto newGeneration = [](PlugTest& t, const Json& set) {
        Json next = set;
        next["mouse"][0]["generation"] = 8;
        t.writeDevices(next);
    };
    const std::vector<Replug> cases = {
        {"removed, seen missing, added again", false, removedAndAdded, true},
        {"the same with on-board memory", true, removedAndAdded, false},
        {"new generation", false, newGeneration, true},
        {"new generation with on-board memory", true, newGeneration, false},
        {"a restart of the program", false, [](PlugTest&, const Json&) { restart(); }, false},
        {"another device plugged in and out", false,
         [](PlugTest& t, const Json& set) {
             Json more = set;
             more["mouse"].push_back(device(kOtherMouse));
             t.writeDevices(more);
             listed();
             t.writeDevices(set);
         },
         false},
        {"a half-written file in between", false,
         [](PlugTest& t, const Json& set) {
             const std::string text = set.dump();
             test::writeText(t.file, text.substr(0, text.size() / 2));
             testing::internal::CaptureStderr();
             listed();
             testing::internal::GetCapturedStderr();
             t.writeDevices(set);
         },
         false},
        // Nobody looked while it was missing: use "generation" to replug without a look.
        {"removed and added again unseen", false,
         [](PlugTest& t, const Json& set) {
             t.writeDevices({{"mouse", Json::array()}});
             t.writeDevices(set);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        const Json set{{"mouse", {device(kPlugMouse, Json{{"onboard_memory", c.onboardMemory}})}}};
        writeDevices(set);
        const std::string initial = mouseSettings(kPlugMouse);
        changeMouse(kPlugMouse);
        const std::string changed = mouseSettings(kPlugMouse);
        ASSERT_NE(changed, initial);

        c.between(*this, set);
        const std::string expected = c.backToInitial ? initial : changed;
        EXPECT_EQ(mouseSettings(kPlugMouse), expected);
        // Recorded in the store: a process started now sees the same, and no second reset.
        restart();
        EXPECT_EQ(mouseSettings(kPlugMouse), expected);
    }
}

TEST_F(PlugTest, AResumeResetsEveryDeviceWithoutOnboardMemory) {
    Json set{{"mouse", {device(kPlugMouse)}},
             {"keyboard", {device(kPlugKeyboard, onboard())}},
             {"headset", {device(kHeadset)}},
             {"resume", 4}};
    writeDevices(set);
    const std::string mouse = mouseSettings(kPlugMouse);
    const std::string headset = reply(Headset("get", "all", 0)).message;
    changeMouse(kPlugMouse);
    ASSERT_TRUE(reply(KeyboardRGB(kPlugKeyboard, "set", "static", "0000ff", 0, 3)).success);
    ASSERT_TRUE(reply(Headset("set", "mic_volume", 3)).success);
    const std::string keyboard = reply(KeyboardRGB(kPlugKeyboard, "get", "", "", 0, 0)).message;

    set["resume"] = 5;
    writeDevices(set);
    EXPECT_EQ(mouseSettings(kPlugMouse), mouse);
    EXPECT_EQ(reply(Headset("get", "all", 0)).message, headset);
    EXPECT_EQ(reply(KeyboardRGB(kPlugKeyboard, "get", "", "", 0, 0)).message, keyboard);

    // One resume resets once: what is set after it stays, also for the next process.
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "250")).success);
    restart();
    EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "250");
}

TEST_F(PlugTest, ADeviceIgnoresItsFirstSetsAfterEachPlug) {
    Json set{{"mouse", {device(kPlugMouse, Json{{"ignore_sets_after_plug", 2}})}}};
    writeDevices(set);
    const std::string initial = mouseSettings(kPlugMouse);

    // Counted per device, whatever the export; a get tells the truth all along.
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);
    EXPECT_EQ(mouseSettings(kPlugMouse), initial);
    // A set the device cannot take is refused as always and is not one of the ignored.
    EXPECT_FALSE(reply(MousePollingRate(kPlugMouse, "set", "333")).success);
    EXPECT_TRUE(reply(MouseDPI(kPlugMouse, "set", "ff0000:800")).success);
    EXPECT_EQ(mouseSettings(kPlugMouse), initial);
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);
    EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "500");

    // A replug starts the count again; it is kept in the store, so a restart does not.
    set["mouse"][0]["generation"] = 1;
    writeDevices(set);
    EXPECT_EQ(mouseSettings(kPlugMouse), initial);
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "250")).success);
    restart();
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "250")).success);
    EXPECT_EQ(mouseSettings(kPlugMouse), initial);
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "250")).success);
    EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "250");
}

struct PlugDamage {
    const char* name;
    std::function<void(const fs::path& file, const std::string& sound)> damage;
    const char* reported;
};

TEST_F(PlugTest, ADamagedFileKeepsTheDevicesReadBefore) {
    const std::vector<PlugDamage> cases = {
        {"half written",
         [](const fs::path& file, const std::string& sound) {
             test::writeText(file, sound.substr(0, sound.size() / 2));
         },
         "is not valid JSON; keeping the devices read before"},
        {"empty", [](const fs::path& file, const std::string&) { test::writeText(file, ""); },
         "is not valid JSON; keeping the devices read before"},
        {"not a device set",
         [](const fs::path& file, const std::string&) { test::writeText(file, R"({"mouse": 3})"); },
         "mouse: must be a list; keeping the devices read before"},
        {"missing", [](const fs::path& file, const std::string&) { fs::remove(file); },
         "cannot read device set"},
    };
    const Json set{{"mouse", {device(kPlugMouse)}}, {"headset", {device(kHeadset)}}};
    const std::vector<std::string> devices{"mouse 1000:0001", "headset 3000:0001"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        writeDevices(set);
        ASSERT_EQ(listed(), devices);
        ASSERT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);

        c.damage(file, set.dump());
        testing::internal::CaptureStderr();
        EXPECT_EQ(listed(), devices);
        EXPECT_EQ(listed(), devices);
        EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "500");
        const std::string reported = testing::internal::GetCapturedStderr();
        // Once, not at every request.
        const auto at = reported.find(c.reported);
        EXPECT_NE(at, std::string::npos) << reported;
        EXPECT_EQ(reported.find(c.reported, at + 1), std::string::npos) << reported;

        // Whole again: nothing was unplugged, so nothing was reset.
        writeDevices(set);
        EXPECT_EQ(listed(), devices);
        EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "500");
    }

    // Damaged from the start: no devices until the file is whole.
    test::writeText(file, "{");
    restart();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reply(List("all", "false")).success);
    testing::internal::GetCapturedStderr();
    writeDevices(set);
    EXPECT_EQ(listed(), devices);
}

struct Rewrite {
    const char* name;
    std::chrono::hours age;  // of the file's time when it is first listed
    const char* listedAfter;
};

// A file is rewritten in place with the same size and its time set back, as a file system whose
// clock ticks coarsely leaves it for a rewrite soon after a read: only the bytes differ.
TEST_F(PlugTest, TheFileIsReadAgainOnlyWhenItsStampCouldHideAChange) {
    const std::vector<Rewrite> cases = {
        // Its time may still be that of the next write: the bytes are compared.
        {"written just now", std::chrono::hours(0), "mouse 1000:0002"},
        // A later write would have a later time: one stat, the bytes are not read.
        {"written an hour ago", std::chrono::hours(1), "mouse 1000:0001"},
    };
    const Json first{{"mouse", {device(kPlugMouse)}}};
    const Json second{{"mouse", {device(kOtherMouse)}}};
    ASSERT_EQ(first.dump().size(), second.dump().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        test::writeText(file, first.dump());
        const auto time = fs::last_write_time(file) - c.age;
        fs::last_write_time(file, time);
        EXPECT_EQ(listed(), std::vector<std::string>{"mouse 1000:0001"});

        const auto stamp = platform::stamp(file);
        test::writeText(file, second.dump());
        fs::last_write_time(file, time);
        ASSERT_EQ(platform::stamp(file), stamp);
        EXPECT_EQ(listed(), std::vector<std::string>{c.listedAfter});

        // Any change of the stamp is read.
        fs::last_write_time(file, time + std::chrono::seconds(1));
        EXPECT_EQ(listed(), std::vector<std::string>{"mouse 1000:0002"});
    }
}

std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> result;
    std::string text = test::readText(file);
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The application and veltrimctl share the store: a replug is seen once, by whichever looks
// first, and the sets a starting device ignores are counted for both.
TEST_F(PlugTest, TwoProcessesSeeOneReplug) {
    Json set{{"mouse", {device(kPlugMouse, Json{{"ignore_sets_after_plug", 1}})}}};
    writeDevices(set);
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);  // ignored
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "500")).success);
    ASSERT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "500");

    // Replugged while this process looks elsewhere; another process sees it first.
    set["mouse"][0]["generation"] = 1;
    writeDevices(set);
    const fs::path out = homes.back() / "child.txt";
    test::ChildProcesses child;
    child.start({"--child", "rates", out.string(), kPlugMouse, "get", "set=250", "set=250", "get"});
    ASSERT_EQ(child.waitAll(), std::vector<int>{0});
    // Reset to the initial rate, and its first set after the plug ignored.
    EXPECT_EQ(lines(out), (std::vector<std::string>{"1 125", "1 ok", "1 ok", "1 250"}));

    // This process finds the replug recorded: no second reset, no second ignored set.
    EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "250");
    EXPECT_TRUE(reply(MousePollingRate(kPlugMouse, "set", "1000")).success);
    EXPECT_EQ(reply(MousePollingRate(kPlugMouse, "get", "")).message, "1000");

    child.start({"--child", "rates", out.string(), kPlugMouse, "get"});
    ASSERT_EQ(child.waitAll(), std::vector<int>{0});
    EXPECT_EQ(lines(out), std::vector<std::string>{"1 1000"});
}

}  // namespace
}  // namespace corvane
