// Linux: on X11 the window manager names the active window in the root window's
// _NET_ACTIVE_WINDOW; a change of it comes as a PropertyNotify, read on a connection of our own
// behind a QSocketNotifier (no polling). The window's process is its _NET_WM_PID, or where a
// program does not set it, the X server's own record of the client (the X-Resource extension);
// its executable /proc/<pid>/exe. Wayland tells programs nothing of the kind.
#include <signal.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/front_application.h"

namespace veltrim::platform {

namespace {

using Kind = FrontProgram::Kind;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Why there is no way here; empty where X11 can tell.
std::string unavailableReason() {
    if (!environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland") {
        return "Wayland does not tell programs which window is in front";
    }
    if (environment("DISPLAY").empty()) return "there is no X11 display to ask";
    return {};
}

std::string readLink(const std::string& path) {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    // The program was replaced on the disk while it runs (an update): the old path still names it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() &&
        target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        target.erase(target.size() - kDeleted.size());
    }
    return target;
}

// Whether the process has ended and waits only to be collected by its parent (a zombie, whose
// /proc entry stays but tells no executable). /proc/<pid>/stat: "pid (comm) state ...", where
// comm may hold spaces and parentheses.
bool hasEnded(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

// The executable of a process: its path where /proc lets us read it (our own user's processes),
// else the file name it was started with.
ProgramIdentity identityOf(std::int64_t pid) {
    ProgramIdentity identity;
    const std::string proc = "/proc/" + std::to_string(pid);
    identity.path = readLink(proc + "/exe");
    if (!identity.path.empty()) {
        identity.name = fileNameOf(identity.path, PathStyle::posix);
        return identity;
    }
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first.empty()) {
        std::ifstream comm(proc + "/comm");
        std::getline(comm, first);
    }
    identity.name = fileNameOf(first, PathStyle::posix);
    return identity;
}

// Screen lockers that take the front as a window of their own.
bool isLocker(const std::string& name) {
    static const std::set<std::string> kLockers = {
        "xscreensaver", "xscreensaver-gfx", "light-locker", "gnome-screensaver", "i3lock",
        "xsecurelock", "slock", "kscreenlocker_greet", "cinnamon-screensaver", "mate-screensaver",
        "xfce4-screensaver", "xlock", "swaylock"};
    return kLockers.contains(name);
}

// Desktop shells whose surfaces (the desktop, panels) take the focus.
bool isShell(const std::string& name) {
    static const std::set<std::string> kShells = {
        "gnome-shell", "plasmashell", "xfdesktop", "xfce4-panel", "lxpanel", "lxqt-panel",
        "mate-panel", "cinnamon", "budgie-panel", "nemo-desktop", "caja", "pcmanfm-qt",
        "tint2", "polybar", "kwin_x11", "kwin_wayland"};
    return kShells.contains(name);
}

class X11Connection {
public:
    X11Connection() {
        int screenNumber = 0;
        _connection = xcb_connect(nullptr, &screenNumber);
        if (_connection == nullptr || xcb_connection_has_error(_connection)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem > 0) _root = screens.data->root;
        _activeWindow = atom("_NET_ACTIVE_WINDOW");
        _pid = atom("_NET_WM_PID");
        _windowType = atom("_NET_WM_WINDOW_TYPE");
        _typeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        _typeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        _clientList = atom("_NET_CLIENT_LIST");
    }
    ~X11Connection() {
        if (_connection != nullptr) xcb_disconnect(_connection);
    }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool usable() const {
        return _connection != nullptr && !xcb_connection_has_error(_connection) && _root != 0 &&
               _activeWindow != XCB_ATOM_NONE;
    }
    xcb_connection_t* get() const { return _connection; }
    xcb_window_t root() const { return _root; }
    xcb_atom_t activeWindowAtom() const { return _activeWindow; }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            _connection,
            xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    // A property of 32-bit items (windows, atoms, numbers).
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name,
                                        std::uint32_t maxItems = 1) const {
        std::vector<std::uint32_t> values;
        if (name == XCB_ATOM_NONE) return values;
        auto* reply = xcb_get_property_reply(
            _connection,
            xcb_get_property(_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, maxItems),
            nullptr);
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            values.assign(data, data + count);
        }
        std::free(reply);
        return values;
    }

    xcb_window_t activeWindow() const {
        const auto values = property(_root, _activeWindow);
        return values.empty() ? 0 : values.front();
    }

    // The window's process: _NET_WM_PID, else the X server's record of the client that made it.
    std::int64_t pidOf(xcb_window_t window) const {
        if (const auto pid = property(window, _pid); !pid.empty() && pid.front() > 0) {
            return pid.front();
        }
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        auto* reply = xcb_res_query_client_ids_reply(
            _connection, xcb_res_query_client_ids(_connection, 1, &spec), nullptr);
        std::int64_t pid = 0;
        if (reply != nullptr) {
            for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0;
                 xcb_res_client_id_value_next(&ids)) {
                if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                    xcb_res_client_id_value_value_length(ids.data) == 1) {
                    pid = *xcb_res_client_id_value_value(ids.data);
                }
            }
        }
        std::free(reply);
        return pid;
    }

    bool isShellSurface(xcb_window_t window) const {
        const auto types = property(window, _windowType, 16);
        return std::any_of(types.begin(), types.end(), [&](std::uint32_t type) {
            return type == _typeDesktop || type == _typeDock;
        });
    }

    std::vector<xcb_window_t> clientWindows() const {
        const auto listed = property(_root, _clientList, 4096);
        if (!listed.empty()) return {listed.begin(), listed.end()};
        // No window manager keeps a list: the mapped top-level windows.
        std::vector<xcb_window_t> windows;
        auto* tree =
            xcb_query_tree_reply(_connection, xcb_query_tree(_connection, _root), nullptr);
        if (tree == nullptr) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                _connection, xcb_get_window_attributes(_connection, children[i]), nullptr);
            if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                !attributes->override_redirect) {
                windows.push_back(children[i]);
            }
            std::free(attributes);
        }
        std::free(tree);
        return windows;
    }

    FrontProgram describe(xcb_window_t window) const {
        FrontProgram front;
        if (window == 0) return front;
        front.pid = pidOf(window);
        front.kind = Kind::program;
        if (front.pid > 0) front.identity = identityOf(front.pid);
        if (front.pid == ::getpid()) {
            front.kind = Kind::own;
        } else if (isShellSurface(window) || isShell(front.identity.name)) {
            front.kind = Kind::shell;
        } else if (isLocker(front.identity.name)) {
            front.kind = Kind::lockScreen;
        }
        return front;
    }

