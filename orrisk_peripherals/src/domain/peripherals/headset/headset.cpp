/*
 * Gives a headset typed access to the configuration and options stored on its Peripheral base,
 * casting the shared pointers down and throwing TypeError when another kind was stored.
 */
#include "domain/peripherals/headset/headset.h"

#include "utils/errors.h"

namespace orrisk {

Headset::Headset(std::string id, std::string name)
    : Peripheral(std::move(id), std::move(name), PeripheralType::headset) {}

std::shared_ptr<const HeadsetConfiguration> Headset::configuration() const {
    // requireConfiguration throws first while the field is unset, so typed is null here only for a
    // wrong kind.
    auto typed = std::dynamic_pointer_cast<const HeadsetConfiguration>(requireConfiguration());
    if (!typed) throw TypeError("Field \"config\" is not a HeadsetConfiguration");
    return typed;
}

std::shared_ptr<const HeadsetConfigurationOptions> Headset::configurationOptions() const {
    auto typed =
        std::dynamic_pointer_cast<const HeadsetConfigurationOptions>(requireConfigurationOptions());
    if (!typed) throw TypeError("Field \"configOptions\" is not a HeadsetConfigurationOptions");
    return typed;
}

}  // namespace orrisk
