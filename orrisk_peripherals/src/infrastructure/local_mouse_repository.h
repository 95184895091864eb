#pragma once

#include <map>
#include <memory>
#include <string>

#include "domain/core/dynamic_library_client_consumer.h"
#include "domain/peripherals/peripherals_repository.h"

namespace orrisk {

// A mouse through "MouseRGB", "MousePollingRate" and "MouseDPI". Writes send only the parts that
// differ from what was last read from or written to the same mouse.
class LocalMouseRepository : public DynamicLibraryClientConsumer, public MouseRepository {
public:
    using DynamicLibraryClientConsumer::DynamicLibraryClientConsumer;
    using MouseRepository::readConfiguration;
    using MouseRepository::readConfigurationOptions;
    using MouseRepository::writeConfiguration;

    std::shared_ptr<const MouseConfigurationOptions> readConfigurationOptions(
        const Mouse& mouse) override;
    // A random configuration from the mouse's options, marked as drawn and not remembered, when
    // any of the three answers is flagged as failed.
    std::shared_ptr<const MouseConfiguration> readConfiguration(const Mouse& mouse) override;
    // Sends the parts that differ from what was last read or written (all of them when nothing
    // is known). A refused request throws DeviceWriteError once every part was sent, and the
    // mouse's record is dropped, so the next write sends every part again.
    bool writeConfiguration(
        const Mouse& mouse,
        const std::shared_ptr<const MouseConfiguration>& configuration) override;

    // What was last read from or written to each mouse, by id (a copy sharing the values).
    const std::map<std::string, std::shared_ptr<const MouseConfiguration>>& configurations() const {
        return _configurations;
    }

private:
    void _remember(const Mouse& mouse, const MouseConfiguration& configuration);

    std::map<std::string, std::shared_ptr<const MouseConfiguration>> _configurations;
};

}  // namespace orrisk
