// The repositories against a scripted client: which requests go out, in which order, how the
// answers are read, and every fallback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "infrastructure/local_headset_repository.h"
#include "infrastructure/local_keyboards_repository.h"
#include "infrastructure/local_mouse_repository.h"
#include "infrastructure/local_profiles_repository.h"
#include "infrastructure/local_universal_repository.h"
#include "support/scripted_library_client.h"
#include "unit/model_test_support.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScriptedLibraryClient;

// The single mouse that the scripted client lists by default, as `KeepsOnlyTheRequestedKind`
// shows.
const std::string kMouseId = "258a:4401";

// --- Listing -------------------------------------------------------------------------------

TEST(LocalUniversalRepository, ListsEveryKindInOrderWithOneRequest) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    // The flag is false and the mice list is empty; the keyboard and the headset should still come
    // back, in that order.
    client->script("List", "all",
                   {false, R"({"mouse":[],"keyboard":[{"vid_pid":"2ea8:2123","name":"K"}],)"
                           R"("headset":[{"vid_pid":"0d8c:0024","name":"H"}]})"});
    LocalUniversalRepository repository(client);

    const auto peripherals = repository.getPeripherals();

    // The flag is not read.
    ASSERT_EQ(peripherals.size(), 2u);
    EXPECT_NE(dynamic_cast<Keyboard*>(peripherals[0].get()), nullptr);
    EXPECT_EQ(peripherals[0]->toString(), R"({"id":"2ea8:2123","type":"keyboard","name":"K"})");
    EXPECT_NE(dynamic_cast<Headset*>(peripherals[1].get()), nullptr);
    EXPECT_FALSE(peripherals[0]->hasConfiguration());
    // One listing request, sent with the argument "false".
    EXPECT_THAT(client->requests(), ElementsAre(R"(List ["all","false"])"));

    client->script("List", "all", {true, "{}"});
    // An object with no kinds gives an empty result, not an error.
    EXPECT_THAT(repository.getPeripherals(), IsEmpty());
}

TEST(LocalUniversalRepository, KeepsOnlyTheRequestedKind) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    LocalUniversalRepository repository(client);
    // The filter is applied after one full listing, not by asking for a single kind.
    const auto mice = repository.getPeripherals(PeripheralType::mouse);
    ASSERT_EQ(mice.size(), 1u);
    EXPECT_EQ(mice[0]->id(), kMouseId);
    // Still one request for every kind.
    EXPECT_THAT(client->requests(), ElementsAre(R"(List ["all","false"])"));
}

// One malformed listing: the raw answer, text its error must contain, and whether it must fail as
// "Not supported" instead.
struct BadListing {
    const char* name;
    const char* message;
    const char* fragment;  // in the error's text
    bool notSupported;
};

class LocalUniversalRepositoryBadListing : public ::testing::TestWithParam<BadListing> {};

TEST_P(LocalUniversalRepositoryBadListing, FailsAsAWhole) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("List", "all", {true, GetParam().message});
    LocalUniversalRepository repository(client);
    // The first handler matches `Exception` (the "Not supported" case). Every other expected
    // failure must arrive as some other `Error` carrying the fragment.
    try {
        (void)repository.getPeripherals();
        ADD_FAILURE() << "expected a failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(GetParam().notSupported) << e.what();
        EXPECT_EQ(e.message(), "Not supported");
    } catch (const Error& e) {
        EXPECT_FALSE(GetParam().notSupported) << e.what();
        EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().fragment));
    }
}

