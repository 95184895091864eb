#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orrisk {

// The 16-byte record every export of the device library returns, copied as soon as the call
// returns: a flag byte (any non-zero value is true), 7 unused bytes, the address of a UTF-8 text
// that belongs to the library.
class Response {
public:
    Response() = default;
    Response(std::uint8_t success, const char* message) : dSuccess(success), dMessage(message) {}

    bool success() const { return dSuccess != 0; }

    // The text at `dMessage`, read now: the bytes up to the first 0 byte, as strict UTF-8.
    // Throws LibraryError for a null address or malformed UTF-8.
    std::string message() const;

    // "true: <message>" or "false: <message>"; throws as message() does.
    std::string toString() const;

    // A byte, not a bool: the library may set any non-zero value, which a bool must never hold.
    std::uint8_t dSuccess = 0;
    const char* dMessage = nullptr;
};

static_assert(sizeof(Response) == 16);
static_assert(alignof(Response) == 8);
static_assert(offsetof(Response, dSuccess) == 0);
static_assert(offsetof(Response, dMessage) == 8);

// The application's binding to the device-access library. Every operation calls one export and
// returns when the library has answered. Left-out trailing texts are sent as "", left-out integers
// as 0. Integers must fit the 32 bits the library takes (profile ids: 0 to 2^31 - 1); a wider one
// is refused with RangeError before any request.
class DynamicLibraryClient {
public:
    virtual ~DynamicLibraryClient() = default;

    // Opens the library; throws LibraryError naming the path when it cannot be loaded.
    virtual void load() = 0;

    virtual Response list(const std::string& kind, const std::string& second) = 0;
    virtual Response profile(const std::string& command,
                             std::optional<std::int64_t> id = std::nullopt,
                             std::optional<std::string> json = std::nullopt) = 0;
    virtual Response headset(const std::string& command,
                             std::optional<std::string> key = std::nullopt,
                             std::optional<std::int64_t> value = std::nullopt) = 0;
    virtual Response keyboardRGB(const std::string& id, const std::string& command,
                                 std::optional<std::string> mode = std::nullopt,
                                 std::optional<std::string> colors = std::nullopt,
                                 std::optional<std::int64_t> speed = std::nullopt,
                                 std::optional<std::int64_t> brightness = std::nullopt) = 0;
    virtual Response mouseRGB(const std::string& id, const std::string& command,
                              std::optional<std::string> mode = std::nullopt,
                              std::optional<std::string> colors = std::nullopt,
                              std::optional<std::int64_t> speed = std::nullopt,
                              std::optional<std::int64_t> brightness = std::nullopt) = 0;
    virtual Response mouseDPI(const std::string& id, const std::string& command,
                              std::optional<std::string> value = std::nullopt) = 0;
    virtual Response mousePR(const std::string& id, const std::string& command,
                             std::optional<std::string> value = std::nullopt) = 0;
};

}  // namespace orrisk
