#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "domain/core/json_serializable.h"
#include "domain/core/types.h"
#include "domain/peripherals/configuration_options.h"

namespace orrisk {

// The settings currently applied to one device.
class Configuration : public JsonSerializable {
public:
    // A copy corrected so that the device accepts it. Options of another kind: TypeError.
    virtual std::shared_ptr<const Configuration> rectified(
        const ConfigurationOptions& options) const = 0;

    // Reads the configuration form of the kind; `all` fails with Exception("Not supported").
    static std::shared_ptr<const Configuration> fromJson(const nlohmann::ordered_json& json,
                                                         PeripheralType type);
};

}  // namespace orrisk
