/*
 * Builds a DeviceSet from a JSON document and checks each device entry, throwing
 * std::runtime_error with a location such as "mouse[0] \"258a:4401\".dpi" on the first problem.
 * fromJson checks the top-level keys and reads "resume", then walks the mouse, keyboard and
 * headset lists in that order and hands each entry to readDevice. readDevice takes any missing
 * option member from the built-in demo device of the same kind and checks it. It then either
 * derives "initial" or validates the one given, rewriting it into the normalised form a "set"
 * would have stored. builtIn runs the embedded demo document through the same path, and fromText
 * adds parse errors and the file name.
 */
#include "device_set.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "device_rules.h"
#include "json_text.h"

namespace corvane {

namespace {

// The demo devices: their ids and names are those the application's default profile covers, so a
// fresh start shows the default profile applying to every device.
constexpr const char* kBuiltIn = R"json({
  "mouse": [{
    "vid_pid": "258a:4401",
    "name": "Vireo Strike GEN 1",
    "rgb": {
      "predefined_colors": ["ff0000", "ff8000", "ffff00", "00ff00", "00ffff", "0000ff", "8000ff", "ff00ff", "ffffff"],
      "modes": {
        "off": {"color_spots": 0, "speed": [], "brightness": []},
        "static": {"color_spots": 1, "speed": [], "brightness": [1, 2, 3, 4, 5]},
        "breathing": {"color_spots": 1, "speed": [1, 2, 3, 4, 5], "brightness": [1, 2, 3, 4, 5]},
        "colorful_streaming": {"color_spots": 0, "speed": [1, 2, 3, 4, 5], "brightness": []},
        "wave": {"color_spots": 2, "speed": [1, 2, 3], "brightness": [1, 2, 3, 4, 5]}
      }
    },
    "polling_rates": ["125", "250", "500", "1000"],
    "dpi": {
      "predefined_colors": ["ff0000", "00ff00", "0000ff", "00ffff", "ffff00", "ff00ff", "ffffff", "ff8000"],
      "dpi_slots": 6,
      "min_value": 100,
      "max_value": 26000
    },
    "initial": {
      "rgb": {"mode": "colorful_streaming", "colors": [], "speed": 3, "brightness": null},
      "pr": 1000,
      "dpi": "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400"
    }
  }],
  "keyboard": [{
    "vid_pid": "2ea8:2123",
    "name": "Grandstand Lattice Keys",
    "rgb": {
      "predefined_colors": ["ff0000", "ff8000", "ffff00", "00ff00", "00ffff", "0000ff", "8000ff", "ff00ff", "ffffff"],
      "modes": {
        "off": {"color_spots": 0, "speed": [], "brightness": []},
        "static": {"color_spots": 1, "speed": [], "brightness": [1, 2, 3, 4, 5]},
        "breathing": {"color_spots": 1, "speed": [1, 2, 3, 4, 5], "brightness": [1, 2, 3, 4, 5]},
        "center_surfing": {"color_spots": 0, "speed": [1, 2, 3, 4, 5], "brightness": [1, 2, 3, 4, 5]},
        "colorful_streaming": {"color_spots": 0, "speed": [1, 2, 3, 4, 5], "brightness": [1, 2, 3, 4, 5]},
        "ripple": {"color_spots": 2, "speed": [1, 2, 3], "brightness": [1, 2, 3, 4, 5]}
      }
    },
    "initial": {
      "rgb": {"mode": "center_surfing", "colors": [], "speed": 3, "brightness": 5}
    }
  }],
  "headset": [{
    "vid_pid": "0d8c:0024",
    "name": "Ember Chorus GEN 2",
    "settings": {
      "mute": {"key": "mute", "type": "switch", "min_value": 0, "max_value": 1},
      "volume": {"key": "volume", "type": "slider", "min_value": 0, "max_value": 100},
      "left_channel_volume": {"key": "left_channel_volume", "type": "slider", "min_value": 0, "max_value": 100},
      "right_channel_volume": {"key": "right_channel_volume", "type": "slider", "min_value": 0, "max_value": 100},
      "mic_mute": {"key": "mic_mute", "type": "switch", "min_value": 0, "max_value": 1},
      "mic_volume": {"key": "mic_volume", "type": "slider", "min_value": 0, "max_value": 100}
    },
    "initial": {
      "speaker": {"mute": 0, "volume": 100, "left_channel_volume": 100, "right_channel_volume": 100},
      "mic": {"mute": 0, "volume": 30}
    }
  }]
})json";

