/*
 * Tests the headset model: microphone mute parsing, reading and writing the configuration's JSON,
 * and read errors whose TypeError text names the bad member. It also covers clamping volumes
 * through rectified, partial copies through copyWith, and how HeadsetConfigurationOptions splits
 * settings into speaker and microphone lists and looks them up by key. parse and expectThrowWith
 * come from the shared test support.
 */
#include <gtest/gtest.h>

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/headset/headset_configuration_options.h"
#include "domain/peripherals/keyboard/keyboard_configuration_options.h"
#include "model_test_support.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using testing::expectThrowWith;
using testing::parse;

// Only a numeric zero (0 or 0.0) reads as unmuted. A missing member, null, false and the string
// "0" all read as muted. Mute is always written back as 1 or 0, and volume is kept as given, even
// -7.
TEST(HeadsetMicTest, MuteIsSetUnlessTheNumberZero) {
    const struct {
        const char* json;
        bool mute;
        const char* written;
    } cases[] = {
        {R"({"mute":0,"volume":50})", false, R"({"mute":0,"volume":50})"},
        {R"({"mute":0.0,"volume":50})", false, R"({"mute":0,"volume":50})"},
        {R"({"mute":2,"volume":50})", true, R"({"mute":1,"volume":50})"},
        {R"({"volume":50})", true, R"({"mute":1,"volume":50})"},
        {R"({"mute":null,"volume":50})", true, R"({"mute":1,"volume":50})"},
        {R"({"mute":false,"volume":50})", true, R"({"mute":1,"volume":50})"},
        {R"({"mute":"0","volume":50})", true, R"({"mute":1,"volume":50})"},
        {R"({"mute":-1,"volume":-7})", true, R"({"mute":1,"volume":-7})"},
    };
    for (const auto& c : cases) {
        const auto mic = HeadsetMic::fromJson(parse(c.json));
        EXPECT_EQ(mic->mute(), c.mute) << c.json;
        EXPECT_EQ(mic->toJson().dump(), c.written);
        // Reading the written form again must give the same text, so the normalised value is
        // stable.
        EXPECT_EQ(HeadsetMic::fromJson(mic->toJson())->toJson().dump(), c.written);
    }
}

TEST(HeadsetConfigurationTest, JsonFormAndRoundTrip) {
    const char* text =
        R"({"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},)"
        R"("mic":{"mute":0,"volume":30}})";
    const auto configuration = HeadsetConfiguration::fromJson(parse(text));
    // toString must reproduce the input exactly, member order included.
    EXPECT_EQ(configuration->toString(), text);
    EXPECT_EQ(HeadsetConfiguration::fromJson(configuration->toJson())->toString(), text);
    EXPECT_FALSE(configuration->speaker()->mute());
    EXPECT_EQ(configuration->mic()->volume(), 30);
}

// Each case breaks one member and expects its quoted name in the TypeError. Mute may be left out
// without error, but a non-integer volume such as 1.5 or "1" fails.
TEST(HeadsetConfigurationTest, ReadFailuresNameTheMember) {
    const std::string mic = R"("mic":{"volume":1})";
    const std::string speaker =
        R"("speaker":{"volume":1,"left_channel_volume":1,"right_channel_volume":1})";
    const struct {
        std::string json;
        const char* member;
    } cases[] = {
        {"{" + mic + "}", "\"speaker\""},
        {"{" + speaker + "}", "\"mic\""},
        {"{" + speaker + R"(,"mic":[]})", "\"mic\""},
        {"{" + speaker + R"(,"mic":{"volume":"1"}})", "\"volume\""},
        {R"({"speaker":{"volume":1,"right_channel_volume":1},)" + mic + "}",
         "\"left_channel_volume\""},
        {R"({"speaker":{"volume":1,"left_channel_volume":1,"right_channel_volume":null},)" + mic +
             "}",
         "\"right_channel_volume\""},
        {R"({"speaker":{"volume":1.5,"left_channel_volume":1,"right_channel_volume":1},)" + mic +
             "}",
         "\"volume\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { HeadsetConfiguration::fromJson(parse(c.json)); },
                                   c.member);
    }
}

// With empty options, every volume is clamped into 0..100: 150 becomes 100, -5 becomes 0 and 101
// becomes 100. Mute values are kept.
TEST(HeadsetConfigurationTest, RectifiedClampsVolumes) {
    const auto configuration = std::make_shared<const HeadsetConfiguration>(
        std::make_shared<const HeadsetSpeaker>(true, 150, -5, 100),
        std::make_shared<const HeadsetMic>(false, 101));
    const HeadsetConfigurationOptions options({}, {});
    const auto fixed = configuration->rectified(options);
    EXPECT_EQ(
        fixed->toString(),
        R"({"speaker":{"mute":1,"volume":100,"left_channel_volume":0,"right_channel_volume":100},)"
        R"("mic":{"mute":0,"volume":100}})");
    const auto keyboardOptions =
        KeyboardConfigurationOptions::fromJson(parse(R"({"rgb":{"modes":{}}})"));
    // Options of another device type are rejected with TypeError instead of being ignored.
    EXPECT_THROW(configuration->rectified(*keyboardOptions), TypeError);
}

