#pragma once

#include "domain/core/json_serializable.h"

namespace orrisk {

// What a device allows (modes, ranges, lists of values). Read once, never written to the device.
class ConfigurationOptions : public JsonSerializable {};

}  // namespace orrisk
