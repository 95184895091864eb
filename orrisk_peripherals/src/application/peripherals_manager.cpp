#include "application/peripherals_manager.h"

#include <algorithm>

#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"
#include "utils/errors.h"
#include "utils/limits.h"

namespace orrisk {

std::unique_ptr<PeripheralsManager> peripheralsManager;

namespace {

// The peripheral's options and configuration read through its kind, so a value of another kind
// fails here (TypeError) rather than deep inside a write.
std::shared_ptr<const ConfigurationOptions> typedOptions(const Peripheral& peripheral) {
    if (const auto* mouse = dynamic_cast<const Mouse*>(&peripheral)) {
        return mouse->configurationOptions();
    }
    if (const auto* keyboard = dynamic_cast<const Keyboard*>(&peripheral)) {
        return keyboard->configurationOptions();
    }
    if (const auto* headset = dynamic_cast<const Headset*>(&peripheral)) {
        return headset->configurationOptions();
    }
    throw Exception("Not supported");
}

std::shared_ptr<const Configuration> typedConfiguration(const Peripheral& peripheral) {
    if (const auto* mouse = dynamic_cast<const Mouse*>(&peripheral)) return mouse->configuration();
    if (const auto* keyboard = dynamic_cast<const Keyboard*>(&peripheral)) {
        return keyboard->configuration();
    }
    if (const auto* headset = dynamic_cast<const Headset*>(&peripheral)) {
        return headset->configuration();
    }
    throw Exception("Not supported");
}

bool fullyRead(const Peripheral& peripheral) {
    return peripheral.hasConfiguration() && peripheral.hasConfigurationOptions();
}

// Everything the write needs is held by value: the manager may be replaced meanwhile.
Task<bool> writeLater(std::shared_ptr<Scheduler> scheduler,
                      std::shared_ptr<PeripheralsRepository> repository,
                      std::shared_ptr<Peripheral> peripheral,
                      std::shared_ptr<const Configuration> configuration) {
    co_await delay(*scheduler, PeripheralsManager::kWriteDelay);
    co_return repository->writeConfiguration(*peripheral, configuration);
}

// A write that nobody waits for, less the failure of a device that was unplugged between the
// listing and its write: that device has nothing to take any more, and nothing to report.
Task<bool> quietWhenGone(std::shared_ptr<LocalUniversalRepository> lister,
                         PeripheralsManager::ProfileWrite applied) {
    try {
        co_return co_await std::move(applied.write);
    } catch (const DeviceWriteError&) {
        // A listing that fails too leaves the refusal to be reported.
        bool stillThere = true;
        try {
            const auto listed = lister->getPeripherals();
            stillThere = std::any_of(listed.begin(), listed.end(), [&](const auto& p) {
                return p->type() == applied.peripheral->type() &&
                       p->id() == applied.peripheral->id();
            });
        } catch (const std::exception&) {
        }
        if (stillThere) throw;
    }
    co_return false;
}

}  // namespace

PeripheralsManager::PeripheralsManager(const std::string& libraryPath)
    : PeripheralsManager(std::make_shared<LocalDynamicLibraryClient>(libraryPath), nullptr) {}

PeripheralsManager::PeripheralsManager(std::shared_ptr<DynamicLibraryClient> client,
                                       std::shared_ptr<Scheduler> scheduler)
    : _client(std::move(client)), _scheduler(std::move(scheduler)) {
    _client->load();
    _peripheralsRepository = std::make_shared<LocalUniversalRepository>(_client);
    _keyboardsRepository = std::make_shared<LocalKeyboardsRepository>(_client);
    _mouseRepository = std::make_shared<LocalMouseRepository>(_client);
    _headsetRepository = std::make_shared<LocalHeadsetRepository>(_client);
    _profilesRepository = std::make_shared<LocalProfilesRepository>(_client);
}

std::shared_ptr<PeripheralsRepository> PeripheralsManager::_chooseRepository(
    const Peripheral& peripheral) const {
    if (dynamic_cast<const Mouse*>(&peripheral) != nullptr) return _mouseRepository;
    if (dynamic_cast<const Keyboard*>(&peripheral) != nullptr) return _keyboardsRepository;
    if (dynamic_cast<const Headset*>(&peripheral) != nullptr) return _headsetRepository;
    throw Exception("Not supported");
}

std::shared_ptr<PeripheralsManager::PeripheralList> PeripheralsManager::getPeripherals() {
    _connectedPeripherals =
        std::make_shared<PeripheralList>(_peripheralsRepository->getPeripherals());
    // Held here: a nested listing may replace the member while this one walks.
    const std::shared_ptr<PeripheralList> peripherals = _connectedPeripherals;
    for (const auto& peripheral : *peripherals) {
        const auto repository = _chooseRepository(*peripheral);
        // Options first: a configuration that cannot be read is drawn from them.
        if (!fullyRead(*peripheral)) {
            peripheral->setConfiguration(nullptr,
                                         repository->readConfigurationOptions(*peripheral));
        }
        typedOptions(*peripheral);
        if (!fullyRead(*peripheral)) {
            peripheral->setConfiguration(repository->readConfiguration(*peripheral));
        }
        typedConfiguration(*peripheral);
    }
    return peripherals;
}

PeripheralsManager::PeripheralList PeripheralsManager::listPeripherals() {
    return _peripheralsRepository->getPeripherals();
}

Task<bool> PeripheralsManager::update(std::shared_ptr<Peripheral> peripheral,
                                      std::shared_ptr<const Configuration> configuration,
                                      Source source) {
    const auto shown = peripheral->hasConfiguration() ? typedConfiguration(*peripheral) : nullptr;
    if (configuration == nullptr) configuration = typedConfiguration(*peripheral);
    const auto options = typedOptions(*peripheral);
    auto repository = _chooseRepository(*peripheral);
    if (source == Source::change && shown != nullptr && shown->isDrawn()) {
        // The change was made on values the device never had: read its own settings first.
        if (!readAgainIfDrawn(*peripheral)) {
            throw UnreadSettingsError("The settings of " + peripheral->name() +
                                      " could not be read from the device, so nothing was "
                                      "changed");
        }
        configuration = Configuration::carriedOver(*configuration, *shown,
                                                   *typedConfiguration(*peripheral),
                                                   peripheral->type());
    }
    auto corrected = configuration->rectified(*options);
    // Everything that can fail comes before the peripheral changes.
    auto scheduler = _writeScheduler();
    // Shown at once; written later.
    peripheral->setConfiguration(corrected);
    return writeLater(std::move(scheduler), std::move(repository), std::move(peripheral),
                      std::move(corrected));
}

bool PeripheralsManager::readAgainIfDrawn(Peripheral& peripheral) {
    if (!peripheral.configurationDrawn()) return true;
    auto fresh = _chooseRepository(peripheral)->readConfiguration(peripheral);
    if (fresh->isDrawn()) return false;
    peripheral.setConfiguration(std::move(fresh));
    return true;
}

std::vector<PeripheralsManager::ProfileWrite> PeripheralsManager::startApplyingProfile(
    const Profile& profile) {
    std::vector<ProfileWrite> writes;
    if (_connectedPeripherals == nullptr) return writes;
    const std::shared_ptr<PeripheralList> connected = _connectedPeripherals;
    for (const auto& peripheral : *connected) {
        const auto configuration = profile.peripherals().find(*peripheral);
        if (configuration == nullptr) continue;
        // One device that cannot take its entry must not keep the others from theirs.
        try {
            writes.push_back({peripheral, update(peripheral, configuration, Source::profile)});
        } catch (...) {
            writes.push_back({peripheral, Task<bool>::fromException(std::current_exception())});
        }
    }
    return writes;
}

bool PeripheralsManager::applyProfile(const Profile& profile) {
    for (auto& applied : startApplyingProfile(profile)) {
        quietWhenGone(_peripheralsRepository, std::move(applied)).detach();
    }
    return true;
}

Task<PeripheralsManager::ProfileList> PeripheralsManager::getProfiles() {
    // Held by value: the coroutine must not depend on this manager staying the global one.
    auto repository = _profilesRepository;
    auto lock = _profilesLock;
    const auto guard = lock->hold();
    ProfileList profiles = co_await repository->get();
    // Stored profiles that could not be read: the default stands in for them, and nothing is
    // written over what the store holds.
    if (repository->storedListUnreadable()) co_return profiles;
    for (const auto& profile : profiles) {
        // A profile whose id the library cannot take was never stored under it; writing it
        // back would only fail.
        const bool storable =
            profile->id() >= limits::kMinProfileId && profile->id() <= limits::kMaxProfileId;
        if (storable && !repository->isStoredAsIs(*profile)) repository->save(profile).detach();
    }
    co_return profiles;
}

void PeripheralsManager::setProfilesLockFile(const std::string& path) {
    _profilesLock = std::make_shared<ProfilesLock>(path);
}

Task<bool> PeripheralsManager::saveProfile(std::shared_ptr<const Profile> profile) {
    return _profilesRepository->save(std::move(profile));
}

Task<bool> PeripheralsManager::deleteProfile(std::shared_ptr<const Profile> profile) {
    return _profilesRepository->remove(std::move(profile));
}

std::shared_ptr<Scheduler> PeripheralsManager::_writeScheduler() const {
    return _scheduler != nullptr ? _scheduler : defaultScheduler();
}

std::string peripheralsLibraryPath() {
    return platform::executableDirectory() + platform::pathSeparator() +
           "data/resources/corvane_lib/" + platform::sharedLibraryFileName("corvane");
}

void createPeripheralsManager() {
    if (peripheralsManager != nullptr) {
        throw Exception("The peripherals manager has already been created");
    }
    peripheralsManager = std::make_unique<PeripheralsManager>(peripheralsLibraryPath());
}

void setPeripheralsManagerForTesting(std::unique_ptr<PeripheralsManager> manager) {
    peripheralsManager = std::move(manager);
}

}  // namespace orrisk
