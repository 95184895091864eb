#include "library.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "platform.h"

namespace corvane {

namespace {

std::mutex& callMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Library>& slot() {
    static std::unique_ptr<Library> library;
    return library;
}

constexpr std::array<const char*, 7> kExportNames = {
    "List", "Profile", "Headset", "KeyboardRGB", "MouseRGB", "MouseDPI", "MousePollingRate"};

Answer ok(std::string message) {
    return Answer{true, std::move(message)};
}
Answer refuse(std::string message) {
    return Answer{false, std::move(message)};
}

bool isHexColor(const std::string& text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Whole decimal numbers only: no sign, spaces or trailing text.
std::optional<std::int64_t> decimal(const std::string& text) {
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoll(text);
}

bool contains(const Json& list, std::int64_t value) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Json& element) { return element.get<std::int64_t>() == value; });
}

// The lighting as a device stores it: an absent speed or brightness (sent as 0) becomes null.
std::optional<Json> lightingFrom(const Json& options, const std::string& modeName,
                                 const std::string& colors, std::int32_t speed,
                                 std::int32_t brightness, std::string* problem) {
    const Json& modes = options["modes"];
    auto mode = modes.find(modeName);
    if (mode == modes.end()) {
        *problem = "unknown mode";
        return std::nullopt;
    }
    Json colorList = Json::array();
    if (!colors.empty()) {
        for (const auto& piece : split(colors, ',')) {
            if (!isHexColor(piece)) {
                *problem = "malformed colours";
                return std::nullopt;
            }
            colorList.push_back(lowered(piece));
        }
    }
    if (static_cast<std::int64_t>(colorList.size()) != (*mode)["color_spots"].get<std::int64_t>()) {
        *problem = "the mode takes " + std::to_string((*mode)["color_spots"].get<std::int64_t>()) +
                   " colours";
        return std::nullopt;
    }
    auto pick = [&](const char* key, std::int32_t value) -> std::optional<Json> {
        const Json allowed = mode->value(key, Json::array());
        if (allowed.empty()) return value == 0 ? std::optional<Json>(Json()) : std::nullopt;
        return contains(allowed, value) ? std::optional<Json>(Json(value)) : std::nullopt;
    };
    auto speedValue = pick("speed", speed);
    if (!speedValue) {
        *problem = "unsupported speed";
        return std::nullopt;
    }
    auto brightnessValue = pick("brightness", brightness);
    if (!brightnessValue) {
        *problem = "unsupported brightness";
        return std::nullopt;
    }
    return Json{{"mode", modeName},
                {"colors", colorList},
                {"speed", *speedValue},
                {"brightness", *brightnessValue}};
}

// "ff0000:400,00ff00:500" checked against the device's DPI options; normalised to lower case.
std::optional<std::string> dpiStages(const Json& options, const std::string& text,
                                     std::string* problem) {
    const auto low = options["min_value"].get<std::int64_t>();
    const auto high = options["max_value"].get<std::int64_t>();
    const auto slots = options["dpi_slots"].get<std::int64_t>();
    if (text.empty()) {
        *problem = "no DPI stages";
        return std::nullopt;
    }
    const auto pieces = split(text, ',');
    if (static_cast<std::int64_t>(pieces.size()) > slots) {
        *problem = "more stages than the " + std::to_string(slots) + " DPI slots";
        return std::nullopt;
    }
    std::string normalised;
    for (const auto& piece : pieces) {
        const auto parts = split(piece, ':');
        auto value = parts.size() == 2 ? decimal(parts[1]) : std::nullopt;
        if (parts.size() != 2 || !isHexColor(parts[0]) || !value) {
            *problem = "malformed DPI stage \"" + piece + "\"";
            return std::nullopt;
        }
        if (*value < low || *value > high) {
            *problem = "DPI " + std::to_string(*value) + " outside " + std::to_string(low) +
                       " to " + std::to_string(high);
            return std::nullopt;
        }
        if (!normalised.empty()) normalised += ",";
        normalised += lowered(parts[0]) + ":" + std::to_string(*value);
    }
    return normalised;
}

