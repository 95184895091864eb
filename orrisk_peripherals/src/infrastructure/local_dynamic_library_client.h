#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "domain/core/dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"

namespace orrisk {

// Where the argument texts handed to the library come from. The default is the platform's task
// allocator; tests substitute one that fails.
struct ArgumentAllocator {
    void* (*allocate)(std::size_t bytes);
    void (*release)(void* buffer) noexcept;
};

// Calls the seven exports of the device library at `libraryPath`. Each call looks its export up
// anew, copies every text argument into a buffer of the argument allocator (UTF-8 bytes and one 0
// byte), calls the library, copies its 16-byte answer and gives the buffers back.
class LocalDynamicLibraryClient : public DynamicLibraryClient {
public:
    explicit LocalDynamicLibraryClient(std::string libraryPath);
    LocalDynamicLibraryClient(std::string libraryPath, ArgumentAllocator allocator);

    // Opens the library once; later calls keep the library already loaded.
    void load() override;

    Response list(const std::string& kind, const std::string& second) override;
    Response profile(const std::string& command, std::optional<std::int64_t> id = std::nullopt,
                     std::optional<std::string> json = std::nullopt) override;
    Response headset(const std::string& command, std::optional<std::string> key = std::nullopt,
                     std::optional<std::int64_t> value = std::nullopt) override;
    Response keyboardRGB(const std::string& id, const std::string& command,
                         std::optional<std::string> mode = std::nullopt,
                         std::optional<std::string> colors = std::nullopt,
                         std::optional<std::int64_t> speed = std::nullopt,
                         std::optional<std::int64_t> brightness = std::nullopt) override;
    Response mouseRGB(const std::string& id, const std::string& command,
                      std::optional<std::string> mode = std::nullopt,
                      std::optional<std::string> colors = std::nullopt,
                      std::optional<std::int64_t> speed = std::nullopt,
                      std::optional<std::int64_t> brightness = std::nullopt) override;
    Response mouseDPI(const std::string& id, const std::string& command,
                      std::optional<std::string> value = std::nullopt) override;
    Response mousePR(const std::string& id, const std::string& command,
                     std::optional<std::string> value = std::nullopt) override;

    const std::string libraryPath;

private:
    void* _export(const char* name) const;

    std::optional<platform::SharedLibrary> _dynamicLibrary;
    ArgumentAllocator _allocator;
};

}  // namespace orrisk
