#pragma once

#include <memory>
#include <vector>

#include "domain/core/types.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

// Lists the connected peripherals, fresh objects without options or configuration.
class UniversalRepository {
public:
    virtual ~UniversalRepository() = default;

    // Only the members of `kind` unless it is `all`.
    virtual std::vector<std::shared_ptr<Peripheral>> getPeripherals(
        PeripheralType kind = PeripheralType::all) = 0;
};

}  // namespace orrisk
