/*
 * Carries out veltrimctl's commands: listing and showing devices, changing a device's settings,
 * managing profiles (list, create, apply, delete, export, import), managing the program rules that
 * switch to profiles, and printing shell completion words. Each command is a coroutine that first
 * loads the application state through AppState, either profiles only or devices too, and checks
 * that the loading did not fail. It then finds its device or profile with the lookup helpers and
 * acts through the shared peripherals manager or the program settings file. Finally it writes
 * either two-space-indented JSON or a text table to Output. Failures are thrown as CommandError
 * (exit 1) or UsageError (exit 2); ReportedError is thrown only after the full report has been
 * printed, so partial failures still leave their output. Profile files are read with a size check
 * before reading, and written by following symbolic links and renaming a temporary file over the
 * target.
 */
#include "commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/program_settings.h"
#include "command_error.h"
#include "lookup.h"
#include "profile_file.h"
#include "special_file.h"
#include "text.h"
#include "utils/color.h"
#include "utils/limits.h"

namespace veltrimctl {

namespace {

using Json = nlohmann::ordered_json;
using veltrim::AppState;

// Every command goes through this one global manager, so the pointer must be set before any
// command runs.
orrisk::PeripheralsManager& manager() {
    return *orrisk::peripheralsManager;
}

// Invalid UTF-8, for example in a device name, is replaced instead of making dump throw, so a
// report can always be printed.
void print(const Output& output, const Json& json) {
    output.out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The common identity of a device in JSON reports: its 1-based number, id, kind name and name.
// Commands add their own fields to this object.
Json deviceJson(const DeviceMatch& match) {
    Json json;
    json["number"] = match.number;
    json["id"] = match.peripheral->id();
    json["type"] = orrisk::peripheralTypeName(match.peripheral->type());
    json["name"] = match.peripheral->name();
    return json;
}

// A short reference used wherever a report names a profile rather than listing its whole content.
Json profileRef(const orrisk::Profile& profile) {
    return Json{{"id", profile.id()}, {"name", profile.name()}};
}

// Building the path from a u8string makes the standard library convert the command-line text from
// UTF-8, not from the locale's narrow encoding.
std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A zero code means nothing was recorded, and its message would not explain the failure, so a
// fixed text is used instead.
std::string systemReason(const std::error_code& code) {
    return code ? code.message() : std::string("unknown reason");
}

// The first unlocked profile of the sorted list, as the window selects at start; none when every
// profile is locked.
std::shared_ptr<orrisk::Profile> profileSelectedAtStart(const ProfileList& profiles) {
    // The caller's list is taken in its stored order. For example, [locked A, B, C] gives B, and a
    // list where every profile is locked gives nullptr.
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [](const auto& profile) { return !profile->isLocked(); });
    return found == profiles.end() ? nullptr : *found;
}

// "-" reads standard input. Any other name is checked for existence and kind before opening, so
// the messages can say what is wrong.
std::string readInput(const std::string& file) {
    if (file == "-") return readProfileFileText(std::cin, "standard input");
    const auto path = pathFromUtf8(file);
    std::error_code code;
    // The error code keeps status from throwing. A missing file gives not_found; any other status
    // failure gives a type handled by none of the branches below and falls through to the open
    // attempt.
    const auto status = std::filesystem::status(path, code);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw CommandError("cannot read " + file + ": no such file");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw CommandError("cannot import " + file + ": it is a directory; give a profile file");
    }
    // A regular file too large is refused before it is read; of others (devices, pipes) only
    // reading tells.
    if (status.type() == std::filesystem::file_type::regular) {
        // If the size cannot be read, the check is skipped and the file is read as it would be for
        // a pipe.
        const auto size = std::filesystem::file_size(path, code);
        if (!code) checkProfileFileSize(size, file);
    }
    // Binary mode keeps the bytes as they are, without newline translation, before
    // readProfileFileText gets them.
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw CommandError("cannot read " + file + ": it cannot be opened");
    return readProfileFileText(stream, file);
}

// The real file a path names: symbolic links are followed, so that the file they point to is
// replaced and the links stay.
std::filesystem::path linkTarget(std::filesystem::path path, const std::string& file) {
    // As many as POSIX systems follow before they give up (ELOOP).
    constexpr int kMaxLinks = 40;
    // Each pass resolves one link. The result is checked again on the next pass, because a target
    // may itself be a link.
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code code;
        // symlink_status examines the link itself. A path that does not exist is not a link and is
        // returned as it is, so a new file name passes through, and a dangling link yields the
        // missing file it points to.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, code))) return path;
        const auto target = std::filesystem::read_symlink(path, code);
        if (code) throw CommandError("cannot write " + file + ": " + systemReason(code));
        // A relative target is read against the link's own directory. For example, /home/u/p.json
        // pointing to ../shared/p.json becomes /home/u/../shared/p.json.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw CommandError("cannot write " + file + ": too many levels of symbolic links");
}

// Written beside the target and renamed over it, so an export never leaves half a file.
void replaceFile(const std::filesystem::path& target, const std::string& text,
                 const std::string& file, std::optional<std::filesystem::perms> permissions) {
    // The temporary sits in the target's directory, so the rename does not move data across file
    // systems.
    auto temporary = target;
    temporary += ".veltrimctl-new";
    std::error_code ignored;
    // A leftover of an earlier run, or a link put there, is removed, never written through.
    std::filesystem::remove(temporary, ignored);
    {
        // The inner scope closes the stream before the permissions are set and the rename is done.
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << text;
        // Flushing first makes a write error that is still buffered show in the stream state
        // before it is checked.
        stream.flush();
        if (!stream) {
            std::filesystem::remove(temporary, ignored);
            throw CommandError("cannot write " + file);
        }
    }
    // The replaced file keeps who may read it.
    if (permissions) std::filesystem::permissions(temporary, *permissions, ignored);
    std::error_code code;
    // rename replaces an existing target. On failure the temporary is removed, so nothing is left
    // beside the target.
    std::filesystem::rename(temporary, target, code);
    if (code) {
        std::filesystem::remove(temporary, ignored);
        throw CommandError("cannot write " + file + ": " + systemReason(code));
    }
}

// A regular file (or a new one) is replaced whole; a device, FIFO or socket is written to as it
// is, like "-"; a directory is refused.
void writeOutput(const std::string& file, const std::string& text, std::ostream& standardOutput) {
    // The stream is flushed before it is checked, so a closed pipe or a full disk is reported as a
    // failure rather than lost.
    if (file == "-") {
        standardOutput << text << std::flush;
        if (!standardOutput) throw CommandError("cannot write the profiles to standard output");
        return;
    }
    // Links are resolved first, so both the kind checked below and the file replaced are those of
    // the real file.
    const auto target = linkTarget(pathFromUtf8(file), file);
    std::error_code code;
    const auto status = std::filesystem::status(target, code);
    switch (status.type()) {
        case std::filesystem::file_type::regular:
            // The existing file's permissions are passed on to be copied onto the temporary before
            // it takes the file's place.
            replaceFile(target, text, file, status.permissions());
            break;
        case std::filesystem::file_type::not_found:
            // A new file keeps whatever permissions the temporary was created with.
            replaceFile(target, text, file, std::nullopt);
            break;
        case std::filesystem::file_type::directory:
            throw CommandError("cannot write " + file +
                               ": it is a directory; give a file name, such as " + file +
                               "/veltrim-profiles.json");
        case std::filesystem::file_type::block:
            // A disk: a profile file written there would overwrite what the disk holds.
            throw CommandError("cannot write " + file + ": it is a block device");
        // The status could not be determined at all, so the error code's reason is reported.
        case std::filesystem::file_type::none:
            throw CommandError("cannot write " + file + ": " + systemReason(code));
        // Character devices, FIFOs, sockets and any other kind are written in place, because they
        // cannot be replaced by a rename.
        default:
            writeToSpecialFile(target, text, file);
    }
}

// Options in the model's form, but with every colour as the "rrggbb" text that the
// configurations use (the model writes a palette's colours as integers).
Json withTextColors(Json json) {
    // The walk is recursive. Only arrays held under a "colors" key are converted, and in them only
    // integer entries; a "colors" key holding anything else, like every other key, is searched
    // deeper.
    if (json.is_object()) {
        // items() yields each key with a reference to its value, so assigning to value changes the
        // object in place.
        for (auto& [key, value] : json.items()) {
            if (key == "colors" && value.is_array()) {
                for (auto& color : value) {
                    if (color.is_number_integer())
                        color = orrisk::intColorToHex(color.get<std::int64_t>());
                }
            } else {
                // The value is moved out and the converted copy assigned back, which avoids
                // copying large nested objects.
                value = withTextColors(std::move(value));
            }
        }
    } else if (json.is_array()) {
        // Arrays are walked element by element, because options may nest objects, and so "colors"
        // keys, inside lists.
        for (auto& value : json) value = withTextColors(std::move(value));
    }
    return json;
}

// A listing that the library flagged as failed (a damaged device set, say) is a failure, not an
// empty answer.
void checkListing() {
    // This flag describes the most recent listing, so it must be read right after a listing has
    // been made.
    if (manager().lastListingFlaggedFailed()) {
        throw CommandError("the device library could not list the devices");
    }
}

// The listing is made first and the flag checked after it. An empty list is thus returned only
// when the library did not flag a failure.
std::shared_ptr<PeripheralList> listedDevices() {
    auto peripherals = manager().getPeripherals();
    checkListing();
    return peripherals;
}

// The application state loaded for a command; stored profiles that could not be read are a
// failure: the default profile that stands in for them is not what the user keeps.
orrisk::Task<void> loadState(bool profilesOnly) {
    // The device listing is checked only when devices were loaded as well as profiles.
    co_await AppState::instance().reload(profilesOnly);
    if (!profilesOnly) checkListing();
    // This check is made in both modes, since every command that loads state relies on the stored
    // profiles.
    if (manager().storedProfilesUnreadable()) {
        throw CommandError("the stored profiles could not be read");
    }
}

}  // namespace

