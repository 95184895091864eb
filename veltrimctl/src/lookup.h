#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/peripheral.h"
#include "domain/profile/profile.h"

namespace veltrimctl {

using PeripheralList = std::vector<std::shared_ptr<orrisk::Peripheral>>;
using ProfileList = std::vector<std::shared_ptr<orrisk::Profile>>;

struct DeviceMatch {
    std::shared_ptr<orrisk::Peripheral> peripheral;
    std::size_t number;  // its place in `veltrimctl list`, from 1
};

// A device as the user names it, tried in this order: its number in the listing; its identifier;
// its whole name (any case); its kind, when only one device is of that kind; a part of its name
// (any case). CommandError when nothing matches or the first rule that matches finds several.
DeviceMatch findDevice(const PeripheralList& peripherals, const std::string& query);

// "Vireo Strike GEN 1 (mouse 258a:4401)", with the name and id `visible`.
std::string describeDevice(const orrisk::Peripheral& peripheral);

// A profile by identifier (a number that is one) or by name (exact, else in any case).
// CommandError when none matches or a name is shared.
std::shared_ptr<orrisk::Profile> findProfile(const ProfileList& profiles, const std::string& query);

// "\"Gaming\" (id 2)", with the name `visible`.
std::string describeProfile(const orrisk::Profile& profile);

}  // namespace veltrimctl
