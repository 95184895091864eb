/*
 * Implements FileLock with flock on a descriptor, polling a non-blocking request until the lock is
 * taken or the timeout passes.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "infrastructure/platform/file_lock.h"
#include "utils/errors.h"

namespace orrisk::platform {

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    ::close(static_cast<int>(_handle));
}

std::unique_ptr<FileLock> FileLock::acquire(const std::string& pathUtf8,
                                            std::chrono::milliseconds timeout) {
    const std::filesystem::path path(pathUtf8);
    std::error_code ignored;
    // Errors here are ignored: a folder that cannot be made shows up as an open failure just
    // below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    // O_CLOEXEC keeps child processes from inheriting the descriptor, which would keep the lock
    // held after this process closes its copy.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw LibraryError("Cannot open the lock file " + pathUtf8 + ": " + std::strerror(errno));
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls instead of blocking so the wait can be bounded.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            throw LibraryError("Cannot lock " + pathUtf8 + ": " + std::strerror(error));
        }
        // The deadline is checked only after a failed attempt, so a zero timeout still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

}  // namespace orrisk::platform
