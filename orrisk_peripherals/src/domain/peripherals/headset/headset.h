#pragma once

#include <memory>

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/headset/headset_configuration_options.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

// A headset has no random configuration: its settings are always readable.
class Headset : public Peripheral {
public:
    Headset(std::string id, std::string name);

    // The stored configuration / options: NotInitializedError naming the field while unset,
    // TypeError when a value of another kind was stored.
    std::shared_ptr<const HeadsetConfiguration> configuration() const;
    std::shared_ptr<const HeadsetConfigurationOptions> configurationOptions() const;
};

}  // namespace orrisk
