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

class PeripheralsManagerTest : public ::testing::Test {
protected:
    PeripheralsManagerTest() : manager(client, scheduler) {}

    // The listed mouse, keyboard and headset, read; the request log cleared.
    std::shared_ptr<PeripheralsManager::PeripheralList> list() {
        auto peripherals = manager.getPeripherals();
        client->clearRequests();
        return peripherals;
    }

    std::shared_ptr<Mouse> mouseOf(const PeripheralsManager::PeripheralList& peripherals) {
        return std::dynamic_pointer_cast<Mouse>(peripherals.at(0));
    }

    std::shared_ptr<ScriptedLibraryClient> client = std::make_shared<ScriptedLibraryClient>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    PeripheralsManager manager;
};

TEST_F(PeripheralsManagerTest, LoadsTheClientOnce) {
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
    EXPECT_NE(again, peripherals);
    EXPECT_NE(again->at(0), peripherals->at(0));
}

TEST_F(PeripheralsManagerTest, AnUnknownKindInTheListingFailsItWithNotSupported) {
    client->script("List", "all",
                   {true, R"({"mouse":[{"vid_pid":"258a:4401","name":"M"}],)"
                          R"("gamepad":[{"vid_pid":"1:2","name":"G"}]})"});
    try {
        (void)manager.getPeripherals();
        ADD_FAILURE() << "the listing should fail";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Not supported");
    }
    // Nothing was read for the mouse: the listing failed as a whole.
    EXPECT_THAT(client->requests(), ElementsAre(R"(List ["all","false"])"));
}

// A peripheral of a kind the manager does not know.
class Gamepad : public Peripheral {
public:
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
    testing::expectThrowWith<Exception>([&] { (void)manager._chooseRepository(Gamepad()); },
                                        "Not supported");
}

TEST_F(PeripheralsManagerTest, UpdateSetsTheCorrectedConfigurationAtOnceAndWrites100msLater) {
    const auto mouse = mouseOf(*list());
    // A mode the mouse does not offer: corrected to the first offered one ("off").
    const auto wanted = mouse->configuration()->copyWith(
        {.rgb = std::make_shared<const MouseRGB>("rainbow", nullptr, 9, 9), .pr = 500});

    auto task = manager.update(mouse, wanted);

    EXPECT_EQ(mouse->configuration()->rgb()->mode(), "off");
    EXPECT_EQ(mouse->configuration()->pr(), 500);
    scheduler->advance(milliseconds(99));
    EXPECT_THAT(client->requests(), IsEmpty());
    EXPECT_FALSE(task.isReady());

    scheduler->advance(milliseconds(1));
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","500"])"));
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(task.get());
}

TEST_F(PeripheralsManagerTest, UpdateWithoutAConfigurationWritesTheCurrentOneCorrected) {
    const auto peripherals = list();
    const auto keyboard = std::dynamic_pointer_cast<Keyboard>(peripherals->at(1));
    auto task = manager.update(keyboard);
    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(KeyboardRGB ["2ea8:2123","set","center_surfing","",3,5])"));
    EXPECT_TRUE(task.get());
}

TEST_F(PeripheralsManagerTest, CallsTenMillisecondsApartWriteInCallOrder) {
    const auto mouse = mouseOf(*list());
    auto first = manager.update(mouse, mouse->configuration()->copyWith({.pr = 500}));
    scheduler->advance(milliseconds(10));
    auto second = manager.update(mouse, mouse->configuration()->copyWith({.pr = 250}));

    scheduler->advance(milliseconds(90));
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])"));
    EXPECT_FALSE(second.isReady());
    scheduler->advance(milliseconds(10));
    EXPECT_THAT(client->requests(), ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])",
                                                R"(MousePollingRate ["258a:4401","set","250"])"));
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
}

TEST_F(PeripheralsManagerTest, SameTimeCallsAreNeitherMergedNorReordered) {
    const auto mouse = mouseOf(*list());
    const auto original = mouse->configuration();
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

    EXPECT_THROW((void)manager.update(mouse, keyboardConfiguration), TypeError);
    EXPECT_EQ(mouse->configuration(), before);
    EXPECT_EQ(scheduler->pending(), 0u);

    // A peripheral never read has no options.
    const auto fresh = std::make_shared<Mouse>("258a:4401", "Vireo Strike GEN 1");
    EXPECT_THROW((void)manager.update(fresh, before), NotInitializedError);
}

std::shared_ptr<Profile> profileFrom(const std::string& entries) {
    return Profile::fromJson(
        testing::parse(R"({"id":3,"name":"P","priority":1,"peripherals":[)" + entries + "]}"));
}

