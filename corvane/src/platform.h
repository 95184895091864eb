// The few operating-system services the store needs, one implementation file per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::platform {

// Value of an environment variable as a path (wide on Windows), or empty when unset.
std::filesystem::path envPath(const char* name);
// Value of an environment variable as bytes, or none when unset.
std::optional<std::string> envText(const char* name);

// $XDG_DATA_HOME/corvane, ~/.local/share/corvane, %LOCALAPPDATA%\corvane.
std::filesystem::path defaultHome();

// Identity of a file's current content as cheaply as the platform allows: it changes whenever the
// file is replaced. None when the file does not exist.
struct FileStamp {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp(const std::filesystem::path& file);

// Replaces `file` with `content` so that a crash at any instant leaves either the old or the new
// file: a temp file in the same directory is written, flushed to disk and renamed over it.
// Throws std::runtime_error on failure (the old file is then untouched).
void writeAtomically(const std::filesystem::path& file, const std::string& content);

// Exclusive lock between processes on a lock file, held for the object's lifetime.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::intptr_t _handle;
};

void sleepMilliseconds(std::int64_t ms);

}  // namespace corvane::platform
