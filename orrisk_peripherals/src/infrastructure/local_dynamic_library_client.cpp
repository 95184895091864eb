/*
 * Binds the device library's C exports and turns each call into a Response. Each call follows one
 * path: integer arguments are range-checked, then the export is looked up through the loaded
 * SharedLibrary (NotInitializedError until load has run), then each text is copied into a
 * 0-terminated buffer from the ArgumentAllocator, the export is called, and its record is copied
 * into a Response before the ArgumentText destructors give the buffers back. A failed range check
 * therefore raises before any lookup or allocation.
 */
#include "infrastructure/local_dynamic_library_client.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "infrastructure/platform/task_allocator.h"
#include "utils/errors.h"
#include "utils/limits.h"

namespace orrisk {

namespace {

// The record exactly as the library lays it out. Returned by value: on 64-bit Windows the caller
// passes the address of 16 bytes of result storage as a hidden first argument, which the compiler
// does for us as long as the declared return type matches.
extern "C" {
// A one-byte flag at offset 0, then 7 bytes of padding, then the message pointer at offset 8.
struct ResponseRecord {
    std::uint8_t dSuccess;
    const char* dMessage;
};

// These signatures must match the exports exactly: symbol lookup returns a bare address, so a
// mismatch is not detected when the pointer is cast.
typedef ResponseRecord ListFn(const char* kind, const char* second);
typedef ResponseRecord ProfileFn(const char* command, std::int32_t id, const char* json);
typedef ResponseRecord HeadsetFn(const char* command, const char* key, std::int32_t value);
typedef ResponseRecord LightingFn(const char* id, const char* command, const char* mode,
                                  const char* colors, std::int32_t speed, std::int32_t brightness);
typedef ResponseRecord TextSettingFn(const char* id, const char* command, const char* value);
}

// Compilation stops if the layout ever stops matching the 16 bytes the library writes.
static_assert(sizeof(ResponseRecord) == 16 && alignof(ResponseRecord) == 8);
static_assert(offsetof(ResponseRecord, dSuccess) == 0 && offsetof(ResponseRecord, dMessage) == 8);

// Called directly on the export's return value, before the argument buffers are released and
// before any further export call.
Response copyOf(const ResponseRecord& record) {
    return Response(record.dSuccess, record.dMessage);
}

// The library takes 32-bit integers. A wider value is refused before the request: cut to its low
// bits it would reach another profile or setting.
std::int32_t checkedInt32(const std::optional<std::int64_t>& value, const std::string& what) {
    // An absent value is checked and sent as 0; value_or(0) appears on both lines, so the value
    // sent is always the value checked.
    limits::checkInt32(value.value_or(0), what);
    return static_cast<std::int32_t>(value.value_or(0));
}

// One argument text in a buffer of the argument allocator, given back when the call is over.
class ArgumentText {
public:
    // The 0-byte check comes before allocation, so a rejected text allocates nothing.
    ArgumentText(const ArgumentAllocator& allocator, const std::string& text,
                 const char* exportName)
        : _allocator(allocator) {
        // The library reads up to the first 0 byte; a text holding one would arrive cut short.
        if (text.find('\0') != std::string::npos) {
            throw ArgumentError(std::string("A text argument for '") + exportName +
                                "' contains a 0 byte");
        }
        // One extra byte holds the terminator: "get" takes 4 bytes.
        _buffer = static_cast<char*>(_allocator.allocate(text.size() + 1));
        if (_buffer == nullptr) {
            throw LibraryError("Could not allocate " + std::to_string(text.size() + 1) +
                               " bytes for an argument of '" + exportName + "'");
        }
        std::memcpy(_buffer, text.data(), text.size());
        _buffer[text.size()] = '\0';
    }
    // Copies are forbidden because two copies would release the same buffer twice.
    ArgumentText(const ArgumentText&) = delete;
    ArgumentText& operator=(const ArgumentText&) = delete;
    // Runs when the call returns or throws, so each buffer that was allocated is given back once.
    ~ArgumentText() { _allocator.release(_buffer); }

