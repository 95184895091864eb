#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace orrisk::platform {

// An exclusive lock on a file, shared by processes (POSIX: flock; Windows: LockFileEx). The system
// releases it when its holder ends in any way, so a killed program never leaves a stale lock.
class FileLock {
public:
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Creates the file (and its folder) when missing and waits up to `timeout` for the lock.
    // Null when another holder kept it all that time; LibraryError when the file cannot be
    // opened.
    static std::unique_ptr<FileLock> acquire(const std::string& pathUtf8,
                                             std::chrono::milliseconds timeout);

private:
    explicit FileLock(std::intptr_t handle) : _handle(handle) {}
    std::intptr_t _handle;
};

}  // namespace orrisk::platform
