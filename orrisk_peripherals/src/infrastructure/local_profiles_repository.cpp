#include "infrastructure/local_profiles_repository.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "infrastructure/library_answer.h"

namespace orrisk {

namespace {

ProfilesRepository::ProfileList defaultOnly() {
    return {Profile::fromDefault()};
}

// Whether a message that the flag says not to read nevertheless lists stored profiles.
bool listsProfiles(const Response& response) {
    try {
        const auto document = nlohmann::ordered_json::parse(response.message());
        return document.is_array() && !document.empty();
    } catch (const std::exception&) {
        return false;
    }
}

// `*unreadable` tells whether a stored list was there but could not be read; `stored` receives
// each read profile's stored text, compacted, by id.
ProfilesRepository::ProfileList readProfiles(const Response& response, bool* unreadable,
                                             std::unordered_map<std::int64_t, std::string>* stored) {
    *unreadable = false;
    stored->clear();
    if (!response.success()) {
        // "No profiles to give" while the message lists some: the store holds profiles that the
        // application will not show, so it must not write over them either.
        *unreadable = listsProfiles(response);
        return defaultOnly();
    }
    *unreadable = true;  // until the list has been read
    const auto document = decodeAnswer(response, "Profile get");
    if (!document.is_array()) return defaultOnly();

    ProfilesRepository::ProfileList profiles;
    try {
        for (const auto& element : document) {
            if (!element.is_object()) return defaultOnly();
            profiles.push_back(Profile::fromJson(element));
            (*stored)[profiles.back()->id()] = element.dump();
        }
    } catch (const std::exception&) {
        // One unreadable profile drops them all.
        stored->clear();
        return defaultOnly();
    }
    *unreadable = false;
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
    co_return readProfiles(response, &_storedListUnreadable, &_storedTexts);
}

bool LocalProfilesRepository::isStoredAsIs(const Profile& profile) const {
    const auto found = _storedTexts.find(profile.id());
    return found != _storedTexts.end() && found->second == profile.toString();
}

namespace {

bool isDefaultProfile(const Profile& profile) {
    static const std::int64_t defaultId = Profile::fromDefault()->id();
    return profile.id() == defaultId;
}

}  // namespace

Task<bool> LocalProfilesRepository::save(std::shared_ptr<const Profile> profile) {
    if (_storedListUnreadable && !isDefaultProfile(*profile)) co_return false;
    const Response response = client->profile("save", profile->id(), profile->toString());
    co_return response.success();
}

Task<bool> LocalProfilesRepository::remove(std::shared_ptr<const Profile> profile) {
    if (_storedListUnreadable && !isDefaultProfile(*profile)) co_return false;
    const Response response = client->profile("delete", profile->id());
    co_return response.success();
}

}  // namespace orrisk
