#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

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

    // Whether the last get() found a stored list that it could not read (a true flag, but not a
    // list of profiles; or a false flag with a message that lists profiles all the same). Until a
    // later get() reads it, save and remove refuse (false, nothing sent) every profile but the
    // default: the application has shown the default alone, so a new profile would take an id
    // that a stored one may hold, and a save would overwrite it.
    bool storedListUnreadable() const { return _storedListUnreadable; }

    // Whether the last get() read `profile` from the store in exactly its own JSON form (compact
    // text compared), so writing it back would change nothing.
    bool isStoredAsIs(const Profile& profile) const;

private:
    bool _storedListUnreadable = false;
    std::unordered_map<std::int64_t, std::string> _storedTexts;
};

}  // namespace orrisk