// Numbers are 1-based positions in this listing. The JSON form lists each device with its summary
// and full configuration.
orrisk::Task<void> listDevices(Output output) {
    const auto peripherals = listedDevices();
    if (output.json) {
        Json devices = Json::array();
        for (std::size_t i = 0; i < peripherals->size(); ++i) {
            const DeviceMatch match{(*peripherals)[i], i + 1};
            Json device = deviceJson(match);
            device["summary"] = settingsSummary(*match.peripheral);
            device["configuration"] = match.peripheral->requireConfiguration()->toJson();
            devices.push_back(std::move(device));
        }
        print(output, devices);
        co_return;
    }
    // Only the text form explains an empty listing; the JSON form prints an empty array.
    if (peripherals->empty()) {
        output.out << "No devices are connected.\n";
        co_return;
    }
    std::vector<std::vector<std::string>> rows = {{"#", "KIND", "ID", "NAME", "SETTINGS"}};
    for (std::size_t i = 0; i < peripherals->size(); ++i) {
        const auto& peripheral = *(*peripherals)[i];
        rows.push_back({std::to_string(i + 1), orrisk::peripheralTypeName(peripheral.type()),
                        peripheral.id(), peripheral.name(), settingsSummary(peripheral)});
    }
    output.out << table(rows);
}

