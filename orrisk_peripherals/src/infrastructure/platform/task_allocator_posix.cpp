/*
 * Backs taskAlloc and taskFree with the C heap; each buffer must go back through taskFree.
 */
#include <cstdlib>

#include "infrastructure/platform/task_allocator.h"

namespace orrisk::platform {

void* taskAlloc(std::size_t bytes) {
    return std::malloc(bytes);
}

void taskFree(void* p) noexcept {
    std::free(p);
}

}  // namespace orrisk::platform
