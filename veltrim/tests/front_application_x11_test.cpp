// The X11 watcher for real: a virtual display of its own, two real programs (xclock, which names
// its process in _NET_WM_PID, and xeyes, which does not: the X server's record of the client
// tells), and the root window's _NET_ACTIVE_WINDOW set as a window manager sets it. The watcher
// reports each program with its executable, and the switcher on it, against the real stand-in
// library, makes the switches the rules ask for.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "application/profile_switcher.h"
#include "platform/front_application.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"

namespace veltrim {
namespace {

using platform::FrontProgram;

std::string which(const std::string& tool) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = folder + tool;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

pid_t spawn(const std::vector<std::string>& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// A virtual display with the two programs on it, ended with the test.
class Desktop {
public:
    ~Desktop() {
        if (_x != nullptr) xcb_disconnect(_x);
        _x = nullptr;
        // The programs first, the display last.
        for (auto pid = _children.rbegin(); pid != _children.rend(); ++pid) {
            ::kill(*pid, SIGTERM);
            ::waitpid(*pid, nullptr, 0);
        }
    }

    // A display number nobody uses; false when Xvfb does not start.
    bool start() {
        const std::string xvfb = which("Xvfb");
        if (xvfb.empty()) return false;
        for (int n = 320; n < 380 && _x == nullptr; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                continue;
            }
            display = ":" + std::to_string(n);
            const pid_t server =
                spawn({xvfb, display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            _children.push_back(server);
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
                    if (xcb_connection_has_error(x) == 0) {
                        _x = x;
                        return true;
                    }
                    xcb_disconnect(x);
                    return ::waitpid(server, nullptr, WNOHANG) != 0;
                },
                20000));
        }
        if (_x == nullptr) return false;
        _root = xcb_setup_roots_iterator(xcb_get_setup(_x)).data->root;
        _active = atom("_NET_ACTIVE_WINDOW");
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_SESSION_TYPE");
        return true;
    }

    pid_t run(const std::string& program) {
        const pid_t pid = spawn({program});
        _children.push_back(pid);
        return pid;
    }

    // The top-level window whose WM_CLASS names the program.
    xcb_window_t windowOf(const std::string& className) const {
        xcb_window_t found = 0;
        auto* tree = xcb_query_tree_reply(_x, xcb_query_tree(_x, _root), nullptr);
        if (tree == nullptr) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            auto* reply = xcb_get_property_reply(
                _x,
                xcb_get_property(_x, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
                nullptr);
            if (reply != nullptr) {
                const std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                                        static_cast<std::size_t>(
                                            xcb_get_property_value_length(reply)));
                if (value.rfind(className + '\0', 0) == 0) found = children[i];
            }
            std::free(reply);
        }
        std::free(tree);
        return found;
    }

