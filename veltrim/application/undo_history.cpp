#include "application/undo_history.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "application/app_state.h"
#include "application/change_text.h"
#include "application/manager_access.h"
#include "application/peripherals_manager.h"
#include "application/program_settings.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

std::unique_ptr<UndoHistory>& historySlot() {
    static std::unique_ptr<UndoHistory> slot;
    return slot;
}

// The connected peripheral that is `device` (same kind, id and name), read whole; null when it is
// not connected now.
std::shared_ptr<orrisk::Peripheral> connectedAs(const orrisk::Peripheral& device) {
    const auto& peripherals = AppState::instance().peripherals();
    if (peripherals == nullptr) return nullptr;
    for (const auto& peripheral : *peripherals) {
        if (*peripheral == device && peripheral->type() == device.type() &&
            peripheral->hasConfiguration() && peripheral->hasConfigurationOptions()) {
            return peripheral;
        }
    }
    return nullptr;
}

bool sameStoredText(const std::shared_ptr<const orrisk::Profile>& a,
                    const std::shared_ptr<const orrisk::Profile>& b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->toString() == b->toString();
}

// Gives the stored profile `change.id` the text of one side of the edit, when the store still
// holds the other side: a profile that another program changed meanwhile is left as it is.
orrisk::Task<void> putProfile(ProfileChange change, bool forward) {
    const auto& expected = forward ? change.before : change.after;
    const auto& target = forward ? change.after : change.before;
    {
        const auto guard = manager().profilesLock().hold();
        const auto stored = co_await manager().getProfiles();
        std::shared_ptr<const orrisk::Profile> now;
        for (const auto& profile : stored) {
            if (profile->id() == change.id) now = profile;
        }
        if (!sameStoredText(now, expected)) {
            const auto& named = target != nullptr ? target : expected;
            throw orrisk::Exception("The profile \"" + (named ? named->name() : std::string()) +
                                    "\" was changed by another program meanwhile; it was left "
                                    "as it is");
        }
        if (target != nullptr && sameStoredText(now, target)) {
            // Only its programs changed: the store holds it as it should be.
        } else if (target != nullptr) {
            if (!co_await manager().saveProfile(target)) {
                throw orrisk::Exception("The device library did not store the profile \"" +
                                        target->name() + "\"");
            }
        } else if (now != nullptr) {
            if (!co_await manager().deleteProfile(now)) {
                throw orrisk::Exception("The device library did not delete the profile \"" +
                                        now->name() + "\"");
            }
        }
    }
    // The devices keep their settings, as the edit left them: only the profile's text goes back.
    co_await AppState::instance().reload(true, false);
}

// Selects the profile of `id` (none when unset or gone) unless it is selected already; applies
// nothing: the step's devices get their own settings.
void selectProfile(std::optional<std::int64_t> id) {
    AppState& state = AppState::instance();
    const auto current = state.selectedProfile();
    const std::optional<std::int64_t> currentId =
        current != nullptr ? std::optional(current->id()) : std::nullopt;
    if (currentId == id) return;
    std::shared_ptr<orrisk::Profile> found;
    if (id && state.profiles() != nullptr) {
        for (const auto& profile : *state.profiles()) {
            if (profile->id() == *id) found = profile;
        }
    }
    state.setSelectedProfile(found);
}

struct DeviceMove {
    std::shared_ptr<orrisk::Peripheral> peripheral;
    // The side the step goes to, and the side it leaves: only what differs between them is
    // put back, on the device and in the profile's entry.
    std::shared_ptr<const orrisk::Configuration> configuration;
    std::shared_ptr<const orrisk::Configuration> leaving;
    std::optional<std::int64_t> profileId;
    std::shared_ptr<const orrisk::Configuration> entry;
    std::shared_ptr<const orrisk::Configuration> entryLeaving;
};

}  // namespace

UndoHistory& UndoHistory::instance() {
    auto& slot = historySlot();
    if (slot == nullptr) slot = std::make_unique<UndoHistory>();
    return *slot;
}

