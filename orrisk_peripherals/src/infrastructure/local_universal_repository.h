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

    // Whether the last listing's flag was false. The listing itself does not read it (a library
    // may answer a usable list under either flag); a tool that must tell a failed listing from
    // an empty one asks.
    bool lastListingFlaggedFailed() const { return _lastListingFlaggedFailed; }

private:
    bool _lastListingFlaggedFailed = false;
};

}  // namespace orrisk
