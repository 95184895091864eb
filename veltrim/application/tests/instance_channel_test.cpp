// The channel between our programs and the running window: its address, its lock and its server,
// in-process (the same code the host and veltrimctl run).
#include "platform/instance_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif
#include "scoped_environment.h"

namespace veltrim {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

// What a server received, waited for from the test's thread.
class Received {
public:
    // Returns a callback that appends each line under the mutex and wakes every waiter. The lambda
    // captures this, so this Received must outlive any server that was given the callback.
    InstanceServer::Handler handler() {
        return [this](const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
            _changed.notify_all();
        };
    }
    // Waits until at least count lines have arrived or 20 seconds pass, then returns a copy of all
    // lines so far. On a timeout the copy can be shorter, which the tests catch by checking its
    // size.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(20), [&] { return _lines.size() >= count; });
        return _lines;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    // Guarded by _mutex because the handler may run on another thread than the one calling
    // waitFor.
    std::vector<std::string> _lines;
};

class InstanceChannelTest : public ::testing::Test {
protected:
    // Each fixture points both the configuration and the store variables into a fresh folder named
    // by the steady clock's tick count, so each test derives its address from folders of its own.
    InstanceChannelTest()
        : _folder(fs::temp_directory_path() /
                  ("veltrim-instance-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))),
          _config("VELTRIM_CONFIG_DIR", (_folder / "config").string()),
          _store("CORVANE_HOME", (_folder / "store").string()) {}
    // The error_code overload keeps a failed removal from throwing out of the destructor. The
    // environment members are destroyed after this body, in reverse declaration order.
    ~InstanceChannelTest() override {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    // Declared before the two ScopedEnvironment members because their initializers read it, and
    // members are initialized in declaration order.
    fs::path _folder;
    ScopedEnvironment _config;
    ScopedEnvironment _store;
};

TEST_F(InstanceChannelTest, TheAddressBelongsToTheConfigurationFolderAndTheStore) {
    const InstanceAddress here = instanceAddress();
    // The key must begin with "veltrim-", be stable across calls, and appear inside the server
    // name.
    EXPECT_EQ(here.key.rfind("veltrim-", 0), 0u) << here.key;
    EXPECT_EQ(instanceAddress().serverName, here.serverName);
    EXPECT_NE(here.serverName.find(here.key), std::string::npos);
    {
        // Each override lives in its own block, so only one variable differs from the fixture's at
        // a time.
        ScopedEnvironment other("VELTRIM_CONFIG_DIR", (_folder / "other").string());
        EXPECT_NE(instanceAddress().key, here.key);
    }
    {
        ScopedEnvironment other("CORVANE_HOME", (_folder / "other").string());
        EXPECT_NE(instanceAddress().key, here.key);
    }
}

TEST_F(InstanceChannelTest, OneHolderOfTheLockAtATime) {
    const InstanceAddress address = instanceAddress();
    auto first = InstanceLock::tryAcquire(address);
    ASSERT_NE(first, nullptr);
    // A second attempt at the same address fails while first is held, even from this same process.
    EXPECT_EQ(InstanceLock::tryAcquire(address), nullptr);
    {
        // Another store beside the same folder (tests, portable set-ups) has a window of its own.
        ScopedEnvironment other("CORVANE_HOME", (_folder / "other").string());
        EXPECT_NE(InstanceLock::tryAcquire(instanceAddress()), nullptr);
    }
    // Releasing the first holder frees the address for the next acquire.
    first.reset();
    EXPECT_NE(InstanceLock::tryAcquire(address), nullptr);
}

TEST_F(InstanceChannelTest, MessagesReachTheServerOneLineEach) {
    const InstanceAddress address = instanceAddress();
    // With no server listening, the send reports false instead of waiting.
    EXPECT_FALSE(sendInstanceMessage(address, kShowMessage)) << "nobody listens yet";

    Received received;
    auto server = InstanceServer::listen(address, received.handler());
    // Three times the limit checks truncation: only the first kMaxMessageLength characters reach
    // the handler.
    const std::string overlong(3 * kMaxMessageLength, 'x');
    // Each send is its own connection, so four sends give four lines. "reload\nshow" yields only
    // "reload".
    for (const std::string& message : {std::string(kShowMessage), std::string(kReloadMessage),
                                       std::string("reload\nshow"), overlong}) {
        EXPECT_TRUE(sendInstanceMessage(address, message)) << message;
    }
    const std::vector<std::string> lines = received.waitFor(4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "show");
    EXPECT_EQ(lines[1], "reload");
    EXPECT_EQ(lines[2], "reload") << "only a connection's first line counts";
    EXPECT_EQ(lines[3], std::string(kMaxMessageLength, 'x'));

    // Destroying the server stops it listening, so a later send fails.
    server.reset();
    EXPECT_FALSE(sendInstanceMessage(address, kShowMessage)) << "the server is gone";
}

TEST_F(InstanceChannelTest, AKilledWindowsSocketDoesNotBlockTheNext) {
    const InstanceAddress address = instanceAddress();
#ifndef _WIN32
    // A killed window leaves its socket file behind, bound by nobody.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // Copies at most size minus one bytes, so the value-initialized struct keeps a terminating
    // zero in sun_path.
    std::strncpy(socketAddress.sun_path, address.serverName.c_str(),
                 sizeof socketAddress.sun_path - 1);
    // Binding creates the socket file. Closing without unlinking leaves that file behind with no
    // listener.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress), 0);
    ::close(stale);
    ASSERT_TRUE(fs::exists(address.serverName));
    // Connecting to the leftover file fails, so the send reports false.
    EXPECT_FALSE(sendInstanceMessage(address, kShowMessage));
#else
    // A pipe goes with its process; a window that ended leaves the name free.
    Received received;
    // Listens and stops at once, so the name has already been used before the second server
    // starts.
    InstanceServer::listen(address, received.handler()).reset();
#endif
    Received again;
    // The new server must take the address despite what came before it, and must receive a message
    // sent there.
    auto second = InstanceServer::listen(address, again.handler());
    ASSERT_TRUE(sendInstanceMessage(address, kReloadMessage));
    EXPECT_EQ(again.waitFor(1), std::vector<std::string>{"reload"});
}

TEST(InstanceMessageTest, OnlyShowAndReloadAreMessages) {
    struct Case {
        std::string received;
        std::string line;
        bool message;
    };
    // firstLine drops a trailing "\n" or "\r\n" and keeps text up to the first newline.
    // isInstanceMessage accepts only the exact lower-case words, so "Show", "quit", "" and "show
    // reload" are refused.
    for (const Case& c : std::vector<Case>{{"show\n", "show", true},
                                           {"reload\r\n", "reload", true},
                                           {"reload", "reload", true},
                                           {"Show\n", "Show", false},
                                           {"quit\n", "quit", false},
                                           {"", "", false},
                                           {"show reload\n", "show reload", false}}) {
        EXPECT_EQ(firstLine(c.received), c.line) << c.received;
        EXPECT_EQ(isInstanceMessage(firstLine(c.received)), c.message) << c.received;
    }
}

}  // namespace
}  // namespace veltrim
