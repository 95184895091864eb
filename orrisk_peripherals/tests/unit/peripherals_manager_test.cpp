// The peripherals manager against a scripted client and a virtual-time scheduler.

#include "application/peripherals_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "infrastructure/platform/shared_library.h"
#include "support/scripted_library_client.h"
#include "unit/model_test_support.h"
#include "utils/async/manual_scheduler.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScriptedLibraryClient;

// Each test gets a fresh scripted client and manual scheduler, and the manager is built from them.
// Members start in declaration order, so `client` and `scheduler` must stay declared above
// `manager`; otherwise the constructor would receive empty pointers.
class PeripheralsManagerTest : public ::testing::Test {
protected:
    PeripheralsManagerTest() : manager(client, scheduler) {}

    // The listed mouse, keyboard and headset, read; the request log cleared.
    std::shared_ptr<PeripheralsManager::PeripheralList> list() {
        // The requests made by the listing are cleared so that each test's expectations see only
        // the requests its own calls cause.
        auto peripherals = manager.getPeripherals();
        client->clearRequests();
        return peripherals;
    }

    // The scripted listing puts the mouse first, then the keyboard, then the headset.
    // `dynamic_pointer_cast` yields null if that slot holds no `Mouse`.
    std::shared_ptr<Mouse> mouseOf(const PeripheralsManager::PeripheralList& peripherals) {
        return std::dynamic_pointer_cast<Mouse>(peripherals.at(0));
    }

    std::shared_ptr<ScriptedLibraryClient> client = std::make_shared<ScriptedLibraryClient>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    PeripheralsManager manager;
};

TEST_F(PeripheralsManagerTest, LoadsTheClientOnce) {
    // Building the manager in the fixture is the only step before this check, so the single load
    // happens at construction, not on listing.
    EXPECT_EQ(client->loads, 1);
}

TEST_F(PeripheralsManagerTest, ListingReadsOptionsThenConfigurationOfEachPeripheral) {
    const auto peripherals = manager.getPeripherals();

    ASSERT_EQ(peripherals->size(), 3u);
    EXPECT_EQ(manager.connectedPeripherals(), peripherals);
    for (const auto& peripheral : *peripherals) {
        EXPECT_TRUE(peripheral->hasConfiguration()) << peripheral->toString();
        EXPECT_TRUE(peripheral->hasConfigurationOptions()) << peripheral->toString();
    }
    // One `List` call comes first. Then, for each peripheral in listing order, every "config" read
    // (its options) comes before every "get" read (its current settings). The mouse uses three
    // exports; the keyboard and headset use one each.
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(List ["all","false"])",
                            R"(MouseRGB ["258a:4401","config",null,null,null,null])",
                            R"(MousePollingRate ["258a:4401","config",null])",
                            R"(MouseDPI ["258a:4401","config",null])",
                            R"(MouseRGB ["258a:4401","get",null,null,null,null])",
                            R"(MousePollingRate ["258a:4401","get",null])",
                            R"(MouseDPI ["258a:4401","get",null])",
                            R"(KeyboardRGB ["2ea8:2123","config",null,null,null,null])",
                            R"(KeyboardRGB ["2ea8:2123","get",null,null,null,null])",
                            R"(Headset ["config",null,null])", R"(Headset ["get","all",null])"));

    // Every listing makes fresh peripherals in a new list.
    const auto again = manager.getPeripherals();
    // Each listing creates a new list and new peripheral objects, so a pointer kept from an
    // earlier listing is not the one the manager now holds.
    EXPECT_NE(again, peripherals);
    EXPECT_NE(again->at(0), peripherals->at(0));
}

TEST_F(PeripheralsManagerTest, AnUnknownKindInTheListingFailsItWithNotSupported) {
    // The scripted `List` answer adds a "gamepad" group next to a valid mouse.
    client->script("List", "all",
                   {true, R"({"mouse":[{"vid_pid":"258a:4401","name":"M"}],)"
                          R"("gamepad":[{"vid_pid":"1:2","name":"G"}]})"});
    try {
        (void)manager.getPeripherals();
        ADD_FAILURE() << "the listing should fail";
    } catch (const Exception& e) {
        // `what()` carries the "Exception: " prefix before the message.
        EXPECT_STREQ(e.what(), "Exception: Not supported");
    }
    // Nothing was read for the mouse: the listing failed as a whole.
    EXPECT_THAT(client->requests(), ElementsAre(R"(List ["all","false"])"));
}

