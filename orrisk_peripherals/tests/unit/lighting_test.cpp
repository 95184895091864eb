/*
 * Tests how lighting values and their options are read, written and checked. Lighting values
 * (`PeripheralRGB` and its mouse and keyboard kinds) are read from library JSON, written back in a
 * fixed member order and compared with the colour list by identity. `RGBMode` holds one mode's
 * colour spots, speeds and brightnesses, and `rectified` forces a lighting value to fit such a
 * mode. Options read from JSON keep their modes in input order and draw random lighting in a fixed
 * sequence that `ReferenceDraws` replays from the same seed. Keyboard configurations wrap one
 * lighting value and are rectified against the keyboard's options.
 */
#include <gtest/gtest.h>

#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration_options.h"
#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "domain/peripherals/rgb/keyboard_rgb.h"
#include "domain/peripherals/rgb/keyboard_rgb_options.h"
#include "domain/peripherals/rgb/mouse_rgb.h"
#include "domain/peripherals/rgb/mouse_rgb_options.h"
#include "model_test_support.h"
#include "utils/color.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::compact;
using testing::expectThrowWith;
using testing::parse;

// Each call makes a new shared list. Two calls with the same values therefore give lists that
// lighting equality treats as different.
ColorList colors(std::vector<std::int64_t> values) {
    return std::make_shared<const std::vector<std::int64_t>>(std::move(values));
}

// Unreadable colours (null, "bad") are written as white. A missing or null colour list is written
// as an empty list, and absent speed or brightness as null. Members come out in a fixed order
// whatever the input order, and hex is lowered ("00FF00" to "00ff00").
TEST(PeripheralRGBJsonTest, WrittenFormsAndRoundTrips) {
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {R"({"mode":"m","colors":["ff0000",null,"bad"],"speed":2,"brightness":4})",
         R"({"mode":"m","colors":["ff0000","ffffff","ffffff"],"speed":2,"brightness":4})"},
        {R"({"mode":"m"})", R"({"mode":"m","colors":[],"speed":null,"brightness":null})"},
        {R"({"mode":"m","colors":null,"speed":null,"brightness":null})",
         R"({"mode":"m","colors":[],"speed":null,"brightness":null})"},
        {R"({"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null})",
         R"({"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null})"},
        {R"({"brightness":1,"speed":9,"colors":["00FF00"],"mode":"ü"})",
         R"({"mode":"ü","colors":["00ff00"],"speed":9,"brightness":1})"},
    };
    for (const auto& c : cases) {
        // Both kinds must give the same written form and keep the kind they were read as.
        for (auto type : {PeripheralType::mouse, PeripheralType::keyboard}) {
            const auto rgb = PeripheralRGB::fromJson(parse(c.read), type);
            EXPECT_EQ(rgb->type(), type);
            EXPECT_EQ(rgb->toString(), c.written);
            // Reading the JSON form back must give the same text again, so the written form is
            // stable after one pass.
            EXPECT_EQ(PeripheralRGB::fromJson(rgb->toJson(), type)->toString(), c.written);
        }
    }
}

TEST(PeripheralRGBJsonTest, ReadColoursAndAbsentValues) {
    const auto rgb = MouseRGB::fromJson(parse(R"({"mode":"m","colors":["ff0000",null,"bad"]})"));
    // Both the null entry and "bad" read as opaque white rather than failing the read.
    EXPECT_EQ(*rgb->colors(), (std::vector<std::int64_t>{kOpaqueRed, kOpaqueWhite, kOpaqueWhite}));
    EXPECT_EQ(rgb->speed(), std::nullopt);
    EXPECT_EQ(rgb->brightness(), std::nullopt);
    // Absent colours (never read, only built) are written as null.
    EXPECT_EQ(MouseRGB("m", nullptr, 1, std::nullopt).toString(),
              R"({"mode":"m","colors":null,"speed":1,"brightness":null})");
}

