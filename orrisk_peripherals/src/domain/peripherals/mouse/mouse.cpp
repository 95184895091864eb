/*
 * Gives a mouse typed access to the configuration and options kept on its Peripheral base, and
 * builds configurations from those options. The accessors fetch the base fields, which throw while
 * unset, then downcast them; randomConfiguration and currentModeOptions both start from
 * configurationOptions.
 */
#include "domain/peripherals/mouse/mouse.h"

#include "utils/errors.h"

namespace orrisk {

Mouse::Mouse(std::string id, std::string name)
    : Peripheral(std::move(id), std::move(name), PeripheralType::mouse) {}

std::shared_ptr<const MouseConfiguration> Mouse::configuration() const {
    auto typed = std::dynamic_pointer_cast<const MouseConfiguration>(requireConfiguration());
    if (!typed) throw TypeError("Field \"config\" is not a MouseConfiguration");
    return typed;
}

std::shared_ptr<const MouseConfigurationOptions> Mouse::configurationOptions() const {
    auto typed =
        std::dynamic_pointer_cast<const MouseConfigurationOptions>(requireConfigurationOptions());
    if (!typed) throw TypeError("Field \"configOptions\" is not a MouseConfigurationOptions");
    return typed;
}

std::shared_ptr<const MouseConfiguration> Mouse::randomConfiguration() const {
    const auto options = configurationOptions();
    // The lighting options are asked for mouse lighting, and the result is used as MouseRGB.
    auto rgb =
        std::static_pointer_cast<const MouseRGB>(options->rgb()->random(PeripheralType::mouse));
    const auto pr = options->randomPR();
    auto dpi = options->dpi()->random();
    auto drawn = std::make_shared<MouseConfiguration>(std::move(rgb), pr, std::move(dpi));
    // Built non-const so it can be marked before being returned as const;
    // Peripheral::configurationDrawn reports this mark once the result is stored on a peripheral.
    drawn->markDrawn();
    return drawn;
}

std::shared_ptr<const RGBMode> Mouse::currentModeOptions() const {
    // Options are fetched before the configuration, so with neither set the error names
    // "configOptions".
    const auto options = configurationOptions();
    const std::string mode = configuration()->rgb()->mode();
    auto found = options->rgb()->modeNamed(mode);
    if (!found) throw NoMatchingElementError("no lighting mode named \"" + mode + "\"");
    return found;
}

}  // namespace orrisk
