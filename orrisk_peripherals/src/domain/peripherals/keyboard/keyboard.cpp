/*
 * Gives a keyboard typed access to its stored configuration and options, draws a random lighting
 * configuration when the device's settings cannot be read, and finds the options of the lighting
 * mode in use. Both helpers need the options stored; currentModeOptions also needs the
 * configuration.
 */
#include "domain/peripherals/keyboard/keyboard.h"

#include "utils/errors.h"

namespace orrisk {

Keyboard::Keyboard(std::string id, std::string name)
    : Peripheral(std::move(id), std::move(name), PeripheralType::keyboard) {}

std::shared_ptr<const KeyboardConfiguration> Keyboard::configuration() const {
    auto typed = std::dynamic_pointer_cast<const KeyboardConfiguration>(requireConfiguration());
    if (!typed) throw TypeError("Field \"config\" is not a KeyboardConfiguration");
    return typed;
}

std::shared_ptr<const KeyboardConfigurationOptions> Keyboard::configurationOptions() const {
    auto typed = std::dynamic_pointer_cast<const KeyboardConfigurationOptions>(
        requireConfigurationOptions());
    if (!typed) throw TypeError("Field \"configOptions\" is not a KeyboardConfigurationOptions");
    return typed;
}

// The lighting part is drawn from the stored options, so this throws while the options are unset.
std::shared_ptr<const KeyboardConfiguration> Keyboard::randomConfiguration() const {
    auto rgb = configurationOptions()->rgb()->random(PeripheralType::keyboard);
    auto drawn =
        std::make_shared<KeyboardConfiguration>(std::static_pointer_cast<const KeyboardRGB>(rgb));
    // Marked while still held as non-const and unshared, which markDrawn requires, before it is
    // handed out as const.
    drawn->markDrawn();
    return drawn;
}

std::shared_ptr<const RGBMode> Keyboard::currentModeOptions() const {
    const auto options = configurationOptions();
    const std::string mode = configuration()->rgb()->mode();
    // A mode the options do not list throws instead of returning null.
    auto found = options->rgb()->modeNamed(mode);
    if (!found) throw NoMatchingElementError("no lighting mode named \"" + mode + "\"");
    return found;
}

}  // namespace orrisk
