#pragma once

#include <cstddef>
#include <optional>

namespace veltrim::platform {

// Hands the heap's free pages back to the system. POSIX with glibc: malloc_trim, as freed blocks
// below the (self-raising) mmap threshold otherwise stay in the process; Windows: the process
// heap compacted (large blocks are returned on free already).
void returnFreeMemory();

// The process's resident memory (working set on Windows) in bytes; none when unknown.
std::optional<std::size_t> residentBytes();

}  // namespace veltrim::platform
