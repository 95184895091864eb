#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "application/application_rules.h"

namespace veltrim {

// The program's own choices, never device settings or profiles (those stay in the device
// library's store). Stored as settings.json in the program's configuration folder.
struct ProgramSettings {
    static constexpr int kVersion = 1;
    static constexpr std::chrono::milliseconds kDefaultPollInterval{5000};
    static constexpr std::chrono::milliseconds kMinPollInterval{500};
    static constexpr std::chrono::milliseconds kMaxPollInterval{3600 * 1000};

    // Closing the window hides it where a notification area holds the program's icon.
    bool closeToTray = true;
    // The one notification that closing hid the window has been shown.
    bool closeToTrayTold = false;
    // The safety poll's interval of the device list.
    std::chrono::milliseconds devicePollInterval = kDefaultPollInterval;
    // The programs each profile follows, by profile id (the profiles stay in the device
    // library's store, unchanged).
    ApplicationRules applicationRules;
    // "Keep this profile": no switch by the program in front until released.
    bool keepProfile = false;

    // The file's version and the members this program does not know (a later version's), written
    // back as they were so that a newer program's choices survive an older one's save.
    int version = kVersion;
    nlohmann::json others = nlohmann::json::object();

    bool operator==(const ProgramSettings&) const = default;
};

class ProgramSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file: read whole, written whole and atomically (a new file beside it renamed over
// it), every change read-modify-written under a lock file so that two of our programs never undo
// each other's choices.
class ProgramSettingsFile {
public:
    // Defaults to settings.json in programConfigDirectory().
    explicit ProgramSettingsFile(std::string path = {});

    struct Loaded {
        ProgramSettings settings;
        // Set when the file was damaged: it was moved aside and the defaults are used.
        std::optional<std::string> notice;
    };

    // A missing file gives the defaults quietly. A file that is not a settings object (not
    // JSON, not an object, no whole-number version) is moved aside to <path>.corrupt (or
    // .corrupt.1, .corrupt.2, ... as the device library does) with a notice, and the defaults
    // stand. A member of the wrong type or out of range falls back to its default alone.
    Loaded load() const;

    // Reads the file again under the lock, applies the change and writes it whole.
    // ProgramSettingsError when it cannot be written (the file stays as it was).
    ProgramSettings update(const std::function<void(ProgramSettings&)>& change) const;

    // What the settings keep for a profile that was deleted (the programs it followed) goes;
    // the file is written only when it held any.
    void forgetProfile(std::int64_t profileId) const;

    const std::string& path() const { return _path; }

    // The JSON form (exposed for tests and for veltrimctl's output).
    static ProgramSettings fromJson(const nlohmann::json& json);
    static nlohmann::json toJson(const ProgramSettings& settings);

private:
    Loaded _loadUnlocked() const;

    std::string _path;
};

// Replaces the file at pathUtf8 with text in one step: written beside it, flushed to the disk,
// then renamed over it, so a reader sees the old file or the new one, never a part. Creates the
// folder. ProgramSettingsError on failure, the old file untouched.
void replaceFileAtomically(const std::string& pathUtf8, const std::string& text);

}  // namespace veltrim
