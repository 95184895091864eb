#pragma once

#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/configuration.h"

namespace veltrim {

// What a change of one device's settings was, in the words of the device pages: one line per
// setting that differs, "DPI stage 2: 800 -> 1600", "Lighting mode: Static -> Wave", "Speaker
// mute: off -> on" (a mode named as the dropdown shows it). Both configurations are of one kind; none of either kind gives nothing.
std::vector<std::string> describeDifferences(const orrisk::Configuration& before,
                                             const orrisk::Configuration& after);

// The whole change in a line for the notice: a new lighting mode alone (the mode's colours,
// speed and brightness follow from it), else the differences joined; "" when nothing differs.
std::string describeChange(const orrisk::Configuration& before,
                           const orrisk::Configuration& after);

// `target`'s values, sharing `current`'s parts whose values are the same: the repositories
// compare lighting by its colour list's identity, so a part with equal values but another list
// would be sent again.
std::shared_ptr<const orrisk::Configuration> sharingUnchangedParts(
    const std::shared_ptr<const orrisk::Configuration>& current,
    const std::shared_ptr<const orrisk::Configuration>& target);

// `current` with the change from `from` to `to` made on it: each setting that differs between
// `from` and `to` (the lighting as a whole, the polling rate, each DPI stage, each headset
// setting) takes `to`'s value, every other keeps `current`'s, which another program may have
// changed since. `to` whole when the three are not of one kind (or a DPI stage count differs).
std::shared_ptr<const orrisk::Configuration> withChangesOf(
    const std::shared_ptr<const orrisk::Configuration>& current,
    const std::shared_ptr<const orrisk::Configuration>& from,
    const std::shared_ptr<const orrisk::Configuration>& to);

}  // namespace veltrim
