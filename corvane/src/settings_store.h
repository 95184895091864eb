// The devices' current settings, as the last "set" left them.
#pragma once

#include <filesystem>
#include <functional>

#include "device_set.h"
#include "json_file.h"

namespace corvane {

class SettingsStore {
public:
    explicit SettingsStore(const std::filesystem::path& home);

    // The device's settings in the form "get" answers: what is stored for it, member by member,
    // and the device's initial settings for anything not stored.
    Json state(const Device& device);
    // Applies `change` to the freshest state under the store lock; writes only when it changed.
    void update(const Device& device, const std::function<void(Json&)>& change);

private:
    JsonFile _file;
};

}  // namespace corvane
