/*
 * Keeps the start at sign-in as a freedesktop autostart entry file. enabled reads that entry's
 * [Desktop Entry] keys, setEnabled writes the whole file or deletes it, and repair rewrites an
 * enabled entry whose Exec starts another program. The path is stored in two layers, Exec quoting
 * inside the key file's string escapes; execProgram peels them in reverse order, so the result can
 * be compared with this program's path. The folder is chosen once, at construction.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "application/program_settings.h"
#include "platform/autostart.h"

namespace veltrim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEntryName = "veltrim.desktop";

std::string defaultAutostartDir() {
    // The XDG base directory rules ignore a relative XDG_CONFIG_HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/autostart";
    }
    std::string home;
    if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
        home = value;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
        home = user->pw_dir;
    }
    return home + "/.config/autostart";
}

// The string escapes of the key file format, which a reader undoes before it looks at the
// value's own syntax (so a backslash of the Exec quoting is written as two).
std::string escapeValue(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string unescapeValue(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone trailing backslash is kept, and an unknown escape keeps both characters.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            // \s is the format's space escape. escapeValue never writes it, but another writer
            // may.
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                text += '\\';
                text += next;
        }
    }
    return text;
}

// Exec: the path as one double-quoted argument, whatever it holds. Inside the quotes `"`, `` ` ``,
// `$` and `\` take a backslash, and `%` (a field code everywhere) is doubled.
std::string execValue(const std::string& executable) {
    std::string command = "\"";
    for (const char c : executable) {
        // Example: /opt/a$b becomes "/opt/a\$b" here, and escapeValue then doubles that backslash
        // in the file.
        if (c == '"' || c == '`' || c == '$' || c == '\\') command += '\\';
        // Example: 50% becomes 50%%.
        if (c == '%') command += '%';
        command += c;
    }
    command += "\" --background";
    return escapeValue(command);
}

// The program that an Exec value starts: its first argument, unquoted.
std::string execProgram(std::string_view value) {
    const std::string unescaped = unescapeValue(value);
    std::string command;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        command += unescaped[i];
        // Collapses %% back to %, after the key file escapes are undone and before the quotes are
        // read.
        if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
    }
    std::size_t i = command.find_first_not_of(' ');
    if (i == std::string::npos) return {};
    std::string program;
    // An unquoted program ends at the first space.
    if (command[i] != '"') {
        const std::size_t end = command.find(' ', i);
        return command.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    for (++i; i < command.size() && command[i] != '"'; ++i) {
        // Inside the quotes a backslash takes the next character as it is, so "/opt/a\$b" gives
        // /opt/a$b.
        if (command[i] == '\\' && i + 1 < command.size()) ++i;
        program += command[i];
    }
    return program;
}

std::string_view trimmed(std::string_view text) {
    // Carriage returns are trimmed too, so an entry with Windows line ends reads the same.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The keys of the entry's [Desktop Entry] group that decide whether it starts anything.
struct EntryKeys {
    bool exists = false;
    bool hidden = false;         // Hidden=true: deleted, as far as the desktop is concerned
    bool gnomeDisabled = false;  // X-GNOME-Autostart-enabled=false
    std::string exec;
};

EntryKeys readEntry(const fs::path& path) {
    EntryKeys keys;
    std::error_code error;
    // A missing or non-regular entry reads as not existing, and enabled() then reports off.
    if (!fs::is_regular_file(path, error)) return keys;
    std::ifstream file(path, std::ios::binary);
    if (!file) return keys;
    keys.exists = true;
    bool inMainGroup = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Only keys of the [Desktop Entry] group count. Any later group header turns reading
            // off until that group header comes back.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(text.substr(0, equals));
        const std::string_view value = trimmed(text.substr(equals + 1));
        // The booleans as GLib reads them: "true" or "1", "false" or "0".
        if (key == "Hidden") {
            keys.hidden = value == "true" || value == "1";
        } else if (key == "X-GNOME-Autostart-enabled") {
            keys.gnomeDisabled = value == "false" || value == "0";
        } else if (key == "Exec") {
            // Kept still escaped: execProgram undoes the escapes.
            keys.exec = value;
        }
    }
    return keys;
}

class LinuxAutostart final : public Autostart {
public:
    explicit LinuxAutostart(AutostartOptions options)
        : _executable(std::move(options.executablePath)),
          _dir(options.linuxAutostartDir.empty() ? defaultAutostartDir()
                                                 : options.linuxAutostartDir),
          _entry(_dir / kEntryName) {}

    bool enabled() const override {
        const EntryKeys keys = readEntry(_entry);
        return keys.exists && !keys.hidden && !keys.gnomeDisabled;
    }

    void setEnabled(bool on) override {
        if (on) {
            write();
            return;
        }
        std::error_code error;
        // Removing an entry that is already missing raises no error, so switching off twice
        // succeeds.
        fs::remove(_entry, error);
        if (error) {
            throw AutostartError("cannot remove " + _entry.string() + ": " + error.message());
        }
    }

    void repair() noexcept override {
        try {
            const EntryKeys keys = readEntry(_entry);
            // An entry that the user or the desktop switched off is left as it is.
            if (!keys.exists || keys.hidden || keys.gnomeDisabled) return;
            // An exact string comparison: any difference in how the path is written counts as
            // another program.
            if (execProgram(keys.exec) != _executable) write();
        } catch (...) {
            // The entry stays as it was; the switch still shows what the system will do.
        }
    }

private:
    // Replaces the whole file, so keys such as Hidden=true are dropped and
    // X-GNOME-Autostart-enabled=true switches the entry on.
    void write() const {
        if (_executable.empty()) throw AutostartError("no executable to start at sign-in");
        std::error_code error;
        fs::create_directories(_dir, error);
        if (error) {
            throw AutostartError("cannot create the autostart folder " + _dir.string() + ": " +
                                 error.message());
        }
        const std::string text =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Veltrim\n"
            "Exec=" +
            execValue(_executable) +
            "\n"
            "Icon=veltrim\n"
            "X-GNOME-Autostart-enabled=true\n"
            "Terminal=false\n";
        try {
            replaceFileAtomically(_entry.string(), text);
        } catch (const ProgramSettingsError& failure) {
            // Re-thrown as AutostartError, so callers of setEnabled handle a single error type.
            throw AutostartError(failure.what());
        }
    }

    std::string _executable;
    fs::path _dir;
    fs::path _entry;
};

}  // namespace

std::unique_ptr<Autostart> makeSystemAutostart(AutostartOptions options) {
    return std::make_unique<LinuxAutostart>(std::move(options));
}

}  // namespace veltrim
