#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/app_state.h"
#include "application/application_rules.h"
#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"
#include "domain/profile/profile.h"
#include "utils/async/task.h"

// The user's own actions, each recorded in the undo history as one step. The screens call these
// where the user acts (a device page's control, "Set to default", a profile chip or the tray
// menu, the profile editor); the automatic re-applies (the device upkeep, reloads, rules) call
// the state and the manager directly and are never recorded.
namespace veltrim::user_changes {

// A change made on a device page (a slider's drag or key burst, a checkbox, a mode, a colour):
// the manager sets it at once and writes it 100 ms later; then the profile selected when the
// change was made records it (not waited for). A failure ends this operation. `pointerHeld`:
// made while the pointer is still pressed, so the gesture's next change joins this step.
orrisk::Task<void> changeDevice(std::shared_ptr<orrisk::Peripheral> peripheral,
                                std::shared_ptr<const orrisk::Configuration> configuration,
                                bool pointerHeld = false);

// "Set to default" for `peripheral`: AppState::updateCurrentProfileFor(peripheral, true).
orrisk::Task<void> setToDefault(std::shared_ptr<orrisk::Peripheral> peripheral);

// Runs `applyAndSelect`, which applies `profile` to the devices and selects it, and records what
// that changed on the connected devices and in the selection.
void applyProfile(const std::shared_ptr<orrisk::Profile>& profile,
                  const std::function<void()>& applyAndSelect);

// The profile editor's edits (AppState's, which see), each recorded once stored. None reloads:
// the caller does. `rules`, when given, are the programs the profile follows from now on (the
// program settings' part of the edit, put back with it by an undo); a deleted profile's programs
// come back with it.
orrisk::Task<std::shared_ptr<orrisk::Profile>> createProfile(
    std::string name, std::int64_t priority, AppState::PeripheralList peripherals,
    std::optional<std::vector<ApplicationRule>> rules = std::nullopt);
orrisk::Task<std::shared_ptr<orrisk::Profile>> saveProfile(
    std::int64_t id, std::string name, std::int64_t priority, bool fromDevices,
    AppState::PeripheralList devices, std::vector<std::string> removedIds,
    std::optional<std::vector<ApplicationRule>> rules = std::nullopt);
orrisk::Task<void> deleteProfile(std::shared_ptr<const orrisk::Profile> profile);

}  // namespace veltrim::user_changes