// The JSON form carries the raw configuration and the allowed options, with colours as text. The
// text form prints a settings table, then modes and palette only when the device has them.
orrisk::Task<void> getDevice(Output output, std::string device) {
    const auto peripherals = listedDevices();
    const auto match = findDevice(*peripherals, device);
    const auto& peripheral = *match.peripheral;
    if (output.json) {
        Json json = deviceJson(match);
        json["configuration"] = peripheral.requireConfiguration()->toJson();
        json["options"] = withTextColors(peripheral.requireConfigurationOptions()->toJson());
        print(output, json);
        co_return;
    }
    output.out << describeDevice(peripheral) << ", device " << match.number << "\n\n";
    std::vector<std::vector<std::string>> rows = {{"SETTING", "VALUE", "ALLOWED"}};
    for (const auto& row : settingRows(peripheral))
        rows.push_back({row.key, row.value, row.allowed});
    output.out << table(rows);
    const auto modes = lightingModeRows(peripheral);
    if (!modes.empty()) {
        std::vector<std::vector<std::string>> modeRows = {{"MODE", "OFFERS"}};
        modeRows.insert(modeRows.end(), modes.begin(), modes.end());
        output.out << '\n' << table(modeRows);
    }
    const auto palette = lightingPalette(peripheral);
    if (!palette.empty()) {
        std::vector<std::string> colors;
        // Palette colours are shown as text, as in the configurations, not as the integers the
        // device data holds.
        for (const auto color : palette) colors.push_back(orrisk::intColorToHex(color));
        output.out << "\nLighting palette: " << joined(colors) << '\n';
    }
}

