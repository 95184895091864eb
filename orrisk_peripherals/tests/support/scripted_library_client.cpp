/*
 * Provides a scripted DynamicLibraryClient whose answers come from a map keyed by export name and
 * command, preloaded with demo device listings, options and current settings. Each public call
 * builds a compact JSON list of its arguments, then hands it to _answer. _answer logs the export
 * name and that list, looks up the scripted Answer and returns it as a Response. Message texts are
 * copied into a deque owned by the client, so the pointers handed out stay valid across later
 * calls. Tests may call script to override any entry and read requests to check what was sent, in
 * call order.
 */
#include "support/scripted_library_client.h"

#include <nlohmann/json.hpp>

namespace orrisk::testing {

// Listing answer for "List all", with one device in each of the mouse, keyboard and headset
// groups, keyed by group name.
const char* const kDemoListing =
    R"({"mouse":[{"vid_pid":"258a:4401","name":"Vireo Strike GEN 1"}],)"
    R"("keyboard":[{"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"}],)"
    R"("headset":[{"vid_pid":"0d8c:0024","name":"Ember Chorus GEN 2"}]})";

// Mouse RGB options: each mode gives its colour spot count and its allowed speed and brightness
// steps, where an empty list means the setting does not apply to that mode.
const char* const kDemoMouseRgbOptions =
    R"({"predefined_colors":["ff0000","00ff00","0000ff"],"modes":{)"
    R"("off":{"color_spots":0,"speed":[],"brightness":[]},)"
    R"("static":{"color_spots":1,"speed":[],"brightness":[1,2,3,4,5]},)"
    R"("colorful_streaming":{"color_spots":0,"speed":[1,2,3,4,5],"brightness":[]},)"
    R"("wave":{"color_spots":2,"speed":[1,2,3],"brightness":[1,2,3,4,5]}}})";

// Keyboard RGB options in the same shape as the mouse's, with two predefined colours and three
// modes.
const char* const kDemoKeyboardRgbOptions =
    R"({"predefined_colors":["ff0000","00ff00"],"modes":{)"
    R"("off":{"color_spots":0,"speed":[],"brightness":[]},)"
    R"("center_surfing":{"color_spots":0,"speed":[1,2,3,4,5],"brightness":[1,2,3,4,5]},)"
    R"("ripple":{"color_spots":2,"speed":[1,2,3],"brightness":[1,2,3,4,5]}}})";

// Headset options: each setting under "settings" carries its key, a type and a min_value to
// max_value range.
const char* const kDemoHeadsetOptions =
    R"({"settings":{"volume":{"key":"volume","type":"slider","min_value":0,"max_value":100},)"
    R"("mic_volume":{"key":"mic_volume","type":"slider","min_value":0,"max_value":100}}})";

namespace {

// Turns an empty optional into JSON null, so an argument left out shows as null in the recorded
// request line.
nlohmann::json text(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

// Same as text, but for integer arguments.
nlohmann::json number(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

}  // namespace

// Scripts the demo answers. A key is "Export:command", and for List the kind selector stands in as
// the command. Note that "MouseDPI get" answers a JSON string literal with its quotes included,
// and "Profile get" answers flag false with "[]".
ScriptedLibraryClient::ScriptedLibraryClient() {
    script("List", "all", {true, kDemoListing});
    script("MouseRGB", "config", {true, kDemoMouseRgbOptions});
    script("MouseRGB", "get",
           {true, R"({"mode":"colorful_streaming","colors":[],"speed":3,"brightness":null})"});
    script("MousePollingRate", "config", {true, R"(["125","250","500","1000"])"});
    script("MousePollingRate", "get", {true, "1000"});
    script(
        "MouseDPI", "config",
        {true,
         R"({"predefined_colors":["ff0000","00ff00"],"dpi_slots":6,"min_value":100,"max_value":26000})"});
    script("MouseDPI", "get", {true, R"("ff0000:400,00ff00:800")"});
    script("KeyboardRGB", "config", {true, kDemoKeyboardRgbOptions});
    script("KeyboardRGB", "get",
           {true, R"({"mode":"center_surfing","colors":[],"speed":3,"brightness":5})"});
    script("Headset", "config", {true, kDemoHeadsetOptions});
    script(
        "Headset", "get",
        {true,
         R"({"speaker":{"mute":0,"volume":100,"left_channel_volume":100,"right_channel_volume":100},"mic":{"mute":0,"volume":30}})"});
    script("Profile", "get", {false, "[]"});
}

// A later call for the same export and command replaces the earlier answer, because the map
// assignment overwrites it.
void ScriptedLibraryClient::script(const std::string& exportName, const std::string& command,
                                   Answer answer) {
    _script[exportName + ":" + command] = std::move(answer);
}

// rfind(prefix, 0) == 0 is a starts-with test. An empty prefix matches every request, and the
// found lines keep their recorded order.
std::vector<std::string> ScriptedLibraryClient::requestsStartingWith(
    const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& request : _requests) {
        if (request.rfind(prefix, 0) == 0) found.push_back(request);
    }
    return found;
}

// The request is logged before the script lookup, so unscripted calls are recorded too. When no
// entry is found, the default Answer applies: flag 1 with "{}".
Response ScriptedLibraryClient::_answer(const std::string& exportName, const std::string& command,
                                        const std::string& argumentsJson) {
    _requests.push_back(exportName + " " + argumentsJson);
    Answer answer;
    if (auto found = _script.find(exportName + ":" + command); found != _script.end()) {
        answer = found->second;
    }
    // A scripted nullopt message becomes a null pointer, and nothing is stored in _texts.
    if (!answer.message) return Response(answer.success ? 1 : 0, nullptr);
    // deque::push_back leaves the existing elements in place, so c_str pointers returned by
    // earlier calls still point at valid text.
    _texts.push_back(*answer.message);
    return Response(answer.success ? 1 : 0, _texts.back().c_str());
}

Response ScriptedLibraryClient::list(const std::string& kind, const std::string& second) {
    // Uses kind as the script command, so list("all", x) finds the "List:all" entry.
    return _answer("List", kind, nlohmann::json::array({kind, second}).dump());
}

Response ScriptedLibraryClient::profile(const std::string& command, std::optional<std::int64_t> id,
                                        std::optional<std::string> json) {
    // The recorded list is [command, id, json]; for example profile("get") logs Profile
    // ["get",null,null].
    return _answer("Profile", command,
                   nlohmann::json::array({command, number(id), text(json)}).dump());
}

Response ScriptedLibraryClient::headset(const std::string& command, std::optional<std::string> key,
                                        std::optional<std::int64_t> value) {
    return _answer("Headset", command,
                   nlohmann::json::array({command, text(key), number(value)}).dump());
}

Response ScriptedLibraryClient::keyboardRGB(const std::string& id, const std::string& command,
                                            std::optional<std::string> mode,
                                            std::optional<std::string> colors,
                                            std::optional<std::int64_t> speed,
                                            std::optional<std::int64_t> brightness) {
    // Device calls log the id first and then the command, although the script lookup uses only the
    // command.
    return _answer("KeyboardRGB", command,
                   nlohmann::json::array(
                       {id, command, text(mode), text(colors), number(speed), number(brightness)})
                       .dump());
}

Response ScriptedLibraryClient::mouseRGB(const std::string& id, const std::string& command,
                                         std::optional<std::string> mode,
                                         std::optional<std::string> colors,
                                         std::optional<std::int64_t> speed,
                                         std::optional<std::int64_t> brightness) {
    return _answer("MouseRGB", command,
                   nlohmann::json::array(
                       {id, command, text(mode), text(colors), number(speed), number(brightness)})
                       .dump());
}

Response ScriptedLibraryClient::mouseDPI(const std::string& id, const std::string& command,
                                         std::optional<std::string> value) {
    return _answer("MouseDPI", command, nlohmann::json::array({id, command, text(value)}).dump());
}

Response ScriptedLibraryClient::mousePR(const std::string& id, const std::string& command,
                                        std::optional<std::string> value) {
    return _answer("MousePollingRate", command,
                   nlohmann::json::array({id, command, text(value)}).dump());
}

}  // namespace orrisk::testing
