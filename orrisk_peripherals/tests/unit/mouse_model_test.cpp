/*
 * Unit tests for the mouse model: DPI stage lists read from text or JSON and written back in one
 * canonical text, mouse configurations read from JSON and copied with copyWith, the options that
 * bound them, and the correction of a configuration against options. Read failures are checked to
 * name the offending JSON member in the exception message. Random draws are compared with a
 * ReferenceDraws engine given the same seed, so those tests depend on the exact number and order
 * of draws each method makes.
 */
#include <gtest/gtest.h>

#include "domain/peripherals/headset/headset_configuration_options.h"
#include "domain/peripherals/headset/setting.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "domain/peripherals/mouse/mouse_dpi.h"
#include "domain/peripherals/mouse/mouse_dpi_options.h"
#include "model_test_support.h"
#include "utils/color.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::expectThrowWith;
using testing::parse;

// Each case gives the input, the stages it must yield and the canonical text written back. The
// cases show the fallbacks: an unreadable, fractional or overflowing value becomes 100
// ("ff0000:abc" gives "ff0000:100"), pieces after a second colon are ignored, a three-digit colour
// is widened ("fff" to "ffffff"), an unreadable colour becomes opaque white, and colours are
// written in lower case.
TEST(MouseDPITest, FromStringReadsEveryPiece) {
    const struct {
        const char* text;
        std::vector<DPIValue> stages;
        const char* written;
    } cases[] = {
        {"ff0000:400,00ff00:500", {{kOpaqueRed, 400}, {0xFF00FF00, 500}}, "ff0000:400,00ff00:500"},
        {"fff:800", {{kOpaqueWhite, 800}}, "ffffff:800"},
        {"ff0000:abc", {{kOpaqueRed, 100}}, "ff0000:100"},
        {"ff0000:400:9", {{kOpaqueRed, 400}}, "ff0000:400"},
        {"FF00FF:", {{0xFFFF00FF, 100}}, "ff00ff:100"},
        {"xyzxyz:+70", {{kOpaqueWhite, 70}}, "ffffff:70"},
        {"000000:99999999999999999999", {{0xFF000000, 100}}, "000000:100"},
        {"000000:1.5", {{0xFF000000, 100}}, "000000:100"},
    };
    for (const auto& c : cases) {
        const auto dpi = MouseDPI::fromString(c.text);
        EXPECT_EQ(dpi->values(), c.stages) << c.text;
        EXPECT_EQ(dpi->toString(), c.written);
        // Reading the written text again must give the same text, so the canonical form is stable
        // under a round trip.
        EXPECT_EQ(MouseDPI::fromString(dpi->toString())->toString(), c.written);
    }
}

// Unlike a bad value or colour, a piece with no colon throws RangeError; empty text and the empty
// pieces left by a leading or trailing comma count as such pieces.
TEST(MouseDPITest, PieceWithoutColonFails) {
    for (const char* text : {"ff0000", "", "ff0000:400,", ",ff0000:400", "ff0000:400,00ff00"}) {
        EXPECT_THROW(MouseDPI::fromString(text), RangeError) << text;
    }
}

