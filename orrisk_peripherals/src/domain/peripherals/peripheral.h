#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "domain/core/types.h"
#include "domain/peripherals/configuration.h"
#include "domain/peripherals/configuration_options.h"

namespace orrisk {

// One connected device (or one named in a profile). Shared and mutable: the manager attaches its
// options and configuration after creation, and every update replaces the configuration.
class Peripheral {
public:
    virtual ~Peripheral() = default;
    Peripheral(const Peripheral&) = delete;
    Peripheral& operator=(const Peripheral&) = delete;

    // "keyboard", "mouse" or "headset" (exactly); anything else fails with "Not supported".
    static std::shared_ptr<Peripheral> fromStrings(const std::string& id, const std::string& name,
                                                   const std::string& type);

    const std::string& id() const { return _id; }
    PeripheralType type() const { return _type; }
    const std::string& name() const { return _name; }
    // Null until set.
    const std::shared_ptr<const Configuration>& config() const { return _config; }
    const std::shared_ptr<const ConfigurationOptions>& configOptions() const {
        return _configOptions;
    }
    bool hasConfiguration() const { return _hasConfiguration; }
    bool hasConfigurationOptions() const { return _hasConfigurationOptions; }
    // Whether the configuration is a stand-in for settings that could not be read.
    bool configurationDrawn() const { return _config != nullptr && _config->isDrawn(); }

    // Stores each value that is given (non-null) and raises its flag; null leaves a field as is.
    void setConfiguration(std::shared_ptr<const Configuration> configuration,
                          std::shared_ptr<const ConfigurationOptions> options = nullptr);

    // The fields; NotInitializedError naming "config" / "configOptions" while unset.
    std::shared_ptr<const Configuration> requireConfiguration() const;
    std::shared_ptr<const ConfigurationOptions> requireConfigurationOptions() const;

    // {"id":…,"type":…,"name":…}, compact.
    std::string toString() const;

    // Same identifier and name; the kinds are not compared.
    bool operator==(const Peripheral& other) const;
    std::size_t hash() const;

protected:
    Peripheral(std::string id, std::string name, PeripheralType type);

private:
    std::string _id;
    PeripheralType _type;
    std::string _name;
    std::shared_ptr<const Configuration> _config;
    std::shared_ptr<const ConfigurationOptions> _configOptions;
    bool _hasConfiguration = false;
    bool _hasConfigurationOptions = false;
};

// Hash and equality over shared pointers, for containers keyed by peripherals.
struct PeripheralPtrHash {
    std::size_t operator()(const std::shared_ptr<Peripheral>& p) const { return p->hash(); }
};
struct PeripheralPtrEqual {
    bool operator()(const std::shared_ptr<Peripheral>& a,
                    const std::shared_ptr<Peripheral>& b) const {
        return *a == *b;
    }
};

}  // namespace orrisk

template <>
struct std::hash<orrisk::Peripheral> {
    std::size_t operator()(const orrisk::Peripheral& p) const { return p.hash(); }
};
