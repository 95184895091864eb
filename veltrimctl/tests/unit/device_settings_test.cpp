// Checked edits of a device's configuration: what `veltrimctl set` accepts, what it refuses and
// how it names the allowed values.

#include "device_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_error.h"
#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"

namespace veltrimctl {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;

// Each call builds a new mouse, so no case sees another's edits. Its lighting is in breathing mode
// with one colour, its polling rate is 500 and it has two DPI stages, written as colour:value
// pairs at 250 and 450. Its options offer three lighting modes, polling rates 125, 500 and 1000, a
// three-colour DPI palette, four DPI slots and DPI from 150 to 1000.
std::shared_ptr<orrisk::Peripheral> testMouse() {
    auto mouse = std::make_shared<orrisk::Mouse>("1000:0001", "Test Mouse");
    // The cases' refusals are measured against the options, not the current values: "wave" takes
    // two colour spots and speeds 1 to 3 but no brightness, while "off" takes no colour at all.
    mouse->setConfiguration(orrisk::MouseConfiguration::fromJson(Json::parse(R"({
            "rgb": {"mode": "breathing", "colors": ["ff0000"], "speed": 2, "brightness": 3},
            "pr": 500, "dpi": "ff0000:250,00ff00:450"})")),
                            orrisk::MouseConfigurationOptions::fromJson(Json::parse(R"({
            "rgb": {"predefined_colors": ["ff0000", "00ff00"], "modes": {
                "off": {"color_spots": 0, "speed": [], "brightness": []},
                "breathing": {"color_spots": 1, "speed": [1, 2, 3, 4, 5], "brightness": [1, 2, 3]},
                "wave": {"color_spots": 2, "speed": [1, 2, 3], "brightness": []}}},
            "pr": ["125", "500", "1000"],
            "dpi": {"predefined_colors": ["ff0000", "00ff00", "0000ff"], "dpi_slots": 4,
                    "min_value": 150, "max_value": 1000}})")));
    return mouse;
}

// The keyboard offers one lighting mode, "static", with one colour spot, no speed and brightness 1
// to 5, and a palette of two colours that its colour edits are held to.
std::shared_ptr<orrisk::Peripheral> testKeyboard() {
    auto keyboard = std::make_shared<orrisk::Keyboard>("2000:0001", "Test Keyboard");
    keyboard->setConfiguration(
        orrisk::KeyboardConfiguration::fromJson(Json::parse(
            R"({"rgb": {"mode": "static", "colors": ["ff0000"], "speed": null, "brightness": 5}})")),
        orrisk::KeyboardConfigurationOptions::fromJson(Json::parse(R"({"rgb": {
            "predefined_colors": ["ff0000", "00ff00"],
            "modes": {"static": {"color_spots": 1, "speed": [], "brightness": [1, 2, 3, 4, 5]}}}})")));
    return keyboard;
}

// The headset's options name settings by key: "volume", "left_channel_volume" and "mic_volume",
// the last capped at 50. No option covers "right_channel_volume", so an edit of it is expected to
// be refused even though the configuration holds that value.
std::shared_ptr<orrisk::Peripheral> testHeadset() {
    auto headset = std::make_shared<orrisk::Headset>("3000:0001", "Test Headset");
    headset->setConfiguration(
        orrisk::HeadsetConfiguration::fromJson(Json::parse(R"({
            "speaker": {"mute": 0, "volume": 80, "left_channel_volume": 100,
                        "right_channel_volume": 100},
            "mic": {"mute": 0, "volume": 30}})")),
        orrisk::HeadsetConfigurationOptions::fromJson(Json::parse(R"({"settings": {
            "volume": {"key": "volume", "type": "slider", "min_value": 0, "max_value": 100},
            "left_channel_volume": {"key": "left_channel_volume", "type": "slider",
                                    "min_value": 0, "max_value": 100},
            "mic_volume": {"key": "mic_volume", "type": "slider", "min_value": 0,
                           "max_value": 50}}})")));
    return headset;
}

// Parses the words in the order given, so a malformed word throws from parseAssignment before any
// edit is tried. Keeping the order lets the cases check that editedConfiguration, not this helper,
// puts a mode change first.
std::vector<Assignment> assignments(const std::vector<std::string>& words) {
    std::vector<Assignment> result;
    for (const auto& word : words) result.push_back(parseAssignment(word));
    return result;
}

// One edit case: the name labels the test, and the device is a factory so that every run starts
// from the fixture's own settings.
struct EditCase {
    const char* name;
    std::shared_ptr<orrisk::Peripheral> (*device)();
    std::vector<std::string> words;
    // The edited configuration's compact JSON, or (starting with "!") a part of the error.
    std::string expected;
};

// Lets googletest print a failing parameter by its name instead of by its raw bytes.
void PrintTo(const EditCase& edit, std::ostream* os) {
    *os << edit.name;
}

class EditTest : public ::testing::TestWithParam<EditCase> {};

// A refusal case passes only if editedConfiguration throws a CommandError whose message contains
// the expected text after the "!". Returning normally fails with "accepted", and any other
// exception escapes and fails the test. An accepted case compares the whole compact JSON, so
// member order and lower-case hex colours count.
TEST_P(EditTest, MakesTheCheckedChangeOrNamesWhatIsAllowed) {
    const EditCase& edit = GetParam();
    const auto peripheral = edit.device();
    if (edit.expected.front() == '!') {
        try {
            editedConfiguration(*peripheral, assignments(edit.words));
            FAIL() << "accepted";
        } catch (const CommandError& error) {
            EXPECT_THAT(error.what(), HasSubstr(edit.expected.substr(1)));
        }
    } else {
        EXPECT_EQ(editedConfiguration(*peripheral, assignments(edit.words))->toString(),
                  edit.expected);
    }
}

// The unchanged lighting part of the mouse's JSON. It closes the "rgb" object but leaves the outer
// one open, so DPI and polling-rate cases append the rest.
const char* const kMouseLighting =
    R"({"rgb":{"mode":"breathing","colors":["ff0000"],"speed":2,"brightness":3})";

// Worked DPI numbers: from 150 in steps of 100 the values run 150, 250 and so on up to 950, so
// 1000 is past the last step, and 400, which is 250 above the minimum, falls between steps. The
// mouse has two stages, so dpi.3 is refused, and five stages exceed four slots. A colour written
// "#0000FF" is stored as "0000ff". A mode change is applied before the other words and reshapes
// the rest: "wave" gets a second colour and a null brightness, and keeps speed 2. The last
// argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditTest,
    ::testing::Values(
        // DPI: min 150, max 1000, steps of 100 from min, so 950 is the top; 2 stages of 4 slots.
        EditCase{"DpiStage",
                 testMouse,
                 {"dpi.2=950"},
                 std::string(kMouseLighting) + R"(,"pr":500,"dpi":"ff0000:250,00ff00:950"})"},
        EditCase{"DpiAboveTheLastStep",
                 testMouse,
                 {"dpi.2=1000"},
                 "!dpi.2=1000: DPI 1000 is not allowed; allowed: 150 to 950 in steps of 100"},
        EditCase{"DpiOffTheSteps", testMouse, {"dpi.1=400"}, "!allowed: 150 to 950"},
        EditCase{"DpiStageThatDoesNotExist",
                 testMouse,
                 {"dpi.3=450"},
                 "!the mouse has 2 DPI stages (dpi.1 to dpi.2)"},
        EditCase{"DpiColourFromThePalette",
                 testMouse,
                 {"dpi.1.color=#0000FF"},
                 std::string(kMouseLighting) + R"(,"pr":500,"dpi":"0000ff:250,00ff00:450"})"},
        EditCase{"DpiColourOffThePalette",
                 testMouse,
                 {"dpi.1.color=ffffff"},
                 "!colour ffffff is not offered; allowed: ff0000, 00ff00, 0000ff"},
        EditCase{
            "AllStages",
            testMouse,
            {"dpi=00ff00:150,0000ff:350,ff0000:550"},
            std::string(kMouseLighting) + R"(,"pr":500,"dpi":"00ff00:150,0000ff:350,ff0000:550"})"},
        EditCase{"MoreStagesThanSlots",
                 testMouse,
                 {"dpi=ff0000:150,ff0000:250,ff0000:350,ff0000:450,ff0000:550"},
                 "!the mouse takes 1 to 4 stages"},
        EditCase{"StagesWithoutColours", testMouse, {"dpi=150,250"}, "!write each stage as"},
        EditCase{"PollingRate",
                 testMouse,
                 {"polling-rate=1000"},
                 std::string(kMouseLighting) + R"(,"pr":1000,"dpi":"ff0000:250,00ff00:450"})"},
        EditCase{"PollingRateNotOffered",
                 testMouse,
                 {"pr=250"},
                 "!pr=250: polling rate not allowed; allowed: 125, 500, 1000"},
        EditCase{"NotANumber", testMouse, {"speed=fast"}, "!speed=fast: not a whole number"},
        // The mode comes first whatever the order, and corrects colours, speed and brightness.
        EditCase{
            "ModeFirst",
            testMouse,
            {"speed=3", "mode=wave"},
            R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":3,"brightness":null},"pr":500,"dpi":"ff0000:250,00ff00:450"})"},
        EditCase{"SpeedOfTheNewMode",
                 testMouse,
                 {"mode=wave", "speed=5"},
                 "!speed=5: not allowed in lighting mode \"wave\"; allowed: 1 to 3"},
        EditCase{"BrightnessTheModeLacks",
                 testMouse,
                 {"mode=wave", "brightness=2"},
                 "!lighting mode \"wave\" has no brightness"},
        EditCase{"ModeNotOffered",
                 testMouse,
                 {"mode=rainbow"},
                 "!mode=rainbow: not an offered lighting mode; allowed: off, breathing, wave"},
        EditCase{
            "MouseColourAnyValue",
            testMouse,
            {"mode=wave", "color.2=123456"},
            R"({"rgb":{"mode":"wave","colors":["ff0000","123456"],"speed":2,"brightness":null},"pr":500,"dpi":"ff0000:250,00ff00:450"})"},
        EditCase{"ColourSpotThatDoesNotExist",
                 testMouse,
                 {"color.2=123456"},
                 "!this lighting mode has 1 colour (color.1 to color.1)"},
        EditCase{"ColoursCount",
                 testMouse,
                 {"mode=wave", "colors=ff0000"},
                 "!lighting mode \"wave\" takes 2 colours"},
        EditCase{"NotAColour", testMouse, {"colors=red"}, "!\"red\" is not a colour"},
        EditCase{"HeadsetKeyOnAMouse", testMouse, {"volume=3"}, "!volume=3: not a mouse setting"},
        // A keyboard's colours come from its palette.
        EditCase{"KeyboardPaletteColour",
                 testKeyboard,
                 {"colors=00FF00"},
                 R"({"rgb":{"mode":"static","colors":["00ff00"],"speed":null,"brightness":5}})"},
        EditCase{"KeyboardColourOffThePalette",
                 testKeyboard,
                 {"color.1=0000ff"},
                 "!allowed: ff0000, 00ff00"},
        // Headset volumes take the range of the setting of the same key.
        EditCase{
            "HeadsetVolumeAndMicMute",
            testHeadset,
            {"volume=40", "mic-mute=on"},
            R"({"speaker":{"mute":0,"volume":40,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":1,"volume":30}})"},
        EditCase{"MicVolumeOutOfItsRange",
                 testHeadset,
                 {"mic_volume=60"},
                 "!mic_volume=60: not allowed; allowed: 0 to 50"},
        EditCase{"SettingTheHeadsetDoesNotOffer",
                 testHeadset,
                 {"right=50"},
                 "!right_channel_volume=50: the headset does not offer this setting"},
        EditCase{"MuteWord", testHeadset, {"mute=maybe"}, "!mute=maybe: allowed: on, off"}),
    [](const auto& info) { return std::string(info.param.name); });

// parseAssignment refuses with UsageError a word with no "=", a word with an empty key, and an
// empty word. It splits at the first "=" only and normalises the key to lower case with "-" turned
// into "_": "Mic-Volume=a=b" gives key "mic_volume" and value "a=b".
TEST(AssignmentTest, NeedsAKeyAndAnEqualsSign) {
    for (const char* word : {"dpi", "=1600", ""}) {
        EXPECT_THROW(parseAssignment(word), UsageError) << word;
    }
    const Assignment assignment = parseAssignment("Mic-Volume=a=b");
    EXPECT_EQ(assignment.key, "mic_volume");
    EXPECT_EQ(assignment.value, "a=b");
}

}  // namespace
}  // namespace veltrimctl
