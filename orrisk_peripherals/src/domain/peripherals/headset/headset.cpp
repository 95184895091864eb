#include "domain/peripherals/headset/headset.h"

namespace orrisk {

Headset::Headset(std::string id, std::string name)
    : Peripheral(std::move(id), std::move(name), PeripheralType::headset) {}

std::shared_ptr<const HeadsetConfiguration> Headset::configuration() const {
    return typedConfig<HeadsetConfiguration>("HeadsetConfiguration");
}

std::shared_ptr<const HeadsetConfigurationOptions> Headset::configurationOptions() const {
    return typedConfigOptions<HeadsetConfigurationOptions>("HeadsetConfigurationOptions");
}

}  // namespace orrisk
