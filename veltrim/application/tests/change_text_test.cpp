// The notice's words for a change of one device's settings.

#include "application/change_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace veltrim {
namespace {

using orrisk::PeripheralType;

// Checks two functions on pairs of device settings parsed from JSON. describeChange must give the
// notice's text naming each setting that differs between two configurations. withChangesOf must
// carry a step's from-to change onto settings that changed since, keeping everything the step left
// alone. Each row holds its settings as C strings, and Configuration::fromJson parses them for the
// row's peripheral type inside the test body, so a row that does not parse fails that test only.
// Most rows vary the shared kMouse or kHeadset base in one or two fields, and each row's name
// becomes its test name.
struct ChangeCase {
    const char* name;
    PeripheralType type;
    const char* before;
    const char* after;
    const char* text;
};

// Base mouse settings: static lighting with one colour, a "pr" of 500, and two DPI stages written
// as colour:dpi pairs separated by a comma, stage 1 first.
constexpr const char* kMouse =
    R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"ff0000:400,00ff00:800"})";
// Base headset settings: speaker mute, volume and both channel volumes, plus microphone mute and
// volume; mute is 0 or 1.
constexpr const char* kHeadset =
    R"({"speaker":{"mute":0,"volume":40,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":0,"volume":30}})";

class ChangeTextTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTextTest, NamesWhatDiffersInTheWordsOfThePages) {
    const ChangeCase& change = GetParam();
    // The result is dereferenced below, so fromJson gives a pointer-like value; both sides are
    // read as the row's type.
    const auto before = orrisk::Configuration::fromJson(nlohmann::ordered_json::parse(change.before),
                                                        change.type);
    const auto after = orrisk::Configuration::fromJson(nlohmann::ordered_json::parse(change.after),
                                                       change.type);
    // For DpiStage the second pair goes 800 to 1600, so stages count from 1 and the text reads
    // "DPI stage 2: 800 -> 1600". Colours gain a leading '#', mute 0/1 reads off/on, and several
    // changes are joined by ", " with volume before mute. Equal settings give the empty string.
    EXPECT_EQ(describeChange(*before, *after), change.text);
}

// The last argument turns each row's name into the test's name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeTextTest,
    ::testing::Values(
        ChangeCase{"DpiStage", PeripheralType::mouse, kMouse,
                   R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"ff0000:400,00ff00:1600"})",
                   "DPI stage 2: 800 -> 1600"},
        ChangeCase{"DpiStageColour", PeripheralType::mouse, kMouse,
                   R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"0000ff:400,00ff00:800"})",
                   "DPI stage 1 colour: #ff0000 -> #0000ff"},
        // The mode's own colours, speed and brightness follow from it: the mode alone is named.
        ChangeCase{"ModeAlone", PeripheralType::mouse, kMouse,
                   R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":1},"pr":500,"dpi":"ff0000:400,00ff00:800"})",
                   "Lighting mode: Static -> Wave"},
        ChangeCase{"OneColour", PeripheralType::keyboard,
                   R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3}})",
                   R"({"rgb":{"mode":"static","colors":["00ff00"],"speed":null,"brightness":3}})",
                   "Colour: #ff0000 -> #00ff00"},
        ChangeCase{"TwoSettingsAtOnce", PeripheralType::headset, kHeadset,
                   R"({"speaker":{"mute":1,"volume":60,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":0,"volume":30}})",
                   "Volume: 40 -> 60, Speaker mute: off -> on"},
        ChangeCase{"MicrophoneMute", PeripheralType::headset, kHeadset,
                   R"({"speaker":{"mute":0,"volume":40,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":1,"volume":30}})",
                   "Microphone mute: off -> on"},
        ChangeCase{"Nothing", PeripheralType::mouse, kMouse, kMouse, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A step's change made again on settings that another program changed since: the step's
// settings change, the others keep what they hold now.
struct MergeCase {
    const char* name;
    PeripheralType type;
    // current is what the device holds now; from and to are the step's settings before and after;
    // result is what withChangesOf must give.
    const char* current;
    const char* from;
    const char* to;
    const char* result;
};

class ChangesOfAStepTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ChangesOfAStepTest, ChangeOnlyWhatTheStepChanged) {
    const MergeCase& merge = GetParam();
    const auto read = [&](const char* text) {
        return orrisk::Configuration::fromJson(nlohmann::ordered_json::parse(text), merge.type);
    };
    // Both sides go through toJson, so the merged configuration must match the expected one key
    // for key.
    EXPECT_EQ(withChangesOf(read(merge.current), read(merge.from), read(merge.to))->toJson(),
              read(merge.result)->toJson());
}

// PollingRateKeepsAnotherDpiStage: the step moved "pr" from 250 to 500 and left stage 1 at 400, so
// the current stage 1 of 1200 stays. OneDpiStageBesideAnother: only stage 2 changed (1600 to 800),
// so stages merge one by one. LightingAsAWhole: the whole rgb block of `to` replaces the current
// one, while the current "pr" of 1000 stays. MuteKeepsAnotherVolume: only speaker mute goes 1 to
// 0, and the current volumes 70 and 10 are kept.
INSTANTIATE_TEST_SUITE_P(
    Merges, ChangesOfAStepTest,
    ::testing::Values(
        MergeCase{"PollingRateKeepsAnotherDpiStage", PeripheralType::mouse,
                  R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"ff0000:1200,00ff00:800"})",
                  R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":250,"dpi":"ff0000:400,00ff00:800"})",
                  kMouse,
                  R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"ff0000:1200,00ff00:800"})"},
        MergeCase{"OneDpiStageBesideAnother", PeripheralType::mouse,
                  R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":1},"pr":500,"dpi":"ff0000:1200,00ff00:1600"})",
                  R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":500,"dpi":"ff0000:400,00ff00:1600"})",
                  kMouse,
                  R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":1},"pr":500,"dpi":"ff0000:1200,00ff00:800"})"},
        MergeCase{"LightingAsAWhole", PeripheralType::mouse,
                  R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":1},"pr":1000,"dpi":"ff0000:400,00ff00:800"})",
                  R"({"rgb":{"mode":"wave","colors":["ff0000","ff0000"],"speed":1,"brightness":1},"pr":500,"dpi":"ff0000:400,00ff00:800"})",
                  kMouse,
                  R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3},"pr":1000,"dpi":"ff0000:400,00ff00:800"})"},
        MergeCase{"MuteKeepsAnotherVolume", PeripheralType::headset,
                  R"({"speaker":{"mute":1,"volume":70,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":0,"volume":10}})",
                  R"({"speaker":{"mute":1,"volume":40,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":0,"volume":30}})",
                  kHeadset,
                  R"({"speaker":{"mute":0,"volume":70,"left_channel_volume":50,"right_channel_volume":50},"mic":{"mute":0,"volume":10}})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrim
