#include "application/peripherals_manager.h"

#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"
#include "utils/errors.h"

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

Task<bool> PeripheralsManager::update(std::shared_ptr<Peripheral> peripheral,
                                      std::shared_ptr<const Configuration> configuration) {
    if (configuration == nullptr) configuration = typedConfiguration(*peripheral);
    const auto options = typedOptions(*peripheral);
    auto corrected = configuration->rectified(*options);
    // Everything that can fail comes before the peripheral changes.
    auto repository = _chooseRepository(*peripheral);
    auto scheduler = _writeScheduler();
    // Shown at once; written later.
    peripheral->setConfiguration(corrected);
    return writeLater(std::move(scheduler), std::move(repository), std::move(peripheral),
                      std::move(corrected));
}

bool PeripheralsManager::applyProfile(const Profile& profile) {
    if (_connectedPeripherals == nullptr) return true;
    const std::shared_ptr<PeripheralList> connected = _connectedPeripherals;
    for (const auto& peripheral : *connected) {
        for (const auto& [key, configuration] : profile.peripherals()) {
            if (*key == *peripheral) {
                update(peripheral, configuration).detach();
                break;
            }
        }
    }
    return true;
}

Task<PeripheralsManager::ProfileList> PeripheralsManager::getProfiles() {
    // Held by value: the coroutine must not depend on this manager staying the global one.
    auto repository = _profilesRepository;
    ProfileList profiles = co_await repository->get();
    // Written back at once, so the default profile is stored whenever it had to be added.
    for (const auto& profile : profiles) repository->save(profile).detach();
    co_return profiles;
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