// fromData takes either a list of {color, x} objects or the same text fromString reads. A missing
// or null colour, or an unreadable one such as the five-digit "12345", becomes white, and an empty
// list gives empty text, whereas empty text passed to fromString throws.
TEST(MouseDPITest, FromDataTakesAListOrAText) {
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {R"([{"color":"00ff00","x":1200}])", "00ff00:1200"},
        {R"([{"x":800}])", "ffffff:800"},
        {R"([{"color":null,"x":800},{"color":"12345","x":900}])", "ffffff:800,ffffff:900"},
        {R"([])", ""},
        {R"("ff0000:400")", "ff0000:400"},
    };
    for (const auto& c : cases) EXPECT_EQ(MouseDPI::fromData(parse(c.json))->toString(), c.text);

    // Type failures are TypeError naming the member: a whole value that is neither list nor text
    // names "dpi", an absent, string or floating x (even 4.0) names "x", a non-string colour names
    // "color", and a stage that is not an object is named as a DPI stage.
    const struct {
        const char* json;
        const char* member;
    } failures[] = {
        {"400", "\"dpi\""},
        {"null", "\"dpi\""},
        {"{}", "\"dpi\""},
        {R"([{"color":"ff0000"}])", "\"x\""},
        {R"([{"x":"400"}])", "\"x\""},
        {R"([{"x":4.0}])", "\"x\""},
        {R"([{"color":255,"x":4}])", "\"color\""},
        {R"([7])", "DPI stage"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.json);
        expectThrowWith<TypeError>([&] { MouseDPI::fromData(parse(f.json)); }, f.member);
    }
}

// Equality and both hashes follow the canonical text, so stages differing only in colour case are
// equal and hash alike, while a changed value makes them unequal.
TEST(MouseDPITest, EqualityByTextForm) {
    const auto a = MouseDPI::fromString("ff0000:400,00ff00:500");
    const auto b = MouseDPI::fromString("FF0000:400,00FF00:500");
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(std::hash<MouseDPI>{}(*a), std::hash<MouseDPI>{}(*b));
    EXPECT_NE(*a, *MouseDPI::fromString("ff0000:400,00ff00:600"));
}

// Written in exactly the compact member order toString produces, so comparing with it checks
// reading and writing at once.
constexpr const char* kConfiguration =
    R"({"rgb":{"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null},"pr":1000,)"
    R"("dpi":"ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"})";

TEST(MouseConfigurationTest, JsonFormAndRoundTrip) {
    const auto configuration = MouseConfiguration::fromJson(parse(kConfiguration));
    EXPECT_EQ(configuration->toString(), kConfiguration);
    EXPECT_EQ(MouseConfiguration::fromJson(configuration->toJson())->toString(), kConfiguration);

    // The list form of the stages is written back as text.
    const auto fromList = MouseConfiguration::fromJson(
        parse(R"({"rgb":{"mode":"m"},"pr":500,"dpi":[{"color":"00ff00","x":1200},{"x":800}]})"));
    // Lighting members left out of the input are written with defaults: an empty colour list and
    // null speed and brightness.
    EXPECT_EQ(fromList->toString(),
              R"({"rgb":{"mode":"m","colors":[],"speed":null,"brightness":null},"pr":500,)"
              R"("dpi":"00ff00:1200,ffffff:800"})");
}

