/*
 * Backs taskAlloc and taskFree with the COM task allocator; each buffer must go back through
 * taskFree.
 */
#include <objbase.h>

#include "infrastructure/platform/task_allocator.h"

namespace orrisk::platform {

void* taskAlloc(std::size_t bytes) {
    return ::CoTaskMemAlloc(bytes);
}

void taskFree(void* p) noexcept {
    ::CoTaskMemFree(p);
}

}  // namespace orrisk::platform