// Parsed on first use and kept. readDevice reads index 0 of each kind from it for default members,
// so every kind needs at least one entry here.
const Json& builtInDocument() {
    static const Json document = Json::parse(kBuiltIn);
    return document;
}

// Every check reports through here as "where: what", for example "keyboard[1] \"2ea8:2123\".rgb:
// \"modes\" must be a non-empty object". fromText later prefixes the file name.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// A missing member reaches here as null and fails because it is not an array. An empty list
// passes.
void requireIntegers(const Json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "must be a list of integers");
    for (const auto& element : value) {
        if (!element.is_number_integer()) fail(where, "must be a list of integers");
    }
}

// Same rule as requireIntegers, for texts. An empty list passes; readDevice rejects an empty
// polling-rate list separately.
void requireTexts(const Json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "must be a list of texts");
    for (const auto& element : value) {
        if (!element.is_string()) fail(where, "must be a list of texts");
    }
}

// A palette: the colours a "set" may send back must be colours the device takes.
void requireColors(const Json& value, const std::string& where) {
    const auto isColor = [](const Json& element) {
        return element.is_string() && isHexColor(element.get<std::string>());
    };
    // An empty list passes, because all_of over nothing is true. A missing member passed as null
    // fails.
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), isColor)) {
        fail(where, "must be a list of six-digit hex colours");
    }
}

// More colour spots than any lighting has; the initial lighting holds one colour per spot.
constexpr std::int64_t kMaxColorSpots = 64;

// A member that is absent, null, text or a non-integral number fails.
void requireInteger(const Json& object, const char* key, const std::string& where) {
    if (!object.contains(key) || !object[key].is_number_integer()) {
        fail(where, std::string("\"") + key + "\" must be an integer");
    }
}

// predefined_colors is optional here. Modes must be non-empty because initialLighting takes the
// first one. Every mode needs "speed" and "brightness" lists, possibly empty.
void checkRgb(const Json& rgb, const std::string& where) {
    if (!rgb.is_object()) fail(where, "must be an object");
    if (rgb.contains("predefined_colors"))
        requireColors(rgb["predefined_colors"], where + ".predefined_colors");
    if (!rgb.contains("modes") || !rgb["modes"].is_object() || rgb["modes"].empty()) {
        fail(where, "\"modes\" must be a non-empty object");
    }
    for (const auto& [name, mode] : rgb["modes"].items()) {
        const std::string at = where + ".modes." + name;
        if (!mode.is_object()) fail(at, "must be an object");
        requireInteger(mode, "color_spots", at);
        const auto spots = mode["color_spots"].get<std::int64_t>();
        // The upper bound keeps initialLighting's loop, which pushes one colour per spot, to at
        // most 64 iterations.
        if (spots < 0 || spots > kMaxColorSpots) {
            fail(at, "\"color_spots\" must be 0 to " + std::to_string(kMaxColorSpots));
        }
        requireIntegers(mode.value("speed", Json()), at + ".speed");
        requireIntegers(mode.value("brightness", Json()), at + ".brightness");
    }
}

// Unlike the lighting palette, the DPI palette must be present, but it may be empty; initialState
// then uses "ff0000" for every stage.
void checkDpi(const Json& dpi, const std::string& where) {
    if (!dpi.is_object()) fail(where, "must be an object");
    requireColors(dpi.value("predefined_colors", Json()), where + ".predefined_colors");
    requireInteger(dpi, "dpi_slots", where);
    requireInteger(dpi, "min_value", where);
    requireInteger(dpi, "max_value", where);
    // A zero or negative slot count fails here, so initialState always builds at least one stage.
    if (dpi["dpi_slots"].get<std::int64_t>() < 1) fail(where, "needs at least one DPI slot");
    if (dpi["max_value"].get<std::int64_t>() < dpi["min_value"].get<std::int64_t>()) {
        fail(where, "max_value is below min_value");
    }
}

