/*
 * Tests `Profile`: reading from JSON with defaults for missing or null members, read failures that
 * name the offending member, and writing back to the same text. They also cover the
 * peripheral-configuration map, which keys entries by peripheral id and name. When entries repeat,
 * the first key's place is kept and the later configuration wins. Profiles built from live
 * peripherals share those objects as keys, and `peripheralsList` pushes the map's configurations
 * back into them.
 */
#include "domain/profile/profile.h"

#include <gtest/gtest.h>

#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "model_test_support.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::expectThrowWith;
using testing::parse;

// The default profile as written. Two keyboard entries share one id but differ in name, and both
// are kept because keys are matched by id and name.
constexpr const char* kDefaultText =
    R"({"id":0,"name":"Default","priority":0,"is_locked":true,"peripherals":[)"
    R"({"id":"258a:4401","name":"Vireo Strike GEN 1","type":"mouse","configuration":{"rgb":{"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null},"pr":1000,"dpi":"ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"}},)"
    R"({"id":"258a:4402","name":"Vireo Strike GEN 2","type":"mouse","configuration":{"rgb":{"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null},"pr":1000,"dpi":"ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"}},)"
    R"({"id":"2ea8:2123","name":"Lattice Keys GEN 2","type":"keyboard","configuration":{"rgb":{"mode":"center_surfing","colors":[],"speed":3,"brightness":5}}},)"
    R"({"id":"2ea8:2123","name":"Grandstand Lattice Keys","type":"keyboard","configuration":{"rgb":{"mode":"center_surfing","colors":[],"speed":3,"brightness":5}}},)"
    R"({"id":"0d8c:0024","name":"Ember Chorus GEN 2","type":"headset","configuration":{"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":0,"volume":30}}},)"
    R"({"id":"0c76:161f","name":"Hollow Reed GEN 1","type":"headset","configuration":{"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":0,"volume":30}}}]})";

constexpr const char* kKeyboardConfiguration = R"({"rgb":{"mode":"m"}})";

// Builds a keyboard entry that gives only the lighting mode; the written form fills in empty
// colors and null speed and brightness.
std::string entry(const std::string& id, const std::string& name, const std::string& mode) {
    return R"({"id":")" + id + R"(","name":")" + name +
           R"(","type":"keyboard","configuration":{"rgb":{"mode":")" + mode + R"("}}})";
}

TEST(ProfileTest, DefaultProfile) {
    const auto profile = Profile::fromDefault();
    EXPECT_EQ(profile->toString(), kDefaultText);
    EXPECT_EQ(profile->id(), 0);
    EXPECT_TRUE(profile->isLocked());
    EXPECT_EQ(profile->peripherals().size(), 6u);
    // Reading the default text and writing it again yields the same text.
    EXPECT_EQ(Profile::fromJson(parse(kDefaultText))->toString(), kDefaultText);

    // New objects on every call.
    const auto again = Profile::fromDefault();
    // Each call to `fromDefault` makes new key and configuration objects.
    EXPECT_NE(again->peripherals().entries()[0].first, profile->peripherals().entries()[0].first);
    EXPECT_NE(again->peripherals().entries()[0].second, profile->peripherals().entries()[0].second);

    EXPECT_TRUE(profile->supports(Keyboard("2ea8:2123", "Grandstand Lattice Keys")));
    // `supports` matches by id and name whatever the class, so a `Mouse` with a listed keyboard's
    // id and name is supported.
    EXPECT_TRUE(profile->supports(Mouse("2ea8:2123", "Grandstand Lattice Keys")));
    EXPECT_FALSE(profile->supports(Keyboard("2ea8:2123", "Other Keys")));
}

