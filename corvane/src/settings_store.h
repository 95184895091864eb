// The devices' current settings, as the last "set" left them, and what the store must remember of
// plugging: which devices were seen, in which generation, and how many sets each has ignored.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "device_set.h"
#include "json_file.h"

namespace corvane {

class SettingsStore {
public:
    explicit SettingsStore(const std::filesystem::path& home);

    // The device's settings in the form "get" answers: what is stored for it, member by member,
    // and the device's initial settings for anything not stored.
    Json state(const Device& device);

    enum class SetResult { Applied, Ignored, Unplugged };
    // Applies `change` to the freshest state under the store lock; writes only when it changed.
    // A device still starting after a plug counts the set and ignores it; a device that another
    // process has meanwhile seen unplugged takes nothing.
    SetResult update(const Device& device, const std::function<void(Json&)>& change);

    // Records the devices that `read` gives (none: the file is damaged) and resets the settings
    // that a plug or a resume takes from a device without on-board memory. `read` is called once
    // without the store lock and, only when the set changes what is stored, again under it, so
    // processes record the file's versions in the order they were written. Returns the set read
    // last.
    std::optional<DeviceSet> follow(const std::function<std::optional<DeviceSet>()>& read);

private:
    JsonFile _file;
};

}  // namespace corvane