const std::string kMouseEntry =
    R"({"id":"258a:4401","name":"Vireo Strike GEN 1","type":"mouse","configuration":)"
    R"({"rgb":{"mode":"off","colors":[],"speed":null,"brightness":null},"pr":%PR%,"dpi":"ff0000:400,00ff00:800"}})";

std::string mouseEntry(int pr) {
    std::string entry = kMouseEntry;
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

    EXPECT_TRUE(manager.applyProfile(*profile));
    // Set at once, written later.
    EXPECT_EQ(mouseOf(*peripherals)->configuration()->pr(), 250);
    EXPECT_EQ(keyboard->config(), keyboardBefore);
    EXPECT_THAT(client->requests(), IsEmpty());

    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requests(),
                ElementsAre(R"(MouseRGB ["258a:4401","set","off","",null,null])",
                            R"(MousePollingRate ["258a:4401","set","250"])"));
}

TEST_F(PeripheralsManagerTest, ApplyProfileWritesOncePerPeripheralListedTwice) {
    const auto peripherals = list();
    // Read back, the same peripheral twice is one entry in the profile's map.
    const auto profile = profileFrom(mouseEntry(250) + "," + mouseEntry(500));
    ASSERT_EQ(profile->peripherals().size(), 1u);
    manager.applyProfile(*profile);
    scheduler->advance(milliseconds(100));
    EXPECT_THAT(client->requestsStartingWith("MousePollingRate"),
                ElementsAre(R"(MousePollingRate ["258a:4401","set","500"])"));
}

TEST_F(PeripheralsManagerTest, ApplyProfileBeforeAnyListingDoesNothing) {
    EXPECT_TRUE(manager.applyProfile(*Profile::fromDefault()));
    EXPECT_EQ(scheduler->pending(), 0u);
}

TEST_F(PeripheralsManagerTest, GetProfilesSavesEveryProfileBackTheDefaultFirst) {
    client->script(
        "Profile", "get",
        {true, R"([{"id":5,"name":"A","priority":2},{"id":6,"name":"B","priority":1}])"});

    auto task = manager.getProfiles();

    ASSERT_TRUE(task.isReady());
    std::vector<std::int64_t> ids;
    for (const auto& profile : task.get()) ids.push_back(profile->id());
    EXPECT_THAT(ids, ElementsAre(0, 5, 6));
    const auto saves = client->requestsStartingWith("Profile [\"save\"");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_THAT(saves[0],
                ::testing::StartsWith(R"(Profile ["save",0,"{\"id\":0,\"name\":\"Default\")"));
    EXPECT_THAT(saves[1], ::testing::StartsWith(R"(Profile ["save",5,)"));
    EXPECT_THAT(saves[2], ::testing::StartsWith(R"(Profile ["save",6,)"));
    EXPECT_EQ(client->requests().front(), R"(Profile ["get",null,null])");
}

TEST_F(PeripheralsManagerTest, SaveAndDeleteReportTheLibrarysFlag) {
    client->script("Profile", "save", {false, ""});
    client->script("Profile", "delete", {true, ""});
    const auto profile = Profile::fromDefault();
    auto saved = manager.saveProfile(profile);
    auto deleted = manager.deleteProfile(profile);
    EXPECT_FALSE(saved.get());
    EXPECT_TRUE(deleted.get());
    EXPECT_THAT(client->requestsStartingWith("Profile [\"delete\""),
                ElementsAre(R"(Profile ["delete",0,null])"));
}

// The global manager: the unit test program has no runtime layout beside it, so the library is
// missing exactly as in a broken installation.
class GlobalPeripheralsManagerTest : public ::testing::Test {
protected:
    void TearDown() override { setPeripheralsManagerForTesting(nullptr); }
};

TEST_F(GlobalPeripheralsManagerTest, ALoadFailureNamesThePathAndLeavesTheGlobalUnset) {
    const std::string path = peripheralsLibraryPath();
    EXPECT_THAT(path, ::testing::EndsWith("data/resources/corvane_lib/" +
                                          platform::sharedLibraryFileName("corvane")));
    testing::expectThrowWith<LibraryError>([] { createPeripheralsManager(); }, path);
    EXPECT_EQ(peripheralsManager, nullptr);
}

TEST_F(GlobalPeripheralsManagerTest, ASecondCreationIsAnError) {
    auto client = std::make_shared<ScriptedLibraryClient>();
    setPeripheralsManagerForTesting(
        std::make_unique<PeripheralsManager>(client, std::make_shared<ManualScheduler>()));
    const PeripheralsManager* first = peripheralsManager.get();
    EXPECT_THROW(createPeripheralsManager(), Exception);
    EXPECT_EQ(peripheralsManager.get(), first);
}

}  // namespace
}  // namespace orrisk