// Shape errors anywhere fail the whole listing: not an object, not JSON, a kind that is not a
// list, a device without a name. A kind that is not known and has devices is "Not supported".
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalUniversalRepositoryBadListing,
    ::testing::Values(
        BadListing{"NotAnObject", "[]", "listing", false},
        BadListing{"NotJson", "not json {", "not JSON", false},
        BadListing{"KindNotAList", R"({"mouse":{"vid_pid":"1","name":"M"}})", "mouse", false},
        BadListing{"MissingName", R"({"mouse":[{"vid_pid":"1"}]})", "name", false},
        BadListing{
            "UnknownKindWithDevices",
            R"({"mouse":[{"vid_pid":"1","name":"M"}],"trackball":[{"vid_pid":"2","name":"T"}]})",
            "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown kind with an empty list is passed over, so the known kinds are still read.
TEST(LocalUniversalRepository, AnEmptyListUnderAnUnknownKindIsHarmless) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("List", "all",
                   {true, R"({"trackball":[],"mouse":[{"vid_pid":"1","name":"M"}]})"});
    LocalUniversalRepository repository(client);
    EXPECT_EQ(repository.getPeripherals().size(), 1u);
}

// --- Mouse ---------------------------------------------------------------------------------

class LocalMouseRepositoryTest : public ::testing::Test {
protected:
    LocalMouseRepositoryTest() : mouse(kMouseId, "Vireo Strike GEN 1") {}

    // Reading the options first gives the mouse what the fallbacks draw from. Clearing the
    // requests afterwards leaves each test counting only its own.
    void readOptions() {
        mouse.setConfiguration(nullptr, repository.readConfigurationOptions(mouse));
        client->clearRequests();
    }

    std::shared_ptr<ScriptedLibraryClient> client = std::make_shared<ScriptedLibraryClient>();
    LocalMouseRepository repository{client};
    Mouse mouse;
};

TEST_F(LocalMouseRepositoryTest, OptionsComeFromThreeConfigRequestsInOrder) {
    const auto options = repository.readConfigurationOptions(mouse);
    // The three parts are asked for in a fixed order: lighting, polling rate, DPI. Each request
    // carries the device id and "config".
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","config",null,null,null,null])",
                            R"(MousePollingRate ["258a:4401","config",null])",
                            R"(MouseDPI ["258a:4401","config",null])"));
    EXPECT_THAT(options->prs(), ElementsAre(125, 250, 500, 1000));
    EXPECT_EQ(options->rgb()->modes().size(), 4u);
    EXPECT_EQ(options->dpi()->colors().size(), 2u);
}

TEST_F(LocalMouseRepositoryTest, ReadsAndRemembersTheConfiguration) {
    readOptions();
    const auto configuration = repository.readConfiguration(mouse);
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","get",null,null,null,null])",
                            R"(MousePollingRate ["258a:4401","get",null])",
                            R"(MouseDPI ["258a:4401","get",null])"));
    // The default scripted answers: lighting with no colours, polling rate 1000, and two DPI
    // stages written as "colour:dpi" pairs.
    EXPECT_EQ(configuration->toString(),
              R"({"rgb":{"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null},)"
              R"("pr":1000,"dpi":"ff0000:400,00ff00:800"})");
    // A copy of its own that shares the values.
    const auto& cached = repository.configurations().at(kMouseId);
    // The remembered configuration is a separate object but shares the lighting and stage values
    // with the one returned.
    EXPECT_NE(cached, configuration);
    EXPECT_EQ(cached->rgb(), configuration->rgb());
    EXPECT_EQ(cached->dpi(), configuration->dpi());
}

TEST_F(LocalMouseRepositoryTest, APollingRateThatIsAWordReadsAs125) {
    readOptions();
    client->script("MousePollingRate", "get", {true, "fast"});
    // A polling rate that is not a number falls back to 125 instead of failing the read.
    EXPECT_EQ(repository.readConfiguration(mouse)->pr(), 125);
}

TEST_F(LocalMouseRepositoryTest, DpiStagesMayComeAsAList) {
    readOptions();
    client->script("MouseDPI", "get", {true, R"([{"color":"00ff00","x":1600}])"});
    // A list of stage objects reads like the string form; the stage is written back as
    // "00ff00:1600".
    EXPECT_EQ(repository.readConfiguration(mouse)->dpi()->toString(), "00ff00:1600");
}

TEST_F(LocalMouseRepositoryTest, AFalseFlagGivesADrawnConfigurationThatIsNotRemembered) {
    readOptions();
    // This first read is remembered, so the test can show that the drawn read below removes it.
    repository.readConfiguration(mouse);  // remembered: the mouse's real settings
    client->script("MouseDPI", "get", {false, R"("ff0000:400")"});

    const auto drawn = repository.readConfiguration(mouse);

    // Drawn from the options and marked so: a polling rate and lighting mode the mouse offers.
    EXPECT_TRUE(drawn->isDrawn());
    EXPECT_THAT(mouse.configurationOptions()->prs(), ::testing::Contains(drawn->pr()));
    // Nothing is known of the mouse any more, so a write sends every part; a write compared
    // with drawn values would leave the mouse with values it never had.
    EXPECT_EQ(repository.configurations().count(kMouseId), 0u);
    client->clearRequests();
    // A rate different from the drawn one makes this a real change. Even so, all three parts go
    // out because nothing is remembered to compare with.
    const std::int64_t otherRate = drawn->pr() == 500 ? 250 : 500;
    repository.writeConfiguration(mouse, drawn->copyWith({.pr = otherRate}));
    EXPECT_EQ(client->requests().size(), 3u);
}

