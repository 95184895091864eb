/*
 * Declares the device access for configurations: one abstract interface over any peripheral, and a
 * form for each of mouse, keyboard and headset. Each form seals the three generic operations with
 * final and leaves three typed overloads pure. A concrete repository therefore supplies only the
 * typed reads and write, and the kind check stays in the form. Options and configurations travel
 * as shared pointers to const values.
 */
#pragma once

#include <memory>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

// Reads a device's options and configuration and writes configurations to it. The manager picks
// the repository of a peripheral's kind; a peripheral or configuration of another kind is a
// TypeError.
class PeripheralsRepository {
public:
    // Virtual so that a repository held through a PeripheralsRepository pointer is destroyed with
    // its concrete type.
    virtual ~PeripheralsRepository() = default;

    virtual std::shared_ptr<const ConfigurationOptions> readConfigurationOptions(
        const Peripheral& peripheral) = 0;
    // The generic type is returned here; each form returns its own configuration type through its
    // typed overload.
    virtual std::shared_ptr<const Configuration> readConfiguration(
        const Peripheral& peripheral) = 0;
    // True; a request the device refused throws DeviceWriteError naming the device.
    virtual bool writeConfiguration(const Peripheral& peripheral,
                                    const std::shared_ptr<const Configuration>& configuration) = 0;
};

// The mouse form: the generic operations check the kinds and call the typed ones.
class MouseRepository : public PeripheralsRepository {
public:
    // Final: a subclass cannot get round the kind check by overriding these generic operations.
    std::shared_ptr<const ConfigurationOptions> readConfigurationOptions(
        const Peripheral& peripheral) final;
    std::shared_ptr<const Configuration> readConfiguration(const Peripheral& peripheral) final;
    bool writeConfiguration(const Peripheral& peripheral,
                            const std::shared_ptr<const Configuration>& configuration) final;

    // These share their names with the generic operations. A subclass that overrides only these
    // typed overloads hides the generic ones when called through its own type, so callers go
    // through a base pointer or the subclass adds a using-declaration.
    virtual std::shared_ptr<const MouseConfigurationOptions> readConfigurationOptions(
        const Mouse& mouse) = 0;
    virtual std::shared_ptr<const MouseConfiguration> readConfiguration(const Mouse& mouse) = 0;
    virtual bool writeConfiguration(
        const Mouse& mouse, const std::shared_ptr<const MouseConfiguration>& configuration) = 0;
};

// The keyboard form.
class KeyboardsRepository : public PeripheralsRepository {
public:
    // The same sealing and overload rules as the mouse form.
    std::shared_ptr<const ConfigurationOptions> readConfigurationOptions(
        const Peripheral& peripheral) final;
    std::shared_ptr<const Configuration> readConfiguration(const Peripheral& peripheral) final;
    bool writeConfiguration(const Peripheral& peripheral,
                            const std::shared_ptr<const Configuration>& configuration) final;

    virtual std::shared_ptr<const KeyboardConfigurationOptions> readConfigurationOptions(
        const Keyboard& keyboard) = 0;
    virtual std::shared_ptr<const KeyboardConfiguration> readConfiguration(
        const Keyboard& keyboard) = 0;
    virtual bool writeConfiguration(
        const Keyboard& keyboard,
        const std::shared_ptr<const KeyboardConfiguration>& configuration) = 0;
};

// The headset form.
class HeadsetRepository : public PeripheralsRepository {
public:
    std::shared_ptr<const ConfigurationOptions> readConfigurationOptions(
        const Peripheral& peripheral) final;
    std::shared_ptr<const Configuration> readConfiguration(const Peripheral& peripheral) final;
    bool writeConfiguration(const Peripheral& peripheral,
                            const std::shared_ptr<const Configuration>& configuration) final;

    virtual std::shared_ptr<const HeadsetConfigurationOptions> readConfigurationOptions(
        const Headset& headset) = 0;
    virtual std::shared_ptr<const HeadsetConfiguration> readConfiguration(
        const Headset& headset) = 0;
    virtual bool writeConfiguration(
        const Headset& headset,
        const std::shared_ptr<const HeadsetConfiguration>& configuration) = 0;
};

}  // namespace orrisk
