#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "application/program_paths.h"
#include "platform/instance_channel.h"

namespace veltrim {

std::string instanceEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string instanceUserName() {
    return std::to_string(::getuid());
}

namespace {

bool isDirectory(const char* path) {
    struct stat info {};
    return path != nullptr && *path == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

class PosixInstanceLock : public InstanceLock {
public:
    explicit PosixInstanceLock(int fd) : _fd(fd) {}
    ~PosixInstanceLock() override { ::close(_fd); }

private:
    int _fd;
};

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits up to `ms` for `fd` to become readable; false on timeout or error.
bool waitReadable(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// A connection's one line: what arrives within a second, up to the first line end.
std::string readLine(int fd) {
    std::string line;
    char buffer[kMaxMessageLength + 1];
    while (line.size() <= kMaxMessageLength && waitReadable(fd, 1000)) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        line.append(buffer, static_cast<std::size_t>(count));
        if (line.find('\n') != std::string::npos) break;
    }
    return firstLine(line);
}

class PosixInstanceServer : public InstanceServer {
public:
    PosixInstanceServer(std::string path, int listener, Handler handler)
        : _path(std::move(path)), _listener(listener), _handler(std::move(handler)) {
        if (::pipe2(_wake, O_CLOEXEC) != 0) {
            ::close(_listener);
            ::unlink(_path.c_str());
            throw systemError("cannot create the instance socket's wake pipe");
        }
        _thread = std::thread([this] { run(); });
    }

    ~PosixInstanceServer() override {
        const char stop = 's';
        [[maybe_unused]] const ssize_t ignored = ::write(_wake[1], &stop, 1);
        _thread.join();
        ::close(_wake[0]);
        ::close(_wake[1]);
        ::close(_listener);
        ::unlink(_path.c_str());
    }

private:
    void run() {
        for (;;) {
            pollfd entries[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (entries[1].revents != 0) return;
            const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // Only this user's processes: the socket's folder and mode keep others out, and
            // the peer's credentials say so for certain.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::getuid()) {
                std::cerr << "veltrim: refused a connection of another user on the instance socket"
                          << std::endl;
            } else {
                _handler(readLine(connection));
            }
            ::close(connection);
        }
    }

    std::string _path;
    int _listener;
    Handler _handler;
    int _wake[2] = {-1, -1};
    std::thread _thread;
};

}  // namespace

InstanceAddress instanceAddressFor(const std::string& key) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = isDirectory(runtime)     ? runtime
                               : isDirectory(temporary) ? temporary
                                                        : "/tmp";
    // The lock is named by the key too: windows of other stores share the folder.
    return {key, folder + '/' + key + ".sock", programConfigDirectory() + '/' + key + ".lock"};
}

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const InstanceAddress& address) {
    const std::string folder = programConfigDirectory();
    // A new account may have neither the folder nor ~/.config yet.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create " + folder + ": " + error.message());
    const int fd = ::open(address.lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + address.lockName + ": " + std::strerror(errno));
    }
    // flock: released by the system with the last descriptor, so a killed holder frees it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw std::runtime_error("cannot lock " + address.lockName + ": " + std::strerror(error));
    }
    return std::make_unique<PosixInstanceLock>(fd);
}

bool sendInstanceMessage(const InstanceAddress& address, const std::string& message,
                         std::chrono::milliseconds timeout) {
    sockaddr_un socketAddress{};
    if (!fillAddress(address.serverName, socketAddress)) return false;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A window that hangs must not hang the caller: the writes give up after the timeout.
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) ==
        0) {
        const std::string line = message + '\n';
        // MSG_NOSIGNAL: a window that went away meanwhile is a false, not a SIGPIPE.
        sent =
            ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }
    ::close(fd);
    return sent;
}

}  // namespace veltrim

namespace veltrim {

std::unique_ptr<InstanceServer> InstanceServer::listen(const InstanceAddress& address,
                                                       Handler handler) {
    sockaddr_un socketAddress{};
    if (!fillAddress(address.serverName, socketAddress)) {
        throw std::runtime_error("the instance socket's path is too long: " + address.serverName);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw systemError("cannot create the instance socket");
    // The caller holds the lock: a socket found here is a killed window's.
    ::unlink(address.serverName.c_str());
    // User-only; the peer's credentials are checked on each connection as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        ::chmod(address.serverName.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        const std::runtime_error error = systemError("cannot listen on " + address.serverName);
        ::close(fd);
        throw error;
    }
    return std::make_unique<PosixInstanceServer>(address.serverName, fd, std::move(handler));
}

}  // namespace veltrim