// Entries are matched by their "key" member, not by their name, in both initialState and
// checkInitial. min_value equal to max_value is allowed.
void checkSettings(const Json& settings, const std::string& where) {
    if (!settings.is_object()) fail(where, "must be an object");
    for (const auto& [name, setting] : settings.items()) {
        const std::string at = where + "." + name;
        if (!setting.is_object()) fail(at, "must be an object");
        if (!setting.contains("key") || !setting["key"].is_string())
            fail(at, "\"key\" must be a text");
        if (!setting.contains("type") || !setting["type"].is_string())
            fail(at, "\"type\" must be a text");
        requireInteger(setting, "min_value", at);
        requireInteger(setting, "max_value", at);
        if (setting["max_value"].get<std::int64_t>() < setting["min_value"].get<std::int64_t>()) {
            fail(at, "max_value is below min_value");
        }
    }
}

std::string firstColor(const Json& colors) {
    // Falls back to "ff0000" when the device has no palette or an empty one. A non-empty palette
    // has already passed requireColors.
    return colors.is_array() && !colors.empty() ? colors[0].get<std::string>() : "ff0000";
}

Json firstOrNull(const Json& list) {
    // An empty speed or brightness list gives null, the stored form for a mode without levels.
    return list.empty() ? Json() : list[0];
}

// Uses whichever mode the modes object yields first when iterated. For a first mode with
// color_spots 2 and palette ["ff0000", "00ff00"], colors becomes ["ff0000", "ff0000"], and speed
// is the mode's first listed speed, or null when the list is empty.
Json initialLighting(const Json& rgb) {
    const auto first = rgb["modes"].begin();
    const std::string name = first.key();
    const Json& mode = first.value();
    Json colors = Json::array();
    for (std::int64_t i = 0; i < mode["color_spots"].get<std::int64_t>(); ++i) {
        colors.push_back(firstColor(rgb.value("predefined_colors", Json())));
    }
    return Json{{"mode", name},
                {"colors", colors},
                {"speed", firstOrNull(mode["speed"])},
                {"brightness", firstOrNull(mode["brightness"])}};
}

// Used only when an entry has no "initial". Its result still goes through checkInitial like a
// supplied one, so it must produce settings a "set" accepts.
Json initialState(const Device& device) {
    switch (device.kind) {
        case DeviceKind::Mouse: {
            std::int64_t rate = 1000;
            // readDevice has already required the list to be non-empty decimal texts. The catch
            // keeps 1000 if the first text still does not convert.
            if (!device.pollingRates.empty()) {
                try {
                    rate = std::stoll(device.pollingRates[0].get<std::string>());
                } catch (const std::exception&) {
                }
            }
            const Json& palette = device.dpi["predefined_colors"];
            const auto low = device.dpi["min_value"].get<std::int64_t>();
            const auto high = device.dpi["max_value"].get<std::int64_t>();
            // At most six stages, whatever dpi_slots says. Stage i asks for 400*(i+1), clamped to
            // the device range, and the palette repeats by index. For example, min 100, max 1000
            // and a two-colour palette give "ff0000:400,00ff00:800,ff0000:1000,00ff00:1000,...".
            const auto slots =
                std::min<std::int64_t>(device.dpi["dpi_slots"].get<std::int64_t>(), 6);
            std::string stages;
            for (std::int64_t i = 0; i < slots; ++i) {
                std::string color =
                    palette.empty()
                        ? "ff0000"
                        : palette[static_cast<std::size_t>(i) % palette.size()].get<std::string>();
                if (!stages.empty()) stages += ",";
                stages += color + ":" +
                          std::to_string(std::clamp<std::int64_t>(400 * (i + 1), low, high));
            }
            return Json{{"rgb", initialLighting(device.rgb)}, {"pr", rate}, {"dpi", stages}};
        }
        case DeviceKind::Keyboard:
            return Json{{"rgb", initialLighting(device.rgb)}};
        case DeviceKind::Headset: {
            // These 50s stand only for keys that no setting names. Each setting overwrites its own
            // key with the middle of its range.
            Json speaker{{"mute", 0},
                         {"volume", 50},
                         {"left_channel_volume", 50},
                         {"right_channel_volume", 50}};
            Json mic{{"mute", 0}, {"volume", 50}};
            for (const auto& [name, setting] : device.settings.items()) {
                std::string key = setting["key"].get<std::string>();
                const auto low = setting["min_value"].get<std::int64_t>();
                const auto high = setting["max_value"].get<std::int64_t>();
                // The middle, without computing low + high, which can overflow.
                const bool narrow = high <= low || high - 1 <= low;
                // Worked values: low 0, high 100 gives 0 + 50 + 0 = 50. Low -3, high 4 gives -3 +
                // (2 - -1) + (0 - -1)/2 = 0. Low 0, high 1 counts as narrow and gives 0.
                const std::int64_t value =
                    narrow ? low : low + (high / 2 - low / 2) + (high % 2 - low % 2) / 2;
                // Starts-with test: "mic_volume" is stored as mic["volume"]. Any other key,
                // including unknown ones, goes into speaker under its full name.
                if (key.rfind("mic_", 0) == 0) {
                    mic[key.substr(4)] = value;
                } else {
                    speaker[key] = value;
                }
            }
            return Json{{"speaker", speaker}, {"mic", mic}};
        }
    }
    // Reached only for a kind value outside the three enumerators.
    return Json::object();
}

