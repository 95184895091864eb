#pragma once

namespace orrisk {
class PeripheralsManager;
}

namespace veltrim {

// The device library's manager that start-up created; throws NotInitializedError before then.
orrisk::PeripheralsManager& manager();

}  // namespace veltrim
