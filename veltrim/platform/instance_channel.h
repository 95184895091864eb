#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace veltrim {

// Where the running window of this user listens for the other starts and for veltrimctl. One
// window runs per user, configuration folder and device store: tests and portable setups with a
// folder of their own get a window of their own.
struct InstanceAddress {
    // "veltrim-<user>-<16 hex digits>", the digits a hash of the configuration folder and store.
    std::string key;
    // What the window listens on: Linux the socket's full path (in $XDG_RUNTIME_DIR, which only
    // the user can enter, else the temporary folder); Windows the pipe's name without
    // "\\.\pipe\".
    std::string serverName;
    // Linux: the lock file "<key>.lock" in the configuration folder; Windows: a mutex in the
    // session's namespace ("Local\<key>").
    std::string lockName;
};

InstanceAddress instanceAddress();

// The two messages a running window takes; anything else is ignored (and logged) there.
inline constexpr const char* kShowMessage = "show";
inline constexpr const char* kReloadMessage = "reload";
// A message line longer than this is not one of ours.
inline constexpr std::size_t kMaxMessageLength = 64;

// True for exactly the messages above.
bool isInstanceMessage(const std::string& message);

// What a connection sent, as its message: up to the first line end (without a carriage return),
// at most kMaxMessageLength characters.
std::string firstLine(std::string received);

// Held by the running window for its life: the system releases it when the process ends, however
// it ends, so a killed window never blocks the next start.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;

    // The lock when this process got it; null when another process holds it. Throws
    // std::runtime_error when it cannot be taken at all (the folder cannot be created, say).
    static std::unique_ptr<InstanceLock> tryAcquire(const InstanceAddress& address);
};

// The running window's end: a thread that takes one line from each connection of this user's
// processes and hands it on. Our own, not QLocalServer: the Windows build's Qt has no network
// module.
class InstanceServer {
public:
    // Called on the server's thread with each line received (at most kMaxMessageLength
    // characters, without its line end); the receiver checks it with isInstanceMessage.
    using Handler = std::function<void(const std::string& line)>;

    // Stops the thread and removes the socket.
    virtual ~InstanceServer() = default;

    // Listens at `address`. Only while holding its InstanceLock: whatever is found there is a
    // killed window's and is replaced. Throws std::runtime_error when it cannot listen.
    static std::unique_ptr<InstanceServer> listen(const InstanceAddress& address, Handler handler);
};

// Sends one message line to the running window. False when none listens (or it does not take the
// message within `timeout`); never waits longer.
bool sendInstanceMessage(const InstanceAddress& address, const std::string& message,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

}  // namespace veltrim
