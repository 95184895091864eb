// Counts in the library's answers drive allocation here and in the screens (colour lists, one
// control per colour spot or stage, one slider value per step). An answer far beyond any device
// fails its read with a clear error, so the usual fallback (or the start-up error) takes over
// instead of memory running out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/headset/headset_configuration_options.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "domain/peripherals/mouse/mouse_dpi.h"
#include "domain/peripherals/mouse/mouse_dpi_options.h"
#include "domain/peripherals/rgb/mouse_rgb.h"
#include "domain/peripherals/rgb/peripheral_rgb_options.h"
#include "domain/profile/profile.h"
#include "infrastructure/local_keyboards_repository.h"
#include "infrastructure/local_profiles_repository.h"
#include "support/scripted_library_client.h"
#include "unit/model_test_support.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::parse;
using testing::ScriptedLibraryClient;

// `count` elements made by `element`, joined by commas.
std::string repeated(int count, const std::string& element) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + element;
    return text;
}

std::string lightingOptions(const std::string& mode) {
    return R"({"predefined_colors":["ff0000"],"modes":{"m":)" + mode + "}}";
}

std::string dpiOptions(const std::string& min, const std::string& max) {
    return R"({"predefined_colors":["ff0000"],"dpi_slots":6,"min_value":)" + min +
           R"(,"max_value":)" + max + "}";
}

std::string headsetOptions(const std::string& min, const std::string& max) {
    return R"({"settings":{"volume":{"key":"volume","type":"slider","min_value":)" + min +
           R"(,"max_value":)" + max + "}}}";
}

struct HostileCount {
    const char* name;
    std::function<void()> read;
    const char* fragment;  // in the error's message; empty: the read succeeds
};

// The cases come in pairs around each limit, with a too-large case that fails and a nearby case
// that reads. A billion colour spots fails and 64 reads. 1025 speeds fail and 1024 read. A DPI
// range up to 10^18 fails and one up to 9999900 reads. A headset range up to 10^9 fails and one up
// to 99999 reads.
TEST(HostileAnswerTest, CountsBeyondAnyDeviceFailTheReadWithAClearError) {
    // Each factory returns a read that has not run yet, so the parse and any throw happen inside
    // the loop under that case's trace.
    auto lighting = [](const std::string& mode) {
        return [mode] {
            PeripheralRGBOptions::fromJson(parse(lightingOptions(mode)), PeripheralType::mouse);
        };
    };
    // The lambdas copy the pointers. Every caller passes a string literal, which lives for the
    // whole program, so the later read still finds the text.
    auto dpi = [](const char* min, const char* max) {
        return [=] { MouseDPIOptions::fromJson(parse(dpiOptions(min, max))); };
    };
    auto headset = [](const char* min, const char* max) {
        return [=] { HeadsetConfigurationOptions::fromJson(parse(headsetOptions(min, max))); };
    };
    const std::vector<HostileCount> cases = {
        {"a billion colour spots",
         lighting(R"({"color_spots":1000000000,"speed":[],"brightness":[]})"),
         R"(member "color_spots" is 1000000000)"},
        {"negative colour spots", lighting(R"({"color_spots":-1,"speed":[],"brightness":[]})"),
         R"(member "color_spots" is -1)"},
        {"64 colour spots", lighting(R"({"color_spots":64,"speed":[],"brightness":[]})"), ""},
        {"a long speed list",
         lighting(R"({"color_spots":1,"speed":[)" + repeated(1025, "1") + R"(],"brightness":[]})"),
         R"(member "speed" has 1025 elements)"},
        {"1024 speeds",
         lighting(R"({"color_spots":1,"speed":[)" + repeated(1024, "1") + R"(],"brightness":[]})"),
         ""},
        {"a long palette",
         [&] {
             // Only the predefined colour list is oversized here; the slots and the DPI range are
             // ordinary, so the error can only come from that list.
             MouseDPIOptions::fromJson(
                 parse(R"({"predefined_colors":[)" + repeated(1025, R"("ff0000")") +
                       R"(],"dpi_slots":6,"min_value":100,"max_value":26000})"));
         },
         R"(member "predefined_colors" has 1025 elements)"},
        {"a long polling rate list",
         [&] {
             // The lighting part (zero colour spots) and the DPI part are well formed, so the
             // failure can only be the 1025 polling rates, and the message names "pr".
             MouseConfigurationOptions::fromJson(parse(
                 R"({"rgb":)" + lightingOptions(R"({"color_spots":0,"speed":[],"brightness":[]})") +
                 R"(,"pr":[)" + repeated(1025, R"("125")") + R"(],"dpi":)" +
                 dpiOptions("100", "26000") + "}"));
         },
         R"(member "pr" has 1025 elements)"},
        {"a DPI range of 10^16 slider values", dpi("0", "1000000000000000000"),
         "DPI range 0 to 1000000000000000000"},
        {"a DPI range across the whole 64-bit span",
         dpi("-9223372036854775808", "9223372036854775807"), "DPI range"},
        {"100,000 DPI slider values", dpi("0", "9999900"), ""},
        {"a headset range of a billion values", headset("0", "1000000000"),
         R"(setting "volume" range 0 to 1000000000)"},
        {"a headset range across the whole 64-bit span",
         headset("-9223372036854775808", "9223372036854775807"), R"(setting "volume" range)"},
        {"100,000 headset values", headset("0", "99999"), ""},
        {"DPI stages beyond any mouse",
         [&] { MouseDPI::fromData(parse("\"" + repeated(1025, "ff0000:400") + "\"")); },
         "1025 DPI stages"},
        {"DPI stages as a long list",
         [&] { MouseDPI::fromData(parse("[" + repeated(1025, R"({"x":400})") + "]")); },
         "1025 DPI stages"},
        {"a long lighting colour list",
         [&] {
             // A lighting value rather than options, so the colour-list limit is also checked on
             // the configuration side.
             MouseRGB::fromJson(
                 parse(R"({"mode":"m","colors":[)" + repeated(1025, R"("ff0000")") + "]}"));
         },
         R"(member "colors" has 1025 elements)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty fragment marks a case at or below the limit, which must read without any
        // exception.
        if (std::string(c.fragment).empty()) {
            EXPECT_NO_THROW(c.read());
        } else {
            // The read must throw a RangeError whose message contains the fragment, not merely any
            // error.
            testing::expectThrowWith<RangeError>(c.read, c.fragment);
        }
    }
}

// The fallbacks of the repositories take over as for any other unreadable answer.
TEST(HostileAnswerTest, AKeyboardLightingWithTooManyColoursGetsARandomConfiguration) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    LocalKeyboardsRepository repository(client);
    Keyboard keyboard("2ea8:2123", "Grandstand Lattice Keys");
    // Setting only the options, with no configuration, gives the repository the modes that its
    // fallback draws a random lighting from.
    keyboard.setConfiguration(nullptr, repository.readConfigurationOptions(keyboard));
    // Scripted after the options read, so only the configuration answer carries the 5000 colours.
    client->script("KeyboardRGB", "get",
                   {true, R"({"mode":"static","colors":[)" + repeated(5000, R"("ff0000")") +
                              R"(],"speed":null,"brightness":1})"});
    const auto configuration = repository.readConfiguration(keyboard);
    // Drawn from the options, whose modes have at most two colour spots.
    const auto& colors = configuration->rgb()->colors();
    // A drawn mode with no colour spots leaves the colours null, so both null and a short list
    // count as a fallback.
    EXPECT_TRUE(colors == nullptr || colors->size() <= 2u);
}