TEST_F(LocalMouseRepositoryTest, ARefusedSetIsReportedAfterEveryPartWasSentAndNothingIsRemembered) {
    readOptions();
    const auto read = repository.readConfiguration(mouse);
    client->script("MousePollingRate", "set", {false, "rate not offered"});
    client->clearRequests();

    // Both the rate and the stages differ from the read, so two sets go out. The lighting is
    // unchanged and is not sent.
    const auto changed = read->copyWith({.pr = 250, .dpi = MouseDPI::fromString("ff0000:500")});
    try {
        repository.writeConfiguration(mouse, changed);
        FAIL() << "a refused set must be reported";
    } catch (const DeviceWriteError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Vireo Strike GEN 1"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("MousePollingRate set"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("rate not offered"));
    }
    // The refused rate did not stop the stages from being sent after it.
    EXPECT_EQ(client->requests().size(), 2u);  // the rate and the stages
    // The next write of the same settings sends them all again.
    client->script("MousePollingRate", "set", {true, ""});
    client->clearRequests();
    EXPECT_TRUE(repository.writeConfiguration(mouse, changed));
    // Because the failed write remembered nothing, all three parts count as changed.
    EXPECT_EQ(client->requests().size(), 3u);
}

TEST_F(LocalMouseRepositoryTest, AnyFalseFlagFallsBackWithoutReadingTheMessages) {
    readOptions();
    // Unreadable messages are not read when a flag is false.
    client->script("MouseRGB", "get", {false, std::nullopt});
    // This message is also unreadable under a true flag. It is not read either, because one false
    // flag already selects the fallback.
    client->script("MousePollingRate", "get", {true, std::nullopt});
    const auto configuration = repository.readConfiguration(mouse);
    EXPECT_NE(configuration, nullptr);
}

TEST_F(LocalMouseRepositoryTest, AnUnreadableAnswerUnderTrueFlagsFails) {
    readOptions();
    client->script("MouseRGB", "get", {true, "not json {"});
    // Unlike the keyboard, the mouse fails here instead of drawing a fallback when every flag is
    // true.
    EXPECT_THROW((void)repository.readConfiguration(mouse), LibraryError);
}

TEST_F(LocalMouseRepositoryTest, WritesOnlyWhatChanged) {
    readOptions();
    const auto current = repository.readConfiguration(mouse);
    client->clearRequests();

    // Only the polling rate: one request.
    const auto fasterRate = current->copyWith({.pr = 500});
    EXPECT_TRUE(repository.writeConfiguration(mouse, fasterRate));
    // The rate is sent as a string ("500"), while other requests send numbers.
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])"));

    // Lighting and stages.
    client->clearRequests();
    auto colors = std::make_shared<const std::vector<std::int64_t>>(
        std::vector<std::int64_t>{0xFF00FF00, 0xFF0000FF});
    const auto changed = fasterRate->copyWith(
        {.rgb = std::make_shared<const MouseRGB>("wave", colors, 2, std::nullopt),
         .dpi = MouseDPI::fromString("ff0000:400,00ff00:1600")});
    repository.writeConfiguration(mouse, changed);
    // The colours go out as hex without their top byte, joined by commas, and the absent
    // brightness as null.
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","wave","00ff00,0000ff",2,null])",
                            R"(MouseDPI ["258a:4401","set","ff0000:400,00ff00:1600"])"));

    // The same again: nothing.
    client->clearRequests();
    repository.writeConfiguration(mouse, changed);
    // The last write is remembered, so repeating it sends nothing.
    EXPECT_THAT(client->requests(), IsEmpty());
}

TEST_F(LocalMouseRepositoryTest, AFirstWriteSendsEverything) {
    const auto configuration =
        MouseConfiguration::fromJson(testing::parse(R"({"rgb":{"mode":"off","colors":null,)"
                                                    R"("speed":null,"brightness":null},)"
                                                    R"("pr":250,"dpi":"ff0000:400"})"));
    // Nothing has been read or written before, so every part is sent; the null colour list goes
    // out as "".
    repository.writeConfiguration(mouse, configuration);
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","250"])",
                            R"(MouseDPI ["258a:4401","set","ff0000:400"])"));
}