// Numbers must be whole and fit a signed 64-bit integer. 3.5 fails, and so does 3e2 although its
// value is whole; 18446744073709551615 is above the signed 64-bit maximum. A top level that is not
// an object fails naming "lighting".
TEST(PeripheralRGBJsonTest, IllTypedMembersFailNamingTheMember) {
    const struct {
        const char* json;
        const char* member;
    } cases[] = {
        {R"({})", "\"mode\""},
        {R"({"mode":null})", "\"mode\""},
        {R"({"mode":3})", "\"mode\""},
        {R"({"mode":"m","colors":"ff0000"})", "\"colors\""},
        {R"({"mode":"m","colors":[1]})", "\"colors\""},
        {R"({"mode":"m","speed":"3"})", "\"speed\""},
        {R"({"mode":"m","speed":3.5})", "\"speed\""},
        {R"({"mode":"m","speed":3e2})", "\"speed\""},
        {R"({"mode":"m","brightness":true})", "\"brightness\""},
        {R"({"mode":"m","brightness":18446744073709551615})", "\"brightness\""},
        {R"([])", "lighting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { MouseRGB::fromJson(parse(c.json)); }, c.member);
    }
}

// Lighting exists only for mice and keyboards. Headset and `all` fail both for a value and for
// options, with the same "Not supported" message.
TEST(PeripheralRGBJsonTest, KindsOtherThanMouseOrKeyboardAreNotSupported) {
    for (auto type : {PeripheralType::headset, PeripheralType::all}) {
        expectThrowWith<Exception>([&] { PeripheralRGB::fromJson(parse(R"({"mode":"m"})"), type); },
                                   "Exception: Not supported");
        expectThrowWith<Exception>(
            [&] { PeripheralRGBOptions::fromJson(parse(R"({"modes":{}})"), type); },
            "Not supported");
    }
}

// Two values compare equal only if they share the very colour list; the kind is not compared. A
// copy whose list is equal but separate compares unequal, and equal values must also hash alike.
TEST(PeripheralRGBTest, EqualityComparesTheColourListByIdentity) {
    const auto list = colors({kOpaqueRed});
    const KeyboardRGB keyboard("m", list, 1, 2);
    const MouseRGB sameList("m", list, 1, 2);
    const MouseRGB equalCopy("m", colors({kOpaqueRed}), 1, 2);
    EXPECT_EQ(keyboard, sameList);  // the kinds are not compared
    EXPECT_EQ(keyboard.hash(), sameList.hash());
    EXPECT_NE(keyboard, equalCopy);
    EXPECT_EQ(MouseRGB("m", nullptr, std::nullopt, std::nullopt),
              MouseRGB("m", nullptr, std::nullopt, std::nullopt));

    // Changing speed and changing it back gives a value equal to the original, because `copyWith`
    // keeps the same list when colours are not given.
    const auto changed = sameList.copyWith({.speed = 2});
    EXPECT_NE(*changed, sameList);
    const auto back = changed->copyWith({.speed = 1});
    EXPECT_EQ(*back, sameList);
    EXPECT_EQ(back->colors(), list);
    EXPECT_NE(*sameList.copyWith({.colors = colors({kOpaqueRed})}), sameList);
    EXPECT_NE(*sameList.copyWith({.mode = "n"}), sameList);
    EXPECT_NE(*sameList.copyWith({.brightness = 3}), sameList);
}

// A null list gives no string and an empty list gives "". Otherwise the colours are written as
// lowercase hex without their top byte and joined by commas, so 0xFF0000FF becomes "0000ff".
TEST(PeripheralRGBTest, StringifiedColours) {
    EXPECT_EQ(MouseRGB("m", nullptr, {}, {}).stringifiedColors(), std::nullopt);
    EXPECT_EQ(MouseRGB("m", colors({}), {}, {}).stringifiedColors(), "");
    EXPECT_EQ(MouseRGB("m", colors({kOpaqueRed, 0xFF0000FF}), {}, {}).stringifiedColors(),
              "ff0000,0000ff");
}

TEST(RGBModeTest, ValiditySpeedsAndDefaults) {
    // Arguments are the name, the number of colour spots, the speeds and the brightnesses.
    const RGBMode withValues("a", 2, {1, 2, 3}, {5});
    const RGBMode without("b", 0, {}, {});
    EXPECT_TRUE(withValues.isValidName("a"));
    // Names are matched case-sensitively.
    EXPECT_FALSE(withValues.isValidName("A"));
    // An absent speed is valid only for a mode that lists no speeds, and no value is valid for a
    // mode whose list is empty.
    EXPECT_TRUE(without.isValidSpeed(std::nullopt));
    EXPECT_FALSE(withValues.isValidSpeed(std::nullopt));
    EXPECT_TRUE(withValues.isValidSpeed(3));
    EXPECT_FALSE(withValues.isValidSpeed(4));
    EXPECT_FALSE(without.isValidSpeed(1));
    EXPECT_TRUE(withValues.isValidBrightness(5));
    EXPECT_FALSE(without.isValidBrightness(5));
    // The defaults are the first listed value (speed 1 from {1,2,3}, brightness 5), or absent when
    // the list is empty.
    EXPECT_EQ(withValues.defaultSpeed(), 1);
    EXPECT_EQ(withValues.defaultBrightness(), 5);
    EXPECT_EQ(without.defaultSpeed(), std::nullopt);
    EXPECT_EQ(without.defaultBrightness(), std::nullopt);
}

TEST(PeripheralRGBTest, RectifiedAgainstAMode) {
    // The mode has 2 colour spots, speeds 1 to 3 and no brightnesses.
    const RGBMode mode("wave", 2, {1, 2, 3}, {});
    const MouseRGB off("other", colors({kOpaqueWhite}), 5, 4);
    // Every part of this value is wrong for the mode: the name, one colour for two spots, speed 5
    // and brightness 4.
    const auto fixed = off.rectified(mode);
    EXPECT_EQ(fixed->mode(), "wave");
    // One colour for two spots is not padded from the old colour; the list is replaced by two
    // reds.
    EXPECT_EQ(*fixed->colors(), (std::vector<std::int64_t>{kOpaqueRed, kOpaqueRed}));
    // The speed falls back to the mode's default (1), and the brightness becomes absent because
    // the mode lists none.
    EXPECT_EQ(fixed->speed(), 1);
    EXPECT_EQ(fixed->brightness(), std::nullopt);

    const auto two = colors({kOpaqueWhite, 0xFF123456});
    const KeyboardRGB valid("wave", two, 3, std::nullopt);
    const auto kept = valid.rectified(mode);
    // A value that already fits keeps its own colour list, which keeps it equal under the identity
    // comparison.
    EXPECT_EQ(kept->colors(), two);  // the very list
    EXPECT_EQ(*kept, valid);

    const auto fromAbsent = MouseRGB("wave", nullptr, 2, std::nullopt).rectified(mode);
    EXPECT_EQ(fromAbsent->colors()->size(), 2u);
    // A mode without spots gives an empty colour list. The brightness 7 is the mode's first,
    // because the value had none.
    const auto noSpots = valid.rectified(RGBMode("static", 0, {}, {7, 8}));
    EXPECT_EQ(noSpots->toString(), R"({"mode":"static","colors":[],"speed":null,"brightness":7})");
}

// Three modes in a deliberate non-alphabetical order, and one predefined colour ("nothex") that
// does not parse.
constexpr const char* kLightingOptions = R"({
  "predefined_colors": ["ff0000", "00ff00", "0000ff", "nothex"],
  "modes": {
    "wave": {"color_spots": 3, "speed": [1, 2, 3], "brightness": [10, 20]},
    "static": {"color_spots": 0, "speed": [], "brightness": []},
    "breath": {"color_spots": 1, "speed": [4], "brightness": []}
  }
})";