// The order is: load devices and profiles, find the device, choose the profile, read the device
// again if needed, check and build the new configuration, write it, and then record it.
orrisk::Task<void> setDevice(Output output, std::string device, std::vector<Assignment> assignments,
                             std::optional<std::string> profile) {
    AppState& state = AppState::instance();
    co_await loadState(false);
    const auto match = findDevice(*state.peripherals(), device);

    // This stays nullptr when no profile was named and every profile is locked; then the change is
    // written to the device only.
    std::shared_ptr<orrisk::Profile> recordIn;
    if (profile) {
        // A named profile must be unlocked, and that is checked before the device is touched, so a
        // refusal changes nothing.
        recordIn = findProfile(*state.profiles(), *profile);
        if (recordIn->isLocked()) {
            throw CommandError("profile " + describeProfile(*recordIn) +
                               " is locked: changes are never recorded in it");
        }
    } else {
        recordIn = profileSelectedAtStart(*state.profiles());
    }

    // The values are checked against the device's own settings, never against a stand-in drawn
    // because they could not be read.
    if (!manager().readAgainIfDrawn(*match.peripheral)) {
        throw CommandError("the settings of " + describeDevice(*match.peripheral) +
                           " could not be read from the device, so nothing was changed");
    }
    // Every value is checked before anything is written.
    const auto configuration = editedConfiguration(*match.peripheral, assignments);
    // The write is awaited before anything is recorded, so a write that throws leaves no profile
    // changed.
    co_await manager().update(match.peripheral, configuration);
    if (recordIn != nullptr) {
        // The profile is made the selected one before the device's current settings are recorded
        // for it.
        state.setSelectedProfile(recordIn);
        co_await state.updateCurrentProfileFor(match.peripheral);
    }

    if (output.json) {
        Json json;
        json["device"] = deviceJson(match);
        json["configuration"] = match.peripheral->requireConfiguration()->toJson();
        // null when the change was not recorded because every profile is locked.
        json["recorded_in"] = recordIn != nullptr ? profileRef(*recordIn) : Json();
        print(output, json);
        co_return;
    }
    output.out << describeDevice(*match.peripheral) << ": " << settingsSummary(*match.peripheral)
               << '\n';
    if (recordIn != nullptr) {
        output.out << "Recorded in profile " << describeProfile(*recordIn) << ".\n";
    } else {
        output.out << "Not recorded in a profile: every profile is locked "
                      "(\"veltrimctl create NAME\" makes one).\n";
    }
}

// Only profiles are loaded. The marked profile is the first unlocked one in stored order, the same
// one that set records into.
orrisk::Task<void> listProfiles(Output output) {
    AppState& state = AppState::instance();
    co_await loadState(true);
    const ProfileList& profiles = *state.profiles();
    const auto selected = profileSelectedAtStart(profiles);
    if (output.json) {
        Json json;
        // null when every profile is locked.
        json["selected"] = selected != nullptr ? Json(selected->id()) : Json();
        json["profiles"] = Json::array();
        for (const auto& profile : profiles) json["profiles"].push_back(profile->toJson());
        print(output, json);
        co_return;
    }
    // The first and last headers are blank: they hold the "*" marker and the "locked" flag.
    std::vector<std::vector<std::string>> rows = {{"", "ID", "PRIORITY", "NAME", "DEVICES", ""}};
    for (const auto& profile : profiles) {
        rows.push_back({profile == selected ? "*" : "", std::to_string(profile->id()),
                        std::to_string(profile->priority()), profile->name(),
                        std::to_string(profile->peripherals().size()),
                        profile->isLocked() ? "locked" : ""});
    }
    output.out << table(rows);
    if (selected != nullptr) {
        output.out << "\n* \"veltrimctl set\" records changes in this profile, the one the window "
                      "selects at start.\n";
    }
}

orrisk::Task<void> createProfile(Output output, std::string name,
                                 std::optional<std::int64_t> priority) {
    // An empty name is refused before any state is loaded.
    if (name.empty()) throw CommandError("a profile needs a name");
    AppState& state = AppState::instance();
    co_await loadState(false);
    // As the window's profile editor makes a new profile: the next id, above every priority,
    // holding the current settings of the connected devices. The name is checked against the
    // profiles as stored when the profile is made, under the lock that other creates wait for.
    const auto profile = co_await state.createProfile(
        name, priority, *state.peripherals(), [&](const ProfileList& stored) {
            // Names are compared after lowerCase, so "Work" is refused when "work" already exists.
            // The exception carries the existing profile's name and id.
            for (const auto& existing : stored) {
                if (lowerCase(existing->name()) == lowerCase(name)) {
                    throw CommandError("there is already a profile named " +
                                       inQuotes(existing->name()) + " (id " +
                                       std::to_string(existing->id()) + ")");
                }
            }
        });
    // An id that a deleted profile had may come back: what it followed is not the new one's.
    veltrim::ProgramSettingsFile().forgetProfile(profile->id());
    if (output.json) {
        print(output, Json{{"created", profile->toJson()}});
        co_return;
    }
    output.out << "Created profile " << describeProfile(*profile) << " with priority "
               << profile->priority() << " and the settings of " << profile->peripherals().size()
               << (profile->peripherals().size() == 1 ? " device" : " devices") << ".\n";
}