TEST_F(LocalMouseRepositoryTest, AnotherKindIsATypeError) {
    Keyboard keyboard("2ea8:2123", "K");
    // The call goes through the base interface, so a keyboard can reach the mouse repository and
    // must be rejected there.
    PeripheralsRepository& generic = repository;
    EXPECT_THROW((void)generic.readConfiguration(keyboard), TypeError);
    const auto keyboardConfiguration = KeyboardConfiguration::fromJson(
        testing::parse(R"({"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null}})"));
    EXPECT_THROW(generic.writeConfiguration(mouse, keyboardConfiguration), TypeError);
    // The kind check happens before any request is made.
    EXPECT_THAT(client->requests(), IsEmpty());
}

// --- Keyboard ------------------------------------------------------------------------------

class LocalKeyboardsRepositoryTest : public ::testing::Test {
protected:
    LocalKeyboardsRepositoryTest() : keyboard("2ea8:2123", "Grandstand Lattice Keys") {
        // The options are read in the constructor, so every test's requests start with the
        // "config" request.
        keyboard.setConfiguration(nullptr, repository.readConfigurationOptions(keyboard));
    }

    std::shared_ptr<ScriptedLibraryClient> client = std::make_shared<ScriptedLibraryClient>();
    LocalKeyboardsRepository repository{client};
    Keyboard keyboard;
};

TEST_F(LocalKeyboardsRepositoryTest, ReadsOptionsAndConfigurationUnderRgb) {
    EXPECT_EQ(keyboard.configurationOptions()->rgb()->modes().size(), 3u);
    const auto configuration = repository.readConfiguration(keyboard);
    EXPECT_EQ(configuration->rgb()->mode(), "center_surfing");
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(KeyboardRGB ["2ea8:2123","config",null,null,null,null])",
                            R"(KeyboardRGB ["2ea8:2123","get",null,null,null,null])"));
}

TEST_F(LocalKeyboardsRepositoryTest, AnUnusableAnswerGivesARandomConfiguration) {
    // The answers are not JSON, a list, a mode that is not a string, a null message, and bytes
    // that are not JSON. Each one must be replaced by a lighting drawn from the options.
    const std::vector<ScriptedLibraryClient::Answer> answers = {
        {true, "not json {"}, {true, "[]"},       {true, R"({"mode":7})"},
        {true, std::nullopt}, {true, "\xff\xfe"},
    };
    for (const auto& answer : answers) {
        client->script("KeyboardRGB", "get", answer);
        const auto configuration = repository.readConfiguration(keyboard);
        EXPECT_TRUE(configuration->isDrawn()) << answer.message.value_or("null");
        const auto& modes = keyboard.configurationOptions()->rgb()->modes();
        // The drawn mode must be one of the modes the keyboard offers.
        EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [&](const auto& mode) {
            return mode->name() == configuration->rgb()->mode();
        })) << answer.message.value_or("null");
    }
}

TEST_F(LocalKeyboardsRepositoryTest, EveryWriteSendsTheWholeLighting) {
    const auto configuration = repository.readConfiguration(keyboard);
    client->clearRequests();
    // The keyboard has no skipping of unchanged writes: the same configuration written twice gives
    // two identical requests.
    repository.writeConfiguration(keyboard, configuration);
    repository.writeConfiguration(keyboard, configuration);
    const std::string expected = R"(KeyboardRGB ["2ea8:2123","set","center_surfing","",3,5])";
    EXPECT_THAT(client->requests(), ElementsAre(expected, expected));

    client->script("KeyboardRGB", "set", {false, "mode not offered"});
    // A refused keyboard write is reported like a refused mouse write.
    EXPECT_THROW(repository.writeConfiguration(keyboard, configuration), DeviceWriteError);
}

// --- Headset -------------------------------------------------------------------------------

class LocalHeadsetRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedLibraryClient> client = std::make_shared<ScriptedLibraryClient>();
    LocalHeadsetRepository repository{client};
    Headset headset{"0d8c:0024", "Ember Chorus GEN 2"};
};

TEST_F(LocalHeadsetRepositoryTest, ReadsWithoutADeviceId) {
    // Headset requests carry no device id. The configuration read asks for "all" settings.
    const auto options = repository.readConfigurationOptions(headset);
    const auto configuration = repository.readConfiguration(headset);
    EXPECT_EQ(configuration->mic()->volume(), 30);
    // The repository keeps the very object it returned as its current configuration.
    EXPECT_EQ(repository.currentConfiguration(), configuration);
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(Headset ["config",null,null])", R"(Headset ["get","all",null])"));
}