// A peripheral of a kind the manager does not know.
class Gamepad : public Peripheral {
public:
    // Its type value is `mouse`, so the rejection below shows that the repository is not chosen
    // from that value alone.
    Gamepad() : Peripheral("1:2", "Pad", PeripheralType::mouse) {}
};

TEST_F(PeripheralsManagerTest, ChoosesTheRepositoryByKind) {
    const auto peripherals = list();
    EXPECT_NE(
        std::dynamic_pointer_cast<MouseRepository>(manager._chooseRepository(*peripherals->at(0))),
        nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<KeyboardsRepository>(
                  manager._chooseRepository(*peripherals->at(1))),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<HeadsetRepository>(
                  manager._chooseRepository(*peripherals->at(2))),
              nullptr);
    // A mouse-typed peripheral that is not one of the known kinds still fails with "Not
    // supported".
    testing::expectThrowWith<Exception>([&] { (void)manager._chooseRepository(Gamepad()); },
                                        "Not supported");
}

TEST_F(PeripheralsManagerTest, UpdateSetsTheCorrectedConfigurationAtOnceAndWrites100msLater) {
    const auto mouse = mouseOf(*list());
    // A mode the mouse does not offer: corrected to the first offered one ("off").
    const auto wanted = mouse->configuration()->copyWith(
        {.rgb = std::make_shared<const MouseRGB>("rainbow", nullptr, 9, 9), .pr = 500});

    // The corrected configuration is set on the mouse at once; the write is only scheduled.
    auto task = manager.update(mouse, wanted);

    EXPECT_EQ(mouse->configuration()->rgb()->mode(), "off");
    EXPECT_EQ(mouse->configuration()->pr(), 500);
    // At 99 ms nothing has been sent; the write fires at exactly 100 ms.
    scheduler->advance(milliseconds(99));
    EXPECT_THAT(client->requests(), IsEmpty());
    EXPECT_FALSE(task.isReady());

    scheduler->advance(milliseconds(1));
    // Only exports whose values changed are written. The DPI stays as read, so no `MouseDPI` set
    // appears.
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","500"])"));
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(task.get());
}

TEST_F(PeripheralsManagerTest, UpdateWithoutAConfigurationWritesTheCurrentOneCorrected) {
    const auto peripherals = list();
    const auto keyboard = std::dynamic_pointer_cast<Keyboard>(peripherals->at(1));
    // Without a configuration, the peripheral's current one is corrected and written:
    // center_surfing with speed 3 and brightness 5.
    auto task = manager.update(keyboard);
    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(KeyboardRGB ["2ea8:2123","set","center_surfing","",3,5])"));
    EXPECT_TRUE(task.get());
}

// Each call gets its own 100 ms delay rather than resetting a shared one. The first call (t=0)
// fires at 100 ms and the second (t=10) at 110 ms.
TEST_F(PeripheralsManagerTest, CallsTenMillisecondsApartWriteInCallOrder) {
    const auto mouse = mouseOf(*list());
    auto first = manager.update(mouse, mouse->configuration()->copyWith({.pr = 500}));
    scheduler->advance(milliseconds(10));
    auto second = manager.update(mouse, mouse->configuration()->copyWith({.pr = 250}));

    // At t=100 only the first write has fired.
    scheduler->advance(milliseconds(90));
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])"));
    EXPECT_FALSE(second.isReady());
    // At t=110 the second write fires, after the first.
    scheduler->advance(milliseconds(10));
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])",
                                                R"(MousePollingRate ["258a:4401","set","250"])"));
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
}

TEST_F(PeripheralsManagerTest, SameTimeCallsAreNeitherMergedNorReordered) {
    const auto mouse = mouseOf(*list());
    const auto original = mouse->configuration();
    // Both calls are made at t=0 and fire together at 100 ms, in call order. `detach` drops the
    // tasks without waiting on them.
    manager.update(mouse, original->copyWith({.pr = 500})).detach();
    manager.update(mouse, original).detach();
    scheduler->advance(milliseconds(100));
    // The second write compares against the first, so it sends the rate back.
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])",
                                                R"(MousePollingRate ["258a:4401","set","1000"])"));
}

