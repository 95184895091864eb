#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "infrastructure/platform/file_lock.h"

namespace orrisk {

// The one lock of our programs (the window, veltrimctl) around every read-modify-write of the
// stored profiles, so that concurrent programs never lose each other's changes: each reads the
// store again inside it. A lock file shared by the processes; within one process it is re-entrant
// (everything runs on one thread, and an operation may call another that locks too).
class ProfilesLock {
public:
    // How long a change waits for another program's before it gives up.
    static constexpr std::chrono::milliseconds kTimeout{30000};

    // Without a path only the in-process nesting is kept (tests and tools without other writers).
    explicit ProfilesLock(std::string path = {}) : _path(std::move(path)) {}

    class Guard {
    public:
        explicit Guard(ProfilesLock& lock) : _lock(&lock) {}
        Guard(Guard&& other) noexcept : _lock(std::exchange(other._lock, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() {
            if (_lock != nullptr) _lock->_release();
        }

    private:
        ProfilesLock* _lock;
    };

    // Takes the lock (or one more level of it); ProfilesLockedError when another program held
    // it for kTimeout.
    Guard hold();
    bool isHeld() const { return _depth > 0; }
    const std::string& path() const { return _path; }

private:
    void _release();

    std::string _path;
    int _depth = 0;
    std::unique_ptr<platform::FileLock> _file;
};

}  // namespace orrisk