TEST(HeadsetConfigurationTest, CopyWithReplacesOnlyGivenFields) {
    const auto speaker = std::make_shared<const HeadsetSpeaker>(false, 10, 20, 30);
    // Designated initializers name only the fields to change; volume 10 and left 20 keep their
    // values.
    const auto changed = speaker->copyWith({.mute = true, .rightChannelVolume = 5});
    EXPECT_EQ(changed->toJson().dump(),
              R"({"mute":1,"volume":10,"left_channel_volume":20,"right_channel_volume":5})");
    const auto mic = std::make_shared<const HeadsetMic>(true, 3);
    const HeadsetConfiguration configuration(speaker, mic);
    const auto withMic = configuration.copyWith({.mic = mic->copyWith({.volume = 4})});
    // The untouched speaker must be the same shared pointer, not a copy.
    EXPECT_EQ(withMic->speaker(), speaker);
    EXPECT_EQ(withMic->mic()->volume(), 4);
    EXPECT_TRUE(withMic->mic()->mute());
}

// Setting entries are keyed by arbitrary names (a to e); only each entry's "key" decides where it
// goes.
constexpr const char* kOptions = R"({"settings":{
  "a": {"key": "volume", "type": "slider", "min_value": 0, "max_value": 100},
  "b": {"key": "mic_volume", "type": "slider", "min_value": 1, "max_value": 50},
  "c": {"key": "left_channel_volume", "type": "slider", "min_value": 0, "max_value": 90},
  "d": {"key": "mic_mute", "type": "toggle", "min_value": 0, "max_value": 1},
  "e": {"key": "micro", "type": "toggle", "min_value": 0, "max_value": 1}
}})";

// The expected text puts mic_volume, mic_mute and micro under "mic", with the "mic_" prefix
// removed, and the rest under "speaker". min_value and max_value are renamed min and max.
TEST(HeadsetConfigurationOptionsTest, SplitsSpeakerAndMicSettings) {
    const auto options = HeadsetConfigurationOptions::fromJson(parse(kOptions));
    EXPECT_EQ(options->toString(),
              R"({"speaker":[{"name":"volume","type":"slider","min":0,"max":100},)"
              R"({"name":"left_channel_volume","type":"slider","min":0,"max":90}],)"
              R"("mic":[{"name":"volume","type":"slider","min":1,"max":50},)"
              R"({"name":"mute","type":"toggle","min":0,"max":1},)"
              R"({"name":"micro","type":"toggle","min":0,"max":1}]})");
}

// A prefixed key finds the microphone setting. A bare key tries the speaker first, so "volume"
// returns the speaker's max 100 while "mic_volume" returns 50.
TEST(HeadsetConfigurationOptionsTest, LookupByKey) {
    const auto options = HeadsetConfigurationOptions::fromJson(parse(kOptions));
    const struct {
        const char* key;
        const char* foundKey;
        std::int64_t max;
    } cases[] = {
        {"volume", "volume", 100},
        {"left_channel_volume", "left_channel_volume", 90},
        {"mic_volume", "volume", 50},
        {"mute", "mute", 1},  // no speaker "mute", so the microphone's
        {"mic_mute", "mute", 1},
        {"micro", "micro", 1},
    };
    for (const auto& c : cases) {
        const auto setting = (*options)[c.key];
        ASSERT_NE(setting, nullptr) << c.key;
        EXPECT_EQ(setting->key(), c.foundKey);
        EXPECT_EQ(setting->max(), c.max);
    }
    // A key with no setting, or an empty key, gives nullptr rather than throwing.
    EXPECT_EQ((*options)["right_channel_volume"], nullptr);
    EXPECT_EQ((*options)[""], nullptr);
    // Repeated leading "mic_" prefixes are all stripped, but a trailing "mic_" is kept:
    // "mic_mic_x_mic_" gives "x_".
    EXPECT_EQ(withoutMicPrefix("mic_mic_x_mic_"), "x_");
}

// A missing or non-object "settings" names "settings", and a non-object entry names "setting".
// Each missing or mistyped field names its own member.
TEST(HeadsetConfigurationOptionsTest, ReadFailuresNameTheMember) {
    const struct {
        const char* json;
        const char* member;
    } cases[] = {
        {R"({})", "\"settings\""},
        {R"({"settings":[]})", "\"settings\""},
        {R"({"settings":{"a":1}})", "setting"},
        {R"({"settings":{"a":{"type":"t","min_value":0,"max_value":1}}})", "\"key\""},
        {R"({"settings":{"a":{"key":"k","min_value":0,"max_value":1}}})", "\"type\""},
        {R"({"settings":{"a":{"key":"k","type":"t","min_value":"0","max_value":1}}})",
         "\"min_value\""},
        {R"({"settings":{"a":{"key":"k","type":"t","min_value":0}}})", "\"max_value\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectThrowWith<TypeError>([&] { HeadsetConfigurationOptions::fromJson(parse(c.json)); },
                                   c.member);
    }
}

}  // namespace
}  // namespace orrisk
