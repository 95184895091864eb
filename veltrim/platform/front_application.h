#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/application_rules.h"

namespace veltrim::platform {

// The program whose window is in front, as the system tells it.
struct FrontProgram {
    enum class Kind {
        // A program of the user's: the one rules are for.
        program,
        // One of our own windows (the main window, its menus and dialogs).
        own,
        // The desktop, the task bar, the shell's own surfaces.
        shell,
        // The task switcher (Alt-Tab) and the task view.
        switcher,
        // The lock screen and the sign-in screen.
        lockScreen,
        // No window is in front (the last one closed, nothing took its place).
        none,
    };

    Kind kind = Kind::none;
    std::int64_t pid = 0;
    ProgramIdentity identity;

    bool operator==(const FrontProgram&) const = default;
};

// A program with a window, for the list the profile editor offers.
struct RunningProgram {
    ProgramIdentity identity;
    // What to call it: the program's own description where it has one, else its file name.
    std::string displayName;
};

// Tells which program's window comes to the front, on the UI thread, while the main window is
// hidden too; by the system's events, never by polling. The logic above it (the settle time,
// the rules, which profile) is platform-free.
class FrontApplication {
public:
    struct Availability {
        bool available = false;
        // Available: what listens ("X11 _NET_ACTIVE_WINDOW"); else why not, for the user
        // ("Wayland does not tell programs which window is in front").
        std::string description;
    };

    virtual ~FrontApplication() = default;

    // Starts watching and reports the program in front now, then each change (the same program
    // again may be reported; the caller compares). Not available: nothing is ever reported.
    virtual Availability start(std::function<void(const FrontProgram&)> changed) = 0;
    // Whether the program is still running (its process with the same executable).
    virtual bool isRunning(const FrontProgram& program) const = 0;
};

// The system's watcher: Windows (foreground window events), Linux on X11 (the window manager's
// active window); elsewhere (Wayland, no display) one that says it is unavailable. Made on the UI
// thread, which must run an event loop.
std::unique_ptr<FrontApplication> systemFrontApplication();

// The programs that have windows now, each once, not ours; by name.
std::vector<RunningProgram> runningPrograms();

}  // namespace veltrim::platform