private:
    xcb_connection_t* _connection = nullptr;
    xcb_window_t _root = 0;
    xcb_atom_t _activeWindow = XCB_ATOM_NONE;
    xcb_atom_t _pid = XCB_ATOM_NONE;
    xcb_atom_t _windowType = XCB_ATOM_NONE;
    xcb_atom_t _typeDesktop = XCB_ATOM_NONE;
    xcb_atom_t _typeDock = XCB_ATOM_NONE;
    xcb_atom_t _clientList = XCB_ATOM_NONE;
};

class X11FrontApplication : public QObject, public FrontApplication {
public:
    ~X11FrontApplication() override { delete _notifier; }

    Availability start(std::function<void(const FrontProgram&)> changed) override {
        if (const std::string reason = unavailableReason(); !reason.empty()) return {false, reason};
        _x = std::make_unique<X11Connection>();
        if (!_x->usable()) return {false, "the X11 display cannot be reached"};
        _changed = std::move(changed);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(_x->get(), _x->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(_x->get());
        _notifier = new QSocketNotifier(xcb_get_file_descriptor(_x->get()), QSocketNotifier::Read);
        QObject::connect(_notifier, &QSocketNotifier::activated, this, [this] { _receive(); });
        _report();
        // Events that came with the replies above wait in the connection's queue.
        _receive();
        return {true, "X11 _NET_ACTIVE_WINDOW"};
    }

    bool isRunning(const FrontProgram& program) const override {
        if (program.pid <= 0) return false;
        if (::kill(static_cast<pid_t>(program.pid), 0) != 0 && errno != EPERM) return false;
        if (hasEnded(program.pid)) return false;
        // The same process, not another that took its number.
        const std::string path = readLink("/proc/" + std::to_string(program.pid) + "/exe");
        return path.empty() || program.identity.path.empty() || path == program.identity.path;
    }

private:
    void _receive() {
        if (_x == nullptr) return;
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(_x->get())) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == _x->root() && notify->atom == _x->activeWindowAtom()) {
                    changed = true;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(_x->get())) {
            // The display went (the session ends): nothing more to watch.
            _notifier->setEnabled(false);
            return;
        }
        if (changed) {
            _report();
            _receive();
        }
    }

    void _report() {
        const FrontProgram front = _x->describe(_x->activeWindow());
        if (_changed) _changed(front);
    }

    std::unique_ptr<X11Connection> _x;
    QSocketNotifier* _notifier = nullptr;
    std::function<void(const FrontProgram&)> _changed;
};

}  // namespace

std::unique_ptr<FrontApplication> systemFrontApplication() {
    return std::make_unique<X11FrontApplication>();
}

std::vector<RunningProgram> runningPrograms() {
    std::vector<RunningProgram> programs;
    if (!unavailableReason().empty()) return programs;
    const X11Connection x;
    if (!x.usable()) return programs;
    std::set<std::string> seen;
    for (const xcb_window_t window : x.clientWindows()) {
        const FrontProgram front = x.describe(window);
        if (front.kind != Kind::program || front.identity.path.empty()) continue;
        if (!seen.insert(front.identity.path).second) continue;
        programs.push_back({front.identity, front.identity.name});
    }
    std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) {
        return a.displayName < b.displayName;
    });
    return programs;
}

}  // namespace veltrim::platform
