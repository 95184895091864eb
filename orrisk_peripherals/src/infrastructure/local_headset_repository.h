#pragma once

#include <memory>
#include <set>
#include <string>

#include "domain/core/dynamic_library_client_consumer.h"
#include "domain/peripherals/peripherals_repository.h"

namespace orrisk {

// The headset through "Headset", which takes no device id. Writes send each changed setting as a
// request of its own, compared with the one configuration last read or written.
class LocalHeadsetRepository : public DynamicLibraryClientConsumer, public HeadsetRepository {
public:
    using DynamicLibraryClientConsumer::DynamicLibraryClientConsumer;
    using HeadsetRepository::readConfiguration;
    using HeadsetRepository::readConfigurationOptions;
    using HeadsetRepository::writeConfiguration;

    std::shared_ptr<const HeadsetConfigurationOptions> readConfigurationOptions(
        const Headset& headset) override;
    std::shared_ptr<const HeadsetConfiguration> readConfiguration(const Headset& headset) override;
    // Before any read, every setting counts as changed. A refused setting is sent again by the
    // next write whatever its value; the refusal throws DeviceWriteError once all were sent.
    bool writeConfiguration(
        const Headset& headset,
        const std::shared_ptr<const HeadsetConfiguration>& configuration) override;

    const std::shared_ptr<const HeadsetConfiguration>& currentConfiguration() const {
        return _currentConfiguration;
    }

private:
    std::shared_ptr<const HeadsetConfiguration> _currentConfiguration;
    // Keys as sent ("volume", "mic_mute") whose last set was refused.
    std::set<std::string> _unknownKeys;
};

}  // namespace orrisk
