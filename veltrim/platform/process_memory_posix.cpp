#include <unistd.h>

#include <cstdio>

#include "platform/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrim::platform {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::optional<std::size_t> residentBytes() {
    // statm: sizes in pages; the second is the resident set.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return std::nullopt;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    if (read != 2) return std::nullopt;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace veltrim::platform
