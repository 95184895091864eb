/*
 * Reads and writes the program's settings file, settings.json unless another path is given. load
 * reads the whole file, checks its version and moves a damaged file aside. update takes the
 * settings lock, reads the file again, applies the caller's change and replaces the file in one
 * step. fromJson and toJson map the known keys to fields and carry unknown keys through unchanged.
 * The lock is a separate file beside the settings, not the profiles lock.
 */
#include "application/program_settings.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "application/program_paths.h"
#include "infrastructure/platform/file_lock.h"

namespace veltrim {

namespace {

constexpr const char* kVersionKey = "version";
constexpr const char* kCloseToTrayKey = "close_to_tray";
constexpr const char* kCloseToTrayToldKey = "close_to_tray_told";
constexpr const char* kPollKey = "device_poll_ms";
constexpr const char* kRulesKey = "application_rules";
constexpr const char* kKeepProfileKey = "keep_profile";
// More than the choices will ever take: a larger file is not ours.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;
// Both load and update wait up to ten seconds for the lock file.
constexpr std::chrono::milliseconds kLockTimeout{10000};

// Builds the path from the UTF-8 bytes through u8string, so letters outside ASCII reach the file
// system intact rather than going through the narrow code page.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// For example, settings.json is guarded by settings.json.lock in the same folder.
std::string lockPathFor(const std::string& settingsPath) {
    return settingsPath + ".lock";
}

// The file's text; nullopt when there is none.
std::optional<std::string> readText(const std::string& path) {
    std::error_code code;
    const auto file = pathOf(path);
    // status with an error code does not throw. A path that cannot be examined has a type other
    // than not_found, so it is reported as not a file.
    const auto status = std::filesystem::status(file, code);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (status.type() != std::filesystem::file_type::regular) {
        throw ProgramSettingsError("the program settings " + path + " are not a file");
    }
    if (std::filesystem::file_size(file, code) > kMaxFileBytes) return std::string("too large");
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ProgramSettingsError("cannot read the program settings " + path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Moved aside under a name not taken yet, so that an earlier damaged file is kept too.
std::string moveAside(const std::string& path) {
    // Tries <path>.corrupt first, then .corrupt.1 up to .corrupt.99. For example, with .corrupt
    // and .corrupt.1 present, the file goes to .corrupt.2. A rename error ends the search at once
    // instead of trying the next name.
    for (int n = 0; n < 100; ++n) {
        const std::string aside = path + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        std::error_code code;
        if (std::filesystem::exists(pathOf(aside), code)) continue;
        std::filesystem::rename(pathOf(path), pathOf(aside), code);
        if (code) break;
        return aside;
    }
    throw ProgramSettingsError("the damaged program settings " + path +
                               " could not be moved aside");
}

}  // namespace

// An empty path is resolved once, here, to settings.json in the configuration folder.
ProgramSettingsFile::ProgramSettingsFile(std::string path)
    : _path(path.empty() ? programConfigDirectory() + "/settings.json" : std::move(path)) {}

// Walks every member. A known key sets its field only when the value has the right type and range,
// so a bad member keeps its default alone. Unknown keys go into others for toJson to write back.
ProgramSettings ProgramSettingsFile::fromJson(const nlohmann::json& json) {
    ProgramSettings settings;
    settings.others = nlohmann::json::object();
    for (const auto& [key, value] : json.items()) {
        if (key == kVersionKey) {
            // When called from load, the version has already been checked to be a whole number
            // from 1 to 1000000.
            settings.version = value.get<int>();
        } else if (key == kCloseToTrayKey) {
            if (value.is_boolean()) settings.closeToTray = value.get<bool>();
        } else if (key == kCloseToTrayToldKey) {
            if (value.is_boolean()) settings.closeToTrayTold = value.get<bool>();
        } else if (key == kPollKey) {
            if (value.is_number_integer()) {
                const auto ms = value.get<std::int64_t>();
                // Bounds are inclusive, 500 ms to one hour. For example, 100 is dropped and the
                // 5000 ms default stays.
                if (ms >= ProgramSettings::kMinPollInterval.count() &&
                    ms <= ProgramSettings::kMaxPollInterval.count()) {
                    settings.devicePollInterval = std::chrono::milliseconds(ms);
                }
            }
        } else if (key == kRulesKey) {
            // A profile id that is not a whole number, or a list that is not one, is left out.
            if (!value.is_object()) continue;
            for (const auto& [id, rules] : value.items()) {
                std::size_t end = 0;
                long long number = 0;
                try {
                    // stoll may stop before the end of the text, so end is checked below. "12"
                    // passes, while "12a" and "1.5" are skipped, and so is a negative id.
                    number = std::stoll(id, &end);
                } catch (const std::exception&) {
                    continue;
                }
                if (end != id.size() || number < 0) continue;
                auto list = rulesFromJson(rules);
                // A profile whose rules parse to an empty list is left out, as toJson also never
                // writes one.
                if (!list.empty()) settings.applicationRules[number] = std::move(list);
            }
        } else if (key == kKeepProfileKey) {
            if (value.is_boolean()) settings.keepProfile = value.get<bool>();
        } else {
            settings.others[key] = value;
        }
    }
    return settings;
}

nlohmann::json ProgramSettingsFile::toJson(const ProgramSettings& settings) {
    // Starts from the unknown members so that a newer program's keys survive. Known keys then
    // overwrite any same-named entry.
    nlohmann::json json = settings.others.is_object() ? settings.others : nlohmann::json::object();
    // The version never drops below this program's own. For example, a file read at version 3 is
    // written back as 3.
    json[kVersionKey] = std::max(settings.version, ProgramSettings::kVersion);
    json[kCloseToTrayKey] = settings.closeToTray;
    json[kCloseToTrayToldKey] = settings.closeToTrayTold;
    json[kPollKey] = settings.devicePollInterval.count();
    // Rules are written as an object even when empty, with each id turned into a decimal key that
    // fromJson parses back.
    nlohmann::json rules = nlohmann::json::object();
    for (const auto& [id, list] : settings.applicationRules) {
        if (!list.empty()) rules[std::to_string(id)] = rulesToJson(list);
    }
    json[kRulesKey] = std::move(rules);
    json[kKeepProfileKey] = settings.keepProfile;
    return json;
}

// Can rename a damaged file, which is why callers take the lock first where they can.
ProgramSettingsFile::Loaded ProgramSettingsFile::_loadUnlocked() const {
    const auto text = readText(_path);
    // No file at all gives the defaults with no notice.
    if (!text) return {};
    // With exceptions off, bad text yields a discarded value instead of throwing, so it falls to
    // the usable check below.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    // For example, {"version":0} or {"version":"1"} is not usable, and the file is moved aside.
    const bool usable = !json.is_discarded() && json.is_object() && json.contains(kVersionKey) &&
                        json[kVersionKey].is_number_integer() &&
                        json[kVersionKey].get<std::int64_t>() >= 1 &&
                        json[kVersionKey].get<std::int64_t>() <= 1000000;
    if (usable) return {fromJson(json), std::nullopt};
    // moveAside throws ProgramSettingsError when no free name is found, and load turns that into a
    // notice.
    const std::string aside = moveAside(_path);
    return {ProgramSettings{}, "The program settings could not be read; the file was moved to " +
                                   aside + " and the defaults are used."};
}

ProgramSettingsFile::Loaded ProgramSettingsFile::load() const {
    // Moving a damaged file aside is a change: under the lock, like every other. Where no lock
    // file can be made (a folder the user cannot write), the file is still read.
    std::unique_ptr<orrisk::platform::FileLock> lock;
    // Whether acquire throws or returns no lock, the read goes on without the lock.
    try {
        lock = orrisk::platform::FileLock::acquire(lockPathFor(_path), kLockTimeout);
    } catch (const std::exception&) {
    }
    // Only ProgramSettingsError becomes defaults with a notice. Other exception types pass on to
    // the caller.
    try {
        return _loadUnlocked();
    } catch (const ProgramSettingsError& error) {
        return {ProgramSettings{}, std::string(error.what()) + "; the defaults are used."};
    }
}

ProgramSettings ProgramSettingsFile::update(
    const std::function<void(ProgramSettings&)>& change) const {
    // Unlike load, update stops when it cannot get the lock rather than writing without it.
    auto lock = orrisk::platform::FileLock::acquire(lockPathFor(_path), kLockTimeout);
    if (lock == nullptr) {
        throw ProgramSettingsError("the program settings are held by another program (" +
                                   lockPathFor(_path) + ")");
    }
    // Read again under the lock, not taken from an earlier copy, so changes another program saved
    // since are kept. A damaged file here is moved aside and the change is applied to the
    // defaults.
    ProgramSettings settings = _loadUnlocked().settings;
    change(settings);
    // Written only after change returns, so an exception from change leaves the file as it was.
    replaceFileAtomically(_path, toJson(settings).dump(2) + "\n");
    return settings;
}

void ProgramSettingsFile::forgetProfile(std::int64_t profileId) const {
    // An ordinary load checks first, so a profile without rules writes nothing. The erase then
    // runs on update's own fresh read.
    if (!load().settings.applicationRules.contains(profileId)) return;
    update([profileId](ProgramSettings& settings) { settings.applicationRules.erase(profileId); });
}

}  // namespace veltrim
