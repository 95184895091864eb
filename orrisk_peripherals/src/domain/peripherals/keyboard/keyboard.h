#pragma once

#include <memory>

#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration_options.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

class Keyboard : public Peripheral {
public:
    Keyboard(std::string id, std::string name);

    // The stored configuration / options: NotInitializedError naming the field while unset,
    // TypeError when a value of another kind was stored.
    std::shared_ptr<const KeyboardConfiguration> configuration() const;
    std::shared_ptr<const KeyboardConfigurationOptions> configurationOptions() const;

    // Lighting drawn from the options' lighting options.
    std::shared_ptr<const KeyboardConfiguration> randomConfiguration() const;
    // The first offered mode named like the current lighting mode; NoMatchingElementError if none.
    std::shared_ptr<const RGBMode> currentModeOptions() const;
};

}  // namespace orrisk
