// A small stand-in for the device library that exports only three of the seven functions, so a
// missing export can be tested, and that answers with records the real library does not produce
// on demand (flag byte 2, null message, malformed UTF-8). Profile echoes its arguments.
#include <cstdint>
#include <string>

#if defined(_WIN32)
#define PARTIAL_API extern "C" __declspec(dllexport)
#else
#define PARTIAL_API extern "C" __attribute__((visibility("default")))
#endif

struct PartialResponse {
    std::uint8_t dSuccess;
    const char* dMessage;
};

namespace {
int calls = 0;
std::string profileEcho;
}  // namespace

PARTIAL_API int PartialCallCount() {
    return calls;
}

PARTIAL_API PartialResponse List(const char* kind, const char* second) {
    ++calls;
    return PartialResponse{2, "[]"};
}

PARTIAL_API PartialResponse Profile(const char* command, std::int32_t id, const char* json) {
    ++calls;
    profileEcho = std::string(command) + "|" + std::to_string(id) + "|" + json;
    return PartialResponse{1, profileEcho.c_str()};
}

PARTIAL_API PartialResponse Headset(const char* command, const char* key, std::int32_t value) {
    ++calls;
    const std::string c = command;
    if (c == "null") return PartialResponse{1, nullptr};
    if (c == "bad") return PartialResponse{1, "ok \xC3\x28"};
    return PartialResponse{0, "ok"};
}