// Each device's write is awaited in turn. A failure is collected rather than thrown, so the report
// covers every device, and ReportedError follows the output.
orrisk::Task<void> applyProfile(Output output, std::string profile) {
    AppState& state = AppState::instance();
    co_await loadState(false);
    const auto found = findProfile(*state.profiles(), profile);
    // The writes follow 100 ms later; each device's outcome is awaited and reported.
    auto writes = manager().startApplyingProfile(*found);

    const auto& peripherals = *state.peripherals();
    // Devices are matched by address in the loaded list, so the numbers printed agree with those
    // of the listing commands.
    const auto numberOf = [&](const orrisk::Peripheral& peripheral) {
        const auto at = std::find_if(peripherals.begin(), peripherals.end(),
                                     [&](const auto& p) { return p.get() == &peripheral; });
        return static_cast<std::size_t>(at - peripherals.begin()) + 1;
    };
    std::vector<DeviceMatch> applied;
    std::vector<std::pair<DeviceMatch, std::string>> failed;
    // The writes are awaited one after another; a failing device does not stop the writes to the
    // devices after it.
    for (auto& write : writes) {
        const DeviceMatch match{write.peripheral, numberOf(*write.peripheral)};
        try {
            co_await std::move(write.write);
            applied.push_back(match);
        } catch (const std::exception& error) {
            failed.emplace_back(match, error.what());
        }
    }
    // Connected devices that the profile holds no settings for; they appear in neither applied nor
    // failed.
    std::vector<DeviceMatch> unchanged;
    for (std::size_t i = 0; i < peripherals.size(); ++i) {
        if (!found->peripherals().contains(*peripherals[i])) {
            unchanged.push_back({peripherals[i], i + 1});
        }
    }
    if (output.json) {
        Json json;
        json["profile"] = profileRef(*found);
        json["applied"] = Json::array();
        for (const auto& match : applied) json["applied"].push_back(deviceJson(match));
        json["failed"] = Json::array();
        for (const auto& [match, reason] : failed) {
            Json device = deviceJson(match);
            device["error"] = reason;
            json["failed"].push_back(std::move(device));
        }
        json["unchanged"] = Json::array();
        for (const auto& match : unchanged) json["unchanged"].push_back(deviceJson(match));
        print(output, json);
    } else if (applied.empty() && failed.empty()) {
        output.out << "Profile " << describeProfile(*found)
                   << " covers none of the connected devices; nothing changed.\n";
    } else {
        if (!applied.empty()) {
            output.out << "Applied profile " << describeProfile(*found) << " to:\n";
            for (const auto& match : applied)
                output.out << "  " << describeDevice(*match.peripheral) << '\n';
        }
        for (const auto& match : unchanged) {
            output.out << "Not in the profile, unchanged: " << describeDevice(*match.peripheral)
                       << '\n';
        }
    }
    // Thrown after either form of the report is printed. For example, two failures give a message
    // ending in "device: A; B", and the command exits 1.
    if (!failed.empty()) {
        std::vector<std::string> reasons;
        for (const auto& [match, reason] : failed) reasons.push_back(reason);
        throw ReportedError("profile " + describeProfile(*found) + " was not applied to every " +
                            "device: " + joined(reasons, "; "));
    }
}

orrisk::Task<void> deleteProfile(Output output, std::string profile) {
    AppState& state = AppState::instance();
    co_await loadState(true);
    const auto found = findProfile(*state.profiles(), profile);
    // A locked profile is refused before anything is deleted.
    if (found->isLocked()) {
        throw CommandError("profile " + describeProfile(*found) +
                           " is locked and cannot be deleted");
    }
    // found is a shared pointer held here, so the profile can still be named in the report after
    // it is deleted.
    co_await state.deleteProfile(found);
    if (output.json) {
        print(output, Json{{"deleted", profileRef(*found)}});
        co_return;
    }
    output.out << "Deleted profile " << describeProfile(*found) << ".\n";
}

// With no names given, every unlocked profile is exported in stored order. With names, the
// profiles follow the order given, a profile named twice (by id and by name, say) is exported
// once, and a locked profile may be named.
orrisk::Task<void> exportProfiles(Output output, std::vector<std::string> profiles,
                                  std::string file) {
    AppState& state = AppState::instance();
    co_await loadState(true);
    ProfileList chosen;
    if (profiles.empty()) {
        std::copy_if(state.profiles()->begin(), state.profiles()->end(), std::back_inserter(chosen),
                     [](const auto& p) { return !p->isLocked(); });
    } else {
        for (const auto& query : profiles) {
            const auto found = findProfile(*state.profiles(), query);
            if (std::find(chosen.begin(), chosen.end(), found) == chosen.end()) {
                chosen.push_back(found);
            }
        }
    }
    // The programs each profile follows go with it.
    const auto rules = veltrim::ProgramSettingsFile().load().settings.applicationRules;
    // The rules are read right before writing, so the file holds the program rules of each
    // exported profile as they are stored now.
    writeOutput(file, profileFileText(chosen, rules), output.out);
    // With "-", the profile file went to output.out, so no report follows; it would otherwise be
    // mixed into the exported text.
    if (file == "-") co_return;

    if (output.json) {
        Json json;
        json["file"] = file;
        json["exported"] = Json::array();
        for (const auto& profile : chosen) json["exported"].push_back(profileRef(*profile));
        print(output, json);
        co_return;
    }
    std::vector<std::string> names;
    for (const auto& profile : chosen) names.push_back(describeProfile(*profile));
    // The names are appended only when some profile was exported, so an empty export ends right
    // after the file name.
    output.out << "Exported " << chosen.size() << (chosen.size() == 1 ? " profile" : " profiles")
               << " to " << visible(file) << (names.empty() ? "" : ": " + joined(names)) << ".\n";
}