const char* unknownCommand() {
    return "unknown command";
}

}  // namespace

Library& Library::instance() {
    auto& library = slot();
    if (!library) library.reset(new Library());
    return *library;
}

void Library::resetForTests() {
    std::lock_guard<std::mutex> guard(callMutex());
    slot().reset();
}

Library::Library() {
    const auto devicesFile = platform::envPath("CORVANE_DEVICES");
    if (devicesFile.empty()) {
        _devices = DeviceSet::builtIn();
    } else {
        try {
            _devices = DeviceSet::fromFile(devicesFile);
        } catch (const std::exception& error) {
            // Starting with the demo devices instead would hide the mistake; report it and list
            // none.
            std::cerr << "corvane: " << error.what() << "; no devices" << std::endl;
            _devicesFailed = true;
        }
    }
    _home = platform::envPath("CORVANE_HOME");
    if (_home.empty()) _home = platform::defaultHome();
    _profiles = std::make_unique<ProfileStore>(_home);
    _settings = std::make_unique<SettingsStore>(_home);
    const auto logFile = platform::envPath("CORVANE_LOG");
    if (!logFile.empty()) _log = std::make_unique<RequestLog>(logFile);
    if (auto latency = platform::envText("CORVANE_LATENCY_MS")) {
        try {
            _latencyMs = std::max<std::int64_t>(0, std::stoll(*latency));
        } catch (const std::exception&) {
            std::cerr << "corvane: ignoring CORVANE_LATENCY_MS=" << *latency << std::endl;
        }
    }
    if (auto faults = platform::envText("CORVANE_FAULTS")) {
        try {
            _faults = FaultPlan::parse(*faults);
        } catch (const std::exception& error) {
            std::cerr << "corvane: ignoring CORVANE_FAULTS: " << error.what() << std::endl;
        }
    }
}

Response Library::call(Export which, const char* command, const std::vector<Argument>& arguments,
                       const std::function<Answer(Library&)>& handle) {
    std::lock_guard<std::mutex> guard(callMutex());
    const auto index = static_cast<std::size_t>(which);
    const char* name = kExportNames[index];
    Library* library = nullptr;
    Answer answer;
    try {
        library = &instance();
        if (library->_log) library->_log->write(name, arguments);
        platform::sleepMilliseconds(library->_latencyMs);
        answer = handle(*library);
    } catch (const std::exception& error) {
        std::cerr << "corvane: " << name << ": " << error.what() << std::endl;
        answer = refuse(std::string("error: ") + error.what());
    }
    // Without an instance there is nowhere to keep the text; a static one serves.
    static std::string fallback;
    std::string& buffer = library ? library->_buffers[index] : fallback;
    Response response{static_cast<std::uint8_t>(answer.success ? 1 : 0), nullptr};
    auto fault = library ? library->_faults.find(name, command ? command : "") : std::nullopt;
    if (!fault) {
        buffer = std::move(answer.message);
        response.dMessage = buffer.c_str();
        return response;
    }
    switch (*fault) {
        case Fault::FlagFalse:
            response.dSuccess = 0;
            buffer = std::move(answer.message);
            break;
        case Fault::NullMessage:
            buffer.clear();
            return response;
        case Fault::BadUtf8:
            buffer = "\xC3\x28 \xFF bad";
            break;
        case Fault::NonJson:
            buffer = "not json {";
            break;
        case Fault::WrongShape: {
            Json parsed = Json::parse(answer.message, nullptr, false);
            buffer = parsed.is_object() ? "[]" : "{\"unexpected\":true}";
            break;
        }
    }
    response.dMessage = buffer.c_str();
    return response;
}

Answer Library::list(const std::string& kind) {
    if (kind != "all" && kind != "mouse" && kind != "keyboard" && kind != "headset") {
        return refuse("unknown kind");
    }
    Json document = Json::object();
    for (DeviceKind each : {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::Headset}) {
        if (kind != "all" && kind != kindName(each)) continue;
        Json& entries = document[kindName(each)] = Json::array();
        for (const auto& device : _devices.devices()) {
            if (device.kind == each)
                entries.push_back(Json{{"vid_pid", device.id}, {"name", device.name}});
        }
    }
    return Answer{!_devicesFailed, document.dump()};
}

