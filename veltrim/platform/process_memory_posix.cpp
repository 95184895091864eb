#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrim::platform {

namespace {

#if defined(__linux__)
// A mapping of /proc/self/smaps that holds only pages read from its file.
struct ReadOnlyFilePages {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// The private mappings of files that cannot be written and hold no page of their own (none
// written before the mapping was made read-only, as the relocated tables of a library are):
// every page of theirs is the file's, which the system's file cache can give again.
std::vector<ReadOnlyFilePages> readOnlyFilePages() {
    std::vector<ReadOnlyFilePages> found;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool candidate = false;
    ReadOnlyFilePages current;
    while (std::getline(smaps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        int pathAt = 0;
        // "start-end perms offset dev inode   path"
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &start, &end, permissions,
                        &pathAt) == 3) {
            const std::string path =
                pathAt > 0 ? line.substr(static_cast<std::size_t>(pathAt)) : "";
            // Files only: not the heap, stacks or the kernel's pages ("[vdso]"), nor devices.
            candidate = permissions[1] == '-' && permissions[3] == 'p' && path.size() > 1 &&
                        path[0] == '/' && path.compare(0, 5, "/dev/") != 0;
            current = {start, end};
            continue;
        }
        unsigned long anonymous = 0;
        if (candidate && std::sscanf(line.c_str(), "Anonymous: %lu kB", &anonymous) == 1) {
            if (anonymous == 0) found.push_back(current);
            candidate = false;
        }
    }
    return found;
}
#endif

}  // namespace

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(__linux__)
    // Read-only pages of the libraries and of other mapped files (fonts, caches) that this
    // process touched once stay resident until the system runs short; given up here, as Windows
    // empties a working set, they come back from the file cache when next read. A page that
    // was written is never given up: it is not the file's any more.
    for (const ReadOnlyFilePages& pages : readOnlyFilePages()) {
        madvise(reinterpret_cast<void*>(pages.start), pages.end - pages.start, MADV_DONTNEED);
    }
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
