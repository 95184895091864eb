#include "application/app_state.h"

#include <algorithm>
#include <string>

#include "application/peripherals_manager.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

std::unique_ptr<AppState>& instanceSlot() {
    static std::unique_ptr<AppState> slot;
    return slot;
}

orrisk::PeripheralsManager& manager() {
    if (orrisk::peripheralsManager == nullptr) {
        throw orrisk::NotInitializedError("The peripherals manager has not been created");
    }
    return *orrisk::peripheralsManager;
}

// The element at `index`, or null when the index designates none.
template <typename List>
typename List::value_type elementAt(const std::shared_ptr<List>& list, std::int64_t index) {
    if (list == nullptr || index < 0 || index >= static_cast<std::int64_t>(list->size())) {
        return nullptr;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

template <typename List>
std::int64_t lastPosition(const std::shared_ptr<List>& list) {
    return list == nullptr ? -1 : static_cast<std::int64_t>(list->size()) - 1;
}

}  // namespace

AppState& AppState::instance() {
    auto& slot = instanceSlot();
    if (slot == nullptr) slot.reset(new AppState());
    return *slot;
}

void AppState::resetForTesting() {
    instanceSlot().reset(new AppState());
}

orrisk::Task<void> AppState::init(bool profiles) {
    co_await _load();
    _singleProfile = !profiles;
    if (!_peripherals->empty()) _selectedPeripheralIndex = 0;
    _maybeAddAndSelectPersonalProfile();

    const auto firstUnlocked =
        std::find_if(_profiles->begin(), _profiles->end(),
                     [](const auto& profile) { return !profile->isLocked(); });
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
    co_await manager().saveProfile(profile);
}

orrisk::Task<void> AppState::_load() {
    _peripherals = manager().getPeripherals();
    auto profiles = co_await manager().getProfiles();
    _replaceProfiles(std::move(profiles));
}

void AppState::_replaceProfiles(ProfileList profiles) {
    // The selection is a position in the old list: read its identifier before the list goes.
    const auto selected = selectedProfile();
    const std::optional<std::int64_t> selectedId =
        selected != nullptr ? std::optional(selected->id()) : std::nullopt;
    _profiles = std::make_shared<ProfileList>(std::move(profiles));
    _sortProfiles(selectedId);
}

void AppState::_sortProfiles(std::optional<std::int64_t> selectedId) {
    std::stable_sort(_profiles->begin(), _profiles->end(),
                     [](const auto& a, const auto& b) { return a->priority() < b->priority(); });
    _selectedProfileIndex = -1;
    if (selectedId) {
        const auto found =
            std::find_if(_profiles->begin(), _profiles->end(),
                         [&](const auto& profile) { return profile->id() == *selectedId; });
        if (found != _profiles->end()) _selectedProfileIndex = found - _profiles->begin();
    }
    // Keeps the devices on the selected profile after every reload.
    if (const auto profile = selectedProfile()) manager().applyProfile(*profile);
}

orrisk::Task<void> AppState::reload(bool profilesOnly) {
    if (profilesOnly) {
        auto profiles = co_await manager().getProfiles();
        _replaceProfiles(std::move(profiles));
    } else {
        co_await _load();
    }
    // Positions that no longer fit are cleared; none is chosen here.
    if (_selectedPeripheralIndex > lastPosition(_peripherals)) _selectedPeripheralIndex = -1;
    if (_selectedProfileIndex > lastPosition(_profiles)) _selectedProfileIndex = -1;
    notifyListeners();
}

std::shared_ptr<orrisk::Peripheral> AppState::selectedPeripheral() const {
    return elementAt(_peripherals, _selectedPeripheralIndex);
}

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

void AppState::setSelectedProfile(const std::shared_ptr<orrisk::Profile>& profile) {
    _selectedProfileIndex = -1;
    if (profile != nullptr && _profiles != nullptr) {
        const auto found = std::find_if(_profiles->begin(), _profiles->end(),
                                        [&](const auto& p) { return *p == *profile; });
        if (found != _profiles->end()) _selectedProfileIndex = found - _profiles->begin();
    }
    notifyListeners();
}

orrisk::Task<void> AppState::updateCurrentProfileFor(std::shared_ptr<orrisk::Peripheral> peripheral,
                                                     bool toDefault) {
    const auto selected = selectedProfile();
    if (_profiles != nullptr && !_profiles->empty() && selected != nullptr &&
        !selected->isLocked()) {
        if (toDefault) {
            const auto configuration = _profiles->front()->peripherals().find(*peripheral);
            if (configuration != nullptr) {
                selected->peripherals().set(peripheral, configuration);
                co_await manager().update(peripheral, configuration);
            }
        } else {
            selected->peripherals().set(peripheral, peripheral->requireConfiguration());
        }
        // The profile that was selected when the change was recorded.
        co_await manager().saveProfile(selected);
    }
    notifyListeners();
}

std::int64_t AppState::maxProfileId() const {
    if (_profiles == nullptr || _profiles->empty()) return 0;
    std::int64_t max = _profiles->front()->id();
    for (const auto& profile : *_profiles) max = std::max(max, profile->id());
    return max;
}

std::int64_t AppState::maxProfilePriority() const {
    if (_profiles == nullptr || _profiles->empty()) return 0;
    return _profiles->back()->priority();
}

void AppState::_maybeAddAndSelectPersonalProfile() {
    if (_singleProfile != true) return;
    const bool allLocked = std::all_of(_profiles->begin(), _profiles->end(),
                                       [](const auto& profile) { return profile->isLocked(); });
    if (!allLocked) return;
    const auto defaultProfile = orrisk::Profile::fromDefault();
    auto personal = orrisk::Profile::fromPeripherals(maxProfileId() + 1, "My Profile",
                                                     defaultProfile->peripheralsList(),
                                                     maxProfilePriority() + 1);
    _profiles->push_back(std::move(personal));
    _selectedProfileIndex = lastPosition(_profiles);
}

AppState::ListenerToken AppState::addListener(Listener listener) {
    const ListenerToken token = _nextToken++;
    _listeners.emplace_back(token, std::move(listener));
    return token;
}

void AppState::removeListener(ListenerToken token) {
    const auto found = std::find_if(_listeners.begin(), _listeners.end(),
                                    [&](const auto& entry) { return entry.first == token; });
    if (found != _listeners.end()) _listeners.erase(found);
}

void AppState::notifyListeners() {
    const std::size_t count = _listeners.size();
    auto check = [&] {
        if (_listeners.size() != count) {
            throw orrisk::ConcurrentModificationError(
                "The listeners changed while they were being notified (" + std::to_string(count) +
                " before, " + std::to_string(_listeners.size()) + " now)");
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        check();
        // A copy: the listener may remove its own entry, which must not destroy it mid-call.
        const Listener listener = _listeners[i].second;
        listener();
    }
    check();
}

}  // namespace veltrim
