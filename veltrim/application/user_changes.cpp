/*
 * Records each user action as one undo step. Each function reads the state it is about to change,
 * makes the change through AppState or the manager, and reads the state again. It records a step
 * only when something really differs. Device steps carry the peripheral's settings before and
 * after and, where the selected profile also stores them, that profile's entry before and after.
 * Profile steps carry snapshots of the profile and, when given, the rule lists read and written
 * through UndoHistory's profileRules access. selectedId fills in the selection before and after,
 * so an undo can put the selection back.
 */
#include "application/user_changes.h"

#include <utility>

#include "application/change_text.h"
#include "application/manager_access.h"
#include "application/peripherals_manager.h"
#include "application/undo_history.h"
#include "utils/errors.h"

namespace veltrim::user_changes {

namespace {

// Gives nullopt when no profile is selected, so an undo can tell "none selected" apart from any
// id.
std::optional<std::int64_t> selectedId() {
    const auto selected = AppState::instance().selectedProfile();
    return selected != nullptr ? std::optional(selected->id()) : std::nullopt;
}

// The same pointer, including two nulls, counts as equal; otherwise the text forms decide. Two
// separately built configurations with equal text therefore match.
bool sameSettings(const std::shared_ptr<const orrisk::Configuration>& a,
                  const std::shared_ptr<const orrisk::Configuration>& b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return a->toString() == b->toString();
}

// A copy that nothing changes later (the state's profiles change in place when a change is
// recorded).
std::shared_ptr<const orrisk::Profile> snapshot(const orrisk::Profile& profile) {
    return std::make_shared<const orrisk::Profile>(profile.id(), profile.name(),
                                                   profile.priority(), profile.isLocked(),
                                                   profile.peripherals());
}

std::string quoted(const std::string& name) {
    // For example, the name Work gives: Profile "Work".
    return "Profile \"" + name + "\"";
}

// The device part of a change that `profile` (selected when it was made) records as `entry`.
DeviceChange devicePart(const std::shared_ptr<orrisk::Peripheral>& peripheral,
                        std::shared_ptr<const orrisk::Configuration> before,
                        std::shared_ptr<const orrisk::Configuration> after,
                        const std::shared_ptr<orrisk::Profile>& profile,
                        std::shared_ptr<const orrisk::Configuration> entryBefore,
                        std::shared_ptr<const orrisk::Configuration> entry) {
    // The profile fields start empty; an undo of a part left like this touches only the device.
    DeviceChange part{peripheral, std::move(before), std::move(after), std::nullopt, nullptr,
                      nullptr};
    // Recorded only where updateCurrentProfileFor records: an unlocked profile, read settings.
    if (profile != nullptr && !profile->isLocked() && entry != nullptr && !entry->isDrawn()) {
        part.profileId = profile->id();
        part.entryBefore = std::move(entryBefore);
        part.entryAfter = std::move(entry);
    }
    return part;
}

}  // namespace

orrisk::Task<void> changeDevice(std::shared_ptr<orrisk::Peripheral> peripheral,
                                std::shared_ptr<const orrisk::Configuration> configuration,
                                bool pointerHeld) {
    AppState& state = AppState::instance();
    // The profile selected now records the change, even if another is selected before the
    // delayed write has run.
    auto profile = state.selectedProfile();
    // Read before update, which sets the device's configuration at once, so this is the state an
    // undo returns to.
    const auto before = peripheral->config();
    const auto entryBefore = profile != nullptr ? profile->peripherals().find(*peripheral)
                                                : nullptr;
    auto write = manager().update(peripheral, std::move(configuration));
    // Read after update but before its write is awaited: the settings as set, not yet written.
    const auto after = peripheral->config();
    // Settings that were never read (a drawn stand-in) cannot be put back: no step.
    if (before != nullptr && !before->isDrawn() && after != nullptr) {
        UndoStep step;
        // An empty description means nothing worth undoing changed, and no step is recorded.
        step.description = describeChange(*before, *after);
        if (!step.description.empty()) {
            step.devices.push_back(
                devicePart(peripheral, before, after, profile, entryBefore, after));
            // Changing a device does not change the selection, so both ends hold the same id.
            step.selectedBefore = step.selectedAfter = selectedId();
            step.open = pointerHeld;
            UndoHistory::instance().record(std::move(step));
        }
    }
    // If the write fails, its exception leaves here: the step is already recorded, and the profile
    // never records the change.
    co_await std::move(write);
    // Not awaited. It is given the profile read at the start, not whichever profile is selected
    // after the delay.
    state.updateCurrentProfileFor(peripheral, false, std::move(profile)).detach();
}

orrisk::Task<void> setToDefault(std::shared_ptr<orrisk::Peripheral> peripheral) {
    AppState& state = AppState::instance();
    const auto profile = state.selectedProfile();
    const auto before = peripheral->config();
    const auto entryBefore = profile != nullptr ? profile->peripherals().find(*peripheral)
                                                : nullptr;
    const auto& profiles = state.profiles();
    // The first stored profile's entry for this device is what the step records as the selected
    // profile's new entry. When no profiles are stored, it is null.
    const auto entry = profiles != nullptr && !profiles->empty()
                           ? profiles->front()->peripherals().find(*peripheral)
                           : nullptr;
    // Sets the device at once (the task runs until the delayed write).
    auto task = state.updateCurrentProfileFor(peripheral, true);
    const auto after = peripheral->config();
    if (before != nullptr && !before->isDrawn() && after != before) {
        DeviceChange part = devicePart(peripheral, before, after, profile, entryBefore, entry);
        // Recorded when either the device or the profile's entry changed. For example, a device
        // already at its default still gives a step if the profile's stored entry differed.
        if (!sameSettings(before, after) || !sameSettings(part.entryBefore, part.entryAfter)) {
            UndoStep step;
            step.description = peripheral->name() + " set to default";
            step.devices.push_back(std::move(part));
            step.selectedBefore = step.selectedAfter = selectedId();
            UndoHistory::instance().record(std::move(step));
        }
    }
    // The step is recorded before the delayed write finishes; awaiting here keeps the caller
    // waiting for it.
    co_await std::move(task);
}

void applyProfile(const std::shared_ptr<orrisk::Profile>& profile,
                  const std::function<void()>& applyAndSelect) {
    AppState& state = AppState::instance();
    // The configuration of every connected peripheral before the apply, paired with its peripheral
    // so it can be compared afterwards.
    std::vector<std::pair<std::shared_ptr<orrisk::Peripheral>,
                          std::shared_ptr<const orrisk::Configuration>>>
        seen;
    if (state.peripherals() != nullptr) {
        for (const auto& peripheral : *state.peripherals()) {
            seen.emplace_back(peripheral, peripheral->config());
        }
    }
    UndoStep step;
    step.description = quoted(profile->name()) + " applied";
    step.selectedBefore = selectedId();
    // The selection is read on both sides of this call, because applying also selects.
    applyAndSelect();
    step.selectedAfter = selectedId();
    for (const auto& [peripheral, before] : seen) {
        const auto after = peripheral->config();
        // Settings never read cannot be put back, and unchanged devices add nothing.
        if (before == nullptr || before->isDrawn() || sameSettings(before, after)) continue;
        // No profile entry part: applying a profile only changes the devices.
        step.devices.push_back({peripheral, before, after, std::nullopt, nullptr, nullptr});
    }
    // Recorded even when no device changed, so that the change of selection alone can be undone.
    UndoHistory::instance().record(std::move(step));
}

orrisk::Task<std::shared_ptr<orrisk::Profile>> createProfile(
    std::string name, std::int64_t priority, AppState::PeripheralList peripherals,
    std::optional<std::vector<ApplicationRule>> rules) {
    // Awaited first: the step describes the profile as stored, with the id storage gave it.
    auto created = co_await AppState::instance().createProfile(std::move(name), priority,
                                                               std::move(peripherals));
    UndoStep step;
    step.description = quoted(created->name()) + " created";
    // A null before and a snapshot after: undoing removes the profile.
    step.profile = ProfileChange{created->id(), nullptr, snapshot(*created), {}, {}};
    if (rules) {
        const auto access = UndoHistory::instance().profileRules();
        // An id a deleted profile had may come back: whatever it left goes.
        if (access.read(created->id()) != *rules) access.write(created->id(), *rules);
        // Rules before are empty, so an undo clears the rules this creation wrote.
        step.profile->rulesBefore = std::vector<ApplicationRule>{};
        step.profile->rulesAfter = std::move(rules);
    }
    step.selectedBefore = step.selectedAfter = selectedId();
    UndoHistory::instance().record(std::move(step));
    co_return created;
}

orrisk::Task<std::shared_ptr<orrisk::Profile>> saveProfile(
    std::int64_t id, std::string name, std::int64_t priority, bool fromDevices,
    AppState::PeripheralList devices, std::vector<std::string> removedIds,
    std::optional<std::vector<ApplicationRule>> rules) {
    std::shared_ptr<const orrisk::Profile> before;
    // The profile as stored when the save reads it under the lock: what an undo puts back.
    const auto seeBefore = [&before, id](const AppState::ProfileList& stored) {
        for (const auto& profile : stored) {
            // AppState::saveProfile calls this. If no stored profile has this id, `before` stays
            // null and no step is recorded.
            if (profile->id() == id) before = snapshot(*profile);
        }
    };
    auto saved = co_await AppState::instance().saveProfile(
        id, std::move(name), priority, fromDevices, std::move(devices), std::move(removedIds),
        seeBefore);
    std::optional<std::vector<ApplicationRule>> rulesBefore;
    if (rules) {
        const auto access = UndoHistory::instance().profileRules();
        // Read before writing, so an undo can restore it.
        rulesBefore = access.read(id);
        if (*rulesBefore != *rules) {
            access.write(id, *rules);
        } else {
            rules.reset();
            rulesBefore.reset();
        }
    }
    // A step needs a change in the profile's text or in its rules. For example, the same text with
    // the rules going from one program to two still gives "… saved".
    if (before != nullptr && (before->toString() != saved->toString() || rules)) {
        UndoStep step;
        // A new name gives, for example: Profile "Old" renamed to "New".
        step.description = before->name() != saved->name()
                               ? quoted(before->name()) + " renamed to \"" + saved->name() + "\""
                               : quoted(saved->name()) + " saved";
        step.profile = ProfileChange{id, before, snapshot(*saved), std::move(rulesBefore),
                                     std::move(rules)};
        step.selectedBefore = step.selectedAfter = selectedId();
        UndoHistory::instance().record(std::move(step));
    }
    co_return saved;
}

orrisk::Task<void> deleteProfile(std::shared_ptr<const orrisk::Profile> profile) {
    // Held for the whole function, across the read below and the deletion, through to the step.
    const auto guard = manager().profilesLock().hold();
    // As stored now: an undo brings back this text, with its id, name, priority and devices.
    std::shared_ptr<const orrisk::Profile> before;
    for (const auto& stored : co_await manager().getProfiles()) {
        if (stored->id() == profile->id()) before = snapshot(*stored);
    }
    // And the programs it follows, which the deletion takes from the program settings.
    UndoHistory& history = UndoHistory::instance();
    std::optional<std::vector<ApplicationRule>> rulesBefore;
    // Rules are read only when UndoHistory has a rules access set; otherwise the step carries no
    // rules part.
    if (before != nullptr && history.hasProfileRules()) {
        rulesBefore = history.profileRules().read(before->id());
        // An empty list is dropped, so a profile that followed no programs gives a step without
        // rules.
        if (rulesBefore->empty()) rulesBefore.reset();
    }
    co_await AppState::instance().deleteProfile(profile);
    // A profile not found in storage was still passed to the deletion, but there is nothing to
    // record.
    if (before == nullptr) co_return;
    UndoStep step;
    step.description = quoted(before->name()) + " deleted";
    // A null after: undoing stores `before` again under its old id.
    step.profile = ProfileChange{before->id(), before, nullptr, {}, {}};
    if (rulesBefore) {
        step.profile->rulesBefore = std::move(rulesBefore);
        step.profile->rulesAfter = std::vector<ApplicationRule>{};
    }
    step.selectedBefore = selectedId();
    // Deleted, it cannot stay selected: the reload that follows selects none.
    step.selectedAfter = step.selectedBefore == before->id() ? std::nullopt : step.selectedBefore;
    history.record(std::move(step));
}

}  // namespace veltrim::user_changes