TEST_F(LocalHeadsetRepositoryTest, AnswersOfTheWrongShapeFail) {
    // A list where an object is expected fails as a `TypeError`, and so does a speaker object with
    // none of its settings.
    client->script("Headset", "config", {true, "[]"});
    EXPECT_THROW((void)repository.readConfigurationOptions(headset), TypeError);
    client->script("Headset", "get", {true, R"({"speaker":{}})"});
    EXPECT_THROW((void)repository.readConfiguration(headset), TypeError);
}

TEST_F(LocalHeadsetRepositoryTest, ARefusedSettingIsReportedAndSentAgainByTheNextWrite) {
    const auto current = repository.readConfiguration(headset);
    client->script("Headset", "set", {false, "out of range"});
    client->clearRequests();
    const auto louder =
        current->copyWith({.speaker = current->speaker()->copyWith({.volume = 70})});
    // The refused setting is not taken as written. The configuration remembered is still the one
    // read.
    EXPECT_THROW(repository.writeConfiguration(headset, louder), DeviceWriteError);

    // The same settings again: the refused volume is sent although it equals the last write.
    client->script("Headset", "set", {true, ""});
    client->clearRequests();
    repository.writeConfiguration(headset, louder);
    // Only the volume that was refused goes out again; the settings that match the read are not
    // resent.
    EXPECT_THAT(client->requests(), ElementsAre(R"(Headset ["set","volume",70])"));
    client->clearRequests();
    repository.writeConfiguration(headset, louder);
    EXPECT_THAT(client->requests(), IsEmpty());
}

TEST_F(LocalHeadsetRepositoryTest, SendsEachChangedSettingWithMicKeysPrefixed) {
    const auto current = repository.readConfiguration(headset);
    client->clearRequests();

    const auto micOnly = current->copyWith({.mic = current->mic()->copyWith({.volume = 55})});
    repository.writeConfiguration(headset, micOnly);
    // Mic settings use the same names with "mic_" in front. Only the changed one is sent.
    EXPECT_THAT(client->requests(), ElementsAre(R"(Headset ["set","mic_volume",55])"));

    client->clearRequests();
    const auto more = micOnly->copyWith(
        {.speaker = micOnly->speaker()->copyWith({.mute = true, .rightChannelVolume = 40}),
         .mic = micOnly->mic()->copyWith({.mute = true})});
    repository.writeConfiguration(headset, more);
    // Booleans are sent as 1 and 0. Speaker settings go before mic settings.
    EXPECT_THAT(client->requests(), ElementsAre(R"(Headset ["set","mute",1])",
                                                R"(Headset ["set","right_channel_volume",40])",
                                                R"(Headset ["set","mic_mute",1])"));

    client->clearRequests();
    repository.writeConfiguration(headset, more);
    EXPECT_THAT(client->requests(), IsEmpty());
}

TEST_F(LocalHeadsetRepositoryTest, AWriteBeforeAnyReadSendsEverySetting) {
    const auto configuration = HeadsetConfiguration::fromJson(testing::parse(
        R"({"speaker":{"mute":0,"volume":1,"left_channel_volume":2,"right_channel_volume":3},)"
        R"("mic":{"mute":1,"volume":4}})"));
    repository.writeConfiguration(headset, configuration);
    // With nothing remembered, all six settings go out in a fixed order: speaker mute, volume,
    // left, right, then mic mute and mic volume.
    EXPECT_THAT(
        client->requests(),
        ElementsAre(R"(Headset ["set","mute",0])", R"(Headset ["set","volume",1])",
                    R"(Headset ["set","left_channel_volume",2])",
                    R"(Headset ["set","right_channel_volume",3])",
                    R"(Headset ["set","mic_mute",1])", R"(Headset ["set","mic_volume",4])"));
    EXPECT_EQ(repository.currentConfiguration(), configuration);
}

// --- Profiles ------------------------------------------------------------------------------

std::string unlockedProfile(int id) {
    // A minimal unlocked profile whose name is "P" followed by its id.
    return R"({"id":)" + std::to_string(id) + R"(,"name":"P)" + std::to_string(id) +
           R"(","priority":5,"is_locked":false,"peripherals":[]})";
}

// A scripted "get" answer and the profile ids the repository must give back, in order.
struct ProfileListCase {
    const char* name;
    bool success;
    std::string message;
    std::vector<std::int64_t> ids;
};

