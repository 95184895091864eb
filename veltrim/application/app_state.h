#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/peripherals/peripheral.h"
#include "domain/profile/profile.h"
#include "utils/async/task.h"

namespace orrisk {
class PeripheralsManager;
}

namespace veltrim {

// What the screens show: the connected peripherals, the profiles by priority, the two selections
// and whether one personal profile is used. One instance; it reaches the devices through the
// global orrisk::peripheralsManager. Everything runs on the UI thread.
class AppState {
public:
    using PeripheralList = std::vector<std::shared_ptr<orrisk::Peripheral>>;
    using ProfileList = std::vector<std::shared_ptr<orrisk::Profile>>;
    using Listener = std::function<void()>;
    using ListenerToken = std::uint64_t;

    static AppState& instance();

    // Loads peripherals and profiles, selects the first peripheral and a profile and applies it.
    // Does not notify.
    orrisk::Task<void> init(bool profiles);
    // Reloads the profiles (and with !profilesOnly the peripherals), keeps the selections that
    // still fit, sets the devices to the selected profile again unless !applySelected (another
    // program changed them: the window only shows what it did), then notifies. A listing that
    // fails part way leaves the peripherals that the manager holds and could read whole
    // (notified), then the failure goes on.
    orrisk::Task<void> reload(bool profilesOnly = false, bool applySelected = true);

    // The same list objects the loads produced; null before the first load.
    const std::shared_ptr<PeripheralList>& peripherals() const { return _peripherals; }
    const std::shared_ptr<ProfileList>& profiles() const { return _profiles; }
    // Unset before init.
    std::optional<bool> singleProfile() const { return _singleProfile; }

    std::shared_ptr<orrisk::Peripheral> selectedPeripheral() const;
    // Selects the first equal peripheral (same id and name), none if absent; notifies.
    void setSelectedPeripheral(const orrisk::Peripheral& peripheral);
    std::shared_ptr<orrisk::Profile> selectedProfile() const;
    // Selects the first profile with the same id; null selects none. Notifies; applies nothing.
    // `automatically`: chosen for the program in front, not by the user (the window marks it);
    // kept while the same profile stays selected through reloads.
    void setSelectedProfile(const std::shared_ptr<orrisk::Profile>& profile,
                            bool automatically = false);
    bool selectedAutomatically() const { return _selectedAutomatically && selectedProfile(); }

    // Records the peripheral's configuration (with toDefault: the first profile's one, which is
    // first written to the device) in the selected profile and saves it, unless the selected
    // profile is locked or none is selected. `profile`, when given, is the profile that was
    // selected when the user made the change: it records it in place of the one selected now.
    // Settings that could not be read, or a write that the device refused, are never recorded
    // (the refusal is rethrown). Always notifies at the end.
    orrisk::Task<void> updateCurrentProfileFor(std::shared_ptr<orrisk::Peripheral> peripheral,
                                               bool toDefault = false,
                                               std::shared_ptr<orrisk::Profile> profile = nullptr);

    // Puts back the entry that profile `profileId` held for `peripheral` (null: it held none) in
    // the stored profile, read again under the lock, and in the list's object; not in a locked
    // profile or one deleted meanwhile. For undo and redo, which restore one entry and leave the
    // profile's others as another program may have changed them. With `leaving` (the entry the
    // step goes back from), only the settings that differ between it and `configuration` are put
    // back in the stored entry; the others stay as stored. Notifies at the end.
    orrisk::Task<void> restoreEntry(std::int64_t profileId,
                                    std::shared_ptr<orrisk::Peripheral> peripheral,
                                    std::shared_ptr<const orrisk::Configuration> configuration,
                                    std::shared_ptr<const orrisk::Configuration> leaving = nullptr);

