// The stand-in library's store files with any content: the first byte names the file ('p':
// profiles.json, 's': settings.json, 'j': the lines of profiles.journal after its first, beside a
// fixed profiles.json of 16 KiB and the header that binds the journal to it), the rest is its
// content. Every request answers; a file the library cannot use is moved aside unchanged; what it
// writes is always a readable file, and a journal it appended to holds whole lines only.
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
#include "profile_store.h"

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

// Large enough that a save appends to the journal instead of rewriting profiles.json.
const std::string& journalBase() {
    static const std::string base = corvane::Json{
        {"profiles",
         corvane::Json::array({corvane::Json{
             {"id", 1},
             {"json", "{\"id\":1,\"name\":\"Base\",\"padding\":\"" + std::string(16 * 1024, 'x') +
                          "\"}"}}})}}.dump();
    return base;
}

void answered(Response response) {
    veltrim::fuzz::require(response.dMessage != nullptr, "every answer has a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || (data[0] != 'p' && data[0] != 's' && data[0] != 'j')) return 0;
    const fs::path& dir = home();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const fs::path file = dir / (data[0] == 'p'   ? "profiles.json"
                                 : data[0] == 's' ? "settings.json"
                                                  : "profiles.journal");
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 'j') {
        std::ofstream(dir / "profiles.json", std::ios::binary) << journalBase();
        content = corvane::journalHeaderFor(journalBase()) + content;
    }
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
    // A journal the library wrote to: it cut off what did not read and appended whole lines.
    if (fs::exists(dir / "profiles.journal") &&
        (data[0] != 'j' || read(dir / "profiles.journal") != content)) {
        const std::string journal = read(dir / "profiles.journal");
        veltrim::fuzz::require(journal.empty() || journal.back() == '\n',
                               "the journal ends with a whole line");
        for (std::size_t start = 0; start < journal.size();) {
            const std::size_t end = journal.find('\n', start);
            veltrim::fuzz::require(corvane::Json::accept(journal.substr(start, end - start)),
                                   "every line of the journal reads as JSON");
            start = end + 1;
        }
    }
    return 0;
}