TEST(ProfileTest, MissingOptionalMembersTakeDefaults) {
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {R"({"name":"P"})",
         R"({"id":-1,"name":"P","priority":999,"is_locked":false,"peripherals":[]})"},
        {R"({"id":null,"name":"P","priority":null,"is_locked":null,"peripherals":null})",
         R"({"id":-1,"name":"P","priority":999,"is_locked":false,"peripherals":[]})"},
        {R"({"name":"P","peripherals":{"a":1}})",
         R"({"id":-1,"name":"P","priority":999,"is_locked":false,"peripherals":[]})"},
        {R"({"name":"P","peripherals":"x"})",
         R"({"id":-1,"name":"P","priority":999,"is_locked":false,"peripherals":[]})"},
        {R"({"peripherals":[],"is_locked":true,"priority":-3,"name":"Ö","id":7})",
         R"({"id":7,"name":"Ö","priority":-3,"is_locked":true,"peripherals":[]})"},
    };
    for (const auto& c : cases) {
        const auto profile = Profile::fromJson(parse(c.read));
        EXPECT_EQ(profile->toString(), c.written) << c.read;
        // Going through `toJson` and reading again gives the same text.
        EXPECT_EQ(Profile::fromJson(profile->toJson())->toString(), c.written);
    }
}

TEST(ProfileTest, ReadFailures) {
    const std::string good = entry("1", "K", "m");
    const struct {
        std::string json;
        const char* member;
    } typeErrors[] = {
        {R"({})", "\"name\""},
        {R"({"name":5})", "\"name\""},
        {R"({"name":"P","id":"1"})", "\"id\""},
        {R"({"name":"P","id":1.0})", "\"id\""},
        {R"({"name":"P","priority":true})", "\"priority\""},
        {R"({"name":"P","is_locked":1})", "\"is_locked\""},
        {R"({"name":"P","peripherals":[1]})", "profile entry"},
        {R"({"name":"P","peripherals":[{"name":"K","type":"keyboard","configuration":{}}]})",
         "\"id\""},
        {R"({"name":"P","peripherals":[{"id":1,"name":"K","type":"keyboard","configuration":{}}]})",
         "\"id\""},
        {R"({"name":"P","peripherals":[{"id":"1","type":"keyboard","configuration":{}}]})",
         "\"name\""},
        {R"({"name":"P","peripherals":[{"id":"1","name":"K","configuration":{}}]})", "\"type\""},
        {R"({"name":"P","peripherals":[{"id":"1","name":"K","type":"keyboard"}]})",
         "\"configuration\""},
        {R"({"name":"P","peripherals":[{"id":"1","name":"K","type":"keyboard","configuration":[]}]})",
         "\"configuration\""},
        {R"({"name":"P","peripherals":[)" + good +
             R"(,{"id":"1","name":"K","type":"keyboard","configuration":{"rgb":{}}}]})",
         "\"mode\""},
        {R"([])", "profile"},
    };
    for (const auto& c : typeErrors) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { Profile::fromJson(parse(c.json)); }, c.member);
    }
    // Unknown type names, including the differently cased "Mouse", fail with "Not supported"
    // rather than `TypeError`.
    for (const char* type : {"all", "Mouse"}) {
        const auto json =
            std::string(R"({"name":"P","peripherals":[{"id":"1","name":"K","type":")") + type +
            R"(","configuration":{}}]})";
        expectThrowWith<Exception>([&] { Profile::fromJson(parse(json)); }, "Not supported");
    }
}

TEST(ProfileTest, DuplicateEntriesKeepTheFirstKeyWithTheLastConfiguration) {
    const auto profile =
        Profile::fromJson(parse(R"({"name":"P","peripherals":[)" + entry("1", "K", "first") + "," +
                                entry("2", "L", "other") + "," + entry("1", "K", "second") + "]}"));
    // Entries 1/K, 2/L, 1/K collapse to two. The first key keeps its place and holds the last
    // configuration ("second").
    ASSERT_EQ(profile->peripherals().size(), 2u);
    const auto& [key, configuration] = profile->peripherals().entries()[0];
    EXPECT_EQ(key->name(), "K");
    EXPECT_EQ(std::static_pointer_cast<const KeyboardConfiguration>(configuration)->rgb()->mode(),
              "second");
    EXPECT_EQ(
        profile->toString(),
        R"({"id":-1,"name":"P","priority":999,"is_locked":false,"peripherals":[)"
        R"({"id":"1","name":"K","type":"keyboard","configuration":{"rgb":{"mode":"second","colors":[],"speed":null,"brightness":null}}},)"
        R"({"id":"2","name":"L","type":"keyboard","configuration":{"rgb":{"mode":"other","colors":[],"speed":null,"brightness":null}}}]})");
}

