#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace veltrim {

// The platform service that reads the executable's product version. The entry registers the
// host's reader before anything else; the main screen asks for the version text.
class VersionReader {
public:
    using ReadFn = std::function<std::optional<std::string>()>;

    // Installs the reader; an empty function is rejected with orrisk::ArgumentError.
    static void registerReader(ReadFn read);

    // "v" + the product version up to its first "+", read once on first use and kept for the run.
    // Empty when no reader is registered or the executable carries no product version.
    static std::optional<QString> versionText();

    // The text shown for a product version: "2.6.0-beta.0+abc" -> "v2.6.0-beta.0".
    static QString versionTextFor(const std::string& productVersion);
};

}  // namespace veltrim