// The file is read and parsed before any lock is taken or any state loaded, so a damaged file
// imports nothing and blocks no other program.
orrisk::Task<void> importProfiles(Output output, std::string file, bool replace) {
    const std::string text = readInput(file);
    ProfileList entries;
    FileApplications applications;
    try {
        entries = readProfileFile(text, &applications);
    } catch (const CommandError& error) {
        // The parser's message is kept, and the file name and the fact that nothing was imported
        // are added to it.
        throw CommandError("cannot import " + file + ": " + error.what() + "; nothing imported");
    }

    AppState& state = AppState::instance();
    // Planned against the profiles as stored now and stored before any other program may
    // change them: ids and names stay unique.
    const auto guard = manager().profilesLock().hold();
    co_await loadState(true);
    // Each step pairs a file entry with what is done with it: added, replaced or skipped. A
    // skipped step has no profile to store.
    const auto steps = planImport(*state.profiles(), entries, replace);

    Json report = Json::array();
    std::vector<std::string> lines;
    std::vector<std::string> failures;
    std::size_t stored = 0;
    // The programs of each stored entry: the file's, where it has them; a profile added without
    // any (a file of an older veltrimctl) follows none, a replaced one keeps its own.
    veltrim::ApplicationRules storedRules;
    std::vector<std::int64_t> forget;
    // Step i is matched with the programs of the file's entry i. For example, entry 0 added with
    // programs and entry 1 replaced without any gives rules for entry 0's new id only, and leaves
    // entry 1's profile with the rules it had.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        if (step.profile == nullptr) continue;
        if (i < applications.size() && applications[i]) {
            storedRules[step.profile->id()] = *applications[i];
        } else if (step.action == ImportStep::Action::add) {
            // A new profile may reuse the id of a deleted one, so any rules left under that id are
            // dropped.
            forget.push_back(step.profile->id());
        }
    }
    for (const auto& step : steps) {
        std::string action = step.action == ImportStep::Action::skip      ? "skipped"
                             : step.action == ImportStep::Action::replace ? "replaced"
                                                                          : "added";
        // A skipped step is reported with the file's entry, since nothing was stored for it.
        const auto& profile = step.profile != nullptr ? step.profile : step.entry;
        if (step.profile != nullptr) {
            // saveProfile reports failure by returning false. The step is then marked "failed",
            // and the import goes on with the next step.
            if (co_await manager().saveProfile(step.profile)) {
                ++stored;
            } else {
                action = "failed";
                failures.push_back(describeProfile(*step.profile));
            }
        }
        Json entry;
        entry["action"] = action;
        entry["id"] = profile->id();
        entry["name"] = profile->name();
        // A negative id in the parsed entry is reported as null.
        entry["file_id"] = step.entry->id() >= 0 ? Json(step.entry->id()) : Json();
        entry["file_name"] = step.entry->name();
        entry["notes"] = step.notes;
        report.push_back(entry);
        lines.push_back(
            "  " + action + " " +
            (step.profile != nullptr ? describeProfile(*profile) : inQuotes(profile->name())) +
            (step.notes.empty() ? "" : ": " + joined(step.notes, "; ")));
    }

    // The settings file is rewritten only when some rule changed. An id whose rules are empty is
    // erased, so no empty list stays stored.
    if (!storedRules.empty() || !forget.empty()) {
        veltrim::ProgramSettingsFile().update([&](veltrim::ProgramSettings& settings) {
            for (const auto id : forget) settings.applicationRules.erase(id);
            for (const auto& [id, rules] : storedRules) {
                if (rules.empty()) {
                    settings.applicationRules.erase(id);
                } else {
                    settings.applicationRules[id] = rules;
                }
            }
        });
    }
    if (output.json) {
        print(output, Json{{"file", file}, {"profiles", report}});
    } else {
        output.out << "Imported " << stored << (stored == 1 ? " profile" : " profiles") << " from "
                   << visible(file) << (lines.empty() ? ".\n" : ":\n");
        // Each line goes through visible, so a name containing control characters is shown
        // escaped.
        for (const auto& line : lines) output.out << visible(line) << '\n';
    }
    // Thrown only after the report is printed, so the profiles that were stored are still listed.
    if (!failures.empty()) {
        throw ReportedError("the device library did not store " + joined(failures));
    }
}