void UndoHistory::resetForTesting() {
    historySlot() = std::make_unique<UndoHistory>();
}

ProfileRulesAccess UndoHistory::profileRules() const {
    if (hasProfileRules()) return _rules;
    ProfileRulesAccess access;
    access.read = [](std::int64_t id) {
        const auto rules = ProgramSettingsFile().load().settings.applicationRules;
        const auto found = rules.find(id);
        return found != rules.end() ? found->second : std::vector<ApplicationRule>{};
    };
    access.write = [](std::int64_t id, const std::vector<ApplicationRule>& rules) {
        ProgramSettingsFile().update([&](ProgramSettings& settings) {
            if (rules.empty()) {
                settings.applicationRules.erase(id);
            } else {
                settings.applicationRules[id] = rules;
            }
        });
    };
    return access;
}

bool UndoHistory::_joinOpenStep(UndoStep& step) {
    if (_done == 0 || _done != _steps.size()) return false;
    UndoStep& last = _steps.back().step;
    if (!last.open || last.devices.size() != 1 || step.devices.size() != 1 || last.profile ||
        step.profile || last.selectedAfter != step.selectedBefore) {
        return false;
    }
    DeviceChange& earlier = last.devices.front();
    const DeviceChange& later = step.devices.front();
    if (!(*earlier.device == *later.device) || earlier.device->type() != later.device->type() ||
        earlier.profileId != later.profileId) {
        return false;
    }
    earlier.after = later.after;
    earlier.entryAfter = later.entryAfter;
    last.selectedAfter = step.selectedAfter;
    last.open = step.open;
    last.description = describeChange(*earlier.before, *earlier.after);
    if (last.description.empty()) {
        // Dragged back to where the press began: nothing is left to undo.
        const std::string text = step.description;
        _steps.pop_back();
        --_done;
        _tell({Event::Kind::withdrawn, text, {}, false});
        return true;
    }
    _tell({Event::Kind::done, last.description, {}, false});
    return true;
}

void UndoHistory::record(UndoStep step) {
    const bool changesSomething = !step.devices.empty() || step.profile.has_value() ||
                                  step.selectedBefore != step.selectedAfter;
    if (!changesSomething) return;
    if (_joinOpenStep(step)) return;
    _steps.erase(_steps.begin() + static_cast<std::ptrdiff_t>(_done), _steps.end());
    _steps.push_back({_nextSerial++, std::move(step)});
    while (_steps.size() > kMaxSteps) _steps.pop_front();
    _done = _steps.size();
    _tell({Event::Kind::done, _steps.back().step.description, {}, false});
}

void UndoHistory::closeOpenStep() {
    if (!_steps.empty()) _steps.back().step.open = false;
}

const UndoStep* UndoHistory::nextUndo() const {
    return canUndo() ? &_steps[_done - 1].step : nullptr;
}

const UndoStep* UndoHistory::nextRedo() const {
    return canRedo() ? &_steps[_done].step : nullptr;
}

orrisk::Task<void> UndoHistory::undo() {
    return _step(false);
}

orrisk::Task<void> UndoHistory::redo() {
    return _step(true);
}

void UndoHistory::_tell(Event event) const {
    if (_listener) _listener(event);
}

void UndoHistory::_drop(std::uint64_t serial) {
    const auto found = std::find_if(_steps.begin(), _steps.end(),
                                    [&](const Entry& entry) { return entry.serial == serial; });
    if (found == _steps.end()) return;
    if (static_cast<std::size_t>(found - _steps.begin()) < _done) --_done;
    _steps.erase(found);
}