TEST_F(PeripheralsManagerTest, UpdateErrorsAreRaisedAtOnceAndScheduleNothing) {
    const auto peripherals = list();
    const auto keyboardConfiguration =
        std::dynamic_pointer_cast<Keyboard>(peripherals->at(1))->configuration();
    const auto mouse = mouseOf(*peripherals);
    const auto before = mouse->configuration();

    // A keyboard configuration given for a mouse throws at once. The mouse keeps its configuration
    // object and nothing is queued.
    EXPECT_THROW((void)manager.update(mouse, keyboardConfiguration), TypeError);
    EXPECT_EQ(mouse->configuration(), before);
    EXPECT_EQ(scheduler->pending(), 0u);

    // A peripheral never read has no options.
    const auto fresh = std::make_shared<Mouse>("258a:4401", "Vireo Strike GEN 1");
    // A mouse constructed directly was never listed, so it has no options to correct against, and
    // the update throws before scheduling.
    EXPECT_THROW((void)manager.update(fresh, before), NotInitializedError);
}

// The profile has id 3 and priority 1; `entries` is spliced as the JSON text of its peripherals
// array.
std::shared_ptr<Profile> profileFrom(const std::string& entries) {
    return Profile::fromJson(
        testing::parse(R"({"id":3,"name":"P","priority":1,"peripherals":[)" + entries + "]}"));
}

// `%PR%` is a placeholder for the polling rate. Its DPI equals the listed mouse's own stages (see
// `UnreadMouse`), so applying this entry sends no DPI write.
const std::string kMouseEntry =
    R"({"id":"258a:4401","name":"Vireo Strike GEN 1","type":"mouse","configuration":)"
    R"({"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null},"pr":%PR%,"dpi":"ff0000:400,00ff00:800"}})";

std::string mouseEntry(int pr) {
    std::string entry = kMouseEntry;
    // Replaces the four characters of `%PR%`; for example, `mouseEntry(250)` yields "pr":250.
    entry.replace(entry.find("%PR%"), 4, std::to_string(pr));
    return entry;
}

TEST_F(PeripheralsManagerTest, ApplyProfileUpdatesCoveredPeripheralsMatchedByIdAndName) {
    const auto peripherals = list();
    const auto keyboard = peripherals->at(1);
    const auto keyboardBefore = keyboard->config();
    // The keyboard entry has the connected keyboard's id but another name; the headset entry
    // covers a headset that is not connected.
    const auto profile = profileFrom(
        mouseEntry(250) +
        R"(,{"id":"2ea8:2123","name":"Lattice Keys GEN 2","type":"keyboard","configuration":)"
        R"({"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null}}})"
        R"(,{"id":"0c76:161f","name":"Hollow Reed GEN 1","type":"headset","configuration":)"
        R"({"speaker":{"mute":1,"volume":5,"left_channel_volume":5,"right_channel_volume":5},)"
        R"("mic":{"mute":1,"volume":5}}})");

    // `applyProfile` returns true before anything is sent; the writes follow on the scheduler.
    EXPECT_TRUE(manager.applyProfile(*profile));
    // Set at once, written later.
    EXPECT_EQ(mouseOf(*peripherals)->configuration()->pr(), 250);
    // The keyboard entry matches the id but not the name, so the keyboard is not covered and keeps
    // the very same configuration object.
    EXPECT_EQ(keyboard->config(), keyboardBefore);
    EXPECT_THAT(client->requests(), IsEmpty());

    scheduler->advance(milliseconds(100));
    // The unconnected headset entry causes no request. Only the mouse's changed lighting and rate
    // are written.
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","250"])"));
}

TEST_F(PeripheralsManagerTest, ApplyProfileWritesOncePerPeripheralListedTwice) {
    const auto peripherals = list();
    // Read back, the same peripheral twice is one entry in the profile's map.
    const auto profile = profileFrom(mouseEntry(250) + "," + mouseEntry(500));
    // Two entries with the same id and name collapse into one key holding the later configuration
    // (rate 500).
    ASSERT_EQ(profile->peripherals().size(), 1u);
    manager.applyProfile(*profile);
    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate"),
                ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])"));
}