// Two entries of one id and name but different kinds: the later one wins whole, so the profile
// is written as it reads and reads back (a keyboard key kept with a headset's settings did not).
TEST(ProfileTest, AnEqualEntryOfAnotherKindReplacesTheKeyToo) {
    const std::string headset =
        R"({"id":"1","name":"K","type":"headset","configuration":{"speaker":{"mute":0,"volume":)"
        R"(40,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":1,"volume":30}}})";
    const auto profile = Profile::fromJson(parse(R"({"name":"P","peripherals":[)" +
                                                 entry("1", "K", "first") + "," + headset + "]}"));
    // An equal id and name of another kind replaces both key and value, so the kept key is a
    // headset and the text reads back unchanged.
    ASSERT_EQ(profile->peripherals().size(), 1u);
    EXPECT_EQ(profile->peripherals().entries()[0].first->type(), PeripheralType::headset);
    const auto again = Profile::fromJson(profile->toJson());
    EXPECT_EQ(again->toString(), profile->toString());
}

// Entries whose keys share a name: written and listed once, at the first one's place, as the last.
class SharedNameProfileTest : public ::testing::Test {
protected:
    // Keys 1/K and 9/K share the name K but differ in id, so the map holds three entries.
    std::shared_ptr<Profile> profile =
        Profile::fromJson(parse(R"({"id":3,"name":"P","peripherals":[)" + entry("1", "K", "a") +
                                "," + entry("2", "L", "b") + "," + entry("9", "K", "c") + "]}"));
};

TEST_F(SharedNameProfileTest, WritingKeepsOneEntryPerName) {
    // The map keeps three entries, but the written form has two: K appears at its first place,
    // with the last K's id 9 and configuration "c".
    EXPECT_EQ(profile->peripherals().size(), 3u);
    EXPECT_EQ(
        profile->toString(),
        R"({"id":3,"name":"P","priority":999,"is_locked":false,"peripherals":[)"
        R"({"id":"9","name":"K","type":"keyboard","configuration":{"rgb":{"mode":"c","colors":[],"speed":null,"brightness":null}}},)"
        R"({"id":"2","name":"L","type":"keyboard","configuration":{"rgb":{"mode":"b","colors":[],"speed":null,"brightness":null}}}]})");
}

TEST_F(SharedNameProfileTest, PeripheralsListAttachesConfigurationsAndKeepsOnePerName) {
    const auto& entries = profile->peripherals().entries();
    for (const auto& [key, configuration] : entries) EXPECT_FALSE(key->hasConfiguration());
    // `peripheralsList` gives every key its map configuration, including the unlisted first K, and
    // lists one peripheral per name.
    const auto list = profile->peripheralsList();
    ASSERT_EQ(list.size(), 2u);
    // The last K (`entries[2]`) takes the first K's position.
    EXPECT_EQ(list[0], entries[2].first);
    EXPECT_EQ(list[1], entries[1].first);
    for (const auto& [key, configuration] : entries) {
        EXPECT_TRUE(key->hasConfiguration());
        EXPECT_EQ(key->config(), configuration);
    }
    // The first "K" key is not listed, so it is not supported though it is in the map.
    EXPECT_FALSE(profile->supports(Keyboard("1", "K")));
    EXPECT_TRUE(profile->supports(Keyboard("9", "K")));
}

TEST(ProfileTest, FromPeripheralsSharesTheKeysAndWritesTheirConfigurations) {
    auto mouse = std::make_shared<Mouse>("258a:4401", "Vireo Strike GEN 1");
    const auto configuration = MouseConfiguration::fromJson(
        parse(R"({"rgb":{"mode":"m","colors":["00ff00"],"speed":1},"pr":500,"dpi":[{"x":400}]})"));
    mouse->setConfiguration(configuration);
    const auto profile = Profile::fromPeripherals(4, "Mine", {mouse}, 2);
    EXPECT_FALSE(profile->isLocked());
    // The profile's key is the very mouse object passed in, not a copy.
    EXPECT_EQ(profile->peripherals().entries()[0].first, mouse);
    EXPECT_EQ(
        profile->toString(),
        R"({"id":4,"name":"Mine","priority":2,"is_locked":false,"peripherals":[)"
        R"({"id":"258a:4401","name":"Vireo Strike GEN 1","type":"mouse","configuration":)"
        R"({"rgb":{"mode":"m","colors":["00ff00"],"speed":1,"brightness":null},"pr":500,"dpi":"ffffff:400"}}]})");

    // peripheralsList writes the map's configuration back into the very peripheral passed.
    const auto replaced = configuration->copyWith({.pr = 1000});
    // Setting an equal mouse keeps the original key and replaces only the value. The mouse's own
    // configuration stays as it was until `peripheralsList` runs.
    profile->peripherals().set(std::make_shared<Mouse>("258a:4401", "Vireo Strike GEN 1"),
                               replaced);
    EXPECT_EQ(profile->peripherals().entries()[0].first, mouse);
    EXPECT_EQ(mouse->config(), configuration);
    profile->peripheralsList();
    EXPECT_EQ(mouse->config(), replaced);

    auto fresh = std::make_shared<Keyboard>("2ea8:2123", "Keys");
    // A peripheral with no configuration cannot be put in a profile; the error names "config".
    expectThrowWith<NotInitializedError>(
        [&] {
            Profile::fromPeripherals(5, "X", {mouse, fresh}, 1);
        },
        "\"config\"");
}

