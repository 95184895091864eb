// The virtual devices the library reports: the built-in demo set or one read from a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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
    // Plugging: a new generation is the device unplugged and plugged back; a device with on-board
    // memory keeps its settings through that and through a resume; after each plug the device
    // takes this many "set" requests without acting on them, as real devices do while starting.
    std::int64_t generation = 0;
    bool onboardMemory = false;
    std::int64_t ignoreSetsAfterPlug = 0;

    // Key of the device's entry in the settings store.
    std::string storeKey() const { return std::string(kindName(kind)) + ":" + id; }
};

class DeviceSet {
public:
    static DeviceSet builtIn();
    // The content of a device-set file; throws std::runtime_error naming the file and the problem.
    static DeviceSet fromText(std::string_view text, const std::filesystem::path& file);
    static DeviceSet fromJson(const Json& document);

    const std::vector<Device>& devices() const { return _devices; }
    // A new number is the computer sleeping and waking again.
    std::int64_t resume() const { return _resume; }
    const Device* find(DeviceKind kind, const std::string& id) const;
    // Headset requests name no device: they reach the first headset of the set.
    const Device* headset() const;

private:
    std::vector<Device> _devices;
    std::int64_t _resume = 0;
};

}  // namespace corvane
