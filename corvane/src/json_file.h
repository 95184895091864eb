// One JSON document kept in a store file, shared safely between processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "json.h"
#include "platform.h"

namespace corvane {

// Renames a damaged store file to <name>.corrupt (or .corrupt.1, .2, .. when that exists) and
// returns where it went.
std::filesystem::path moveAside(const std::filesystem::path& file);

// Removes the temp files that writeAtomically left for `file` in a process that died while
// writing. Only under the store lock: every writer holds it, so no temp file is in use.
void removeStaleTemps(const std::filesystem::path& file);

class JsonFile {
public:
    // `isValid` decides whether a parsed document has the expected shape; a file that does not
    // parse or fails it is damaged and is moved aside, never overwritten.
    JsonFile(std::filesystem::path file, std::filesystem::path lockFile, Json empty,
             std::function<bool(const Json&)> isValid);

    // The document as currently on disk; read again only when the file was replaced.
    const Json& current();

    // Runs `change` under the store lock on the document freshly read from disk, and writes the
    // result when `change` returns true. Returns what `change` returned.
    bool modify(const std::function<bool(Json&)>& change);

    const std::filesystem::path& path() const { return _file; }
    // Changes whenever the document held in memory changes, so callers can keep derived data.
    std::uint64_t generation() const { return _generation; }

private:
    enum class Load { Loaded, Damaged };
    Load load(std::string* reason);
    void recoverDamaged(std::string reason);
    void moveAside(const std::string& reason);

    std::filesystem::path _file;
    std::filesystem::path _lockFile;
    Json _empty;
    std::function<bool(const Json&)> _isValid;
    Json _value;
    std::optional<platform::FileStamp> _stamp;
    bool _loadedOnce = false;
    std::uint64_t _generation = 0;
};

}  // namespace corvane
