// The model's JSON readers with any document: every reader either builds its value or fails with
// the core's own error. What they build must write a form that reads back to the same form, and
// survive correction and random drawing against the demo devices' options (and the demo
// configurations against the fuzzed options).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/headset/headset_configuration_options.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration_options.h"
#include "domain/peripherals/mouse/mouse.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "domain/profile/profile.h"
#include "fuzz_support.h"

namespace {

using Json = nlohmann::ordered_json;
using veltrim::fuzz::expectOnlyCoreErrors;
using veltrim::fuzz::require;

// Options of the demo mouse: fuzzed mouse configurations are corrected and drawn against them, and
// "off" gives a mode with no colour spots and empty speed and brightness lists.
const char* const kMouseOptions =
    R"({"rgb":{"predefined_colors":["ff0000","00ff00"],"modes":{"off":{"color_spots":0,"speed":[],)"
    R"("brightness":[]},"wave":{"color_spots":2,"speed":[1,2,3],"brightness":[1,2,3,4,5]}}},)"
    R"("pr":["125","250","500","1000"],"dpi":{"predefined_colors":["ff0000","00ff00"],)"
    R"("dpi_slots":6,"min_value":100,"max_value":26000}})";
const char* const kKeyboardOptions =
    R"({"rgb":{"predefined_colors":["ff0000"],"modes":{"static":{"color_spots":1,"speed":[],)"
    R"("brightness":[1,2,3,4,5]},"ripple":{"color_spots":2,"speed":[1,2,3],"brightness":[1]}}}})";
const char* const kHeadsetOptions =
    R"({"settings":{"volume":{"key":"volume","type":"slider","min_value":0,"max_value":100},)"
    R"("mic_volume":{"key":"mic_volume","type":"slider","min_value":0,"max_value":100}}})";
// Fits kMouseOptions: "wave" with its two colour spots, speed 2 of 1..3, brightness 4 of 1..5,
// rate 500 among the listed ones, and two DPI stages inside 100..26000.
const char* const kMouseConfiguration =
    R"({"rgb":{"mode":"wave","colors":["ff0000","00ff00"],"speed":2,"brightness":4},"pr":500,)"
    R"("dpi":"ff0000:400,00ff00:800"})";
// A null speed matches the empty speed list of "static" in kKeyboardOptions.
const char* const kKeyboardConfiguration =
    R"({"rgb":{"mode":"static","colors":["ff0000"],"speed":null,"brightness":3}})";
const char* const kHeadsetConfiguration =
    R"({"speaker":{"mute":0,"volume":50,"left_channel_volume":50,"right_channel_volume":50},)"
    R"("mic":{"mute":1,"volume":30}})";

// The written form reads back, and writing that again gives the same text.
template <typename Value, typename Read>
void requireRoundTrip(const Value& value, Read read, const char* what) {
    // The first written text is the reference: reading it back and writing again must give exactly
    // it.
    const std::string written = value.toString();
    std::string again;
    const bool readBack =
        expectOnlyCoreErrors(what, [&] { again = read(Json::parse(written))->toString(); });
    // Unlike the first reading, a core error while reading the written form back is a finding too.
    require(readBack && again == written, what);
}

// Kind cannot be deduced from the arguments, so callers name it, as correctAndDraw<orrisk::Mouse>.
template <typename Kind, typename Options, typename Configuration>
void correctAndDraw(const std::shared_ptr<const Options>& options,
                    const std::shared_ptr<const Configuration>& configuration, const char* what) {
    // Correction may fail only with a core error; its result is written so that the writer also
    // runs on corrected values.
    expectOnlyCoreErrors(what, [&] { configuration->rectified(*options)->toString(); });
    // A new peripheral on each call, given only the options and a null configuration before
    // drawing.
    Kind peripheral("fuzz:0001", "Fuzz");
    peripheral.setConfiguration(nullptr, options);
    expectOnlyCoreErrors(what, [&] { peripheral.randomConfiguration()->toString(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The non-throwing parse returns a discarded value for text that is not JSON, so such input
    // ends the run here without a finding.
    const Json json = Json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;

    // Read once per process and shared by every run; a demo text that failed to read would throw
    // out of the entry on the first input.
    static const auto mouseOptions =
        orrisk::MouseConfigurationOptions::fromJson(Json::parse(kMouseOptions));
    static const auto keyboardOptions =
        orrisk::KeyboardConfigurationOptions::fromJson(Json::parse(kKeyboardOptions));
    static const auto headsetOptions =
        orrisk::HeadsetConfigurationOptions::fromJson(Json::parse(kHeadsetOptions));
    static const auto mouseConfiguration =
        orrisk::MouseConfiguration::fromJson(Json::parse(kMouseConfiguration));
    static const auto keyboardConfiguration =
        orrisk::KeyboardConfiguration::fromJson(Json::parse(kKeyboardConfiguration));
    static const auto headsetConfiguration =
        orrisk::HeadsetConfiguration::fromJson(Json::parse(kHeadsetConfiguration));

    std::shared_ptr<const orrisk::MouseConfiguration> mouse;
    // A core error only skips this reader's checks; the same document still goes to every reader
    // below.
    if (expectOnlyCoreErrors("mouse configuration",
                             [&] { mouse = orrisk::MouseConfiguration::fromJson(json); })) {
        requireRoundTrip(*mouse, orrisk::MouseConfiguration::fromJson,
                         "mouse configuration round trip");
        correctAndDraw<orrisk::Mouse>(mouseOptions, mouse, "mouse configuration");
    }
    std::shared_ptr<const orrisk::KeyboardConfiguration> keyboard;
    if (expectOnlyCoreErrors("keyboard configuration",
                             [&] { keyboard = orrisk::KeyboardConfiguration::fromJson(json); })) {
        requireRoundTrip(*keyboard, orrisk::KeyboardConfiguration::fromJson,
                         "keyboard configuration round trip");
        correctAndDraw<orrisk::Keyboard>(keyboardOptions, keyboard, "keyboard configuration");
    }
    std::shared_ptr<const orrisk::HeadsetConfiguration> headset;
    if (expectOnlyCoreErrors("headset configuration",
                             [&] { headset = orrisk::HeadsetConfiguration::fromJson(json); })) {
        requireRoundTrip(*headset, orrisk::HeadsetConfiguration::fromJson,
                         "headset configuration round trip");
        // There is no headset peripheral here to draw with, so only correction is checked.
        expectOnlyCoreErrors("headset rectified",
                             [&] { headset->rectified(*headsetOptions)->toString(); });
    }

    std::shared_ptr<const orrisk::MouseConfigurationOptions> mouseRead;
    if (expectOnlyCoreErrors("mouse options", [&] {
            mouseRead = orrisk::MouseConfigurationOptions::fromJson(json);
        })) {
        // The input's length is passed as the seed to the options and to their rgb and dpi parts
        // before anything is drawn.
        mouseRead->seedRandom(size);
        mouseRead->rgb()->seedRandom(size);
        mouseRead->dpi()->seedRandom(size);
        // Called outside expectOnlyCoreErrors: any exception here, even a core error, escapes the
        // entry, so writing options that were read must not throw at all.
        mouseRead->toString();
        // The demo configuration is corrected against the fuzzed options, and the draw uses them
        // too.
        correctAndDraw<orrisk::Mouse>(mouseRead, mouseConfiguration, "mouse options");
    }
    std::shared_ptr<const orrisk::KeyboardConfigurationOptions> keyboardRead;
    if (expectOnlyCoreErrors("keyboard options", [&] {
            keyboardRead = orrisk::KeyboardConfigurationOptions::fromJson(json);
        })) {
        keyboardRead->rgb()->seedRandom(size);
        keyboardRead->toString();
        correctAndDraw<orrisk::Keyboard>(keyboardRead, keyboardConfiguration, "keyboard options");
    }
    std::shared_ptr<const orrisk::HeadsetConfigurationOptions> headsetRead;
    if (expectOnlyCoreErrors("headset options", [&] {
            headsetRead = orrisk::HeadsetConfigurationOptions::fromJson(json);
        })) {
        // Written unguarded as well, so writing headset options that were read must not throw.
        headsetRead->toString();
        expectOnlyCoreErrors("headset options rectified",
                             [&] { headsetConfiguration->rectified(*headsetRead)->toString(); });
    }

    std::shared_ptr<orrisk::Profile> profile;
    if (expectOnlyCoreErrors("profile", [&] { profile = orrisk::Profile::fromJson(json); })) {
        // The written form keeps one entry per name, so it is stable from the second write on.
        std::shared_ptr<orrisk::Profile> again;
        // This first round trip only has to read; its text is not compared with the input's.
        const bool readBack = expectOnlyCoreErrors(
            "profile round trip", [&] { again = orrisk::Profile::fromJson(profile->toJson()); });
        require(readBack, "profile round trip reads");
        // From the re-read profile on, the written text must stay the same.
        requireRoundTrip(*again, orrisk::Profile::fromJson, "profile round trip");
        // Run on the first-read profile; only whether it throws matters, its list is dropped.
        expectOnlyCoreErrors("profile peripherals", [&] { profile->peripheralsList(); });
    }
    // Findings end the process through abort, so the return value is always 0.
    return 0;
}
