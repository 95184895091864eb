/*
 * Creates peripherals of each kind from text, keeps their attached configuration and options, and
 * gives them identity by identifier and name. fromStrings is where a type name is mapped to a
 * subclass. The configuration and options are set later through setConfiguration and read through
 * the require accessors, which throw until a value has been stored.
 */
#include "domain/peripherals/peripheral.h"

#include "domain/core/json_serializable.h"
#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "utils/errors.h"

namespace orrisk {

Peripheral::Peripheral(std::string id, std::string name, PeripheralType type)
    : _id(std::move(id)), _type(type), _name(std::move(name)) {}

std::shared_ptr<Peripheral> Peripheral::fromStrings(const std::string& id, const std::string& name,
                                                    const std::string& type) {
    if (type == "keyboard") return std::make_shared<Keyboard>(id, name);
    if (type == "mouse") return std::make_shared<Mouse>(id, name);
    if (type == "headset") return std::make_shared<Headset>(id, name);
    throw Exception("Not supported");
}

void Peripheral::setConfiguration(std::shared_ptr<const Configuration> configuration,
                                  std::shared_ptr<const ConfigurationOptions> options) {
    if (configuration) {
        _config = std::move(configuration);
        _hasConfiguration = true;
    }
    if (options) {
        _configOptions = std::move(options);
        _hasConfigurationOptions = true;
    }
}

std::shared_ptr<const Configuration> Peripheral::requireConfiguration() const {
    if (!_config) throw NotInitializedError("Field \"config\" has not been initialized");
    return _config;
}

std::shared_ptr<const ConfigurationOptions> Peripheral::requireConfigurationOptions() const {
    if (!_configOptions) {
        throw NotInitializedError("Field \"configOptions\" has not been initialized");
    }
    return _configOptions;
}

std::string Peripheral::toString() const {
    nlohmann::ordered_json json;
    json["id"] = _id;
    // ordered_json keeps insertion order, so the text lists id, type, name in that order.
    json["type"] = peripheralTypeName(_type);
    json["name"] = _name;
    return compactJson(json);
}

bool Peripheral::operator==(const Peripheral& other) const {
    return _id == other._id && _name == other._name;
}

// Combines the hashes of the identifier and the name, the same fields operator== compares, so
// equal peripherals get equal hashes.
std::size_t Peripheral::hash() const {
    std::size_t seed = std::hash<std::string>{}(_id);
    seed ^= std::hash<std::string>{}(_name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

}  // namespace orrisk