    // The profile edits of the window and veltrimctl. Each runs under the profiles lock on the
    // profiles as stored now (read again inside it), so another program's change made meanwhile
    // is kept; a refused save or delete throws orrisk::Exception naming the profile. None
    // reloads: the caller does.
    //
    // A new profile of the peripherals' current settings (those that could be read): the next
    // free id, `priority` or one above the highest. `check` sees the stored profiles first and
    // may refuse by throwing (a name that is taken, say).
    orrisk::Task<std::shared_ptr<orrisk::Profile>> createProfile(
        std::string name, std::optional<std::int64_t> priority, PeripheralList peripherals,
        std::function<void(const ProfileList& stored)> check = {});
    // The editor's save of profile `id` with a new name and priority. With `fromDevices` (the
    // active profile) its entries become the current settings of `devices` (one whose settings
    // could not be read keeps its stored entry); otherwise the stored entries stay, less those
    // of the devices in `removedIds`. A profile deleted meanwhile is not brought back:
    // orrisk::Exception. `check` sees the stored profiles first, as createProfile's does.
    orrisk::Task<std::shared_ptr<orrisk::Profile>> saveProfile(
        std::int64_t id, std::string name, std::int64_t priority, bool fromDevices,
        PeripheralList devices, std::vector<std::string> removedIds,
        std::function<void(const ProfileList& stored)> check = {});
    orrisk::Task<void> deleteProfile(std::shared_ptr<const orrisk::Profile> profile);
    // Called with the id of each profile that deleteProfile removed (what is kept beside the
    // profile goes with it: the programs it follows).
    void setProfileDeletedHandler(std::function<void(std::int64_t id)> handler) {
        _profileDeleted = std::move(handler);
    }

    // The id a new profile gets among `profiles`: one above the highest, or when that would
    // leave the library's range, the lowest free one. RangeError when none is free.
    static std::int64_t nextProfileId(const ProfileList& profiles);

    // 0 without profiles.
    std::int64_t maxProfileId() const;
    // The last profile's priority (the largest while sorted); 0 without profiles.
    std::int64_t maxProfilePriority() const;

    // The token removes exactly this registration; the same function may be registered twice.
    ListenerToken addListener(Listener listener);
    // Does nothing for an unknown token.
    void removeListener(ListenerToken token);
    // Calls the listeners in registration order. A listener that adds or removes listeners makes
    // it stop with orrisk::ConcurrentModificationError.
    void notifyListeners();

    // Test-only: a fresh instance in place of the current one. Operations of the old instance
    // still pending must have finished (drain the scheduler first).
    static void resetForTesting();

    // The selection as positions, as kept internally; -1 for none.
    std::int64_t selectedPeripheralIndex() const { return _selectedPeripheralIndex; }
    std::int64_t selectedProfileIndex() const { return _selectedProfileIndex; }

private:
    AppState() = default;

    orrisk::Task<void> _load(bool applySelected);
    // After a listing that failed part way: the peripherals the manager holds that were read
    // whole.
    void _takeReadablePeripherals();
    // Stores `configuration` for `peripheral` (null: drops its entry) in the stored profile of
    // `inMemory`'s id (read again under the lock) and in `inMemory`; not when the profile was
    // deleted or locked meanwhile.
    orrisk::Task<void> _record(std::shared_ptr<orrisk::Profile> inMemory,
                               std::shared_ptr<orrisk::Peripheral> peripheral,
                               std::shared_ptr<const orrisk::Configuration> configuration,
                               std::shared_ptr<const orrisk::Configuration> leaving = nullptr);
    // Sets the profile list and sorts it, the selection following the identifier it had.
    void _replaceProfiles(ProfileList profiles, bool applySelected = true);
    // Sorts by priority, selects the profile with `selectedId` (none without one) and applies it.
    void _sortProfiles(std::optional<std::int64_t> selectedId, bool applySelected);
    void _maybeAddAndSelectPersonalProfile();

    std::optional<bool> _singleProfile;
    std::shared_ptr<PeripheralList> _peripherals;
    std::int64_t _selectedPeripheralIndex = -1;
    std::shared_ptr<ProfileList> _profiles;
    std::int64_t _selectedProfileIndex = -1;
    bool _selectedAutomatically = false;
    std::function<void(std::int64_t)> _profileDeleted;
    std::vector<std::pair<ListenerToken, Listener>> _listeners;
    ListenerToken _nextToken = 1;
};

}  // namespace veltrim
