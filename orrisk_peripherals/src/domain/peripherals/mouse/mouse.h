#pragma once

#include <memory>

#include "domain/peripherals/mouse/mouse_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration_options.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

class Mouse : public Peripheral {
public:
    Mouse(std::string id, std::string name);

    // The stored configuration / options: NotInitializedError naming the field while unset,
    // TypeError when a value of another kind was stored.
    std::shared_ptr<const MouseConfiguration> configuration() const;
    std::shared_ptr<const MouseConfigurationOptions> configurationOptions() const;

    // Draws lighting, then polling rate, then DPI stages, each from its options' generator.
    std::shared_ptr<const MouseConfiguration> randomConfiguration() const;
    // The first offered mode named like the current lighting mode; NoMatchingElementError if none.
    std::shared_ptr<const RGBMode> currentModeOptions() const;
};

}  // namespace orrisk
