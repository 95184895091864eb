#pragma once

#include <memory>
#include <utility>

#include "domain/core/dynamic_library_client.h"

namespace orrisk {

// Common base of the repositories: they all talk to the library through one shared client.
class DynamicLibraryClientConsumer {
public:
    explicit DynamicLibraryClientConsumer(std::shared_ptr<DynamicLibraryClient> client)
        : client(std::move(client)) {}
    virtual ~DynamicLibraryClientConsumer() = default;

    std::shared_ptr<DynamicLibraryClient> client;
};

}  // namespace orrisk
