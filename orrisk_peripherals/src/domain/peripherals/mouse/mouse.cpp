#include "domain/peripherals/mouse/mouse.h"

namespace orrisk {

Mouse::Mouse(std::string id, std::string name)
    : Peripheral(std::move(id), std::move(name), PeripheralType::mouse) {}

std::shared_ptr<const MouseConfiguration> Mouse::configuration() const {
    return typedConfig<MouseConfiguration>("MouseConfiguration");
}

std::shared_ptr<const MouseConfigurationOptions> Mouse::configurationOptions() const {
    return typedConfigOptions<MouseConfigurationOptions>("MouseConfigurationOptions");
}

std::shared_ptr<const MouseConfiguration> Mouse::randomConfiguration() const {
    const auto options = configurationOptions();
    auto rgb =
        std::static_pointer_cast<const MouseRGB>(options->rgb()->random(PeripheralType::mouse));
    const auto pr = options->randomPR();
    auto dpi = options->dpi()->random();
    return std::make_shared<const MouseConfiguration>(std::move(rgb), pr, std::move(dpi));
}

std::shared_ptr<const RGBMode> Mouse::currentModeOptions() const {
    const auto options = configurationOptions();
    const std::string mode = configuration()->rgb()->mode();
    auto found = options->rgb()->modeNamed(mode);
    if (!found) throw NoMatchingElementError("no lighting mode named \"" + mode + "\"");
    return found;
}

}  // namespace orrisk
