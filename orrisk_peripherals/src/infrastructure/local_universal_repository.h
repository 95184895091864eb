#pragma once

#include "domain/core/dynamic_library_client_consumer.h"
#include "domain/peripherals/universal_repository.h"

namespace orrisk {

// Lists the connected peripherals with the library's "List" export.
class LocalUniversalRepository : public DynamicLibraryClientConsumer, public UniversalRepository {
public:
    using DynamicLibraryClientConsumer::DynamicLibraryClientConsumer;

    // Fails as a whole (nothing returned in part) on an answer of the wrong shape; a non-empty
    // list under a kind other than the three fails with "Not supported".
    std::vector<std::shared_ptr<Peripheral>> getPeripherals(
        PeripheralType kind = PeripheralType::all) override;
};

}  // namespace orrisk
