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

    // True for a stand-in drawn at random from the options because the device's own settings
    // could not be read. It may be shown, but no part of it is ever written to a device or
    // recorded in a profile.
    bool isDrawn() const { return _drawn; }
    // Marks a configuration as drawn; only while it is not yet shared.
    void markDrawn() { _drawn = true; }

    // `change`, made by the user on `shown` (a drawn configuration), carried over to `fresh`, the
    // device's settings read afterwards: every value the user changed is kept, every other value
    // comes from the device. Values of `shown` that neither the user changed nor the device has
    // (a longer list) are dropped, never kept; correcting the result fills such gaps.
    static std::shared_ptr<const Configuration> carriedOver(const Configuration& change,
                                                            const Configuration& shown,
                                                            const Configuration& fresh,
                                                            PeripheralType type);

private:
    bool _drawn = false;
};

// The JSON form of carriedOver: objects member by member, lists element by element.
nlohmann::ordered_json carriedOverJson(const nlohmann::ordered_json& change,
                                       const nlohmann::ordered_json& shown,
                                       const nlohmann::ordered_json& fresh);

}  // namespace orrisk
