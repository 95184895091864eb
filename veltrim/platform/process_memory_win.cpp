#include <windows.h>
// Kernel32's K32GetProcessMemoryInfo (Windows 7 and later), without psapi.dll.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>

#include "platform/process_memory.h"

namespace veltrim::platform {

void returnFreeMemory() {
    HeapCompact(GetProcessHeap(), 0);
    // The working set emptied: what the hidden program no longer touches is the system's; a
    // page read again comes back from the standby list.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

std::optional<std::size_t> residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(counters.WorkingSetSize);
}

}  // namespace veltrim::platform