TEST(PeripheralRGBOptionsTest, WrittenFormAndModeOrder) {
    const auto options = MouseRGBOptions::fromJson(parse(kLightingOptions));
    // Colours are written as unsigned numbers with the top byte set ("ff0000" as 4294901760), and
    // "nothex" as 4294967295. Modes keep the input order, and the member names become "speeds" and
    // "brightnesses".
    EXPECT_EQ(options->toString(),
              R"({"colors":[4294901760,4278255360,4278190335,4294967295],"modes":[)"
              R"({"name":"wave","color_spots":3,"speeds":[1,2,3],"brightnesses":[10,20]},)"
              R"({"name":"static","color_spots":0,"speeds":[],"brightnesses":[]},)"
              R"({"name":"breath","color_spots":1,"speeds":[4],"brightnesses":[]}]})");
    // Keyboard options write their lighting part in exactly the same form, wrapped under "rgb".
    const auto keyboard = KeyboardConfigurationOptions::fromJson(
        parse(std::string(R"({"rgb":)") + kLightingOptions + "}"));
    EXPECT_EQ(keyboard->toString(), std::string(R"({"rgb":)") + options->toString() + "}");
}

TEST(PeripheralRGBOptionsTest, MissingPredefinedColoursDependOnTheKind) {
    // A missing list and a null list are treated alike. A mouse then gets red alone, while a
    // keyboard gets no colours.
    for (const char* json : {R"({"modes":{}})", R"({"predefined_colors":null,"modes":{}})"}) {
        EXPECT_EQ(MouseRGBOptions::fromJson(parse(json))->colors(),
                  std::vector<std::int64_t>{kOpaqueRed});
        EXPECT_TRUE(KeyboardRGBOptions::fromJson(parse(json))->colors().empty());
    }
}

