#pragma once

#include "domain/core/dynamic_library_client_consumer.h"
#include "domain/profile/profiles_repository.h"

namespace orrisk {

// The profiles stored by the library, through its "Profile" export.
class LocalProfilesRepository : public DynamicLibraryClientConsumer, public ProfilesRepository {
public:
    using DynamicLibraryClientConsumer::DynamicLibraryClientConsumer;

    // The default profile alone when nothing usable is stored (flag false, not a list, any bad
    // element, an empty list); the default first when no stored profile is locked. Only a
    // message that is not JSON under a true flag fails.
    Task<ProfileList> get() override;
    // Sends the compact JSON text, non-ASCII as UTF-8.
    Task<bool> save(std::shared_ptr<const Profile> profile) override;
    Task<bool> remove(std::shared_ptr<const Profile> profile) override;
};

}  // namespace orrisk