// An integer member that a request can carry (32 bits).
std::int32_t requireInt32(const Json& object, const char* key, const std::string& where) {
    requireInteger(object, key, where);
    const auto value = object[key].get<std::int64_t>();
    // The same width as the speed and brightness a "set" passes to lightingFrom; a larger initial
    // value is refused before the conversion.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        fail(where, std::string("\"") + key + "\" is out of range");
    }
    return static_cast<std::int32_t>(value);
}

// The initial lighting in the "get" form, as a "set" with the same values would have stored it.
Json checkedLighting(const Json& options, const Json& lighting, const std::string& where) {
    if (!lighting.is_object()) fail(where, "must be an object");
    if (!lighting.contains("mode") || !lighting["mode"].is_string()) {
        fail(where, "\"mode\" must be a text");
    }
    // Colours are joined into the comma-separated text a "set" sends; for example ["FF0000",
    // "00ff00"] becomes "FF0000,00ff00". lightingFrom then lowercases them.
    std::string colors;
    // A missing "colors" counts as an empty list. A present one must be a list of hex colours.
    const Json list = lighting.value("colors", Json::array());
    requireColors(list, where + ".colors");
    for (const auto& color : list) {
        if (!colors.empty()) colors += ",";
        colors += color.get<std::string>();
    }
    // Null stands for a mode without speeds (or brightnesses); a "set" sends 0 for it.
    auto level = [&](const char* key) -> std::int32_t {
        // A present value that is not an integer, or does not fit 32 bits, fails in requireInt32
        // rather than counting as absent.
        if (!lighting.contains(key) || lighting[key].is_null()) return 0;
        return requireInt32(lighting, key, where);
    };
    std::string problem;
    const std::string mode = lighting["mode"].get<std::string>();
    auto stored =
        lightingFrom(options, mode, colors, level("speed"), level("brightness"), &problem);
    // offered is consulted below only after lightingFrom accepted the lighting.
    const Json& offered = options["modes"].contains(mode) ? options["modes"][mode] : Json();
    for (const char* key : {"speed", "brightness"}) {
        const bool absent = !lighting.contains(key) || lighting[key].is_null();
        // An absent or null level is refused when the mode lists levels, even if lightingFrom took
        // the 0. For example, "breathing" with "speed": null fails with "unsupported speed".
        if (stored && absent && !offered.value(key, Json::array()).empty()) {
            problem = std::string("unsupported ") + key;
            stored.reset();
        }
    }
    if (!stored) fail(where, problem);
    // The stored form replaces the supplied lighting, so device.initial holds what a "get" after
    // the matching "set" would return.
    return *stored;
}