TEST(PeripheralRGBOptionsTest, IllTypedMembersFail) {
    const struct {
        const char* json;
        const char* member;
    } cases[] = {
        {R"({})", "\"modes\""},
        {R"({"modes":[]})", "\"modes\""},
        {R"({"predefined_colors":"ff0000","modes":{}})", "\"predefined_colors\""},
        {R"({"predefined_colors":[null],"modes":{}})", "\"predefined_colors\""},
        {R"({"modes":{"a":[]}})", "mode \"a\""},
        {R"({"modes":{"a":{"speed":[],"brightness":[]}}})", "\"color_spots\""},
        {R"({"modes":{"a":{"color_spots":1,"brightness":[]}}})", "\"speed\""},
        {R"({"modes":{"a":{"color_spots":1,"speed":[1.5],"brightness":[]}}})", "\"speed\""},
        {R"({"modes":{"a":{"color_spots":1,"speed":[],"brightness":null}}})", "\"brightness\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { MouseRGBOptions::fromJson(parse(c.json)); }, c.member);
    }
}

// `random` draws in a fixed order: a mode index out of 3, then one colour index out of all 4 for
// each spot, then a speed index, then a brightness index. The helper seeded alike must predict
// every pick.
TEST(PeripheralRGBOptionsTest, RandomDrawsModeThenColoursThenSpeedThenBrightness) {
    const auto options = MouseRGBOptions::fromJson(parse(kLightingOptions));
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        options->seedRandom(seed);
        testing::ReferenceDraws reference(seed);
        const auto rgb = options->random(PeripheralType::mouse);
        ASSERT_NE(std::dynamic_pointer_cast<const MouseRGB>(rgb), nullptr);
        const auto& mode = *options->modes()[reference.nextInt(3)];
        EXPECT_EQ(rgb->mode(), mode.name());
        // A mode without spots gives null colours, not an empty list, and uses up no colour draws.
        if (mode.colorSpots() < 1) {
            EXPECT_EQ(rgb->colors(), nullptr);
        } else {
            std::vector<std::int64_t> expected;
            for (int i = 0; i < mode.colorSpots(); ++i) {
                expected.push_back(options->colors()[reference.nextInt(4)]);
            }
            EXPECT_EQ(*rgb->colors(), expected);
        }
        if (mode.speeds().empty()) {
            EXPECT_EQ(rgb->speed(), std::nullopt);
        } else {
            EXPECT_EQ(rgb->speed(), mode.speeds()[reference.nextInt(mode.speeds().size())]);
        }
        if (mode.brightnesses().empty()) {
            EXPECT_EQ(rgb->brightness(), std::nullopt);
        } else {
            EXPECT_EQ(rgb->brightness(),
                      mode.brightnesses()[reference.nextInt(mode.brightnesses().size())]);
        }
    }
    // The kind asked for decides the type of value built, not the kind of the options.
    options->seedRandom(7);
    EXPECT_NE(
        std::dynamic_pointer_cast<const KeyboardRGB>(options->random(PeripheralType::keyboard)),
        nullptr);
}

