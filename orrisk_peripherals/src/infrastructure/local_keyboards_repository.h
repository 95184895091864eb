#pragma once

#include "domain/core/dynamic_library_client_consumer.h"
#include "domain/peripherals/peripherals_repository.h"

namespace orrisk {

// A keyboard through "KeyboardRGB". Every write sends the whole lighting; nothing is cached.
class LocalKeyboardsRepository : public DynamicLibraryClientConsumer, public KeyboardsRepository {
public:
    using DynamicLibraryClientConsumer::DynamicLibraryClientConsumer;
    using KeyboardsRepository::readConfiguration;
    using KeyboardsRepository::readConfigurationOptions;
    using KeyboardsRepository::writeConfiguration;

    std::shared_ptr<const KeyboardConfigurationOptions> readConfigurationOptions(
        const Keyboard& keyboard) override;
    // A random configuration from the keyboard's options when the answer cannot be used.
    std::shared_ptr<const KeyboardConfiguration> readConfiguration(
        const Keyboard& keyboard) override;
    bool writeConfiguration(
        const Keyboard& keyboard,
        const std::shared_ptr<const KeyboardConfiguration>& configuration) override;
};

}  // namespace orrisk