// Each case is missing one member or gives it the wrong type, and the TypeError names that member;
// a top-level value that is not an object names the mouse configuration. pr must be an integer:
// null, a string and 1000.0 are all refused.
TEST(MouseConfigurationTest, ReadFailuresNameTheMember) {
    const struct {
        const char* json;
        const char* member;
    } cases[] = {
        {R"({"pr":1,"dpi":"ff0000:1"})", "\"rgb\""},
        {R"({"rgb":"x","pr":1,"dpi":"ff0000:1"})", "\"rgb\""},
        {R"({"rgb":{"mode":"m"},"dpi":"ff0000:1"})", "\"pr\""},
        {R"({"rgb":{"mode":"m"},"pr":null,"dpi":"ff0000:1"})", "\"pr\""},
        {R"({"rgb":{"mode":"m"},"pr":"1000","dpi":"ff0000:1"})", "\"pr\""},
        {R"({"rgb":{"mode":"m"},"pr":1000.0,"dpi":"ff0000:1"})", "\"pr\""},
        {R"({"rgb":{"mode":"m"},"pr":1})", "\"dpi\""},
        {R"({"rgb":{"mode":"m"},"pr":1,"dpi":null})", "\"dpi\""},
        {R"({"rgb":{},"pr":1,"dpi":"ff0000:1"})", "\"mode\""},
        {R"("text")", "mouse configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { MouseConfiguration::fromJson(parse(c.json)); }, c.member);
    }
    // A dpi of the right type but with no colon reaches MouseDPI::fromString and so surfaces as
    // RangeError, not TypeError.
    EXPECT_THROW(MouseConfiguration::fromJson(parse(R"({"rgb":{"mode":"m"},"pr":1,"dpi":"x"})")),
                 RangeError);
}

// copyWith replaces only the fields given in its designated initializer; the pointer comparisons
// show that unchanged lighting and stages are the same shared objects, not copies.
TEST(MouseConfigurationTest, CopyWithSharesUnchangedParts) {
    const auto configuration = MouseConfiguration::fromJson(parse(kConfiguration));
    const auto changed = configuration->copyWith({.pr = 500});
    EXPECT_EQ(changed->pr(), 500);
    EXPECT_EQ(changed->rgb(), configuration->rgb());
    EXPECT_EQ(changed->dpi(), configuration->dpi());
    const auto dpi = MouseDPI::fromString("ff0000:1600");
    const auto withDpi = changed->copyWith({.dpi = dpi});
    EXPECT_EQ(withDpi->dpi(), dpi);
    EXPECT_EQ(withDpi->pr(), 500);
}

// Rate options are strings: the written form below shows that "x" and " 250" (with its leading
// space) both become 125 while "-5" is kept, and the unreadable colour "zz" still takes a place in
// the DPI colour list.
constexpr const char* kMouseModelOptions = R"({
  "rgb": {"modes": {
    "wave": {"color_spots": 2, "speed": [1, 2], "brightness": [3]},
    "colorful_streaming": {"color_spots": 0, "speed": [2, 3], "brightness": []}}},
  "pr": ["125", "x", "1000", "-5", " 250"],
  "dpi": {"predefined_colors": ["ff0000", "00ff00", "zz"], "dpi_slots": 5, "min_value": 100,
          "max_value": 26000}
})";

// The written form reshapes members: modes become a list of objects carrying their name, in the
// order of the JSON object, speed and brightness become speeds and brightnesses, and colours are
// written as numbers. With no predefined_colors the lighting options still hold one colour.
TEST(MouseConfigurationOptionsTest, ReadAndWrittenForms) {
    const auto options = MouseConfigurationOptions::fromJson(parse(kMouseModelOptions));
    EXPECT_EQ(options->prs(), (std::vector<std::int64_t>{125, 125, 1000, -5, 125}));
    EXPECT_EQ(
        options->toString(),
        R"({"rgb":{"colors":[4294901760],"modes":[)"
        R"({"name":"wave","color_spots":2,"speeds":[1,2],"brightnesses":[3]},)"
        R"({"name":"colorful_streaming","color_spots":0,"speeds":[2,3],"brightnesses":[]}]},)"
        R"("prs":[125,125,1000,-5,125],)"
        R"("dpi":{"colors":[4294901760,4278255360,4294967295],"slots":5,"min":100,"max":26000}})");
}

