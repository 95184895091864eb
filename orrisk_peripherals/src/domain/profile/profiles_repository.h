#pragma once

#include <memory>
#include <vector>

#include "domain/profile/profile.h"
#include "utils/async/task.h"

namespace orrisk {

// The stored profiles. Every operation sends its request before it returns, so requests reach
// the library in call order whether or not the caller waits.
class ProfilesRepository {
public:
    using ProfileList = std::vector<std::shared_ptr<Profile>>;

    virtual ~ProfilesRepository() = default;

    // The stored profiles, or the default profile where they cannot be used.
    virtual Task<ProfileList> get() = 0;
    // The library's success flag.
    virtual Task<bool> save(std::shared_ptr<const Profile> profile) = 0;
    // The library's success flag. (`delete` is a C++ keyword.)
    virtual Task<bool> remove(std::shared_ptr<const Profile> profile) = 0;
};

}  // namespace orrisk
