// The few operating-system services the store needs, one implementation file per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// Value of an environment variable as a path (wide on Windows), or empty when unset.
std::filesystem::path envPath(const char* name);
// Value of an environment variable as bytes, or none when unset.
std::optional<std::string> envText(const char* name);

// $XDG_DATA_HOME/corvane, ~/.local/share/corvane, %LOCALAPPDATA%\corvane.
std::filesystem::path defaultHome();

// Identity of a file's current content as cheaply as the platform allows: it changes whenever the
// file is replaced, and when it is rewritten in place with another size or at a later clock tick of
// the file system. None when the file does not exist.
struct FileStamp {
    std::uint64_t file = 0;  // inode (POSIX) or file index (Windows)
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // last modification, nanoseconds since 1970 (the system clock's)
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp(const std::filesystem::path& file);

// The bytes of `file` from `offset` on (at most `limit` of them) and the stamp of the file they
// were read from, taken on the same open file so that both describe one version of it. None when
// the file does not exist. Throws std::runtime_error when it exists but cannot be read.
struct FileContent {
    FileStamp stamp;
    std::string bytes;
};
std::optional<FileContent> readFile(const std::filesystem::path& file, std::uint64_t offset = 0,
                                    std::uint64_t limit = UINT64_MAX);

// Keeps the first `keep` bytes of the existing `file`, writes `bytes` after them and flushes the
// file's data to disk (one flush) before returning its new stamp. A crash leaves the first `keep`
// bytes followed by a part of `bytes`. Throws std::runtime_error on failure, after taking back
// what was written as far as it can.
FileStamp writeAt(const std::filesystem::path& file, std::uint64_t keep, std::string_view bytes);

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