// Each case drops or mistypes one member and expects a TypeError naming it; rate entries must be
// strings, so [125] is refused as well as a non-list.
TEST(MouseConfigurationOptionsTest, ReadFailuresNameTheMember) {
    const std::string dpi =
        R"("dpi":{"predefined_colors":[],"dpi_slots":1,"min_value":1,"max_value":2})";
    const struct {
        std::string json;
        const char* member;
    } cases[] = {
        {R"({"pr":[],)" + dpi + "}", "\"rgb\""},
        {R"({"rgb":{"modes":{}},)" + dpi + "}", "\"pr\""},
        {R"({"rgb":{"modes":{}},"pr":[125],)" + dpi + "}", "\"pr\""},
        {R"({"rgb":{"modes":{}},"pr":"125",)" + dpi + "}", "\"pr\""},
        {R"({"rgb":{"modes":{}},"pr":[]})", "\"dpi\""},
        {R"({"rgb":{"modes":{}},"pr":[],"dpi":{"dpi_slots":1,"min_value":1,"max_value":2}})",
         "\"predefined_colors\""},
        {R"({"rgb":{"modes":{}},"pr":[],"dpi":{"predefined_colors":[1],"dpi_slots":1,"min_value":1,"max_value":2}})",
         "\"predefined_colors\""},
        {R"({"rgb":{"modes":{}},"pr":[],"dpi":{"predefined_colors":[],"min_value":1,"max_value":2}})",
         "\"dpi_slots\""},
        {R"({"rgb":{"modes":{}},"pr":[],"dpi":{"predefined_colors":[],"dpi_slots":1,"min_value":"1","max_value":2}})",
         "\"min_value\""},
        {R"({"rgb":{"modes":{}},"pr":[],"dpi":{"predefined_colors":[],"dpi_slots":1,"min_value":1}})",
         "\"max_value\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { MouseConfigurationOptions::fromJson(parse(c.json)); },
                                   c.member);
    }
}

// The constructor takes colours, slot count, min and max. Each stage draws a colour index and then
// a value; the value is min plus a draw below max − min, rounded down to a hundred: a draw of 1234
// gives 100 + 1234 = 1334, stored as 1300. Six stages are drawn although slots is 5.
TEST(MouseDPIOptionsTest, RandomDrawsColourThenValueForSixStages) {
    const MouseDPIOptions options({0xFF111111, 0xFF222222, 0xFF333333}, 5, 100, 26000);
    for (std::uint64_t seed : {1u, 2u, 99u}) {
        // Reseeding before each draw lets the reference engine, seeded alike, predict every draw
        // from the first.
        options.seedRandom(seed);
        testing::ReferenceDraws reference(seed);
        const auto dpi = options.random();
        ASSERT_EQ(dpi->values().size(), 6u);  // always six, whatever the slots
        for (const auto& stage : dpi->values()) {
            EXPECT_EQ(stage.color(), options.colors()[reference.nextInt(3)]);
            EXPECT_EQ(stage.value(), (100 + reference.nextInt(25900)) / 100 * 100);
        }
    }
}

// An empty colour list gives opaque red. With 400..450 every draw lies in 400..449 and rounds down
// to 400; with 150..160 the rounding falls below min, to 100.
TEST(MouseDPIOptionsTest, RandomBounds) {
    const auto narrow = MouseDPIOptions({}, 1, 400, 450).random();
    for (const auto& stage : narrow->values()) {
        EXPECT_EQ(stage.color(), kOpaqueRed);
        EXPECT_EQ(stage.value(), 400);
    }
    const auto low = MouseDPIOptions({}, 1, 150, 160).random();
    for (const auto& stage : low->values()) {
        EXPECT_EQ(stage.value(), 100);
    }
    // The top of the range is never reached.
    const auto tight = MouseDPIOptions({}, 1, 199, 200).random();
    // 199..200 leaves one possible draw, 0, so the value is 199 rounded down to 100.
    for (const auto& stage : tight->values()) EXPECT_EQ(stage.value(), 100);

    // An empty or reversed range throws ArgumentError, as does 1 minus the smallest 64-bit value,
    // a span that does not fit in 64 bits.
    for (auto [min, max] : {std::pair<std::int64_t, std::int64_t>{400, 400},
                            {500, 400},
                            {std::numeric_limits<std::int64_t>::min(), 1}}) {
        EXPECT_THROW(MouseDPIOptions({}, 1, min, max).random(), ArgumentError)
            << min << ".." << max;
    }
}