namespace {

// No --kind gives nullopt, leaving the choice of kind to ruleFromWord. The name is matched after
// lowerCase, so "Path" works too, and an unknown kind is a usage error (exit 2).
std::optional<veltrim::ApplicationRule::Kind> ruleKind(const std::optional<std::string>& kind) {
    if (!kind) return std::nullopt;
    if (const auto found = veltrim::ApplicationRule::kindFromName(lowerCase(*kind))) return found;
    throw UsageError("--kind " + inQuotes(*kind) + ": not a kind; the kinds are path, name, folder");
}

// A program word that ruleFromWord rejects is turned into a usage error, so the command exits 2,
// not 1.
veltrim::ApplicationRule ruleOf(const std::string& program, const std::optional<std::string>& kind) {
    try {
        return veltrim::ruleFromWord(program, ruleKind(kind), veltrim::nativePathStyle());
    } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
    }
}

Json ruleJson(const veltrim::ApplicationRule& rule) {
    return Json{{"kind", veltrim::ApplicationRule::kindName(rule.kind)}, {"program", rule.program}};
}

// The final return covers a value outside the three kinds.
std::string describeRule(const veltrim::ApplicationRule& rule) {
    switch (rule.kind) {
        case veltrim::ApplicationRule::Kind::path:
            return rule.program;
        case veltrim::ApplicationRule::Kind::name:
            return "any program named " + rule.program;
        case veltrim::ApplicationRule::Kind::folder:
            return "every program in " + rule.program;
    }
    return rule.program;
}

// The profile a rule is for: found among the stored ones, and not locked (a locked profile has
// no chip, and the window would select one that records nothing).
orrisk::Task<std::shared_ptr<orrisk::Profile>> ruleProfile(const std::string& profile) {
    // Only profiles are loaded; rules live in the program settings file, not in the device state.
    co_await loadState(true);
    const auto found = findProfile(*AppState::instance().profiles(), profile);
    if (found->isLocked()) {
        throw CommandError("profile " + describeProfile(*found) +
                           " is locked: programs cannot switch to it");
    }
    co_return found;
}

}  // namespace

// The rule is parsed before any state is loaded, so a bad word or kind fails before anything is
// read.
orrisk::Task<void> addRule(Output output, std::string profile, std::string program,
                           std::optional<std::string> kind) {
    const auto rule = ruleOf(program, kind);
    const auto found = co_await ruleProfile(profile);
    bool added = false;
    veltrim::ProgramSettingsFile().update([&](veltrim::ProgramSettings& settings) {
        // operator[] creates an empty list for a profile that follows no program yet.
        auto& rules = settings.applicationRules[found->id()];
        // A rule equal to one already present, by sameRule with the platform's path style, is not
        // added again. added is then false and the command still succeeds.
        added = std::none_of(rules.begin(), rules.end(), [&](const auto& existing) {
            return veltrim::sameRule(existing, rule, veltrim::nativePathStyle());
        });
        if (added) rules.push_back(rule);
    });
    if (output.json) {
        print(output, Json{{"profile", profileRef(*found)}, {"rule", ruleJson(rule)}, {"added", added}});
        co_return;
    }
    output.out << "Profile " << describeProfile(*found)
               << (added ? " now follows " : " already follows ") << visible(describeRule(rule))
               << ".\n";
}

// The rule is parsed first, so a bad word or kind fails before anything is loaded.
orrisk::Task<void> removeRule(Output output, std::string profile, std::string program,
                              std::optional<std::string> kind) {
    const auto rule = ruleOf(program, kind);
    co_await loadState(true);
    // A locked profile has none to remove, but is no error to name.
    const auto found = findProfile(*AppState::instance().profiles(), profile);
    bool removed = false;
    veltrim::ProgramSettingsFile().update([&](veltrim::ProgramSettings& settings) {
        const auto rules = settings.applicationRules.find(found->id());
        // A profile without any rules leaves removed false, which ends in the error below.
        if (rules == settings.applicationRules.end()) return;
        // erase_if returns how many entries were removed. All entries equal to the rule go, and
        // any count above zero counts as removed.
        removed = std::erase_if(rules->second, [&](const auto& existing) {
                      return veltrim::sameRule(existing, rule, veltrim::nativePathStyle());
                  }) > 0;
        // A list left empty is erased, so no profile keeps an empty entry in the file.
        if (rules->second.empty()) settings.applicationRules.erase(rules);
    });
    if (!removed) {
        throw CommandError("profile " + describeProfile(*found) + " does not follow " +
                           describeRule(rule) + " (\"veltrimctl rule list\" shows what it does)");
    }
    if (output.json) {
        print(output, Json{{"profile", profileRef(*found)}, {"removed", ruleJson(rule)}});
        co_return;
    }
    output.out << "Profile " << describeProfile(*found) << " no longer follows "
               << visible(describeRule(rule)) << ".\n";
}

