// The stand-in library's store files with any content: the first byte names the file ('p':
// profiles.json, 's': settings.json), the rest is its content. Every request answers; a file the
// library cannot use is moved aside unchanged; what it writes is always a readable file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvane.h"
#include "fuzz_support.h"
#include "json.h"
#include "library.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const fs::path& home() {
    static const fs::path directory = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("corvane-fuzz-store-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("CORVANE_HOME", dir.c_str(), 1);
        ::unsetenv("CORVANE_DEVICES");
        ::unsetenv("CORVANE_FAULTS");
        ::unsetenv("CORVANE_LOG");
        return dir;
    }();
    return directory;
}

void answered(Response response) {
    veltrim::fuzz::require(response.dMessage != nullptr, "every answer has a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || (data[0] != 'p' && data[0] != 's')) return 0;
    const fs::path& dir = home();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const fs::path file = dir / (data[0] == 'p' ? "profiles.json" : "settings.json");
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream out(file, std::ios::binary);
        out << content;
    }
    corvane::Library::resetForTests();

    const char* mouse = "258a:4401";
    answered(Profile("get", 0, ""));
    answered(MouseRGB(mouse, "get", "", "", 0, 0));
    answered(MousePollingRate(mouse, "get", ""));
    answered(MouseDPI(mouse, "get", ""));
    answered(KeyboardRGB("2ea8:2123", "get", "", "", 0, 0));
    answered(Headset("get", "all", 0));

    // A file the library could not use was moved aside as it was.
    fs::path aside = file;
    aside += ".corrupt";
    if (fs::exists(aside)) veltrim::fuzz::require(read(aside) == content, "moved aside unchanged");

    const Response saved = Profile("save", 7, R"({"id":7,"name":"Fuzz"})");
    answered(saved);
    answered(MousePollingRate(mouse, "set", "250"));
    answered(Headset("set", "mic_volume", 12));
    answered(Profile("delete", 1, ""));
    const Response stored = Profile("get", 0, "");
    answered(stored);
    if (saved.dSuccess) {
        veltrim::fuzz::require(stored.dSuccess != 0, "a saved profile is there");
        const corvane::Json list = corvane::Json::parse(stored.dMessage, nullptr, false);
        veltrim::fuzz::require(list.is_array(), "the stored profiles read as a list");
    }
    for (const char* name : {"profiles.json", "settings.json"}) {
        if (fs::exists(dir / name)) {
            veltrim::fuzz::require(corvane::Json::accept(read(dir / name)),
                                   "the library writes readable files");
        }
    }
    return 0;
}
