/*
 * Unit tests for peripherals: Peripheral::fromStrings choosing the Mouse, Keyboard or Headset
 * kind, their JSON text form, equality and hashing, attaching a configuration and its options,
 * typed accessors that throw when nothing or the wrong kind is attached, random configurations
 * drawn from attached options, lookup of the current mode, and Configuration::fromJson choosing
 * the configuration class by peripheral kind. A fixture builds a fresh mouse, mouse options and
 * configuration for each mouse test.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "model_test_support.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::expectThrowWith;
using testing::parse;

// The kind text must match exactly: capitals, a trailing space, empty text and "all" are refused
// with an Exception. A new peripheral has no configuration or options, and its text form writes
// id, type and name in that order.
TEST(PeripheralTest, FromStringsMakesTheKindAndItsTextForm) {
    const struct {
        const char* type;
        PeripheralType expected;
    } cases[] = {{"mouse", PeripheralType::mouse},
                 {"keyboard", PeripheralType::keyboard},
                 {"headset", PeripheralType::headset}};
    for (const auto& c : cases) {
        const auto peripheral = Peripheral::fromStrings("258a:4401", "Vireo Strike GEN 1", c.type);
        EXPECT_EQ(peripheral->type(), c.expected);
        EXPECT_FALSE(peripheral->hasConfiguration());
        EXPECT_FALSE(peripheral->hasConfigurationOptions());
        EXPECT_EQ(peripheral->config(), nullptr);
        EXPECT_EQ(peripheral->toString(), std::string(R"({"id":"258a:4401","type":")") + c.type +
                                              R"(","name":"Vireo Strike GEN 1"})");
    }
    EXPECT_NE(std::dynamic_pointer_cast<Mouse>(Peripheral::fromStrings("a", "b", "mouse")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Keyboard>(Peripheral::fromStrings("a", "b", "keyboard")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Headset>(Peripheral::fromStrings("a", "b", "headset")),
              nullptr);
    for (const char* bad : {"Mouse", "all", "", "mouse "}) {
        expectThrowWith<Exception>([&] { Peripheral::fromStrings("a", "b", bad); },
                                   "Exception: Not supported");
    }
}

// The quote in the identifier is escaped, and the invalid byte 0xFF in the name is written as the
// Unicode replacement character instead of making the write fail.
TEST(PeripheralTest, TextFormEscapesAndSurvivesBadUtf8) {
    Mouse mouse("a\"b", "Zürich \xff");
    EXPECT_EQ(mouse.toString(),
              "{\"id\":\"a\\\"b\",\"type\":\"mouse\",\"name\":\"Zürich \xEF\xBF\xBD\"}");
}

// Equality and std::hash use only identifier and name, so a mouse and a keyboard with the same
// texts are equal.
TEST(PeripheralTest, EqualityByIdentifierAndNameOnly) {
    const Mouse mouse("2ea8:2123", "Keys");
    const Keyboard keyboard("2ea8:2123", "Keys");
    EXPECT_EQ(mouse, keyboard);
    EXPECT_EQ(std::hash<Peripheral>{}(mouse), std::hash<Peripheral>{}(keyboard));
    EXPECT_NE(mouse, Mouse("2ea8:2123", "Other"));
    EXPECT_NE(mouse, Mouse("2ea8:2124", "Keys"));
    // Swapped texts are different peripherals and should not collide on purpose.
    EXPECT_NE(Mouse("a", "b"), Mouse("b", "a"));

    // With PeripheralPtrHash and PeripheralPtrEqual the set compares the pointed-to peripherals,
    // so a different headset object with the same texts is found.
    std::unordered_set<std::shared_ptr<Peripheral>, PeripheralPtrHash, PeripheralPtrEqual> set;
    set.insert(std::make_shared<Mouse>("x", "y"));
    EXPECT_TRUE(set.contains(std::make_shared<Headset>("x", "y")));
}

constexpr const char* kMouseOptions = R"({
  "rgb": {"predefined_colors": ["ff0000", "00ff00"], "modes": {
    "wave": {"color_spots": 2, "speed": [1, 2, 3], "brightness": [3, 4]},
    "static": {"color_spots": 1, "speed": [], "brightness": [7]}}},
  "pr": ["125", "500", "1000"],
  "dpi": {"predefined_colors": ["0000ff", "ffff00"], "dpi_slots": 6, "min_value": 100,
          "max_value": 3000}
})";

class MousePeripheralTest : public ::testing::Test {
protected:
    std::shared_ptr<Mouse> mouse = std::make_shared<Mouse>("258a:4401", "Vireo Strike GEN 1");
    std::shared_ptr<const MouseConfigurationOptions> options =
        MouseConfigurationOptions::fromJson(parse(kMouseOptions));
    std::shared_ptr<const MouseConfiguration> configuration = MouseConfiguration::fromJson(
        parse(R"({"rgb":{"mode":"static","colors":["00ff00"]},"pr":500,"dpi":"ff0000:400"})"));
};

// A null argument leaves that part as it was: the call with a null configuration sets only
// options, the one-argument call sets only the configuration, and null for both clears nothing.
TEST_F(MousePeripheralTest, SetConfigurationStoresOnlyWhatIsGiven) {
    mouse->setConfiguration(nullptr, options);
    EXPECT_TRUE(mouse->hasConfigurationOptions());
    EXPECT_FALSE(mouse->hasConfiguration());
    mouse->setConfiguration(configuration);
    EXPECT_TRUE(mouse->hasConfiguration());
    EXPECT_EQ(mouse->configurationOptions(), options);
    EXPECT_EQ(mouse->configuration(), configuration);  // the very object
    mouse->setConfiguration(nullptr, nullptr);
    EXPECT_EQ(mouse->configuration(), configuration);
    EXPECT_TRUE(mouse->hasConfiguration());
}

// Each NotInitializedError names the missing member; randomConfiguration and currentModeOptions
// report the options first, although the configuration is missing too.
TEST_F(MousePeripheralTest, TypedAccessFailsWhileUnsetOrOfAnotherKind) {
    expectThrowWith<NotInitializedError>([&] { mouse->configuration(); }, "\"config\"");
    expectThrowWith<NotInitializedError>([&] { mouse->configurationOptions(); },
                                         "\"configOptions\"");
    expectThrowWith<NotInitializedError>([&] { mouse->randomConfiguration(); },
                                         "\"configOptions\"");
    expectThrowWith<NotInitializedError>([&] { mouse->currentModeOptions(); }, "\"configOptions\"");
    EXPECT_FALSE(mouse->hasConfiguration());

    const auto headsetConfiguration = HeadsetConfiguration::fromJson(parse(
        R"({"speaker":{"volume":1,"left_channel_volume":1,"right_channel_volume":1},"mic":{"volume":1}})"));
    // Attaching a headset configuration to a mouse is accepted; the typed accessors then throw
    // TypeError naming the expected class, while requireConfiguration returns it untyped.
    mouse->setConfiguration(headsetConfiguration,
                            HeadsetConfigurationOptions::fromJson(parse(R"({"settings":{}})")));
    expectThrowWith<TypeError>([&] { mouse->configuration(); }, "MouseConfiguration");
    expectThrowWith<TypeError>([&] { mouse->configurationOptions(); }, "MouseConfigurationOptions");
    EXPECT_EQ(mouse->requireConfiguration(), headsetConfiguration);
}

// Lighting, rate and stages come from three engines seeded separately; reseeding all three alike
// and drawing each part directly must reproduce the drawn configuration.
TEST_F(MousePeripheralTest, RandomConfigurationDrawsLightingThenRateThenStages) {
    mouse->setConfiguration(nullptr, options);
    options->rgb()->seedRandom(11);
    options->seedRandom(12);
    options->dpi()->seedRandom(13);
    const auto drawn = mouse->randomConfiguration();

    options->rgb()->seedRandom(11);
    options->seedRandom(12);
    options->dpi()->seedRandom(13);
    const auto rgb = options->rgb()->random(PeripheralType::mouse);
    EXPECT_EQ(drawn->rgb()->toString(), rgb->toString());
    EXPECT_EQ(drawn->pr(), options->randomPR());
    EXPECT_EQ(*drawn->dpi(), *options->dpi()->random());
    EXPECT_FALSE(mouse->hasConfiguration());  // drawing does not attach anything
}

TEST_F(MousePeripheralTest, CurrentModeOptionsFindsTheModeByName) {
    mouse->setConfiguration(configuration, options);
    // "static" is the second mode in the options JSON, and modes keep that order.
    EXPECT_EQ(mouse->currentModeOptions(), options->rgb()->modes()[1]);
    // A mode name absent from the options makes the lookup throw NoMatchingElementError naming it.
    mouse->setConfiguration(
        configuration->copyWith({.rgb = configuration->rgb()->copyWith({.mode = "gone"})}));
    expectThrowWith<NoMatchingElementError>([&] { mouse->currentModeOptions(); }, "\"gone\"");
}

// With a single mode and a single colour the draw is predictable without seeding, and the empty
// brightness list gives null. currentModeOptions needs the configuration as well as the options,
// so it fails until one is attached.
TEST(KeyboardPeripheralTest, RandomConfigurationAndCurrentMode) {
    Keyboard keyboard("2ea8:2123", "Lattice Keys GEN 2");
    const auto options = KeyboardConfigurationOptions::fromJson(parse(
        R"({"rgb":{"predefined_colors":["ff0000"],"modes":{"a":{"color_spots":1,"speed":[5],"brightness":[]}}}})"));
    keyboard.setConfiguration(nullptr, options);
    EXPECT_EQ(keyboard.randomConfiguration()->toString(),
              R"({"rgb":{"mode":"a","colors":["ff0000"],"speed":5,"brightness":null}})");
    expectThrowWith<NotInitializedError>([&] { keyboard.currentModeOptions(); }, "\"config\"");
    keyboard.setConfiguration(keyboard.randomConfiguration());
    EXPECT_EQ(keyboard.currentModeOptions()->name(), "a");
}

TEST(HeadsetPeripheralTest, TypedAccess) {
    Headset headset("0d8c:0024", "Ember Chorus GEN 2");
    // The typed accessor fails until a configuration is attached and then returns that same
    // object.
    expectThrowWith<NotInitializedError>([&] { headset.configuration(); }, "\"config\"");
    const auto configuration = HeadsetConfiguration::fromJson(parse(
        R"({"speaker":{"volume":1,"left_channel_volume":1,"right_channel_volume":1},"mic":{"volume":1}})"));
    headset.setConfiguration(configuration);
    EXPECT_EQ(headset.configuration(), configuration);
}

// fromJson picks the configuration class from the peripheral kind; PeripheralType::all is not
// supported, and lighting-only JSON read as a mouse fails with TypeError for its missing members.
TEST(ConfigurationTest, FromJsonByKind) {
    const auto mouse = Configuration::fromJson(
        parse(R"({"rgb":{"mode":"m"},"pr":1,"dpi":"ff0000:1"})"), PeripheralType::mouse);
    EXPECT_NE(std::dynamic_pointer_cast<const MouseConfiguration>(mouse), nullptr);
    const auto keyboard =
        Configuration::fromJson(parse(R"({"rgb":{"mode":"m"}})"), PeripheralType::keyboard);
    EXPECT_NE(std::dynamic_pointer_cast<const KeyboardConfiguration>(keyboard), nullptr);
    const auto headset = Configuration::fromJson(
        parse(
            R"({"speaker":{"volume":1,"left_channel_volume":1,"right_channel_volume":1},"mic":{"volume":1}})"),
        PeripheralType::headset);
    EXPECT_NE(std::dynamic_pointer_cast<const HeadsetConfiguration>(headset), nullptr);
    expectThrowWith<Exception>(
        [] { Configuration::fromJson(parse(R"({"rgb":{"mode":"m"}})"), PeripheralType::all); },
        "Not supported");
    EXPECT_THROW(Configuration::fromJson(parse(R"({"rgb":{"mode":"m"}})"), PeripheralType::mouse),
                 TypeError);
}

}  // namespace
}  // namespace orrisk
