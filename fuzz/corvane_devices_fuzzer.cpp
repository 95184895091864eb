// The stand-in library's device-set file with any content. Every request answers; the settings a
// device reports before any change are settings it takes back ("set" with what "get" answered).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corvane.h"
#include "fuzz_support.h"
#include "json.h"
#include "library.h"

namespace {

namespace fs = std::filesystem;
using corvane::Json;
using veltrim::fuzz::require;

// Runs once per process: it prefers memory-backed /dev/shm, gives each process its own directory,
// and points the store and the device-set file into it. Faults and logging are switched off before
// the first resetForTests runs.
const fs::path& devicesFile() {
    static const fs::path file = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("corvane-fuzz-devices-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("CORVANE_HOME", (dir / "store").c_str(), 1);
        ::setenv("CORVANE_DEVICES", (dir / "devices.json").c_str(), 1);
        ::unsetenv("CORVANE_FAULTS");
        ::unsetenv("CORVANE_LOG");
        return dir / "devices.json";
    }();
    return file;
}

Json answer(Response response) {
    require(response.dMessage != nullptr, "every answer has a message");
    // A failed request yields a null Json, so any check such as is_object or is_string made on it
    // fails.
    return response.dSuccess ? Json::parse(response.dMessage, nullptr, false) : Json();
}

std::string joined(const Json& colors) {
    std::string text;
    // For example, ["ff0000","00ff00"] becomes "ff0000,00ff00", the form that "set" takes its
    // colors in.
    for (const auto& color : colors) text += (text.empty() ? "" : ",") + color.get<std::string>();
    return text;
}

// The lighting "get" answered, sent back with "set".
void setLightingBack(decltype(&MouseRGB) lighting, const std::string& id) {
    Json now = answer(lighting(id.c_str(), "get", "", "", 0, 0));
    require(now.is_object(), "lighting get answers an object");
    // A speed or brightness that "get" left null is sent back as 0.
    const auto level = [&](const char* key) {
        return now[key].is_null() ? 0 : now[key].get<std::int32_t>();
    };
    const std::string colors = joined(now["colors"]);
    require(lighting(id.c_str(), "set", now["mode"].get<std::string>().c_str(), colors.c_str(),
                     level("speed"), level("brightness"))
                .dSuccess,
            "the initial lighting can be set back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& file = devicesFile();
    // Removing the store means no profile or setting saved by the previous input affects this one.
    fs::remove_all(file.parent_path() / "store");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    corvane::Library::resetForTests();
    const Response listed = List("all", "false");
    require(listed.dMessage != nullptr, "List answers");
    Json devices = Json::parse(listed.dMessage, nullptr, false);
    require(devices.is_object(), "List answers an object");
    // A failed List still had to answer with an object. With no devices listed, there is nothing
    // more to check.
    if (!listed.dSuccess) return 0;

    // Only the first device of each kind: duplicates of an id are the first one's.
    if (!devices["mouse"].empty()) {
        const std::string id = devices["mouse"][0]["vid_pid"].get<std::string>();
        // For "config" and "get", each of the three requests only has to answer with a message.
        for (const char* command : {"config", "get"}) {
            answer(MouseRGB(id.c_str(), command, "", "", 0, 0));
            answer(MouseDPI(id.c_str(), command, ""));
            answer(MousePollingRate(id.c_str(), command, ""));
        }
        setLightingBack(&MouseRGB, id);
        const Json stages = answer(MouseDPI(id.c_str(), "get", ""));
        require(stages.is_string(), "DPI get answers a text");
        require(MouseDPI(id.c_str(), "set", stages.get<std::string>().c_str()).dSuccess,
                "the initial DPI stages can be set back");
        const Response rate = MousePollingRate(id.c_str(), "get", "");
        // The raw message from "get" is passed to "set" unparsed, so the text the library reports
        // must be text it accepts.
        require(MousePollingRate(id.c_str(), "set", rate.dMessage).dSuccess,
                "the initial polling rate can be set back");
    }
    if (!devices["keyboard"].empty()) {
        const std::string id = devices["keyboard"][0]["vid_pid"].get<std::string>();
        answer(KeyboardRGB(id.c_str(), "config", "", "", 0, 0));
        setLightingBack(&KeyboardRGB, id);
    }
    if (!devices["headset"].empty()) {
        // Each setting's "key" is looked up in the "get all" answer and sent back with "set".
        Json settings = answer(Headset("config", "", 0))["settings"];
        Json now = answer(Headset("get", "all", 0));
        require(now.is_object(), "headset get answers an object");
        for (auto& [name, setting] : settings.items()) {
            const std::string key = setting["key"].get<std::string>();
            // For example, the key "mic_volume" is read from now["mic"]["volume"], and any key
            // without the prefix is read from now["speaker"].
            const bool mic = key.rfind("mic_", 0) == 0;
            const Json value = now[mic ? "mic" : "speaker"][mic ? key.substr(4) : key];
            if (!value.is_number_integer()) continue;
            const auto number = value.get<std::int64_t>();
            if (number < INT32_MIN || number > INT32_MAX) continue;  // no request carries it
            // Only integers within the int32 range reach this point, so the cast keeps their
            // value.
            require(Headset("set", key.c_str(), static_cast<std::int32_t>(number)).dSuccess,
                    "the initial headset value can be set back");
        }
    }
    return 0;
}
