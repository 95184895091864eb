/*
 * Gives the store its POSIX file operations: environment lookups, the data directory, file stamps,
 * reads at an offset, in-place writes after a kept prefix, whole-file replacement and an exclusive
 * cross-process lock. Errors become std::runtime_error carrying the path and strerror(errno).
 * Descriptor closes descriptors on every exit from readFile and writeAt. A stamp pairs the inode,
 * size and nanosecond modification time, so callers can compare stamps before and after a read to
 * see whether a file was replaced meanwhile.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform.h"

namespace corvane::platform {

namespace {

// Reads errno when called, so each caller builds the error right after the failing call and before
// close or unlink can overwrite it.
std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Writes at the descriptor's current offset. A short write advances data and left and loops, and
// EINTR repeats the call: 10 bytes written as 6 then 4 end with left at 0.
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

// Closes a descriptor on every way out.
class Descriptor {
public:
    // Also takes the -1 of a failed open(), which the destructor skips.
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

FileStamp stampOf(const struct stat& info) {
    // Every replacement is a rename of a freshly created file, so the inode alone changes on each
    // write; size and modification time guard against inode reuse.
    return FileStamp{static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Like writeAll but through pwrite at an explicit offset, which leaves the descriptor's own offset
// untouched; offset grows with each partial write so the next chunk lands right after the last.
void writeAllAt(int fd, std::string_view content, std::uint64_t offset,
                const std::filesystem::path& path) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::pwrite(fd, data, left, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw systemError("cannot write", path);
        }
        data += written;
        offset += static_cast<std::uint64_t>(written);
        left -= static_cast<std::size_t>(written);
    }
}

int flushData(int fd) {
#if defined(__linux__)
    // The data and the size, not the times: one flush that a reader after a crash relies on.
    return ::fdatasync(fd);
#else
    return ::fsync(fd);
#endif
}

}  // namespace

// An unset variable and one set to an empty string both give an empty path.
std::filesystem::path envPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

// Unlike envPath, keeps unset (nullopt) apart from empty (an empty string).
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

// Any stat failure, not only a missing file, gives nullopt.
std::optional<FileStamp> stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return stampOf(info);
}

// A missing file gives nullopt; other open errors throw. The stamp comes from fstat on the same
// descriptor before reading. Size 100, offset 40, limit 128 reads 60 bytes; an offset of 100 or
// more gives the stamp with no bytes.
std::optional<FileContent> readFile(const std::filesystem::path& file, std::uint64_t offset,
                                    std::uint64_t limit) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw systemError("cannot open", file);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw systemError("cannot read", file);
    FileContent content{stampOf(info), {}};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (offset >= size) return content;
    content.bytes.resize(static_cast<std::size_t>(std::min(size - offset, limit)));
    std::size_t got = 0;
    while (got < content.bytes.size()) {
        ssize_t n = ::pread(fd.get(), content.bytes.data() + got, content.bytes.size() - got,
                            static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("cannot read", file);
        }
        if (n == 0) break;  // cut meanwhile
        got += static_cast<std::size_t>(n);
    }
    // Shrinks to what was read when the file got shorter after fstat.
    content.bytes.resize(got);
    return content;
}

// Without O_CREAT a missing file throws. The returned stamp comes from the fstat after the flush,
// so it carries the new size: a 300-byte file with keep 250 and 20 bytes ends at 270.
FileStamp writeAt(const std::filesystem::path& file, std::uint64_t keep, std::string_view bytes) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) throw systemError("cannot open", file);
    struct stat info {};
    try {
        if (::fstat(fd.get(), &info) != 0) throw systemError("cannot read", file);
        // The cut is skipped when the size already equals keep.
        if (static_cast<std::uint64_t>(info.st_size) != keep &&
            ::ftruncate(fd.get(), static_cast<off_t>(keep)) != 0) {
            throw systemError("cannot cut", file);
        }
        writeAllAt(fd.get(), bytes, keep, file);
        if (flushData(fd.get()) != 0) throw systemError("cannot flush", file);
        if (::fstat(fd.get(), &info) != 0) throw systemError("cannot read", file);
    } catch (...) {
        // Not acknowledged, so no reader may take it: best effort, the next writer cuts it too.
        if (::ftruncate(fd.get(), static_cast<off_t>(keep)) == 0) flushData(fd.get());
        throw;
    }
    return stampOf(info);
}

// The temp name is the target plus .tmp.<pid>, so two live processes never share one, and O_TRUNC
// drops leftovers of an earlier run with the same pid. The content is fsynced before the rename so
// the name never points at unflushed bytes.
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
    // The error is built before the unlink so errno still belongs to rename.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        auto error = systemError("cannot replace", file);
        ::unlink(temp.c_str());
        throw error;
    }
    // The rename itself is only durable once the directory entry is on disk.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure to open or flush the directory is not reported; the file is already replaced.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// O_CREAT makes the lock file on first use. flock blocks until the exclusive lock is granted and
// is called again when a signal interrupts the wait; _handle takes the descriptor only once it is
// locked.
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

// A _handle of -1 means no lock was taken; otherwise the lock is released before the descriptor
// closes.
FileLock::~FileLock() {
    if (_handle >= 0) {
        ::flock(static_cast<int>(_handle), LOCK_UN);
        ::close(static_cast<int>(_handle));
    }
}

// Zero or negative values return at once.
void sleepMilliseconds(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace corvane::platform