// The "initial" settings must be ones a "set" could have left: the application reads them back as
// the device's configuration and fails on anything else.
void checkInitial(Device& device, const std::string& where) {
    // Works on device.initial in place: the lighting and the DPI text are replaced by their
    // normalised forms, and everything else is only checked.
    Json& initial = device.initial;
    if (!initial.is_object()) fail(where, "must be an object");
    auto requireObject = [&](const char* key) {
        if (!initial.contains(key) || !initial[key].is_object()) {
            fail(where, std::string("\"") + key + "\" must be an object");
        }
    };
    std::string problem;
    switch (device.kind) {
        case DeviceKind::Mouse: {
            requireObject("rgb");
            initial["rgb"] = checkedLighting(device.rgb, initial["rgb"], where + ".rgb");
            requireInteger(initial, "pr", where);
            const auto rate = initial["pr"].get<std::int64_t>();
            // The integer is matched against the decimal texts, so with the demo list a "pr" of
            // 1000 passes and 2000 fails.
            if (!offersPollingRate(device.pollingRates, rate)) {
                fail(where + ".pr", "unsupported polling rate " + std::to_string(rate));
            }
            if (!initial.contains("dpi") || !initial["dpi"].is_string()) {
                fail(where, "\"dpi\" must be a text");
            }
            auto stages = dpiStages(device.dpi, initial["dpi"].get<std::string>(), &problem);
            if (!stages) fail(where + ".dpi", problem);
            // Stored in dpiStages' normalised lower-case form.
            initial["dpi"] = *stages;
            break;
        }
        case DeviceKind::Keyboard:
            requireObject("rgb");
            initial["rgb"] = checkedLighting(device.rgb, initial["rgb"], where + ".rgb");
            break;
        case DeviceKind::Headset: {
            requireObject("speaker");
            requireObject("mic");
            // Each listed key must be an integer whatever settings the device has. Extra members
            // of speaker or mic are not checked.
            const std::vector<std::pair<const char*, std::vector<const char*>>> parts = {
                {"speaker", {"mute", "volume", "left_channel_volume", "right_channel_volume"}},
                {"mic", {"mute", "volume"}}};
            for (const auto& [part, keys] : parts) {
                const std::string at = where + "." + part;
                const std::string prefix = std::string(part) == "mic" ? "mic_" : "";
                for (const char* key : keys) {
                    requireInteger(initial[part], key, at);
                    const auto value = initial[part][key].get<std::int64_t>();
                    for (const auto& [name, setting] : device.settings.items()) {
                        // Speaker keys match settings by their bare name and mic keys with "mic_"
                        // prefixed, so mic.volume is checked against the setting keyed
                        // "mic_volume". A key that no setting carries gets no range check.
                        if (setting["key"] != prefix + key) continue;
                        const auto low = setting["min_value"].get<std::int64_t>();
                        const auto high = setting["max_value"].get<std::int64_t>();
                        if (value < low || value > high) {
                            fail(at, std::string("\"") + key + "\" " + std::to_string(value) +
                                         " outside " + std::to_string(low) + " to " +
                                         std::to_string(high));
                        }
                    }
                }
            }
            break;
        }
    }
}

