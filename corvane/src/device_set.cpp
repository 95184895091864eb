#include "device_set.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

const Json& builtInDocument() {
    static const Json document = Json::parse(kBuiltIn);
    return document;
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

void requireIntegers(const Json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "must be a list of integers");
    for (const auto& element : value) {
        if (!element.is_number_integer()) fail(where, "must be a list of integers");
    }
}

void requireTexts(const Json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "must be a list of texts");
    for (const auto& element : value) {
        if (!element.is_string()) fail(where, "must be a list of texts");
    }
}

void requireInteger(const Json& object, const char* key, const std::string& where) {
    if (!object.contains(key) || !object[key].is_number_integer()) {
        fail(where, std::string("\"") + key + "\" must be an integer");
    }
}

void checkRgb(const Json& rgb, const std::string& where) {
    if (!rgb.is_object()) fail(where, "must be an object");
    if (rgb.contains("predefined_colors"))
        requireTexts(rgb["predefined_colors"], where + ".predefined_colors");
    if (!rgb.contains("modes") || !rgb["modes"].is_object() || rgb["modes"].empty()) {
        fail(where, "\"modes\" must be a non-empty object");
    }
    for (const auto& [name, mode] : rgb["modes"].items()) {
        const std::string at = where + ".modes." + name;
        if (!mode.is_object()) fail(at, "must be an object");
        requireInteger(mode, "color_spots", at);
        if (mode["color_spots"].get<std::int64_t>() < 0) fail(at, "negative colour spots");
        requireIntegers(mode.value("speed", Json()), at + ".speed");
        requireIntegers(mode.value("brightness", Json()), at + ".brightness");
    }
}

void checkDpi(const Json& dpi, const std::string& where) {
    if (!dpi.is_object()) fail(where, "must be an object");
    requireTexts(dpi.value("predefined_colors", Json()), where + ".predefined_colors");
    requireInteger(dpi, "dpi_slots", where);
    requireInteger(dpi, "min_value", where);
    requireInteger(dpi, "max_value", where);
    if (dpi["dpi_slots"].get<std::int64_t>() < 1) fail(where, "needs at least one DPI slot");
    if (dpi["max_value"].get<std::int64_t>() < dpi["min_value"].get<std::int64_t>()) {
        fail(where, "max_value is below min_value");
    }
}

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
    }
}

std::string firstColor(const Json& colors) {
    return colors.is_array() && !colors.empty() ? colors[0].get<std::string>() : "ff0000";
}

Json firstOrNull(const Json& list) {
    return list.empty() ? Json() : list[0];
}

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

Json initialState(const Device& device) {
    switch (device.kind) {
        case DeviceKind::Mouse: {
            std::int64_t rate = 1000;
            if (!device.pollingRates.empty()) {
                try {
                    rate = std::stoll(device.pollingRates[0].get<std::string>());
                } catch (const std::exception&) {
                }
            }
            const Json& palette = device.dpi["predefined_colors"];
            const auto low = device.dpi["min_value"].get<std::int64_t>();
            const auto high = device.dpi["max_value"].get<std::int64_t>();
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
            Json speaker{{"mute", 0},
                         {"volume", 50},
                         {"left_channel_volume", 50},
                         {"right_channel_volume", 50}};
            Json mic{{"mute", 0}, {"volume", 50}};
            for (const auto& [name, setting] : device.settings.items()) {
                std::string key = setting["key"].get<std::string>();
                const auto low = setting["min_value"].get<std::int64_t>();
                const auto high = setting["max_value"].get<std::int64_t>();
                const std::int64_t value = high - low <= 1 ? low : (low + high) / 2;
                if (key.rfind("mic_", 0) == 0) {
                    mic[key.substr(4)] = value;
                } else {
                    speaker[key] = value;
                }
            }
            return Json{{"speaker", speaker}, {"mic", mic}};
        }
    }
    return Json::object();
}

void checkInitial(const Device& device, const std::string& where) {
    const Json& initial = device.initial;
    if (!initial.is_object()) fail(where, "must be an object");
    auto requireObject = [&](const char* key) {
        if (!initial.contains(key) || !initial[key].is_object()) {
            fail(where, std::string("\"") + key + "\" must be an object");
        }
    };
    switch (device.kind) {
        case DeviceKind::Mouse:
            requireObject("rgb");
            requireInteger(initial, "pr", where);
            if (!initial.contains("dpi") || !initial["dpi"].is_string())
                fail(where, "\"dpi\" must be a text");
            break;
        case DeviceKind::Keyboard:
            requireObject("rgb");
            break;
        case DeviceKind::Headset:
            requireObject("speaker");
            requireObject("mic");
            break;
    }
}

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
    auto member = [&](const char* key) { return entry.contains(key) ? entry[key] : demo[key]; };
    if (kind != DeviceKind::Headset) {
        device.rgb = member("rgb");
        checkRgb(device.rgb, where + ".rgb");
    }
    if (kind == DeviceKind::Mouse) {
        device.pollingRates = member("polling_rates");
        requireTexts(device.pollingRates, where + ".polling_rates");
        if (device.pollingRates.empty()) fail(where, "\"polling_rates\" must not be empty");
        device.dpi = member("dpi");
        checkDpi(device.dpi, where + ".dpi");
    }
    if (kind == DeviceKind::Headset) {
        device.settings = member("settings");
        checkSettings(device.settings, where + ".settings");
    }
    device.initial = entry.contains("initial") ? entry["initial"] : initialState(device);
    checkInitial(device, where + ".initial");
    return device;
}

}  // namespace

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
    return fromJson(builtInDocument());
}

DeviceSet DeviceSet::fromJson(const Json& document) {
    if (!document.is_object()) fail("device set", "must be a JSON object");
    for (const auto& [key, value] : document.items()) {
        if (key != "mouse" && key != "keyboard" && key != "headset") {
            fail("device set", "unknown device kind \"" + key + "\"");
        }
    }
    DeviceSet set;
    for (DeviceKind kind : {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::Headset}) {
        const std::string name = kindName(kind);
        if (!document.contains(name)) continue;
        const Json& list = document[name];
        if (!list.is_array()) fail(name, "must be a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            set._devices.push_back(readDevice(kind, list[i], name + "[" + std::to_string(i) + "]"));
        }
    }
    return set;
}

DeviceSet DeviceSet::fromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read device set " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    Json document = Json::parse(content.str(), nullptr, false);
    if (document.is_discarded())
        throw std::runtime_error("device set " + file.string() + " is not valid JSON");
    try {
        return fromJson(document);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("device set " + file.string() + ": " + error.what());
    }
}

const Device* DeviceSet::find(DeviceKind kind, const std::string& id) const {
    for (const auto& device : _devices) {
        if (device.kind == kind && device.id == id) return &device;
    }
    return nullptr;
}

const Device* DeviceSet::headset() const {
    for (const auto& device : _devices) {
        if (device.kind == DeviceKind::Headset) return &device;
    }
    return nullptr;
}

}  // namespace corvane