TEST(HostileAnswerTest, AStoredProfileWithTooManyStagesGivesTheDefaultProfile) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    // Everything about the profile is ordinary except a DPI string of 5000 stages.
    client->script("Profile", "get",
                   {true, R"([{"id":3,"name":"P","priority":5,"is_locked":false,"peripherals":[)"
                          R"({"id":"258a:4401","name":"M","type":"mouse","configuration":)"
                          R"({"rgb":{"mode":"off"},"pr":1000,"dpi":")" +
                              repeated(5000, "ff0000:400") + R"("}}]}])"});
    LocalProfilesRepository repository(client);
    auto task = repository.get();
    ASSERT_TRUE(task.isReady());
    const auto& profiles = task.get();
    ASSERT_EQ(profiles.size(), 1u);
    // Id 0 is the built-in default profile. The one stored profile is not shown with fewer stages;
    // the whole list is replaced by the default.
    EXPECT_EQ(profiles[0]->id(), 0);
}

// A stored list that is there but cannot be read: the profiles shown are the default alone, so a
// new profile would take an id that a stored one may hold. Nothing but the default is written or
// deleted until the list reads again; "no profiles" (flag false) leaves writes alone unless its
// message lists profiles all the same.
TEST(HostileAnswerTest, AfterAnUnreadableStoredListOnlyTheDefaultProfileIsWritten) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    LocalProfilesRepository repository(client);
    const auto stored = Profile::fromJson(
        parse(R"({"id":1,"name":"Work","priority":5,"is_locked":false,"peripherals":[]})"));
    // Tasks from the scripted client are expected to be finished already, so `get()` returns at
    // once.
    auto run = [](auto task) {
        EXPECT_TRUE(task.isReady());
        return task.get();
    };
    struct Case {
        const char* name;
        ScriptedLibraryClient::Answer answer;
        // Whether saving and removing the stored profile with id 1 goes out to the library and
        // reports success.
        bool writes;
    };
    const std::vector<Case> cases = {
        {"not a list", {true, R"({"unexpected":true})"}, false},
        {"an unreadable element", {true, R"([{"id":1},{"name":"x"}])"}, false},
        {"nothing stored", {false, "[]"}, true},
        {"nothing stored, unreadable message", {false, std::nullopt}, true},
        {"no profiles to give, yet a list", {false, "[" + stored->toString() + "]"}, false},
        {"an empty list", {true, "[]"}, true},
        {"a readable list", {true, "[" + stored->toString() + "]"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->script("Profile", "get", c.answer);
        // The stored profile is unlocked, so in every case, readable or not, the default (id 0)
        // comes first in the list given back.
        EXPECT_EQ(run(repository.get()).front()->id(), 0);
        // Clearing here leaves only this case's writes to be counted below.
        client->clearRequests();
        EXPECT_EQ(run(repository.save(stored)), c.writes);
        EXPECT_EQ(run(repository.remove(stored)), c.writes);
        // The default profile is written in every case, whatever the state of the stored list.
        EXPECT_TRUE(run(repository.save(Profile::fromDefault())));
        // Writes of id 1 are counted by request prefix. Save and delete must each go out once when
        // allowed and never otherwise.
        EXPECT_EQ(client->requestsStartingWith(R"(Profile ["save",1,)").size(), c.writes ? 1u : 0u);
        EXPECT_EQ(client->requestsStartingWith(R"(Profile ["delete",1,)").size(),
                  c.writes ? 1u : 0u);
        EXPECT_EQ(client->requestsStartingWith(R"(Profile ["save",0,)").size(), 1u);
    }
}

}  // namespace
}  // namespace orrisk
