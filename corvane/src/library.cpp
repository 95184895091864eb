/*
 * Serves the exports' requests from one Library that is created at the first request. call answers
 * one request at a time under a process-wide mutex and turns any exception into a constant failure
 * answer. respond logs, waits, runs the handler and rewrites the answer as the fault plan says,
 * then keeps the text in a per-export buffer whose pointer it returns. The handlers take the
 * device set afresh first, read configuration from the device and per-device state from the
 * settings store, and write through its update.
 */
#include "library.h"

#include <algorithm>
#include <iostream>

#include "device_rules.h"
#include "platform.h"

namespace corvane {

namespace {

// Function-local statics are built on first use, so none of this runs before the first request.
std::mutex& callMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Library>& slot() {
    static std::unique_ptr<Library> library;
    return library;
}

// Indexed by the Export value cast to a number, so the order must match the enum.
constexpr std::array<const char*, 7> kExportNames = {
    "List", "Profile", "Headset", "KeyboardRGB", "MouseRGB", "MouseDPI", "MousePollingRate"};

Answer ok(std::string message) {
    return Answer{true, std::move(message)};
}
Answer refuse(std::string message) {
    return Answer{false, std::move(message)};
}

// The answer when not even an error text can be made (no memory left): a constant, valid forever.
constexpr const char* kCannotAnswer = "error: the request could not be answered";

const char* unknownCommand() {
    return "unknown command";
}

// A request to a device the set does not hold, named as the request named it.
Answer notConnected(DeviceKind kind, const std::string& id) {
    // The id comes from the caller: quoted as JSON, so any bytes make a readable message.
    return refuse(std::string("no ") + kindName(kind) + " " +
                  Json(id).dump(-1, ' ', false, Json::error_handler_t::replace) + " is connected");
}

// The answer of a "set" from what the store did with it: an ignored set answers as a taken one.
Answer setAnswer(SettingsStore::SetResult result, const Device& device) {
    // Only Unplugged refuses; every other result, an ignored set included, answers "ok".
    if (result == SettingsStore::SetResult::Unplugged) return notConnected(device.kind, device.id);
    return ok("ok");
}

}  // namespace

Library& Library::instance() {
    auto& library = slot();
    // Not locked here: it is reached from respond under callMutex, and resetForTests takes the
    // same mutex.
    if (!library) library.reset(new Library());
    return *library;
}

void Library::resetForTests() {
    std::lock_guard<std::mutex> guard(callMutex());
    slot().reset();
}

Library::Library() {
    const auto devicesFile = platform::envPath("CORVANE_DEVICES");
    if (!devicesFile.empty()) _devicesFile.emplace(devicesFile);
    _home = platform::envPath("CORVANE_HOME");
    if (_home.empty()) _home = platform::defaultHome();
    _profiles = std::make_unique<ProfileStore>(_home);
    _settings = std::make_unique<SettingsStore>(_home);
    const auto logFile = platform::envPath("CORVANE_LOG");
    if (!logFile.empty()) _log = std::make_unique<RequestLog>(logFile);
    // Negative values become 0; text stoll cannot read keeps the default (CORVANE_SLOW_MS=abc
    // leaves 1000), while stoll takes a leading number ("12ms" gives 12).
    for (auto [name, value] :
         {std::pair{"CORVANE_LATENCY_MS", &_latencyMs}, std::pair{"CORVANE_SLOW_MS", &_slowMs}}) {
        if (auto text = platform::envText(name)) {
            try {
                *value = std::max<std::int64_t>(0, std::stoll(*text));
            } catch (const std::exception&) {
                std::cerr << "corvane: ignoring " << name << "=" << *text << std::endl;
            }
        }
    }
    if (auto faults = platform::envText("CORVANE_FAULTS")) {
        try {
            // When parse throws the assignment never happens, so no fault is injected at all.
            _faults = FaultPlan::parse(*faults);
        } catch (const std::exception& error) {
            std::cerr << "corvane: ignoring CORVANE_FAULTS: " << error.what() << std::endl;
        }
    }
}

Response Library::call(Export which, const char* command, std::initializer_list<Argument> arguments,
                       Handler handle) noexcept {
    try {
        std::lock_guard<std::mutex> guard(callMutex());
        return respond(static_cast<std::size_t>(which), command, arguments, handle);
    } catch (...) {
        // Covers failure to lock or to build the answer; success is 0 and the text is a constant
        // that never dangles.
        return Response{0, kCannotAnswer};
    }
}

Response Library::respond(std::size_t index, const char* command,
                          std::initializer_list<Argument> arguments, Handler handle) {
    const char* name = kExportNames[index];
    Library* library = nullptr;
    Answer answer;
    std::optional<Fault> fault;
    try {
        // Inside the try, so a constructor that throws yields an error answer and leaves library
        // null.
        library = &instance();
        if (library->_log) library->_log->write(name, arguments);
        // A null command is matched as "", so only "*" command entries apply to it.
        fault = library->_faults.find(name, command ? command : "");
        // The Slow fault adds its wait to the base latency: 50 and the default 1000 make 1050 ms.
        platform::sleepMilliseconds(library->_latencyMs +
                                    (fault == Fault::Slow ? library->_slowMs : 0));
        answer = handle(*library);
    } catch (const std::exception& error) {
        std::cerr << "corvane: " << name << ": " << error.what() << std::endl;
        answer = refuse(std::string("error: ") + name + ": " + error.what());
    }
    // Each export keeps its own text also when the library could not start: the mouse's three
    // answers are read after all three calls.
    static std::array<std::string, 7> withoutLibrary;
    // The returned pointer stays valid until this same export answers again, so calls to the other
    // exports leave it untouched.
    std::string& buffer = library ? library->_buffers[index] : withoutLibrary[index];
    Response response{static_cast<std::uint8_t>(answer.success ? 1 : 0), nullptr};
    // Without a fault, or with Slow, which has already waited, the answer passes unchanged.
    if (!fault || fault == Fault::Slow) {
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
            // The message pointer stays null; the success flag is the handler's.
            buffer.clear();
            return response;
        case Fault::BadUtf8:
            buffer = "\xC3\x28 \xFF bad";
            break;
        case Fault::NonJson:
            buffer = "not json {";
            break;
        case Fault::WrongShape: {
            // An object answer becomes an empty array, and anything else, non-JSON text included,
            // becomes an object, so the shape is always different.
            Json parsed = Json::parse(answer.message, nullptr, false);
            buffer = parsed.is_object() ? "[]" : "{\"unexpected\":true}";
            break;
        }
        case Fault::Empty:
            // An empty text that keeps the handler's success flag.
            buffer.clear();
            break;
        case Fault::Slow:
            break;
    }
    response.dMessage = buffer.c_str();
    return response;
}

void Library::refreshDevices() {
    if (!_devicesFile) {
        // Without a file, the built-in set is taken once through follow and never again.
        if (_devicesTaken) return;
        auto set = _settings->follow([] { return std::optional<DeviceSet>(DeviceSet::builtIn()); });
        _devices = std::move(*set);
        _devicesTaken = true;
        return;
    }
    auto changed = _devicesFile->changed();
    // Nothing new to take: the devices in memory stay.
    if (!changed) return;
    DeviceSetFile::Snapshot snapshot = std::move(*changed);
    std::string problem;
    bool first = true;
    const auto set = _settings->follow([&]() -> std::optional<DeviceSet> {
        // Read again under the store lock, so that the version recorded is the newest.
        if (!first) snapshot = _devicesFile->read();
        first = false;
        try {
            if (!snapshot.content) {
                throw std::runtime_error("cannot read device set " + _devicesFile->path().string());
            }
            return DeviceSet::fromText(*snapshot.content, _devicesFile->path());
        } catch (const std::bad_alloc&) {
            // Rethrown past follow and call, so the request fails and the devices stay as they
            // were.
            throw;  // not the file's fault: the request fails and the next one reads it again
        } catch (const std::exception& error) {
            problem = error.what();
            return std::nullopt;
        }
    });
    // The snapshot last read is handed back whether or not it parsed.
    _devicesFile->keep(std::move(snapshot));
    if (set) {
        _devices = std::move(*set);
        _devicesTaken = true;
        _devicesFailed = false;
        return;
    }
    // Only the very first take can fail into an empty list; later failures keep what was taken.
    if (!_devicesTaken) {
        // Starting with the demo devices instead would hide the mistake; report it and list none.
        std::cerr << "corvane: " << problem << "; no devices" << std::endl;
        _devicesFailed = true;
        return;
    }
    // Most likely caught while being written: dropping every device would look like all of them
    // unplugged at once, and their settings would be reset when the file is whole again.
    std::cerr << "corvane: " << problem << "; keeping the devices read before" << std::endl;
}

Answer Library::list(const std::string& kind) {
    refreshDevices();
    // The device set is refreshed even for an unknown kind.
    if (kind != "all" && kind != "mouse" && kind != "keyboard" && kind != "headset") {
        return refuse("unknown kind");
    }
    Json document = Json::object();
    for (DeviceKind each : {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::Headset}) {
        // "all" keeps every group; otherwise only the group whose kindName equals the request, so
        // "mouse" yields {"mouse":[...]}.
        if (kind != "all" && kind != kindName(each)) continue;
        Json& entries = document[kindName(each)] = Json::array();
        for (const auto& device : _devices.devices()) {
            if (device.kind == each)
                entries.push_back(Json{{"vid_pid", device.id}, {"name", device.name}});
        }
    }
    // After a failed first read the answer is {"mouse":[],...} with success false.
    return Answer{!_devicesFailed, document.dump()};
}

Answer Library::profile(const std::string& command, std::int32_t id, const std::string& json) {
    if (command == "get") {
        auto text = _profiles->listText();
        // A failed listing still answers valid JSON, an empty array, with success false.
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
    refreshDevices();
    const Device* device = _devices.headset();
    if (!device) return refuse("no headset is connected");
    if (command == "config") return ok(Json{{"settings", device->settings}}.dump());
    // "mic_gain" gives part "mic" and member "gain"; "volume" gives part "speaker" and member
    // "volume".
    const bool isMic = key.rfind("mic_", 0) == 0;
    const std::string part = isMic ? "mic" : "speaker";
    const std::string member = isMic ? key.substr(4) : key;
    if (command == "get") {
        Json state = _settings->state(*device);
        // "all" returns the whole state, both parts included.
        if (key == "all") return ok(state.dump());
        if (state[part].contains(member)) return ok(state[part][member].dump());
        return refuse("unknown setting");
    }
    if (command == "set") {
        const Json* setting = nullptr;
        // Matches each setting's "key" field, not its item name; when several match, the last one
        // wins.
        for (const auto& [name, each] : device->settings.items()) {
            if (each["key"] == key) setting = &each;
        }
        if (!setting) return refuse("unknown setting");
        // Both bounds are inclusive: with min 0 and max 100, 100 is taken and 101 refused.
        if (value < (*setting)["min_value"].get<std::int64_t>() ||
            value > (*setting)["max_value"].get<std::int64_t>()) {
            return refuse("value out of range");
        }
        return setAnswer(
            _settings->update(*device, [&](Json& state) { state[part][member] = value; }), *device);
    }
    return refuse(unknownCommand());
}

Answer Library::lighting(DeviceKind kind, const std::string& id, const std::string& command,
                         const std::string& mode, const std::string& colors, std::int32_t speed,
                         std::int32_t brightness) {
    refreshDevices();
    const Device* device = _devices.find(kind, id);
    if (!device) return notConnected(kind, id);
    if (command == "config") return ok(device->rgb.dump());
    // The stored state, as against "config", which is the device's own description.
    if (command == "get") return ok(_settings->state(*device)["rgb"].dump());
    if (command == "set") {
        std::string problem;
        auto lighting = lightingFrom(device->rgb, mode, colors, speed, brightness, &problem);
        if (!lighting) return refuse(problem);
        return setAnswer(_settings->update(*device, [&](Json& state) { state["rgb"] = *lighting; }),
                         *device);
    }
    return refuse(unknownCommand());
}

Answer Library::mouseDpi(const std::string& id, const std::string& command,
                         const std::string& value) {
    refreshDevices();
    const Device* device = _devices.find(DeviceKind::Mouse, id);
    if (!device) return notConnected(DeviceKind::Mouse, id);
    if (command == "config") return ok(device->dpi.dump());
    // The stages in their text form, as a JSON text.
    if (command == "get") return ok(_settings->state(*device)["dpi"].dump());
    if (command == "set") {
        std::string problem;
        auto stages = dpiStages(device->dpi, value, &problem);
        if (!stages) return refuse(problem);
        return setAnswer(_settings->update(*device, [&](Json& state) { state["dpi"] = *stages; }),
                         *device);
    }
    return refuse(unknownCommand());
}

Answer Library::mousePollingRate(const std::string& id, const std::string& command,
                                 const std::string& value) {
    refreshDevices();
    const Device* device = _devices.find(DeviceKind::Mouse, id);
    if (!device) return notConnected(DeviceKind::Mouse, id);
    if (command == "config") return ok(device->pollingRates.dump());
    if (command == "get")
        return ok(std::to_string(_settings->state(*device)["pr"].get<std::int64_t>()));
    if (command == "set") {
        auto rate = decimal(value);
        // Text that decimal cannot read and a rate the device does not offer get the same refusal.
        if (!rate || !offersPollingRate(device->pollingRates, *rate)) {
            return refuse("unsupported polling rate");
        }
        return setAnswer(_settings->update(*device, [&](Json& state) { state["pr"] = *rate; }),
                         *device);
    }
    return refuse(unknownCommand());
}

}  // namespace corvane