    const char* get() const { return _buffer; }

private:
    // Only a reference is held, so an instance must not outlive the allocator it was given; every
    // instance here is a local of one call.
    const ArgumentAllocator& _allocator;
    char* _buffer = nullptr;
};

// An absent text is sent as an empty string; the static keeps the returned reference valid after
// this function returns.
const std::string& textOrEmpty(const std::optional<std::string>& text) {
    static const std::string empty;
    return text ? *text : empty;
}

}  // namespace

LocalDynamicLibraryClient::LocalDynamicLibraryClient(std::string libraryPath)
    : LocalDynamicLibraryClient(std::move(libraryPath),
                                ArgumentAllocator{platform::taskAlloc, platform::taskFree}) {}

LocalDynamicLibraryClient::LocalDynamicLibraryClient(std::string libraryPath,
                                                     ArgumentAllocator allocator)
    : libraryPath(std::move(libraryPath)), _allocator(allocator) {}

// A second call keeps the library already opened instead of opening it again.
void LocalDynamicLibraryClient::load() {
    if (_dynamicLibrary) return;
    _dynamicLibrary = platform::SharedLibrary::open(libraryPath);
}

void* LocalDynamicLibraryClient::_export(const char* name) const {
    if (!_dynamicLibrary) {
        throw NotInitializedError("Field '_dynamicLibrary' has not been initialized: call load()");
    }
    // The export is looked up on every call; nothing is cached between calls.
    void* address = _dynamicLibrary->symbol(name);
    if (address == nullptr) {
        throw LibraryError(std::string("The library '") + libraryPath + "' has no export '" + name +
                           "'");
    }
    return address;
}

// Each operation: look the export up, then convert the texts left to right (the declaration order
// of the locals is the conversion order), then call and copy the record.

Response LocalDynamicLibraryClient::list(const std::string& kind, const std::string& second) {
    auto* fn = reinterpret_cast<ListFn*>(_export("List"));
    ArgumentText a1(_allocator, kind, "List");
    ArgumentText a2(_allocator, second, "List");
    return copyOf(fn(a1.get(), a2.get()));
}

Response LocalDynamicLibraryClient::profile(const std::string& command,
                                            std::optional<std::int64_t> id,
                                            std::optional<std::string> json) {
    // The id is range-checked before the lookup and only then narrowed to 32 bits; an absent id is
    // sent as 0.
    limits::checkProfileId(id.value_or(0));
    auto* fn = reinterpret_cast<ProfileFn*>(_export("Profile"));
    ArgumentText a1(_allocator, command, "Profile");
    ArgumentText a3(_allocator, textOrEmpty(json), "Profile");
    return copyOf(fn(a1.get(), static_cast<std::int32_t>(id.value_or(0)), a3.get()));
}

Response LocalDynamicLibraryClient::headset(const std::string& command,
                                            std::optional<std::string> key,
                                            std::optional<std::int64_t> value) {
    // Checked before the lookup, so an out-of-range value raises even when load has not run.
    const std::int32_t sentValue = checkedInt32(value, "headset value");
    auto* fn = reinterpret_cast<HeadsetFn*>(_export("Headset"));
    ArgumentText a1(_allocator, command, "Headset");
    ArgumentText a2(_allocator, textOrEmpty(key), "Headset");
    return copyOf(fn(a1.get(), a2.get(), sentValue));
}

namespace {

// Shared by both lighting exports, which take the same arguments; `name` only labels errors.
Response callLighting(LightingFn* fn, const ArgumentAllocator& allocator, const char* name,
                      const std::string& id, const std::string& command,
                      const std::optional<std::string>& mode,
                      const std::optional<std::string>& colors, std::int32_t sentSpeed,
                      std::int32_t sentBrightness) {
    // If a later text throws, the buffers already made are released by their destructors before
    // the error leaves.
    ArgumentText a1(allocator, id, name);
    ArgumentText a2(allocator, command, name);
    ArgumentText a3(allocator, textOrEmpty(mode), name);
    ArgumentText a4(allocator, textOrEmpty(colors), name);
    return copyOf(fn(a1.get(), a2.get(), a3.get(), a4.get(), sentSpeed, sentBrightness));
}

Response callTextSetting(TextSettingFn* fn, const ArgumentAllocator& allocator, const char* name,
                         const std::string& id, const std::string& command,
                         const std::optional<std::string>& value) {
    ArgumentText a1(allocator, id, name);
    ArgumentText a2(allocator, command, name);
    ArgumentText a3(allocator, textOrEmpty(value), name);
    return copyOf(fn(a1.get(), a2.get(), a3.get()));
}

}  // namespace

Response LocalDynamicLibraryClient::keyboardRGB(const std::string& id, const std::string& command,
                                                std::optional<std::string> mode,
                                                std::optional<std::string> colors,
                                                std::optional<std::int64_t> speed,
                                                std::optional<std::int64_t> brightness) {
    // Both numbers are checked before the lookup; the first out-of-range one raises.
    const std::int32_t sentSpeed = checkedInt32(speed, "lighting speed");
    const std::int32_t sentBrightness = checkedInt32(brightness, "lighting brightness");
    auto* fn = reinterpret_cast<LightingFn*>(_export("KeyboardRGB"));
    return callLighting(fn, _allocator, "KeyboardRGB", id, command, mode, colors, sentSpeed,
                        sentBrightness);
}

Response LocalDynamicLibraryClient::mouseRGB(const std::string& id, const std::string& command,
                                             std::optional<std::string> mode,
                                             std::optional<std::string> colors,
                                             std::optional<std::int64_t> speed,
                                             std::optional<std::int64_t> brightness) {
    // The same checks as keyboardRGB, in the same order.
    const std::int32_t sentSpeed = checkedInt32(speed, "lighting speed");
    const std::int32_t sentBrightness = checkedInt32(brightness, "lighting brightness");
    auto* fn = reinterpret_cast<LightingFn*>(_export("MouseRGB"));
    return callLighting(fn, _allocator, "MouseRGB", id, command, mode, colors, sentSpeed,
                        sentBrightness);
}

Response LocalDynamicLibraryClient::mouseDPI(const std::string& id, const std::string& command,
                                             std::optional<std::string> value) {
    // The value text is passed on unchanged; no format check happens here.
    auto* fn = reinterpret_cast<TextSettingFn*>(_export("MouseDPI"));
    return callTextSetting(fn, _allocator, "MouseDPI", id, command, value);
}

Response LocalDynamicLibraryClient::mousePR(const std::string& id, const std::string& command,
                                            std::optional<std::string> value) {
    // The export's name differs from this method's, and error messages use the export's.
    auto* fn = reinterpret_cast<TextSettingFn*>(_export("MousePollingRate"));
    return callTextSetting(fn, _allocator, "MousePollingRate", id, command, value);
}

}  // namespace orrisk
