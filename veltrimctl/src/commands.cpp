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
#include "command_error.h"
#include "lookup.h"
#include "profile_file.h"
#include "text.h"

namespace veltrimctl {

namespace {

using Json = nlohmann::ordered_json;
using veltrim::AppState;

orrisk::PeripheralsManager& manager() {
    return *orrisk::peripheralsManager;
}

void print(const Output& output, const Json& json) {
    output.out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json deviceJson(const DeviceMatch& match) {
    Json json;
    json["number"] = match.number;
    json["id"] = match.peripheral->id();
    json["type"] = orrisk::peripheralTypeName(match.peripheral->type());
    json["name"] = match.peripheral->name();
    return json;
}

Json profileRef(const orrisk::Profile& profile) {
    return Json{{"id", profile.id()}, {"name", profile.name()}};
}

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string systemReason(const std::error_code& code) {
    return code ? code.message() : std::string("unknown reason");
}

// The first unlocked profile of the sorted list, as the window selects at start; none when every
// profile is locked.
std::shared_ptr<orrisk::Profile> profileSelectedAtStart(const ProfileList& profiles) {
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [](const auto& profile) { return !profile->isLocked(); });
    return found == profiles.end() ? nullptr : *found;
}

std::string readInput(const std::string& file) {
    if (file == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    }
    std::ifstream stream(pathFromUtf8(file), std::ios::binary);
    if (!stream) {
        std::error_code code;
        const bool exists = std::filesystem::exists(pathFromUtf8(file), code);
        throw CommandError("cannot read " + file +
                           (exists ? ": it cannot be opened" : ": no such file"));
    }
    std::string text{std::istreambuf_iterator<char>(stream), {}};
    if (stream.bad()) throw CommandError("cannot read " + file);
    return text;
}

// Written beside the target and renamed over it, so an export never leaves half a file.
void writeOutput(const std::string& file, const std::string& text, std::ostream& standardOutput) {
    if (file == "-") {
        standardOutput << text << std::flush;
        return;
    }
    const auto target = pathFromUtf8(file);
    auto temporary = target;
    temporary += ".veltrimctl-new";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << text;
        stream.flush();
        if (!stream) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw CommandError("cannot write " + file);
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, target, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw CommandError("cannot write " + file + ": " + systemReason(code));
    }
}

}  // namespace

