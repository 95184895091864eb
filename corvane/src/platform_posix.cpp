#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform.h"

namespace corvane::platform {

namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

void writeAll(int fd, const std::string& content, const std::filesystem::path& path) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw systemError("cannot write", path);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

std::filesystem::path envPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

std::optional<std::string> envText(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path defaultHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "corvane";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "corvane";
    return std::filesystem::current_path() / ".corvane";
}

std::optional<FileStamp> stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    // Every replacement is a rename of a freshly created file, so the inode alone changes on each
    // write; size and modification time guard against inode reuse.
    return FileStamp{static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                         static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
}

void writeAtomically(const std::filesystem::path& file, const std::string& content) {
    const std::filesystem::path dir = file.parent_path();
    std::filesystem::path temp = file;
    temp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw systemError("cannot create", temp);
    try {
        writeAll(fd, content, temp);
        if (::fsync(fd) != 0) throw systemError("cannot flush", temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        auto error = systemError("cannot replace", file);
        ::unlink(temp.c_str());
        throw error;
    }
    // The rename itself is only durable once the directory entry is on disk.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

FileLock::FileLock(const std::filesystem::path& lockFile) : _handle(-1) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw systemError("cannot open lock file", lockFile);
    // flock locks belong to the open file description, so a second lock in this process on
    // another descriptor also waits, and closing unrelated descriptors never drops it.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            auto error = systemError("cannot lock", lockFile);
            ::close(fd);
            throw error;
        }
    }
    _handle = fd;
}

FileLock::~FileLock() {
    if (_handle >= 0) {
        ::flock(static_cast<int>(_handle), LOCK_UN);
        ::close(static_cast<int>(_handle));
    }
}

void sleepMilliseconds(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace corvane::platform