TEST(PeripheralRGBOptionsTest, RandomFailures) {
    expectThrowWith<Exception>(
        [] { MouseRGBOptions::fromJson(parse(kLightingOptions))->random(PeripheralType::headset); },
        "Not supported");
    // With no modes there is nothing to draw, so this fails with an `ArgumentError`.
    EXPECT_THROW(
        KeyboardRGBOptions::fromJson(parse(R"({"modes":{}})"))->random(PeripheralType::keyboard),
        ArgumentError);
    // A keyboard read without predefined colours has none to draw for a mode with spots.
    const auto noColors = KeyboardRGBOptions::fromJson(
        parse(R"({"modes":{"a":{"color_spots":1,"speed":[],"brightness":[]}}})"));
    EXPECT_THROW(noColors->random(PeripheralType::keyboard), ArgumentError);
    const auto noSpots = KeyboardRGBOptions::fromJson(
        parse(R"({"modes":{"a":{"color_spots":0,"speed":[],"brightness":[]}}})"));
    EXPECT_EQ(noSpots->random(PeripheralType::keyboard)->toString(),
              R"({"mode":"a","colors":null,"speed":null,"brightness":null})");
}

// Round trip first. Then rectifying: "center_surfing" is not offered, so the first mode in order
// ("wave") is chosen, its 3 spots filled with red. Speed 3 is kept because wave offers it, and
// brightness 5 becomes 10, wave's first.
TEST(KeyboardConfigurationTest, JsonFormAndRectified) {
    const char* text = R"({"rgb":{"mode":"center_surfing","colors":[],"speed":3,"brightness":5}})";
    const auto configuration = KeyboardConfiguration::fromJson(parse(text));
    EXPECT_EQ(configuration->toString(), text);
    expectThrowWith<TypeError>([] { KeyboardConfiguration::fromJson(parse("{}")); }, "\"rgb\"");
    expectThrowWith<TypeError>([] { KeyboardConfiguration::fromJson(parse(R"({"rgb":[]})")); },
                               "\"rgb\"");

    const auto options = KeyboardConfigurationOptions::fromJson(
        parse(std::string(R"({"rgb":)") + kLightingOptions + "}"));
    const auto fixed =
        std::dynamic_pointer_cast<const KeyboardConfiguration>(configuration->rectified(*options));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(
        fixed->toString(),
        R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000","ff0000"],"speed":3,"brightness":10}})");

    const auto breath = KeyboardConfiguration::fromJson(
        parse(R"({"rgb":{"mode":"breath","colors":["00ff00"],"speed":4}})"));
    // "breath" with one colour and speed 4 already fits, so rectifying leaves its written form
    // unchanged.
    EXPECT_EQ(breath->rectified(*options)->toString(), breath->toString());

    const auto empty = KeyboardConfigurationOptions::fromJson(parse(R"({"rgb":{"modes":{}}})"));
    // Options without modes have no mode to fall back to.
    EXPECT_THROW(configuration->rectified(*empty), NoMatchingElementError);
    const auto mouseOptions = MouseConfigurationOptions::fromJson(parse(
        R"({"rgb":{"modes":{}},"pr":[],"dpi":{"predefined_colors":[],"dpi_slots":1,"min_value":1,"max_value":2}})"));
    // A keyboard configuration cannot be rectified against mouse options.
    EXPECT_THROW(configuration->rectified(*mouseOptions), TypeError);
}

}  // namespace
}  // namespace orrisk
