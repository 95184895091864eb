// The device-set file (CORVANE_DEVICES), watched so that a test or a demo plugs a device in by
// adding it to the file and unplugs it by removing it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform.h"

namespace corvane {

class DeviceSetFile {
public:
    // The file's content at one read.
    struct Snapshot {
        std::optional<platform::FileStamp> stamp;
        // Modified long enough before the read that any later write shows in the stamp.
        bool settled = false;
        std::optional<std::string> content;  // none when the file could not be read
    };

    explicit DeviceSetFile(std::filesystem::path file);

    const std::filesystem::path& path() const { return _file; }

    // The file as it is now when it may hold something else than the snapshot kept last, else
    // none. Costs one stat while the kept snapshot is settled; until then the bytes are read and
    // compared, because a rewrite in the same clock tick of the file system leaves the stamp as
    // it was.
    std::optional<Snapshot> changed();
    Snapshot read() const;
    // The snapshot the library acts on from now on.
    void keep(Snapshot snapshot) { _kept = std::move(snapshot); }

private:
    std::filesystem::path _file;
    std::optional<Snapshot> _kept;
};

}  // namespace corvane
