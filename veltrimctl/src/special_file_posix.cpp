/*
 * Writes text into an existing device, FIFO or Unix socket the way a shell redirection would. The
 * path is opened for writing without creation or truncation. When open reports ENXIO and the path
 * is a socket, a stream connection is made instead. The text is then written in a loop until all
 * of it is out, and any failure becomes a CommandError with the system's message.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "command_error.h"
#include "special_file.h"

namespace veltrimctl {

namespace {

[[noreturn]] void fail(const std::string& shownName, int error) {
    throw CommandError("cannot write " + shownName + ": " + std::generic_category().message(error));
}

// A Unix socket takes a connection, not an open(). -1 with errno set when it refuses.
int connectSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& native = path.native();
    // sun_path must hold the path and its terminating NUL, so a path of exactly its size is
    // refused too.
    if (native.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close may change errno, so the connect error is saved and put back for the caller.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

void writeToSpecialFile(const std::filesystem::path& path, std::string_view text,
                        const std::string& shownName) {
    // Never created or truncated: the file is there and stays what it is.
    int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // Opening a socket fails with ENXIO; stat tells that case apart from other causes of the same
    // error.
    if (fd < 0 && errno == ENXIO) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            fd = connectSocket(path);
        } else {
            // stat may have changed errno, so the original reason is restored for the message.
            errno = ENXIO;
        }
    }
    if (fd < 0) fail(shownName, errno);
    // write may take only part of the text or be interrupted by a signal; the rest is retried
    // until the view is empty.
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            fail(shownName, error);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (close(fd) != 0 && errno != EINTR) fail(shownName, errno);
}

}  // namespace veltrimctl