TEST_F(PeripheralsManagerTest, ApplyProfileBeforeAnyListingDoesNothing) {
    // No listing has been made, so there is no connected peripheral to apply to. The call still
    // reports true and queues nothing.
    EXPECT_TRUE(manager.applyProfile(*Profile::fromDefault()));
    EXPECT_EQ(scheduler->pending(), 0u);
}

// A profile in exactly the form the application saves.
std::string storedForm(const std::string& json) {
    // Reading and writing back yields the exact text the application stores, so such an answer
    // reads back unchanged.
    return Profile::fromJson(testing::parse(json))->toString();
}

// `ids` are the profile ids `getProfiles` returns, in order. `saved` are the ids the manager sends
// back with "save", in order.
struct WriteBackCase {
    const char* name;
    std::string stored;  // the "get" answer
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> saved;
};

class GetProfilesWriteBack : public PeripheralsManagerTest,
                             public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(GetProfilesWriteBack, WritesBackOnlyWhatTheReadChanged) {
    client->script("Profile", "get", {true, GetParam().stored});

    // `getProfiles` is ready without advancing the scheduler; its write-backs are not delayed like
    // device writes.
    auto task = manager.getProfiles();

    ASSERT_TRUE(task.isReady());
    std::vector<std::int64_t> ids;
    for (const auto& profile : task.get()) ids.push_back(profile->id());
    EXPECT_EQ(ids, GetParam().ids);
    std::vector<std::int64_t> saved;
    for (const auto& save : client->requestsStartingWith("Profile [\"save\"")) {
        // The id follows the `Profile ["save",` prefix, and `stoll` stops at the next comma. For
        // example, `Profile ["save",5,...` gives 5.
        saved.push_back(std::stoll(save.substr(std::string("Profile [\"save\",").size())));
    }
    EXPECT_EQ(saved, GetParam().saved);
    // The read always comes first, before any write-back.
    EXPECT_EQ(client->requests().front(), R"(Profile ["get",null,null])");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetProfilesWriteBack,
    ::testing::Values(
        // The default had to be added: it alone is stored.
        WriteBackCase{"DefaultAdded",
                      "[" + storedForm(R"({"id":5,"name":"A","priority":2})") + "," +
                          storedForm(R"({"id":6,"name":"B","priority":1})") + "]",
                      {0, 5, 6},
                      {0}},
        // Stored as the application stores them: nothing to write.
        WriteBackCase{"Unchanged",
                      "[" + Profile::fromDefault()->toString() + "," +
                          storedForm(R"({"id":5,"name":"A","priority":2})") + "]",
                      {0, 5},
                      {}},
        // The reading filled in members that the stored text lacks: that profile is stored in
        // its corrected form.
        WriteBackCase{"Corrected",
                      "[" + Profile::fromDefault()->toString() +
                          R"(,{"id":5,"name":"A"},)" +
                          storedForm(R"({"id":6,"name":"B","priority":1})") + "]",
                      {0, 5, 6},
                      {5}},
        // An id the library cannot take was never stored under it.
        WriteBackCase{"IdOutOfRange",
                      "[" + Profile::fromDefault()->toString() + R"(,{"name":"no id"}])",
                      {0, -1},
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A mouse whose settings could not be read -------------------------------------------

struct UnreadCase {
    // Used as the test-name suffix through the instantiation's name generator.
    const char* name;
    const char* exportName;  // the "get" that fails
};

class UnreadMouse : public PeripheralsManagerTest,
                    public ::testing::WithParamInterface<UnreadCase> {
protected:
    // The mouse listed while its `get` fails: a drawn configuration stands in.
    std::shared_ptr<Mouse> listUnread() {
        // One settings read fails while the other two exports answer normally.
        client->script(GetParam().exportName, "get", {false, "busy"});
        auto mouse = mouseOf(*list());
        // Because a read failed, the mouse carries a drawn configuration rather than one read from
        // the device.
        EXPECT_TRUE(mouse->configurationDrawn());
        return mouse;
    }
    // The demo mouse's own answers again.
    void readable() {
        // A separate scripted client supplies the demo mouse's normal "get" answers. These are
        // scripted into the fixture's client, replacing the failing one.
        ScriptedLibraryClient demo;
        for (const char* name : {"MouseRGB", "MousePollingRate", "MouseDPI"}) {
            const Response answer = name == std::string("MouseRGB") ? demo.mouseRGB(kMouse, "get")
                                    : name == std::string("MouseDPI") ? demo.mouseDPI(kMouse, "get")
                                                                      : demo.mousePR(kMouse, "get");
            client->script(name, "get", {true, answer.message()});
        }
    }
    static constexpr const char* kMouse = "258a:4401";
};

TEST_P(UnreadMouse, AChangeThatCannotReadTheMouseSendsNothing) {
    const auto mouse = listUnread();
    const auto shown = mouse->configuration();
    // The new rate is chosen to differ from the shown one, so the change is real: 500 unless the
    // shown rate is already 500, then 250.
    const auto change = shown->copyWith({.pr = shown->pr() == 500 ? 250 : 500});

    EXPECT_THROW((void)manager.update(mouse, change), UnreadSettingsError);
    // Both forms of `update` refuse while the settings are unread.
    EXPECT_THROW((void)manager.update(mouse), UnreadSettingsError);

    EXPECT_EQ(mouse->configuration(), shown);
    EXPECT_EQ(scheduler->pending(), 0u);
    scheduler->advance(milliseconds(200));
    // Even after 200 ms, every mouse request sent since listing, if any, is a read; no write goes
    // out.
    EXPECT_THAT(client->requestsStartingWith("Mouse"), ::testing::Each(::testing::HasSubstr("get")));
}

TEST_P(UnreadMouse, AChangeAfterASuccessfulReadKeepsTheUsersValueAndTheMousesOwnRest) {
    const auto mouse = listUnread();
    // A rate other than the one shown: the user's change.
    const std::int64_t rate = mouse->configuration()->pr() == 250 ? 500 : 250;
    const auto change = mouse->configuration()->copyWith({.pr = rate});
    readable();
    client->clearRequests();

    // The reads now succeed, so the update reads the mouse again before writing.
    auto write = manager.update(mouse, change);
    scheduler->advance(milliseconds(100));

    EXPECT_TRUE(write.get());
    // The successful read replaces the drawn configuration.
    EXPECT_FALSE(mouse->configurationDrawn());
    // The demo mouse's own lighting and stages, the user's rate.
    const std::string rateText = std::to_string(rate);
    EXPECT_EQ(mouse->configuration()->toString(),
              R"({"rgb":{"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null},)"
              R"("pr":)" + rateText + R"(,"dpi":"ff0000:400,00ff00:800"})");
    // Every write sent carries either the mouse's own lighting mode or the user's rate.
    for (const auto& request : client->requestsStartingWith("Mouse")) {
        if (request.find("\"set\"") == std::string::npos) continue;
        EXPECT_THAT(request, ::testing::AnyOf(::testing::HasSubstr("colorful_streaming"),
                                              ::testing::HasSubstr("\"" + rateText + "\"")));
    }
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate"),
                ::testing::Contains(R"(MousePollingRate ["258a:4401","set",")" + rateText + "\"]"));
}