// With a profile named, that profile is always shown. Without one, the JSON form leaves out
// profiles that follow no program.
orrisk::Task<void> listRules(Output output, std::optional<std::string> profile) {
    co_await loadState(true);
    const ProfileList& profiles = *AppState::instance().profiles();
    ProfileList shown;
    if (profile) {
        shown.push_back(findProfile(profiles, *profile));
    } else {
        shown = profiles;
    }
    const auto rules = veltrim::ProgramSettingsFile().load().settings.applicationRules;
    const auto rulesOf = [&](const orrisk::Profile& p) {
        const auto found = rules.find(p.id());
        return found != rules.end() ? found->second : std::vector<veltrim::ApplicationRule>{};
    };
    if (output.json) {
        Json json = Json::array();
        for (const auto& p : shown) {
            const auto list = rulesOf(*p);
            if (list.empty() && !profile) continue;
            Json entry = profileRef(*p);
            entry["applications"] = Json::array();
            for (const auto& rule : list) entry["applications"].push_back(ruleJson(rule));
            json.push_back(std::move(entry));
        }
        print(output, json);
        co_return;
    }
    std::vector<std::vector<std::string>> rows = {{"ID", "PROFILE", "KIND", "PROGRAM"}};
    for (const auto& p : shown) {
        for (const auto& rule : rulesOf(*p)) {
            rows.push_back({std::to_string(p->id()), p->name(),
                            veltrim::ApplicationRule::kindName(rule.kind), rule.program});
        }
    }
    // Only the header row means no rule was found, and a sentence is printed instead of an empty
    // table.
    if (rows.size() == 1) {
        output.out << (profile ? "Profile " + describeProfile(*shown.front()) +
                                     " follows no program.\n"
                               : std::string("No profile follows a program (\"veltrimctl rule add "
                                             "PROFILE PROGRAM\" adds one).\n"));
        co_return;
    }
    output.out << table(rows);
}

// Words are printed one per line for the shell to offer. Devices are taken straight from the
// manager, without loadState's checks.
orrisk::Task<void> completionWords(std::ostream& out, std::string what,
                                   std::optional<std::string> device,
                                   std::optional<std::string> key) {
    // A name that would show escaped cannot be typed back; the device's number or id and the
    // profile's id name it instead.
    const auto offer = [&](const std::string& word) {
        // A word that would print escaped cannot be typed back as it is, so it is not offered.
        if (visible(word) == word) out << word << '\n';
    };
    if (what == "devices") {
        const auto peripherals = manager().getPeripherals();
        for (std::size_t i = 0; i < peripherals->size(); ++i) {
            const auto& peripheral = *(*peripherals)[i];
            // The number is always offered, because it can always be typed.
            out << i + 1 << '\n';
            offer(peripheral.id());
            offer(peripheral.name());
        }
        // A kind name is offered only when exactly one device of that kind is connected, since
        // only then does it name a single device.
        for (const auto type : {orrisk::PeripheralType::mouse, orrisk::PeripheralType::keyboard,
                                orrisk::PeripheralType::headset}) {
            const auto count = std::count_if(peripherals->begin(), peripherals->end(),
                                             [&](const auto& p) { return p->type() == type; });
            if (count == 1) out << orrisk::peripheralTypeName(type) << '\n';
        }
    } else if (what == "profiles" || what == "unlocked-profiles") {
        AppState& state = AppState::instance();
        co_await state.reload(true);
        for (const auto& profile : *state.profiles()) {
            if (what == "unlocked-profiles" && profile->isLocked()) continue;
            // A profile whose name would print escaped is offered by its id instead.
            if (visible(profile->name()) == profile->name()) {
                out << profile->name() << '\n';
            } else {
                out << profile->id() << '\n';
            }
        }
    } else if (what == "keys" && device) {
        const auto peripherals = manager().getPeripherals();
        for (const auto& word : settingKeys(*findDevice(*peripherals, *device).peripheral)) {
            // Each key is offered with "=" attached, ready for its value.
            out << word << "=\n";
        }
    } else if (what == "values" && device && key) {
        // The key as typed (any case, "-" for "_") is kept in the words, which complete it.
        const auto peripherals = manager().getPeripherals();
        const auto& peripheral = *findDevice(*peripherals, *device).peripheral;
        // Appending "=" lets parseAssignment bring the typed key to its normal form for the
        // lookup, while the offered words keep the key as typed.
        for (const auto& value : settingValues(peripheral, parseAssignment(*key + "=").key)) {
            offer(*key + "=" + value);
        }
    }
}

}  // namespace veltrimctl
