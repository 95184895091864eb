#include "infrastructure/local_profiles_repository.h"

#include <algorithm>
#include <exception>

#include "infrastructure/library_answer.h"

namespace orrisk {

namespace {

ProfilesRepository::ProfileList defaultOnly() {
    return {Profile::fromDefault()};
}

ProfilesRepository::ProfileList readProfiles(const Response& response) {
    if (!response.success()) return defaultOnly();
    const auto document = decodeAnswer(response, "Profile get");
    if (!document.is_array()) return defaultOnly();

    ProfilesRepository::ProfileList profiles;
    try {
        for (const auto& element : document) {
            if (!element.is_object()) return defaultOnly();
            profiles.push_back(Profile::fromJson(element));
        }
    } catch (const std::exception&) {
        // One unreadable profile drops them all.
        return defaultOnly();
    }
    if (profiles.empty()) return defaultOnly();
    const bool anyLocked = std::any_of(profiles.begin(), profiles.end(),
                                       [](const auto& profile) { return profile->isLocked(); });
    if (!anyLocked) profiles.insert(profiles.begin(), Profile::fromDefault());
    return profiles;
}

}  // namespace

// Coroutines: the request is made before the task is handed back, and a failure travels with it.
Task<ProfilesRepository::ProfileList> LocalProfilesRepository::get() {
    const Response response = client->profile("get");
    co_return readProfiles(response);
}

Task<bool> LocalProfilesRepository::save(std::shared_ptr<const Profile> profile) {
    const Response response = client->profile("save", profile->id(), profile->toString());
    co_return response.success();
}

Task<bool> LocalProfilesRepository::remove(std::shared_ptr<const Profile> profile) {
    const Response response = client->profile("delete", profile->id());
    co_return response.success();
}

}  // namespace orrisk