orrisk::Task<void> UndoHistory::_step(bool forward) {
    if (forward ? !canRedo() : !canUndo()) co_return;
    // A copy: the history may change while the writes are waited for.
    const Entry entry = _steps[forward ? _done : _done - 1];
    const UndoStep& step = entry.step;

    std::vector<DeviceMove> moves;
    std::vector<std::string> notConnected;
    for (const DeviceChange& part : step.devices) {
        const auto& configuration = forward ? part.after : part.before;
        // Settings that were never read from the device cannot be put back.
        if (configuration == nullptr || configuration->isDrawn()) continue;
        auto peripheral = connectedAs(*part.device);
        if (peripheral == nullptr) {
            notConnected.push_back(part.device->name());
            continue;
        }
        moves.push_back({std::move(peripheral), configuration, forward ? part.before : part.after,
                         part.profileId, forward ? part.entryAfter : part.entryBefore,
                         forward ? part.entryBefore : part.entryAfter});
    }
    const bool selects = step.selectedBefore != step.selectedAfter;
    if (moves.empty() && !step.profile && !selects && !notConnected.empty()) {
        // Nothing of it is left to do: its devices are gone.
        _drop(entry.serial);
        _tell({Event::Kind::skipped, step.description, std::move(notConnected), forward});
        co_return;
    }
    forward ? ++_done : --_done;
    _tell({forward ? Event::Kind::redone : Event::Kind::undone, step.description, notConnected,
           forward});

    if (step.profile) {
        try {
            co_await putProfile(*step.profile, forward);
            const auto& rules = forward ? step.profile->rulesAfter : step.profile->rulesBefore;
            const auto& left = forward ? step.profile->rulesBefore : step.profile->rulesAfter;
            if (rules) {
                // Only the edit goes back: another program's changes of the list since stay.
                const auto access = profileRules();
                access.write(step.profile->id,
                             withRulesEdit(access.read(step.profile->id),
                                           left.value_or(std::vector<ApplicationRule>{}), *rules));
            }
        } catch (...) {
            // It no longer fits the store: neither way would.
            _drop(entry.serial);
            throw;
        }
    }
    // The profile in use is no longer the one the step left (the program in front chose another
    // since, which is no step of its own): only the recording profile's entry goes back, and
    // the devices and the selection stay with the profile in use.
    const auto selectedNow = AppState::instance().selectedProfile();
    const std::optional<std::int64_t> inUse =
        selectedNow != nullptr ? std::optional(selectedNow->id()) : std::nullopt;
    if (!selects && inUse != (forward ? step.selectedBefore : step.selectedAfter)) {
        std::exception_ptr failure;
        for (const DeviceMove& planned : moves) {
            if (!planned.profileId) continue;
            try {
                co_await AppState::instance().restoreEntry(*planned.profileId, planned.peripheral,
                                                           planned.entry, planned.entryLeaving);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    selectProfile(forward ? step.selectedAfter : step.selectedBefore);
    // One device's change is shown as it goes back: its page comes up.
    if (moves.size() == 1) {
        AppState& state = AppState::instance();
        if (state.selectedPeripheral() != moves.front().peripheral) {
            state.setSelectedPeripheral(*moves.front().peripheral);
        }
    }

    std::exception_ptr failure;
    std::vector<std::pair<const DeviceMove*, orrisk::Task<bool>>> writes;
    for (const DeviceMove& planned : moves) {
        try {
            // The settings the step changed, on what the device holds now: another program
            // (veltrimctl) may have changed the others since, and keeps them.
            const auto current = planned.peripheral->config();
            auto configuration = sharingUnchangedParts(
                current, withChangesOf(current, planned.leaving, planned.configuration));
            writes.emplace_back(&planned,
                                manager().update(planned.peripheral, std::move(configuration),
                                                 orrisk::PeripheralsManager::Source::profile));
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // The screens show the settings now, as they do a user's change; the writes follow.
    if (!moves.empty()) AppState::instance().notifyListeners();
    for (auto& [planned, write] : writes) {
        try {
            co_await std::move(write);
            if (planned->profileId) {
                co_await AppState::instance().restoreEntry(*planned->profileId, planned->peripheral,
                                                           planned->entry, planned->entryLeaving);
            }
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace veltrim
