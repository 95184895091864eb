#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/profiles_lock.h"
#include "domain/core/dynamic_library_client.h"
#include "domain/peripherals/peripherals_repository.h"
#include "domain/profile/profile.h"
#include "infrastructure/local_headset_repository.h"
#include "infrastructure/local_keyboards_repository.h"
#include "infrastructure/local_mouse_repository.h"
#include "infrastructure/local_profiles_repository.h"
#include "infrastructure/local_universal_repository.h"
#include "utils/async/scheduler.h"
#include "utils/async/task.h"

namespace orrisk {

// The facade through which the application reaches devices and stored profiles. Owns the one
// library client and the five repositories for the life of the process.
class PeripheralsManager {
public:
    using PeripheralList = std::vector<std::shared_ptr<Peripheral>>;
    using ProfileList = std::vector<std::shared_ptr<Profile>>;

    // Delay between an update and its device write.
    static constexpr std::chrono::milliseconds kWriteDelay{100};

    // Loads the library at `libraryPath` (LibraryError naming it on failure). The delayed writes
    // use the process-wide default scheduler, looked up when an update is made.
    explicit PeripheralsManager(const std::string& libraryPath);
    // A given client (loaded here) and scheduler; for tests and tools.
    PeripheralsManager(std::shared_ptr<DynamicLibraryClient> client,
                       std::shared_ptr<Scheduler> scheduler);

    // Fresh peripherals from the library, each with its options and then its configuration read.
    // The list becomes `connectedPeripherals()`, also when a read fails part way.
    std::shared_ptr<PeripheralList> getPeripherals();
    // The library's listing alone ("List", nothing read from the devices); fresh peripherals
    // without options or configuration. `connectedPeripherals()` stays as it is.
    PeripheralList listPeripherals();

    // Where a configuration handed to update comes from.
    enum class Source {
        // Made by the user on the configuration shown (a screen, veltrimctl set).
        change,
        // Whole, from a profile (applying one, "Set to default"): it owes nothing to the shown one.
        profile,
    };

    // Corrects the configuration (the peripheral's own when none is given) against the
    // peripheral's options and sets it at once; errors so far are thrown here. The write follows
    // kWriteDelay later through the scheduler; the task completes with true, or fails with
    // DeviceWriteError when the device refused a request.
    //
    // A change on a peripheral whose settings could not be read (a drawn configuration) reads
    // them again first: read now, the values the user changed are carried over to them; still
    // unreadable, UnreadSettingsError is thrown and nothing is set or written. A configuration
    // from a profile is written whole to such a peripheral.
    Task<bool> update(std::shared_ptr<Peripheral> peripheral,
                      std::shared_ptr<const Configuration> configuration = nullptr,
                      Source source = Source::change);

    // A peripheral whose configuration is a drawn stand-in reads its settings again (options are
    // kept). True when its configuration is now the device's own; a drawn one is kept otherwise.
    bool readAgainIfDrawn(Peripheral& peripheral);

    // One write per connected peripheral that the profile covers (same id and name), with the
    // profile's configuration. A peripheral whose update fails at once gets a failed task; the
    // others go on.
    struct ProfileWrite {
        std::shared_ptr<Peripheral> peripheral;
        Task<bool> write;
    };
    std::vector<ProfileWrite> startApplyingProfile(const Profile& profile);
    // startApplyingProfile without waiting for the writes; failures go to the task reporter,
    // except those of a device that is no longer listed (unplugged meanwhile). Always true.
    bool applyProfile(const Profile& profile);

    // The stored profiles. Under the profiles lock, the read writes back only what it had to
    // change: the default profile when it had to be added, a profile whose stored text the
    // reading corrected. Unchanged profiles are never written, so a read beside another
    // program's change cannot undo it.
    Task<ProfileList> getProfiles();
    Task<bool> saveProfile(std::shared_ptr<const Profile> profile);
    Task<bool> deleteProfile(std::shared_ptr<const Profile> profile);
    // Whether the last listing answered with a false flag (see LocalUniversalRepository).
    bool lastListingFlaggedFailed() const {
        return _peripheralsRepository->lastListingFlaggedFailed();
    }
    // Whether the last getProfiles found stored profiles that it could not read (the default
    // profile stood in for them).
    bool storedProfilesUnreadable() const { return _profilesRepository->storedListUnreadable(); }
    // Whether the last getProfiles read `profile` exactly as it is now (saving it would change
    // nothing).
    bool isStoredAsIs(const Profile& profile) const {
        return _profilesRepository->isStoredAsIs(profile);
    }

    // The repository of the peripheral's kind; Exception("Not supported") for any other kind.
    std::shared_ptr<PeripheralsRepository> _chooseRepository(const Peripheral& peripheral) const;

    // The lock around every read-modify-write of the stored profiles. Without a file set, it
    // only nests within the process.
    ProfilesLock& profilesLock() { return *_profilesLock; }
    void setProfilesLockFile(const std::string& path);

    // The list the last getPeripherals made; null before the first.
    const std::shared_ptr<PeripheralList>& connectedPeripherals() const {
        return _connectedPeripherals;
    }
    const std::shared_ptr<DynamicLibraryClient>& client() const { return _client; }

private:
    std::shared_ptr<Scheduler> _writeScheduler() const;

    std::shared_ptr<DynamicLibraryClient> _client;
    std::shared_ptr<Scheduler> _scheduler;  // null: the default scheduler
    std::shared_ptr<LocalUniversalRepository> _peripheralsRepository;
    std::shared_ptr<LocalKeyboardsRepository> _keyboardsRepository;
    std::shared_ptr<LocalMouseRepository> _mouseRepository;
    std::shared_ptr<LocalHeadsetRepository> _headsetRepository;
    std::shared_ptr<LocalProfilesRepository> _profilesRepository;
    std::shared_ptr<PeripheralList> _connectedPeripherals;
    std::shared_ptr<ProfilesLock> _profilesLock = std::make_shared<ProfilesLock>();
};

// The application's manager, set once by createPeripheralsManager.
extern std::unique_ptr<PeripheralsManager> peripheralsManager;

// Loads the device library from the runtime layout beside the running executable,
// data/resources/corvane_lib/<library file>, and sets `peripheralsManager`. A load failure leaves
// it unset; a second call after success raises Exception.
void createPeripheralsManager();

// The library path that createPeripheralsManager uses.
std::string peripheralsLibraryPath();

// Test-only: replaces the global manager (null clears it), so a suite can run the application
// state against a temporary store or a fake client. Pending delayed writes of the old manager
// keep its repositories alive and still run.
void setPeripheralsManagerForTesting(std::unique_ptr<PeripheralsManager> manager);

}  // namespace orrisk
