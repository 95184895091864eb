/*
 * Gives each peripheral kind's repository entry points that take the base Peripheral and
 * Configuration types. Each checks at run time that it got its own kind, then forwards to the
 * overload of the same name taking the concrete kind; that overload is chosen because the checked
 * value has the concrete type. A mismatch becomes a TypeError naming the repository's kind.
 */
#include "domain/peripherals/peripherals_repository.h"

#include <string>

#include "utils/errors.h"

namespace orrisk {

namespace {

// The message embeds the peripheral's compact JSON, such as "The mouse repository was given
// {"id":…,"type":"keyboard",…}", so the wrong kind shows in the error.
template <typename Kind>
const Kind& expectKind(const Peripheral& peripheral, const char* kindName) {
    const auto* typed = dynamic_cast<const Kind*>(&peripheral);
    if (typed == nullptr) {
        throw TypeError("The " + std::string(kindName) + " repository was given " +
                        peripheral.toString());
    }
    return *typed;
}

template <typename Typed>
std::shared_ptr<const Typed> expectConfiguration(
    const std::shared_ptr<const Configuration>& configuration, const char* kindName) {
    // A null configuration also casts to null, so it fails here with the same TypeError as a wrong
    // kind.
    auto typed = std::dynamic_pointer_cast<const Typed>(configuration);
    if (typed == nullptr) {
        throw TypeError("The " + std::string(kindName) +
                        " repository was given a configuration of another kind");
    }
    return typed;
}

}  // namespace

std::shared_ptr<const ConfigurationOptions> MouseRepository::readConfigurationOptions(
    const Peripheral& peripheral) {
    return readConfigurationOptions(expectKind<Mouse>(peripheral, "mouse"));
}

std::shared_ptr<const Configuration> MouseRepository::readConfiguration(
    const Peripheral& peripheral) {
    return readConfiguration(expectKind<Mouse>(peripheral, "mouse"));
}

bool MouseRepository::writeConfiguration(
    const Peripheral& peripheral, const std::shared_ptr<const Configuration>& configuration) {
    // The peripheral is checked before the configuration, so when both are of the wrong kind the
    // error is about the peripheral.
    const Mouse& mouse = expectKind<Mouse>(peripheral, "mouse");
    return writeConfiguration(mouse,
                              expectConfiguration<MouseConfiguration>(configuration, "mouse"));
}

std::shared_ptr<const ConfigurationOptions> KeyboardsRepository::readConfigurationOptions(
    const Peripheral& peripheral) {
    return readConfigurationOptions(expectKind<Keyboard>(peripheral, "keyboard"));
}

std::shared_ptr<const Configuration> KeyboardsRepository::readConfiguration(
    const Peripheral& peripheral) {
    return readConfiguration(expectKind<Keyboard>(peripheral, "keyboard"));
}

bool KeyboardsRepository::writeConfiguration(
    const Peripheral& peripheral, const std::shared_ptr<const Configuration>& configuration) {
    const Keyboard& keyboard = expectKind<Keyboard>(peripheral, "keyboard");
    return writeConfiguration(
        keyboard, expectConfiguration<KeyboardConfiguration>(configuration, "keyboard"));
}

std::shared_ptr<const ConfigurationOptions> HeadsetRepository::readConfigurationOptions(
    const Peripheral& peripheral) {
    return readConfigurationOptions(expectKind<Headset>(peripheral, "headset"));
}

std::shared_ptr<const Configuration> HeadsetRepository::readConfiguration(
    const Peripheral& peripheral) {
    return readConfiguration(expectKind<Headset>(peripheral, "headset"));
}

bool HeadsetRepository::writeConfiguration(
    const Peripheral& peripheral, const std::shared_ptr<const Configuration>& configuration) {
    const Headset& headset = expectKind<Headset>(peripheral, "headset");
    return writeConfiguration(headset,
                              expectConfiguration<HeadsetConfiguration>(configuration, "headset"));
}

}  // namespace orrisk