// Only "vid_pid" and "name" must be in the entry; every option member can come from the demo
// device.
Device readDevice(DeviceKind kind, const Json& entry, const std::string& where) {
    const Json& demo = builtInDocument()[kindName(kind)][0];
    if (!entry.is_object()) fail(where, "must be an object");
    if (!entry.contains("vid_pid") || !entry["vid_pid"].is_string())
        fail(where, "\"vid_pid\" must be a text");
    if (!entry.contains("name") || !entry["name"].is_string())
        fail(where, "\"name\" must be a text");
    Device device;
    device.kind = kind;
    device.id = entry["vid_pid"].get<std::string>();
    device.name = entry["name"].get<std::string>();
    // Messages name the device by its place and its id.
    const std::string at = where + " \"" + device.id + "\"";
    // The entry's own member, or the demo device's when the entry has none. The checks below run
    // either way.
    auto member = [&](const char* key) { return entry.contains(key) ? entry[key] : demo[key]; };
    if (kind != DeviceKind::Headset) {
        device.rgb = member("rgb");
        checkRgb(device.rgb, at + ".rgb");
    }
    if (kind == DeviceKind::Mouse) {
        device.pollingRates = member("polling_rates");
        requireTexts(device.pollingRates, at + ".polling_rates");
        // An empty list is refused because initialState reads the first rate and checkInitial
        // needs at least one rate to match.
        if (device.pollingRates.empty()) fail(at, "\"polling_rates\" must not be empty");
        for (const auto& rate : device.pollingRates) {
            if (!decimal(rate.get<std::string>())) {
                fail(at + ".polling_rates", "must be decimal numbers");
            }
        }
        device.dpi = member("dpi");
        checkDpi(device.dpi, at + ".dpi");
    }
    if (kind == DeviceKind::Headset) {
        device.settings = member("settings");
        checkSettings(device.settings, at + ".settings");
    }
    // Runs after the option members are filled in, because both initialState and checkInitial read
    // them.
    device.initial = entry.contains("initial") ? entry["initial"] : initialState(device);
    checkInitial(device, at + ".initial");
    // Optional plugging fields. When absent they keep the Device defaults: generation 0, no
    // on-board memory, no ignored sets.
    if (entry.contains("generation")) {
        requireInteger(entry, "generation", at);
        device.generation = entry["generation"].get<std::int64_t>();
    }
    if (entry.contains("onboard_memory")) {
        if (!entry["onboard_memory"].is_boolean())
            fail(at, "\"onboard_memory\" must be true or false");
        device.onboardMemory = entry["onboard_memory"].get<bool>();
    }
    if (entry.contains("ignore_sets_after_plug")) {
        requireInteger(entry, "ignore_sets_after_plug", at);
        device.ignoreSetsAfterPlug = entry["ignore_sets_after_plug"].get<std::int64_t>();
        if (device.ignoreSetsAfterPlug < 0)
            fail(at, "\"ignore_sets_after_plug\" must not be negative");
    }
    return device;
}

}  // namespace

// These texts are also the top-level keys that fromJson and the built-in document use. "" is
// returned only for a value outside the enum.
const char* kindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Mouse:
            return "mouse";
        case DeviceKind::Keyboard:
            return "keyboard";
        case DeviceKind::Headset:
            return "headset";
    }
    return "";
}

DeviceSet DeviceSet::builtIn() {
    // The built-in set passes the same checks as a file, including deriving and normalising
    // "initial".
    return fromJson(builtInDocument());
}

// Any top-level key other than the three kinds and "resume" is refused. Duplicate ids are not
// refused; find then returns the first of them.
DeviceSet DeviceSet::fromJson(const Json& document) {
    if (!document.is_object()) fail("device set", "must be a JSON object");
    for (const auto& [key, value] : document.items()) {
        if (key != "mouse" && key != "keyboard" && key != "headset" && key != "resume") {
            fail("device set", "unknown device kind \"" + key + "\"");
        }
    }
    DeviceSet set;
    if (document.contains("resume")) {
        requireInteger(document, "resume", "device set");
        set._resume = document["resume"].get<std::int64_t>();
    }
    for (DeviceKind kind : {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::Headset}) {
        const std::string name = kindName(kind);
        if (!document.contains(name)) continue;
        const Json& list = document[name];
        if (!list.is_array()) fail(name, "must be a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Devices are appended by kind (mice, then keyboards, then headsets) and by list order
            // within a kind, whatever order the document's keys come in.
            set._devices.push_back(readDevice(kind, list[i], name + "[" + std::to_string(i) + "]"));
        }
    }
    return set;
}

DeviceSet DeviceSet::fromText(std::string_view text, const std::filesystem::path& file) {
    std::string problem;
    Json document = parseJson(text, &problem);
    if (document.is_discarded())
        throw std::runtime_error("device set " + file.string() + " is " + problem);
    try {
        return fromJson(document);
    } catch (const std::runtime_error& error) {
        // Check failures keep their location and gain the file name in front.
        throw std::runtime_error("device set " + file.string() + ": " + error.what());
    }
}

// Linear search in set order; null when no device of that kind has the id.
const Device* DeviceSet::find(DeviceKind kind, const std::string& id) const {
    for (const auto& device : _devices) {
        if (device.kind == kind && device.id == id) return &device;
    }
    return nullptr;
}

const Device* DeviceSet::headset() const {
    // The first headset in set order, which is the first entry of the "headset" list.
    for (const auto& device : _devices) {
        if (device.kind == DeviceKind::Headset) return &device;
    }
    return nullptr;
}

}  // namespace corvane