// Slider ranges whose ends the library cannot take (32-bit values) are refused as the read of a
// bad option, before any screen builds a list of values from them.
TEST(SliderRangeOptionsTest, EndsBeyondThirtyTwoBitsAreRefused) {
    // Each text has an end outside the 32-bit signed range; the second has both ends outside it.
    const char* const dpi[] = {
        R"({"predefined_colors":[],"dpi_slots":1,"min_value":100,"max_value":2147483648})",
        R"({"predefined_colors":[],"dpi_slots":1,"min_value":9223372036854775000,)"
        R"("max_value":9223372036854775807})",
        R"({"predefined_colors":[],"dpi_slots":1,"min_value":-2147483649,"max_value":100})",
    };
    for (const char* text : dpi)
        EXPECT_THROW(MouseDPIOptions::fromJson(parse(text)), RangeError) << text;
    // The largest 32-bit signed value is itself accepted as an end.
    EXPECT_NO_THROW(MouseDPIOptions::fromJson(parse(R"({"predefined_colors":[],"dpi_slots":1,)"
                                                    R"("min_value":2147483000,)"
                                                    R"("max_value":2147483647})")));
    // Slider settings are checked the same way, here at both the top and the bottom of the 64-bit
    // range.
    const char* const settings[] = {
        R"({"key":"volume","type":"slider","min_value":9223372036854775800,)"
        R"("max_value":9223372036854775807})",
        R"({"key":"volume","type":"slider","min_value":-9223372036854775808,"max_value":0})",
    };
    for (const char* text : settings)
        EXPECT_THROW(Setting::fromJson(parse(text)), RangeError) << text;
}

// randomPR makes one draw per call below the list's length and returns that entry, so twenty calls
// follow the reference sequence; each repeated 125 counts as its own entry.
TEST(MouseConfigurationOptionsTest, RandomPR) {
    const auto options = MouseConfigurationOptions::fromJson(parse(kMouseModelOptions));
    options->seedRandom(5);
    testing::ReferenceDraws reference(5);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(options->randomPR(), options->prs()[reference.nextInt(5)]);
    // The constructor takes lighting options, rates and DPI options; with no rates randomPR has
    // nothing to draw from and throws ArgumentError.
    const MouseConfigurationOptions empty(options->rgb(), {}, options->dpi());
    EXPECT_THROW(empty.randomPR(), ArgumentError);
}

// rectified replaces an unknown mode with the first mode in the options, a speed outside the
// mode's list and a missing brightness with the first listed value, and gives a colour list with
// the mode's two colour spots. The rate 777 is kept although it is not among the options, and the
// stages stay the same object.
TEST(MouseConfigurationTest, RectifiedCorrectsOnlyTheLighting) {
    const auto options = MouseConfigurationOptions::fromJson(parse(kMouseModelOptions));
    const auto configuration = MouseConfiguration::fromJson(parse(
        R"({"rgb":{"mode":"gone","colors":["00ff00"],"speed":9},"pr":777,"dpi":"ff0000:400"})"));
    const auto fixed =
        std::dynamic_pointer_cast<const MouseConfiguration>(configuration->rectified(*options));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->toString(),
              R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":3},)"
              R"("pr":777,"dpi":"ff0000:400"})");
    EXPECT_EQ(fixed->dpi(), configuration->dpi());

    const auto named = MouseConfiguration::fromJson(parse(kConfiguration));
    const auto kept =
        std::dynamic_pointer_cast<const MouseConfiguration>(named->rectified(*options));
    EXPECT_EQ(*kept->rgb(), *named->rgb());  // already valid: same colour list, same values

    // Options with no modes leave nothing to correct against and throw NoMatchingElementError;
    // options of another peripheral kind throw TypeError.
    const MouseConfigurationOptions noModes(MouseRGBOptions::fromJson(parse(R"({"modes":{}})")),
                                            {125}, options->dpi());
    EXPECT_THROW(named->rectified(noModes), NoMatchingElementError);
    const HeadsetConfigurationOptions headset({}, {});
    EXPECT_THROW(named->rectified(headset), TypeError);
}

}  // namespace
}  // namespace orrisk