class LocalProfilesRepositoryGet : public ::testing::TestWithParam<ProfileListCase> {};

TEST_P(LocalProfilesRepositoryGet, ReadsTheStoredList) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("Profile", "get", {GetParam().success, GetParam().message});
    LocalProfilesRepository repository(client);

    auto task = repository.get();
    ASSERT_TRUE(task.isReady());
    std::vector<std::int64_t> ids;
    for (const auto& profile : task.get()) ids.push_back(profile->id());
    EXPECT_EQ(ids, GetParam().ids);
    // Reading the list takes exactly one request, whatever the answer.
    EXPECT_THAT(client->requests(), ElementsAre(R"(Profile ["get",null,null])"));
}

const std::string kLockedProfile =
    R"({"id":4,"name":"L","priority":1,"is_locked":true,"peripherals":[]})";

// A false flag, an empty list, a non-list, or one unreadable element each give only the default
// (id 0); one bad element drops the whole list. Unlocked lists come back in stored order after the
// default. When a locked profile is stored, no default is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalProfilesRepositoryGet,
    ::testing::Values(
        ProfileListCase{"FlagFalse", false, "[" + unlockedProfile(3) + "]", {0}},
        ProfileListCase{"FlagFalseNotJson", false, "not json {", {0}},
        ProfileListCase{"EmptyList", true, "[]", {0}}, ProfileListCase{"AnObject", true, "{}", {0}},
        ProfileListCase{"ANumberElement", true, "[1]", {0}},
        ProfileListCase{
            "OneBadElementDropsAll", true, "[" + unlockedProfile(3) + R"(,{"id":5}])", {0}},
        ProfileListCase{"TwoUnlocked",
                        true,
                        "[" + unlockedProfile(3) + "," + unlockedProfile(2) + "]",
                        {0, 3, 2}},
        ProfileListCase{"OneLocked", true, "[" + kLockedProfile + "]", {4}},
        ProfileListCase{"LockedAmongUnlocked",
                        true,
                        "[" + unlockedProfile(3) + "," + kLockedProfile + "]",
                        {3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalProfilesRepository, ADefaultProfileIsTheLockedBuiltIn) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    LocalProfilesRepository repository(client);
    auto task = repository.get();
    const auto& profiles = task.get();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->name(), "Default");
    EXPECT_TRUE(profiles[0]->isLocked());
    // The built-in default is locked and comes with six peripheral entries.
    EXPECT_EQ(profiles[0]->peripherals().size(), 6u);
}

TEST(LocalProfilesRepository, MalformedJsonUnderATrueFlagReachesTheCaller) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("Profile", "get", {true, "[{"});
    LocalProfilesRepository repository(client);
    auto task = repository.get();
    ASSERT_TRUE(task.isReady());
    // Text that is not JSON under a true flag is not replaced by the default; the `LibraryError`
    // comes out of `get()`.
    EXPECT_THROW(task.get(), LibraryError);
}

TEST(LocalProfilesRepository, SaveSendsCompactUtf8AndReturnsTheFlag) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("Profile", "save", {false, ""});
    LocalProfilesRepository repository(client);
    const auto profile =
        Profile::fromJson(testing::parse(R"({"id":12,"name":"Spiel \u00fc \u6211","priority":2})"));

    auto task = repository.save(profile);
    // The request is out before anyone waits.
    ASSERT_EQ(client->requests().size(), 1u);
    EXPECT_EQ(client->requests()[0],
              "Profile [\"save\",12,\"{\\\"id\\\":12,\\\"name\\\":\\\"Spiel \xC3\xBC "
              "\xE6\x88\x91\\\",\\\"priority\\\":2,\\\"is_locked\\\":false,"
              "\\\"peripherals\\\":[]}\"]");
    // The task's result is the library's flag, here false.
    EXPECT_FALSE(task.get());
}

TEST(LocalProfilesRepository, RemoveSendsTheIdAndReturnsTheFlag) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    client->script("Profile", "delete", {true, ""});
    LocalProfilesRepository repository(client);
    auto task = repository.remove(Profile::fromJson(testing::parse(R"({"id":7,"name":"P"})")));
    // Removal sends only the id, with null in place of a body.
    EXPECT_THAT(client->requests(), ElementsAre(R"(Profile ["delete",7,null])"));
    EXPECT_TRUE(task.get());
}

}  // namespace
}  // namespace orrisk