TEST(ProfileTest, FromPeripheralsLaterEqualPeripheralReplacesTheValue) {
    auto first = std::make_shared<Headset>("h", "H");
    auto second = std::make_shared<Headset>("h", "H");
    first->setConfiguration(Profile::fromDefault()->peripherals().entries()[4].second);
    const auto configuration = std::make_shared<const HeadsetConfiguration>(
        std::make_shared<const HeadsetSpeaker>(true, 1, 2, 3),
        std::make_shared<const HeadsetMic>(true, 4));
    second->setConfiguration(configuration);
    const auto profile = Profile::fromPeripherals(1, "P", {first, second}, 0);
    ASSERT_EQ(profile->peripherals().size(), 1u);
    // Equal headsets keep the first key with the second's configuration.
    EXPECT_EQ(profile->peripherals().entries()[0].first, first);
    // `find` matches by id and name regardless of class.
    EXPECT_EQ(profile->peripherals().find(Mouse("h", "H")), configuration);
    EXPECT_EQ(profile->peripherals().find(Mouse("h", "X")), nullptr);
}

TEST(ProfileTest, EqualityByIdentifier) {
    const Profile a(1, "A", 0, false, {});
    // Profiles are equal, and hash alike, by id alone; name, priority and lock are ignored.
    EXPECT_EQ(a, Profile(1, "B", 9, true, {}));
    EXPECT_NE(a, Profile(2, "A", 0, false, {}));
    EXPECT_EQ(std::hash<Profile>{}(a), std::hash<Profile>{}(Profile(1, "B", 9, true, {})));
}

TEST(ProfileTest, MapRefusesNullEntries) {
    PeripheralConfigurationMap map;
    // A null value or a null key throws `ArgumentError`, and the map stays empty.
    EXPECT_THROW(map.set(std::make_shared<Mouse>("a", "b"), nullptr), ArgumentError);
    EXPECT_THROW(map.set(nullptr, Profile::fromDefault()->peripherals().entries()[0].second),
                 ArgumentError);
    EXPECT_TRUE(map.empty());
}

// Adding an entry and removing it again leaves the profile written as before, the other entries
// in their places.
TEST(ProfileTest, RemovingAnAddedEntryGivesTheProfileBack) {
    const auto profile = Profile::fromJson(parse(R"({"id":3,"name":"P","peripherals":[)" +
                                                 entry("1", "K", "a") + "," +
                                                 entry("2", "L", "b") + "]}"));
    const std::string before = profile->toString();
    const auto added = std::make_shared<Keyboard>("7", "N");
    profile->peripherals().set(added, profile->peripherals().entries()[0].second);
    ASSERT_NE(profile->toString(), before);

    // `remove` reports true when it removes the entry and false when there is nothing to remove.
    EXPECT_TRUE(profile->peripherals().remove(Keyboard("7", "N")));
    EXPECT_EQ(profile->toString(), before);
    EXPECT_FALSE(profile->peripherals().remove(Keyboard("7", "N")));
    // Equality is by id and name: another name with the same id is another device.
    EXPECT_FALSE(profile->peripherals().remove(Keyboard("1", "L")));
    EXPECT_EQ(profile->peripherals().size(), 2u);
}

}  // namespace
}  // namespace orrisk