Answer Library::profile(const std::string& command, std::int32_t id, const std::string& json) {
    if (command == "get") {
        auto text = _profiles->listText();
        return text ? ok(*text) : refuse("[]");
    }
    if (command == "save") {
        return _profiles->save(id, json) ? ok("saved") : refuse("not a JSON object");
    }
    if (command == "delete") {
        return _profiles->remove(id) ? ok("deleted") : refuse("no such profile");
    }
    return refuse(unknownCommand());
}

Answer Library::headset(const std::string& command, const std::string& key, std::int32_t value) {
    const Device* device = _devices.headset();
    if (!device) return refuse("no headset");
    if (command == "config") return ok(Json{{"settings", device->settings}}.dump());
    const bool isMic = key.rfind("mic_", 0) == 0;
    const std::string part = isMic ? "mic" : "speaker";
    const std::string member = isMic ? key.substr(4) : key;
    if (command == "get") {
        Json state = _settings->state(*device);
        if (key == "all") return ok(state.dump());
        if (state[part].contains(member)) return ok(state[part][member].dump());
        return refuse("unknown setting");
    }
    if (command == "set") {
        const Json* setting = nullptr;
        for (const auto& [name, each] : device->settings.items()) {
            if (each["key"] == key) setting = &each;
        }
        if (!setting) return refuse("unknown setting");
        if (value < (*setting)["min_value"].get<std::int64_t>() ||
            value > (*setting)["max_value"].get<std::int64_t>()) {
            return refuse("value out of range");
        }
        _settings->update(*device, [&](Json& state) { state[part][member] = value; });
        return ok("ok");
    }
    return refuse(unknownCommand());
}

Answer Library::lighting(DeviceKind kind, const std::string& id, const std::string& command,
                         const std::string& mode, const std::string& colors, std::int32_t speed,
                         std::int32_t brightness) {
    const Device* device = _devices.find(kind, id);
    if (!device) return refuse("unknown device");
    if (command == "config") return ok(device->rgb.dump());
    if (command == "get") return ok(_settings->state(*device)["rgb"].dump());
    if (command == "set") {
        std::string problem;
        auto lighting = lightingFrom(device->rgb, mode, colors, speed, brightness, &problem);
        if (!lighting) return refuse(problem);
        _settings->update(*device, [&](Json& state) { state["rgb"] = *lighting; });
        return ok("ok");
    }
    return refuse(unknownCommand());
}

Answer Library::mouseDpi(const std::string& id, const std::string& command,
                         const std::string& value) {
    const Device* device = _devices.find(DeviceKind::Mouse, id);
    if (!device) return refuse("unknown device");
    if (command == "config") return ok(device->dpi.dump());
    // The stages in their text form, as a JSON text.
    if (command == "get") return ok(_settings->state(*device)["dpi"].dump());
    if (command == "set") {
        std::string problem;
        auto stages = dpiStages(device->dpi, value, &problem);
        if (!stages) return refuse(problem);
        _settings->update(*device, [&](Json& state) { state["dpi"] = *stages; });
        return ok("ok");
    }
    return refuse(unknownCommand());
}

Answer Library::mousePollingRate(const std::string& id, const std::string& command,
                                 const std::string& value) {
    const Device* device = _devices.find(DeviceKind::Mouse, id);
    if (!device) return refuse("unknown device");
    if (command == "config") return ok(device->pollingRates.dump());
    if (command == "get")
        return ok(std::to_string(_settings->state(*device)["pr"].get<std::int64_t>()));
    if (command == "set") {
        auto rate = decimal(value);
        bool offered = rate && std::any_of(device->pollingRates.begin(), device->pollingRates.end(),
                                           [&](const Json& text) {
                                               return decimal(text.get<std::string>()) == rate;
                                           });
        if (!offered) return refuse("unsupported polling rate");
        _settings->update(*device, [&](Json& state) { state["pr"] = *rate; });
        return ok("ok");
    }
    return refuse(unknownCommand());
}

}  // namespace corvane
