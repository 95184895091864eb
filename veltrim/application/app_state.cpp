/*
 * Keeps the application's shared view of the connected peripherals and the stored profiles, and
 * the current selection in each, as one process-wide object. Reads, saves and deletions go through
 * the global peripherals manager; methods that read then write the stored profiles hold its
 * profiles lock across their awaits, so another writer cannot slip in between. Both lists are held
 * through shared pointers and are replaced whole on each load; the selections are indexes into
 * them, with -1 meaning none. After a change, registered listeners are called in registration
 * order so the screens can redraw.
 */
#include "application/app_state.h"

#include <algorithm>
#include <string>

#include "application/change_text.h"
#include "application/manager_access.h"
#include "application/peripherals_manager.h"
#include "utils/errors.h"
#include "utils/limits.h"

namespace veltrim {

namespace {

// A function-local static, so instance() and resetForTesting() share one slot that lives until the
// program ends.
std::unique_ptr<AppState>& instanceSlot() {
    static std::unique_ptr<AppState> slot;
    return slot;
}

// The element at `index`, or null when the index designates none.
template <typename List>
typename List::value_type elementAt(const std::shared_ptr<List>& list, std::int64_t index) {
    // A null list, the index -1 used for no selection, and any index past the end all give null
    // instead of throwing.
    if (list == nullptr || index < 0 || index >= static_cast<std::int64_t>(list->size())) {
        return nullptr;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

// Gives -1 for a null or empty list, so any selection index compared against it is out of range;
// e.g. 3 profiles give 2.
template <typename List>
std::int64_t lastPosition(const std::shared_ptr<List>& list) {
    return list == nullptr ? -1 : static_cast<std::int64_t>(list->size()) - 1;
}

}  // namespace

// Every manager call in this file goes through here, so each throws NotInitializedError until the
// global manager pointer is set.
orrisk::PeripheralsManager& manager() {
    if (orrisk::peripheralsManager == nullptr) {
        throw orrisk::NotInitializedError("The peripherals manager has not been created");
    }
    return *orrisk::peripheralsManager;
}

// Created on the first call; each later call returns that same object until resetForTesting()
// replaces it.
AppState& AppState::instance() {
    auto& slot = instanceSlot();
    if (slot == nullptr) slot.reset(new AppState());
    return *slot;
}

// Destroys the previous object, so an AppState& obtained earlier must not be used afterwards;
// fetch it again through instance().
void AppState::resetForTesting() {
    instanceSlot().reset(new AppState());
}

// Loads both lists, picks the first unlocked profile in priority order, applies it to the devices
// and saves it when the stored copy differs.
orrisk::Task<void> AppState::init(bool profiles) {
    // The personal profile below is made from this read and saved: nobody may change the
    // profiles in between.
    _peripherals = manager().getPeripherals();
    // The guard lives to the end of the coroutine, covering every await below, including the final
    // save.
    const auto guard = manager().profilesLock().hold();
    _replaceProfiles(co_await manager().getProfiles());
    // A false `profiles` argument turns on single-profile mode, the only mode in which a personal
    // profile may be added.
    _singleProfile = !profiles;
    // With no devices the peripheral selection is left as it was.
    if (!_peripherals->empty()) _selectedPeripheralIndex = 0;
    _maybeAddAndSelectPersonalProfile();

    // The list is sorted by ascending priority at this point, so this finds the lowest-priority
    // unlocked profile.
    const auto firstUnlocked =
        std::find_if(_profiles->begin(), _profiles->end(),
                     [](const auto& profile) { return !profile->isLocked(); });
    // With every profile locked, the first one is selected and applied but never saved, since
    // locked profiles are not written.
    if (firstUnlocked == _profiles->end()) {
        if (!_profiles->empty()) {
            _selectedProfileIndex = 0;
            manager().applyProfile(*_profiles->front());
        }
        co_return;
    }
    const std::shared_ptr<orrisk::Profile> profile = *firstUnlocked;
    _selectedProfileIndex = firstUnlocked - _profiles->begin();
    manager().applyProfile(*profile);
    // Only the personal profile made above is new; a stored one is saved back only when its
    // reading changed it, which the read itself did.
    if (!manager().isStoredAsIs(*profile)) co_await manager().saveProfile(profile);
}

// On success both lists are replaced; a peripheral read failure still updates _peripherals before
// the error goes on, and profiles are then not read.
orrisk::Task<void> AppState::_load(bool applySelected) {
    try {
        _peripherals = manager().getPeripherals();
    } catch (...) {
        _takeReadablePeripherals();
        throw;
    }
    auto profiles = co_await manager().getProfiles();
    _replaceProfiles(std::move(profiles), applySelected);
}

void AppState::_takeReadablePeripherals() {
    // A listing that failed part way left the manager holding the devices listed so far: the
    // screens must show none that it no longer holds, and only those read whole.
    const auto& connected = manager().connectedPeripherals();
    // The same list object as the one held means nothing new to show.
    if (connected == nullptr || connected == _peripherals) return;
    auto readable = std::make_shared<PeripheralList>();
    for (const auto& peripheral : *connected) {
        // A device is kept only with both its configuration and its options readable; the rest are
        // dropped, not shown half-read.
        if (peripheral->hasConfiguration() && peripheral->hasConfigurationOptions()) {
            readable->push_back(peripheral);
        }
    }
    _peripherals = std::move(readable);
}

void AppState::_replaceProfiles(ProfileList profiles, bool applySelected) {
    // The selection is a position in the old list: read its identifier before the list goes.
    const auto selected = selectedProfile();
    const std::optional<std::int64_t> selectedId =
        selected != nullptr ? std::optional(selected->id()) : std::nullopt;
    _profiles = std::make_shared<ProfileList>(std::move(profiles));
    _sortProfiles(selectedId, applySelected);
}

void AppState::_sortProfiles(std::optional<std::int64_t> selectedId, bool applySelected) {
    // Ascending priority; being stable, profiles of equal priority keep the order the manager
    // returned. maxProfilePriority() relies on the last element being the highest.
    std::stable_sort(_profiles->begin(), _profiles->end(),
                     [](const auto& a, const auto& b) { return a->priority() < b->priority(); });
    // The selection is found again by id, not by position, since sorting and reloading move
    // profiles; e.g. id 7 at index 0 before may sit at index 2 now.
    _selectedProfileIndex = -1;
    if (selectedId) {
        const auto found =
            std::find_if(_profiles->begin(), _profiles->end(),
                         [&](const auto& profile) { return profile->id() == *selectedId; });
        if (found != _profiles->end()) _selectedProfileIndex = found - _profiles->begin();
    }
    // A selection that did not survive the reload also clears the automatic flag.
    if (_selectedProfileIndex < 0) _selectedAutomatically = false;
    // Keeps the devices on the selected profile after every reload of our own.
    if (!applySelected) return;
    if (const auto profile = selectedProfile()) manager().applyProfile(*profile);
}

// Reloads profiles only, or devices and profiles, then trims selections and notifies, so the
// screens never hold an index past the end of a list.
orrisk::Task<void> AppState::reload(bool profilesOnly, bool applySelected) {
    const auto peripheralsBefore = _peripherals;
    std::exception_ptr failure;
    try {
        if (profilesOnly) {
            auto profiles = co_await manager().getProfiles();
            _replaceProfiles(std::move(profiles), applySelected);
        } else {
            co_await _load(applySelected);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Positions that no longer fit are cleared; none is chosen here.
    if (_selectedPeripheralIndex > lastPosition(_peripherals)) _selectedPeripheralIndex = -1;
    if (_selectedProfileIndex > lastPosition(_profiles)) _selectedProfileIndex = -1;
    // A failed reload that changed nothing shown notifies nobody; one that did (a listing that
    // failed part way) lets the screens follow before the failure goes on to the caller.
    if (!failure || _peripherals != peripheralsBefore) notifyListeners();
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<orrisk::Peripheral> AppState::selectedPeripheral() const {
    return elementAt(_peripherals, _selectedPeripheralIndex);
}

// Matches by value equality, not by pointer; a device not in the list clears the selection, and
// listeners are called either way.
void AppState::setSelectedPeripheral(const orrisk::Peripheral& peripheral) {
    _selectedPeripheralIndex = -1;
    if (_peripherals != nullptr) {
        const auto found = std::find_if(_peripherals->begin(), _peripherals->end(),
                                        [&](const auto& p) { return *p == peripheral; });
        if (found != _peripherals->end()) _selectedPeripheralIndex = found - _peripherals->begin();
    }
    notifyListeners();
}

std::shared_ptr<orrisk::Profile> AppState::selectedProfile() const {
    return elementAt(_profiles, _selectedProfileIndex);
}

void AppState::setSelectedProfile(const std::shared_ptr<orrisk::Profile>& profile,
                                  bool automatically) {
    _selectedProfileIndex = -1;
    // Clearing the selection with null never counts as automatic.
    _selectedAutomatically = automatically && profile != nullptr;
    if (profile != nullptr && _profiles != nullptr) {
        const auto found = std::find_if(_profiles->begin(), _profiles->end(),
                                        [&](const auto& p) { return *p == *profile; });
        if (found != _profiles->end()) _selectedProfileIndex = found - _profiles->begin();
    }
    notifyListeners();
}

// Records a device's configuration into the selected profile (or the given one) and, for
// toDefault, first writes the first profile's entry to the device.
orrisk::Task<void> AppState::updateCurrentProfileFor(std::shared_ptr<orrisk::Peripheral> peripheral,
                                                     bool toDefault,
                                                     std::shared_ptr<orrisk::Profile> profile) {
    // The profile that was selected when the change was made records it; the list's own object
    // of that id, when a reload replaced the one the caller holds.
    std::shared_ptr<orrisk::Profile> selected = profile != nullptr ? profile : selectedProfile();
    // When two listed profiles share the id, the last one wins.
    if (profile != nullptr && _profiles != nullptr) {
        for (const auto& listed : *_profiles) {
            if (listed->id() == profile->id()) selected = listed;
        }
    }
    std::exception_ptr failure;
    try {
        // Nothing is recorded with no profiles, no selection or a locked profile, but listeners
        // are still called below.
        if (_profiles != nullptr && !_profiles->empty() && selected != nullptr &&
            !selected->isLocked()) {
            std::shared_ptr<const orrisk::Configuration> configuration;
            if (toDefault) {
                // Front is the lowest-priority profile after sorting; if it has no entry for this
                // device, nothing is written or recorded.
                configuration = _profiles->front()->peripherals().find(*peripheral);
                // Written first: a write the device refused is not recorded.
                if (configuration != nullptr) {
                    co_await manager().update(peripheral, configuration,
                                              orrisk::PeripheralsManager::Source::profile);
                }
            } else if (!peripheral->configurationDrawn()) {
                configuration = peripheral->requireConfiguration();
            }
            if (configuration != nullptr) co_await _record(selected, peripheral, configuration);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on success, on failure and when nothing was recorded, so the screens always match the
    // state left behind.
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
}

// Sets or, for a null configuration, removes a device's entry in the stored profile, then mirrors
// it into the in-memory one only once the store holds it.
orrisk::Task<void> AppState::_record(std::shared_ptr<orrisk::Profile> inMemory,
                                     std::shared_ptr<orrisk::Peripheral> peripheral,
                                     std::shared_ptr<const orrisk::Configuration> configuration,
                                     std::shared_ptr<const orrisk::Configuration> leaving) {
    const auto guard = manager().profilesLock().hold();
    const auto stored = co_await manager().getProfiles();
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const auto& p) { return p->id() == inMemory->id(); });
    // Deleted or locked by another program meanwhile: recording would bring it back.
    if (found == stored.end() || (*found)->isLocked()) co_return;
    if (leaving != nullptr && configuration != nullptr) {
        // Only what the step changed; what another program recorded since stays.
        if (const auto now = (*found)->peripherals().find(*peripheral)) {
            // With `leaving` the state before the step and `configuration` the state after it, the
            // merge applies that step to what is stored now.
            configuration = withChangesOf(now, leaving, configuration);
        }
    }
    const auto put = [&](orrisk::Profile& profile) {
        if (configuration != nullptr) {
            profile.peripherals().set(peripheral, configuration);
        } else {
            profile.peripherals().remove(*peripheral);
        }
    };
    // The stored copy is changed first; the in-memory profile follows only after the store is
    // known to match.
    put(**found);
    // Already so (an entry put back that nothing had changed): nothing to write.
    if (manager().isStoredAsIs(**found)) {
        put(*inMemory);
        co_return;
    }
    // A refused save throws before the in-memory profile is touched, so it keeps showing what is
    // actually stored.
    if (!co_await manager().saveProfile(*found)) {
        throw orrisk::Exception("The profile \"" + inMemory->name() +
                                "\" could not be saved; the change was not recorded");
    }
    put(*inMemory);
}

// Records an entry back into the listed profile with that id; an unknown or locked profile is
// skipped without error.
orrisk::Task<void> AppState::restoreEntry(
    std::int64_t profileId, std::shared_ptr<orrisk::Peripheral> peripheral,
    std::shared_ptr<const orrisk::Configuration> configuration,
    std::shared_ptr<const orrisk::Configuration> leaving) {
    std::shared_ptr<orrisk::Profile> listed;
    if (_profiles != nullptr) {
        for (const auto& profile : *_profiles) {
            if (profile->id() == profileId) listed = profile;
        }
    }
    std::exception_ptr failure;
    try {
        if (listed != nullptr && !listed->isLocked()) {
            co_await _record(listed, std::move(peripheral), std::move(configuration),
                             std::move(leaving));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
}

// Normally one above the highest id; e.g. ids 1, 4, 9 give 10. An empty list gives 1.
std::int64_t AppState::nextProfileId(const ProfileList& profiles) {
    std::int64_t max = 0;
    for (const auto& profile : profiles) max = std::max(max, profile->id());
    if (max < orrisk::limits::kMaxProfileId) return max + 1;
    // The top of the range is taken: the lowest id that no profile holds.
    std::vector<std::int64_t> ids;
    for (const auto& profile : profiles) ids.push_back(profile->id());
    std::sort(ids.begin(), ids.end());
    // Scans the sorted ids from 1; e.g. 1, 2, 4 move the candidate to 2, then 3, and 4 > 3 stops
    // at 3. Duplicates and ids below 1 never raise it.
    std::int64_t candidate = 1;
    for (const auto id : ids) {
        if (id > candidate) break;
        if (id == candidate) ++candidate;
    }
    if (candidate > orrisk::limits::kMaxProfileId) {
        throw orrisk::RangeError("Every profile id from 0 to " +
                                 std::to_string(orrisk::limits::kMaxProfileId) + " is taken");
    }
    return candidate;
}

orrisk::Task<std::shared_ptr<orrisk::Profile>> AppState::createProfile(
    std::string name, std::optional<std::int64_t> priority, PeripheralList peripherals,
    std::function<void(const ProfileList& stored)> check) {
    // Bad input throws here, before the lock is taken or anything is read.
    orrisk::limits::checkProfileName(name);
    if (priority) orrisk::limits::checkPriority(*priority);
    const auto guard = manager().profilesLock().hold();
    const ProfileList stored = co_await manager().getProfiles();
    // The caller's check sees the list as stored under the lock and can abort the creation by
    // throwing.
    if (check) check(stored);
    if (!priority) {
        // Starts from 0, so e.g. priorities 3 and 7 give 8, and an empty store gives 1.
        std::int64_t highest = 0;
        for (const auto& profile : stored) highest = std::max(highest, profile->priority());
        if (highest >= orrisk::limits::kMaxPriority) {
            throw orrisk::RangeError("No priority is left above " + std::to_string(highest) +
                                     "; give one from " +
                                     std::to_string(orrisk::limits::kMinPriority) + " to " +
                                     std::to_string(orrisk::limits::kMaxPriority));
        }
        priority = highest + 1;
    }
    // The id comes from the stored list read under the lock, so profiles added by other programs
    // since the last reload are counted.
    auto profile = orrisk::Profile::fromPeripherals(nextProfileId(stored), std::move(name),
                                                    peripherals, *priority);
    if (!co_await manager().saveProfile(profile)) {
        throw orrisk::Exception("The device library did not store the profile \"" +
                                profile->name() + "\"");
    }
    co_return profile;
}

orrisk::Task<std::shared_ptr<orrisk::Profile>> AppState::saveProfile(
    std::int64_t id, std::string name, std::int64_t priority, bool fromDevices,
    PeripheralList devices, std::vector<std::string> removedIds,
    std::function<void(const ProfileList& stored)> check) {
    orrisk::limits::checkProfileName(name);
    orrisk::limits::checkPriority(priority);
    // The profile is rebuilt from the stored copy read under this lock, not from the caller's, so
    // another program's deletion is caught below.
    const auto guard = manager().profilesLock().hold();
    const ProfileList stored = co_await manager().getProfiles();
    if (check) check(stored);
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const auto& p) { return p->id() == id; });
    if (found == stored.end()) {
        throw orrisk::Exception("The profile \"" + name +
                                "\" was deleted by another program meanwhile; nothing was saved");
    }
    const orrisk::PeripheralConfigurationMap& storedEntries = (*found)->peripherals();
    orrisk::PeripheralConfigurationMap entries;
    if (fromDevices) {
        for (const auto& peripheral : devices) {
            // For a device where configurationDrawn() is true the stored entry is reused; when
            // none is stored, the device is left out.
            auto configuration = peripheral->configurationDrawn()
                                     ? storedEntries.find(*peripheral)
                                     : peripheral->requireConfiguration();
            if (configuration != nullptr) entries.set(peripheral, std::move(configuration));
        }
    } else {
        // Keeps every stored entry except those whose device id is in removedIds.
        for (const auto& [peripheral, configuration] : storedEntries) {
            if (std::find(removedIds.begin(), removedIds.end(), peripheral->id()) ==
                removedIds.end()) {
                entries.set(peripheral, configuration);
            }
        }
    }
    // The lock flag comes from the stored profile, so saving never changes it.
    auto profile = std::make_shared<orrisk::Profile>(id, std::move(name), priority,
                                                     (*found)->isLocked(), std::move(entries));
    if (!co_await manager().saveProfile(profile)) {
        throw orrisk::Exception("The device library did not store the profile \"" +
                                profile->name() + "\"");
    }
    co_return profile;
}

// Deletes under the profiles lock; the lists here are not updated, and the deletion callback runs
// only after the manager confirms it.
orrisk::Task<void> AppState::deleteProfile(std::shared_ptr<const orrisk::Profile> profile) {
    const auto guard = manager().profilesLock().hold();
    if (!co_await manager().deleteProfile(profile)) {
        throw orrisk::Exception("The device library did not delete the profile \"" +
                                profile->name() + "\"");
    }
    if (_profileDeleted) _profileDeleted(profile->id());
}

std::int64_t AppState::maxProfileId() const {
    // 0 for no profiles; otherwise the largest id, which may be negative if every id is.
    if (_profiles == nullptr || _profiles->empty()) return 0;
    std::int64_t max = _profiles->front()->id();
    for (const auto& profile : *_profiles) max = std::max(max, profile->id());
    return max;
}

std::int64_t AppState::maxProfilePriority() const {
    if (_profiles == nullptr || _profiles->empty()) return 0;
    // Relies on _sortProfiles having put the highest priority last.
    return _profiles->back()->priority();
}

// In single-profile mode, when no profile is unlocked, appends a personal profile built from the
// default profile's peripherals and selects it.
void AppState::_maybeAddAndSelectPersonalProfile() {
    if (_singleProfile != true) return;
    // all_of is true for an empty list, so an empty store also gets the personal profile.
    const bool allLocked = std::all_of(_profiles->begin(), _profiles->end(),
                                       [](const auto& profile) { return profile->isLocked(); });
    if (!allLocked) return;
    const auto defaultProfile = orrisk::Profile::fromDefault();
    // Id and priority are one above the current maximums, so the appended profile stays last in
    // priority order.
    auto personal = orrisk::Profile::fromPeripherals(maxProfileId() + 1, "My Profile",
                                                     defaultProfile->peripheralsList(),
                                                     maxProfilePriority() + 1);
    _profiles->push_back(std::move(personal));
    _selectedProfileIndex = lastPosition(_profiles);
}

AppState::ListenerToken AppState::addListener(Listener listener) {
    // Tokens only increase, so a removed listener's token is never handed out again by this
    // object.
    const ListenerToken token = _nextToken++;
    _listeners.emplace_back(token, std::move(listener));
    return token;
}

void AppState::removeListener(ListenerToken token) {
    const auto found = std::find_if(_listeners.begin(), _listeners.end(),
                                    [&](const auto& entry) { return entry.first == token; });
    // An unknown or already removed token is ignored.
    if (found != _listeners.end()) _listeners.erase(found);
}

// Calls each listener in registration order; any add or remove during a call makes the next check
// throw after that listener returns.
void AppState::notifyListeners() {
    const std::size_t count = _listeners.size();
    auto check = [&] {
        if (_listeners.size() != count) {
            throw orrisk::ConcurrentModificationError(
                "The listeners changed while they were being notified (" + std::to_string(count) +
                " before, " + std::to_string(_listeners.size()) + " now)");
        }
    };
    // Iterates by index over the count taken at the start, so the loop never reads past a list
    // that shrank.
    for (std::size_t i = 0; i < count; ++i) {
        check();
        // A copy: the listener may remove its own entry, which must not destroy it mid-call.
        const Listener listener = _listeners[i].second;
        listener();
    }
    check();
}

}  // namespace veltrim
