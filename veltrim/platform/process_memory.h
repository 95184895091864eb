#pragma once

#include <cstddef>
#include <optional>

namespace veltrim::platform {

// Hands what a hidden program does not use back to the system: the heap's free pages (glibc's
// malloc_trim, as freed blocks below the self-raising mmap threshold otherwise stay in the
// process; Windows compacts the process heap) and the resident pages of mapped files that were
// only read, the libraries' code among them, which the file cache gives again when they are
// next touched (Linux: those mappings' pages dropped; Windows: the working set emptied). Pages
// written by the process stay.
void returnFreeMemory();

// The process's resident memory (working set on Windows) in bytes; none when unknown.
std::optional<std::size_t> residentBytes();

}  // namespace veltrim::platform
