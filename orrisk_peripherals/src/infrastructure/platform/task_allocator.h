#pragma once

#include <cstddef>

namespace orrisk::platform {

// The allocator whose buffers are handed to the device library as argument texts.
// Windows: CoTaskMemAlloc / CoTaskMemFree; POSIX: malloc / free.
// taskAlloc returns nullptr when the allocation fails.
void* taskAlloc(std::size_t bytes);
void taskFree(void* p) noexcept;

}  // namespace orrisk::platform
