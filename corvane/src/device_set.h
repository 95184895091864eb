// The virtual devices the library reports: the built-in demo set or one read from a file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json.h"

namespace corvane {

enum class DeviceKind { Mouse, Keyboard, Headset };

const char* kindName(DeviceKind kind);

struct Device {
    DeviceKind kind = DeviceKind::Mouse;
    std::string id;  // "vid_pid"
    std::string name;
    Json rgb;           // mouse, keyboard: {"predefined_colors": [...], "modes": {...}}
    Json pollingRates;  // mouse: ["125", ...]
    Json dpi;           // mouse: {"predefined_colors", "dpi_slots", "min_value", "max_value"}
    Json settings;      // headset: {"<name>": {"key", "type", "min_value", "max_value"}, ...}
    Json initial;       // the settings the device starts with, in the form "get" answers

    // Key of the device's entry in the settings store.
    std::string storeKey() const { return std::string(kindName(kind)) + ":" + id; }
};

class DeviceSet {
public:
    static DeviceSet builtIn();
    // Throws std::runtime_error naming the file and the problem.
    static DeviceSet fromFile(const std::filesystem::path& file);
    static DeviceSet fromJson(const Json& document);

    const std::vector<Device>& devices() const { return _devices; }
    const Device* find(DeviceKind kind, const std::string& id) const;
    // Headset requests name no device: they reach the first headset of the set.
    const Device* headset() const;

private:
    std::vector<Device> _devices;
};

}  // namespace corvane
