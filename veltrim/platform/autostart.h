#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace veltrim {

class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the system starts the program when the user signs in, and the switch for it.
class Autostart {
public:
    virtual ~Autostart() = default;
    // What the system will do at the next sign-in.
    virtual bool enabled() const = 0;
    // AutostartError (message naming what failed) when the change could not be made.
    virtual void setEnabled(bool on) = 0;
    // At start: an entry that is enabled but names another executable (the program was moved) is
    // rewritten for this one; a disabled or missing entry is left alone. Never throws.
    virtual void repair() noexcept = 0;
};

struct AutostartOptions {
    std::string executablePath;  // UTF-8, absolute: the program started at sign-in
    // Linux: the autostart folder; empty = $XDG_CONFIG_HOME/autostart or ~/.config/autostart.
    std::string linuxAutostartDir;
    // Windows: the key paths under HKEY_CURRENT_USER; empty = the system's own (below). Tests use
    // others.
    std::string windowsRunKey;
    std::string windowsApprovedKey;
};

// The system's own switch, started with `--background`:
// - Linux: the freedesktop autostart entry veltrim.desktop in the autostart folder. Off when it is
//   missing or says Hidden=true or X-GNOME-Autostart-enabled=false (the desktop's own settings
//   switch it off so).
// - Windows: the value "Veltrim" of HKCU\Software\Microsoft\Windows\CurrentVersion\Run. Off when it
//   is missing or Task Manager's start-up page disabled it (the value "Veltrim" of
//   HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run, an odd first
//   byte). The installer writes the same value.
std::unique_ptr<Autostart> makeSystemAutostart(AutostartOptions options);

}  // namespace veltrim
