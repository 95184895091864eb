#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"

namespace veltrimctl {

// One KEY=VALUE of `veltrimctl set`. Keys are taken in any case, with "-" for "_".
struct Assignment {
    std::string key;
    std::string value;
};

// UsageError when the text has no "=" or nothing before it.
Assignment parseAssignment(const std::string& text);

// The peripheral's configuration with the assignments made, each checked against the device's
// options, as the window offers them: polling rates from the list, DPI values from min to max in
// steps of 100, DPI colours from the palette when the device has one, lighting modes, speeds and
// brightnesses of the mode, a colour per colour spot, headset volumes within the setting's range.
// A mode change comes first, so the other lighting values are checked against the new mode.
// CommandError naming the assignment and the allowed values; nothing is changed then.
std::shared_ptr<const orrisk::Configuration> editedConfiguration(
    const orrisk::Peripheral& peripheral, const std::vector<Assignment>& assignments);

// What `veltrimctl get` shows: each key that `set` takes, its value and what is allowed.
struct SettingRow {
    std::string key;
    std::string value;
    std::string allowed;
};
std::vector<SettingRow> settingRows(const orrisk::Peripheral& peripheral);

// The lighting modes of a mouse or keyboard, one line each (name and what it offers); empty for
// a headset.
std::vector<std::vector<std::string>> lightingModeRows(const orrisk::Peripheral& peripheral);

// The keys `set` takes for this device (stages and colour spots numbered), for completion.
std::vector<std::string> settingKeys(const orrisk::Peripheral& peripheral);

// The values offered for a key (as parseAssignment gives it), for completion: the polling rates,
// the lighting modes, on and off for the mutes; empty for other keys.
std::vector<std::string> settingValues(const orrisk::Peripheral& peripheral,
                                       const std::string& key);

// The predefined colours of a mouse's or keyboard's lighting; empty for a headset.
std::vector<std::int64_t> lightingPalette(const orrisk::Peripheral& peripheral);

// One line: "1000 Hz; DPI 400 500 800; wave 00ff00 0000ff speed 2 brightness 4".
std::string settingsSummary(const orrisk::Peripheral& peripheral);

}  // namespace veltrimctl