    // What a window manager does when the focus moves.
    void activate(xcb_window_t window) {
        xcb_change_property(_x, XCB_PROP_MODE_REPLACE, _root, _active, XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_flush(_x);
    }

    std::string display;

private:
    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            _x, xcb_intern_atom(_x, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    std::vector<pid_t> _children;
    xcb_connection_t* _x = nullptr;
    xcb_window_t _root = 0;
    xcb_atom_t _active = 0;
};

TEST(FrontApplicationX11Test, TwoProgramsBroughtToTheFrontInTurnSwitchAsTheRulesSay) {
    const std::string clock = which("xclock");
    const std::string eyes = which("xeyes");
    if (clock.empty() || eyes.empty()) GTEST_SKIP() << "x11-apps is not installed";
    Desktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "no virtual display could be started";
    testing::startCore(QString());
    AppState& state = AppState::instance();
    const auto make = [&](const std::string& name, std::int64_t priority) {
        auto task = state.createProfile(name, priority, *state.peripherals());
        EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
        return task.get()->id();
    };
    const auto clockProfile = make("Clock", 50);
    const auto eyesProfile = make("Eyes", 51);
    auto reload = state.reload(true);
    QTRY_VERIFY_WITH_TIMEOUT(reload.isReady(), 10000);
    const std::string handChosen = state.selectedProfile()->name();

    const auto folder = std::filesystem::temp_directory_path() /
                        ("veltrim_front_x11_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const ProgramSettingsFile settings((folder / "settings.json").string());
    settings.update([&](ProgramSettings& s) {
        s.applicationRules[clockProfile] = {{ApplicationRule::Kind::path, clock}};
        s.applicationRules[eyesProfile] = {{ApplicationRule::Kind::name, "xeyes"}};
    });

    const pid_t clockPid = desktop.run(clock);
    const pid_t eyesPid = desktop.run(eyes);
    xcb_window_t clockWindow = 0;
    xcb_window_t eyesWindow = 0;
    QTRY_VERIFY_WITH_TIMEOUT((clockWindow = desktop.windowOf("xclock")) != 0 &&
                                 (eyesWindow = desktop.windowOf("xeyes")) != 0,
                             20000);

    // The programs with windows, for the editor's list: both, by their executables.
    const auto running = platform::runningPrograms();
    std::vector<std::string> paths;
    for (const auto& program : running) paths.push_back(program.identity.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), clock), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), eyes), paths.end());

    std::vector<FrontProgram> reported;
    std::vector<std::string> switches;
    ProfileSwitcher::Options options;
    options.scheduler = std::make_shared<QtScheduler>();
    options.settings = settings;
    const auto watcher = platform::systemFrontApplication();
    options.isRunning = [&](const FrontProgram& p) { return watcher->isRunning(p); };
    options.apply = [&](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        switches.push_back(profile->name() + (automatically ? "*" : ""));
        state.setSelectedProfile(profile, automatically);
    };
    options.style = PathStyle::posix;
    ProfileSwitcher switcher(std::move(options));
    const auto availability = watcher->start([&](const FrontProgram& program) {
        reported.push_back(program);
        switcher.frontChanged(program);
    });
    ASSERT_TRUE(availability.available) << availability.description;
    ASSERT_FALSE(reported.empty()) << "the window in front at the start is reported";
    EXPECT_EQ(reported.front().kind, FrontProgram::Kind::none) << "no window manager set one yet";

    desktop.activate(clockWindow);
    QTRY_COMPARE_WITH_TIMEOUT(switches, std::vector<std::string>{"Clock*"}, 10000);
    EXPECT_EQ(reported.back().pid, clockPid);
    EXPECT_EQ(reported.back().identity.path, clock);

    desktop.activate(eyesWindow);
    QTRY_COMPARE_WITH_TIMEOUT(switches, (std::vector<std::string>{"Clock*", "Eyes*"}), 10000);
    EXPECT_EQ(reported.back().pid, eyesPid) << "from the X server's record of the client";
    EXPECT_EQ(reported.back().identity.name, "xeyes");

    // No window in front while both still run: nothing switches; the clock again: it does.
    desktop.activate(0);
    QTRY_COMPARE_WITH_TIMEOUT(reported.back().kind, FrontProgram::Kind::none, 10000);
    desktop.activate(clockWindow);
    QTRY_COMPARE_WITH_TIMEOUT(switches, (std::vector<std::string>{"Clock*", "Eyes*", "Clock*"}),
                              10000);

    // The clock closes and nothing takes the front: the profile chosen by hand comes back.
    ::kill(clockPid, SIGTERM);
    ::waitpid(clockPid, nullptr, 0);
    desktop.activate(0);
    QTRY_COMPARE_WITH_TIMEOUT(
        switches, (std::vector<std::string>{"Clock*", "Eyes*", "Clock*", handChosen}), 10000);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A program that has ended and whose parent has not collected it yet (a launcher busy with
// something else) runs no more: the profile chosen by hand may come back.
TEST(FrontApplicationX11Test, AProgramThatEndedIsNotRunningBeforeItsParentCollectsIt) {
    const auto watcher = platform::systemFrontApplication();
    FrontProgram self;
    self.kind = FrontProgram::Kind::program;
    self.pid = ::getpid();
    self.identity.path = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(watcher->isRunning(self));

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    FrontProgram ended = self;
    ended.pid = child;
    // Waits for its end and leaves it uncollected.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(watcher->isRunning(ended));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(watcher->isRunning(ended));
}

}  // namespace
}  // namespace veltrim