TEST_P(UnreadMouse, AProfileIsWrittenWholeNotComparedWithDrawnValues) {
    const auto mouse = listUnread();
    // The failing read is still scripted here, yet the profile is applied: all three exports are
    // written in full, not only those differing from the drawn values.
    manager.applyProfile(*profileFrom(mouseEntry(500)));
    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requestsStartingWith("Mouse"),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","500"])",
                            R"(MouseDPI ["258a:4401","set","ff0000:400,00ff00:800"])"));
    // After the full write, the drawn flag is cleared.
    EXPECT_FALSE(mouse->configurationDrawn());
}

INSTANTIATE_TEST_SUITE_P(Reads, UnreadMouse,
                         ::testing::Values(UnreadCase{"Lighting", "MouseRGB"},
                                           UnreadCase{"PollingRate", "MousePollingRate"},
                                           UnreadCase{"Dpi", "MouseDPI"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeripheralsManagerTest, ARefusedWriteFailsTheUpdateAndApplyingGoesOnWithTheOthers) {
    const auto peripherals = list();
    // The device refuses the rate, and the error reaches the caller only through the task's `get`.
    client->script("MousePollingRate", "set", {false, "rate not offered"});
    auto write = manager.update(mouseOf(*peripherals),
                                mouseOf(*peripherals)->configuration()->copyWith({.pr = 250}));
    scheduler->advance(milliseconds(100));
    EXPECT_THROW(write.get(), DeviceWriteError);

    // A profile entry that the keyboard cannot take (a mouse's settings) fails that device's
    // write alone.
    const auto profile = profileFrom(mouseEntry(500));
    // The keyboard's key is given the mouse's configuration, which the keyboard cannot take.
    profile->peripherals().set(peripherals->at(1), mouseOf(*peripherals)->configuration());
    client->script("MousePollingRate", "set", {true, ""});
    // `startApplyingProfile` returns one write per covered peripheral: the mouse first, then the
    // keyboard.
    auto writes = manager.startApplyingProfile(*profile);
    ASSERT_EQ(writes.size(), 2u);
    scheduler->advance(milliseconds(100));
    EXPECT_TRUE(writes[0].write.get());
    // The keyboard's `TypeError` is carried in its own task and does not stop the mouse write.
    EXPECT_THROW(writes[1].write.get(), TypeError);
}

TEST_F(PeripheralsManagerTest, ApplyingReportsARefusedWriteUnlessTheDeviceWasUnplugged) {
    const auto peripherals = list();
    const auto mouse = mouseOf(*peripherals);
    std::vector<std::string> reported;
    // Errors from tasks nobody waits on go to this reporter. The previous reporter is kept and
    // restored at the end.
    const auto previous = setTaskErrorReporter([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    client->script("MousePollingRate", "set", {false, "no mouse is connected"});

    // Still listed: a device that refused, reported.
    manager.applyProfile(*profileFrom(mouseEntry(500)));
    scheduler->advance(milliseconds(100));
    // The mouse is still listed, so its refused write is reported once.
    EXPECT_EQ(reported.size(), 1u);

    // Gone from the listing since: nothing to report.
    client->script("List", "all", {true, R"({"mouse":[],"keyboard":[],"headset":[]})"});
    manager.applyProfile(*profileFrom(mouseEntry(250)));
    scheduler->advance(milliseconds(100));
    EXPECT_EQ(reported.size(), 1u);
    setTaskErrorReporter(previous);
}

TEST_F(PeripheralsManagerTest, SaveAndDeleteReportTheLibrarysFlag) {
    // `saveProfile` and `deleteProfile` return the library's success flag, not an error.
    client->script("Profile", "save", {false, ""});
    client->script("Profile", "delete", {true, ""});
    const auto profile = Profile::fromDefault();
    auto saved = manager.saveProfile(profile);
    auto deleted = manager.deleteProfile(profile);
    EXPECT_FALSE(saved.get());
    EXPECT_TRUE(deleted.get());
    // The delete request names the profile by its id (0 for the default).
    EXPECT_THAT(client->requestsStartingWith("Profile [\"delete\""),
                ElementsAre(R"(Profile ["delete",0,null])"));
}

// The global manager: the unit test program has no runtime layout beside it, so the library is
// missing exactly as in a broken installation.
class GlobalPeripheralsManagerTest : public ::testing::Test {
protected:
    // The global is reset after each test so the next one starts with it unset.
    void TearDown() override { setPeripheralsManagerForTesting(nullptr); }
};

TEST_F(GlobalPeripheralsManagerTest, ALoadFailureNamesThePathAndLeavesTheGlobalUnset) {
    const std::string path = peripheralsLibraryPath();
    // The expected path ends in the resources folder with the platform's file name for "corvane".
    EXPECT_THAT(path, ::testing::EndsWith("data/resources/corvane_lib/" +
                                          platform::sharedLibraryFileName("corvane")));
    // The load error's message contains the full path.
    testing::expectThrowWith<LibraryError>([] { createPeripheralsManager(); }, path);
    EXPECT_EQ(peripheralsManager, nullptr);
}

TEST_F(GlobalPeripheralsManagerTest, ASecondCreationIsAnError) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    setPeripheralsManagerForTesting(
        std::make_unique<PeripheralsManager>(client, std::make_shared<ManualScheduler>()));
    const PeripheralsManager* first = peripheralsManager.get();
    // When a manager is already set, a second creation throws and leaves the first one in place.
    EXPECT_THROW(createPeripheralsManager(), Exception);
    EXPECT_EQ(peripheralsManager.get(), first);
}

}  // namespace
}  // namespace orrisk