orrisk::Task<void> listDevices(Output output) {
    const auto peripherals = manager().getPeripherals();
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

orrisk::Task<void> getDevice(Output output, std::string device) {
    const auto peripherals = manager().getPeripherals();
    const auto match = findDevice(*peripherals, device);
    const auto& peripheral = *match.peripheral;
    if (output.json) {
        Json json = deviceJson(match);
        json["configuration"] = peripheral.requireConfiguration()->toJson();
        json["options"] = peripheral.requireConfigurationOptions()->toJson();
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
}

orrisk::Task<void> setDevice(Output output, std::string device, std::vector<Assignment> assignments,
                             std::optional<std::string> profile) {
    AppState& state = AppState::instance();
    co_await state.reload();
    const auto match = findDevice(*state.peripherals(), device);

    std::shared_ptr<orrisk::Profile> recordIn;
    if (profile) {
        recordIn = findProfile(*state.profiles(), *profile);
        if (recordIn->isLocked()) {
            throw CommandError("profile " + describeProfile(*recordIn) +
                               " is locked: changes are never recorded in it");
        }
    } else {
        recordIn = profileSelectedAtStart(*state.profiles());
    }

    // Every value is checked before anything is written.
    const auto configuration = editedConfiguration(*match.peripheral, assignments);
    co_await manager().update(match.peripheral, configuration);
    if (recordIn != nullptr) {
        state.setSelectedProfile(recordIn);
        co_await state.updateCurrentProfileFor(match.peripheral);
    }

    if (output.json) {
        Json json;
        json["device"] = deviceJson(match);
        json["configuration"] = match.peripheral->requireConfiguration()->toJson();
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

orrisk::Task<void> listProfiles(Output output) {
    AppState& state = AppState::instance();
    co_await state.reload(true);
    const ProfileList& profiles = *state.profiles();
    const auto selected = profileSelectedAtStart(profiles);
    if (output.json) {
        Json json;
        json["selected"] = selected != nullptr ? Json(selected->id()) : Json();
        json["profiles"] = Json::array();
        for (const auto& profile : profiles) json["profiles"].push_back(profile->toJson());
        print(output, json);
        co_return;
    }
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
    if (name.empty()) throw CommandError("a profile needs a name");
    AppState& state = AppState::instance();
    co_await state.reload();
    for (const auto& profile : *state.profiles()) {
        if (lowerCase(profile->name()) == lowerCase(name)) {
            throw CommandError("there is already a profile named " + inQuotes(profile->name()) +
                               " (id " + std::to_string(profile->id()) + ")");
        }
    }
    // As the window's profile editor makes a new profile: the next id, above every priority,
    // holding the current settings of the connected devices.
    const auto profile =
        orrisk::Profile::fromPeripherals(state.maxProfileId() + 1, name, *state.peripherals(),
                                         priority.value_or(state.maxProfilePriority() + 1));
    if (!co_await manager().saveProfile(profile)) {
        throw CommandError("the device library did not store the profile " +
                           describeProfile(*profile));
    }
    if (output.json) {
        print(output, Json{{"created", profile->toJson()}});
        co_return;
    }
    output.out << "Created profile " << describeProfile(*profile) << " with priority "
               << profile->priority() << " and the settings of " << profile->peripherals().size()
               << (profile->peripherals().size() == 1 ? " device" : " devices") << ".\n";
}

orrisk::Task<void> applyProfile(Output output, std::string profile) {
    AppState& state = AppState::instance();
    co_await state.reload();
    const auto found = findProfile(*state.profiles(), profile);
    // The writes follow 100 ms later; the program waits for them before it exits.
    manager().applyProfile(*found);

    std::vector<DeviceMatch> applied;
    std::vector<DeviceMatch> unchanged;
    const auto& peripherals = *state.peripherals();
    for (std::size_t i = 0; i < peripherals.size(); ++i) {
        const DeviceMatch match{peripherals[i], i + 1};
        (found->peripherals().contains(*peripherals[i]) ? applied : unchanged).push_back(match);
    }
    if (output.json) {
        Json json;
        json["profile"] = profileRef(*found);
        json["applied"] = Json::array();
        for (const auto& match : applied) json["applied"].push_back(deviceJson(match));
        json["unchanged"] = Json::array();
        for (const auto& match : unchanged) json["unchanged"].push_back(deviceJson(match));
        print(output, json);
        co_return;
    }
    if (applied.empty()) {
        output.out << "Profile " << describeProfile(*found)
                   << " covers none of the connected devices; nothing changed.\n";
        co_return;
    }
    output.out << "Applied profile " << describeProfile(*found) << " to:\n";
    for (const auto& match : applied)
        output.out << "  " << describeDevice(*match.peripheral) << '\n';
    for (const auto& match : unchanged) {
        output.out << "Not in the profile, unchanged: " << describeDevice(*match.peripheral)
                   << '\n';
    }
}

orrisk::Task<void> deleteProfile(Output output, std::string profile) {
    AppState& state = AppState::instance();
    co_await state.reload(true);
    const auto found = findProfile(*state.profiles(), profile);
    if (found->isLocked()) {
        throw CommandError("profile " + describeProfile(*found) +
                           " is locked and cannot be deleted");
    }
    if (!co_await manager().deleteProfile(found)) {
        throw CommandError("the device library did not delete profile " + describeProfile(*found));
    }
    if (output.json) {
        print(output, Json{{"deleted", profileRef(*found)}});
        co_return;
    }
    output.out << "Deleted profile " << describeProfile(*found) << ".\n";
}

orrisk::Task<void> exportProfiles(Output output, std::vector<std::string> profiles,
                                  std::string file) {
    AppState& state = AppState::instance();
    co_await state.reload(true);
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
    writeOutput(file, profileFileText(chosen), output.out);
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
    output.out << "Exported " << chosen.size() << (chosen.size() == 1 ? " profile" : " profiles")
               << " to " << file << (names.empty() ? "" : ": " + joined(names)) << ".\n";
}

orrisk::Task<void> importProfiles(Output output, std::string file, bool replace) {
    const std::string text = readInput(file);
    ProfileList entries;
    try {
        entries = readProfileFile(text);
    } catch (const CommandError& error) {
        throw CommandError("cannot import " + file + ": " + error.what() + "; nothing imported");
    }

    AppState& state = AppState::instance();
    co_await state.reload(true);
    const auto steps = planImport(*state.profiles(), entries, replace);

    Json report = Json::array();
    std::vector<std::string> lines;
    std::vector<std::string> failures;
    std::size_t stored = 0;
    for (const auto& step : steps) {
        std::string action = step.action == ImportStep::Action::skip      ? "skipped"
                             : step.action == ImportStep::Action::replace ? "replaced"
                                                                          : "added";
        const auto& profile = step.profile != nullptr ? step.profile : step.entry;
        if (step.profile != nullptr) {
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
        entry["file_id"] = step.entry->id() >= 0 ? Json(step.entry->id()) : Json();
        entry["file_name"] = step.entry->name();
        entry["notes"] = step.notes;
        report.push_back(entry);
        lines.push_back(
            "  " + action + " " +
            (step.profile != nullptr ? describeProfile(*profile) : inQuotes(profile->name())) +
            (step.notes.empty() ? "" : ": " + joined(step.notes, "; ")));
    }

    if (output.json) {
        print(output, Json{{"file", file}, {"profiles", report}});
    } else {
        output.out << "Imported " << stored << (stored == 1 ? " profile" : " profiles") << " from "
                   << file << (lines.empty() ? ".\n" : ":\n");
        for (const auto& line : lines) output.out << line << '\n';
    }
    if (!failures.empty()) {
        throw CommandError("the device library did not store " + joined(failures));
    }
}

orrisk::Task<void> completionWords(std::ostream& out, std::string what,
                                   std::optional<std::string> device) {
    if (what == "devices") {
        const auto peripherals = manager().getPeripherals();
        for (std::size_t i = 0; i < peripherals->size(); ++i) {
            const auto& peripheral = *(*peripherals)[i];
            out << i + 1 << '\n' << peripheral.id() << '\n' << peripheral.name() << '\n';
        }
        for (const auto type : {orrisk::PeripheralType::mouse, orrisk::PeripheralType::keyboard,
                                orrisk::PeripheralType::headset}) {
            const auto count = std::count_if(peripherals->begin(), peripherals->end(),
                                             [&](const auto& p) { return p->type() == type; });
            if (count == 1) out << orrisk::peripheralTypeName(type) << '\n';
        }
    } else if (what == "profiles") {
        AppState& state = AppState::instance();
        co_await state.reload(true);
        for (const auto& profile : *state.profiles()) out << profile->name() << '\n';
    } else if (what == "keys" && device) {
        const auto peripherals = manager().getPeripherals();
        for (const auto& key : settingKeys(*findDevice(*peripherals, *device).peripheral)) {
            out << key << "=\n";
        }
    }
}

}  // namespace veltrimctl
