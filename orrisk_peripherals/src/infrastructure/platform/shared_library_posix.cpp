/*
 * Implements SharedLibrary and the executable helpers with dlopen and dlsym. The executable's
 * directory comes from the /proc/self/exe link.
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "infrastructure/platform/shared_library.h"
#include "utils/errors.h"

namespace orrisk::platform {

SharedLibrary SharedLibrary::open(const std::string& absolutePathUtf8) {
    // Only the first character is checked: "/x/../y.so" passes, "lib.so" fails.
    if (absolutePathUtf8.empty() || absolutePathUtf8.front() != '/') {
        throw LibraryError("Failed to load dynamic library '" + absolutePathUtf8 +
                           "': the path is not absolute");
    }
    // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here rather than at first
    // call. RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* handle = ::dlopen(absolutePathUtf8.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw LibraryError("Failed to load dynamic library '" + absolutePathUtf8 +
                           "': " + (reason != nullptr ? reason : "unknown error"));
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    if (_handle == nullptr) return nullptr;
    return ::dlsym(_handle, name);
}

void* executableSymbol(const char* name) {
    // RTLD_DEFAULT searches the global scope, which includes the executable itself.
    return ::dlsym(RTLD_DEFAULT, name);
}

std::string executableDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty string means the directory is unknown.
    if (error) return {};
    // weakly_canonical resolves any further links in the directory part.
    std::filesystem::path dir = std::filesystem::weakly_canonical(exe, error).parent_path();
    // If canonicalising fails, the parent of the unresolved link target is used instead.
    if (error) dir = exe.parent_path();
    return dir.string();
}

char pathSeparator() {
    return '/';
}

std::string sharedLibraryFileName(const std::string& base) {
    // Example: "corvane" becomes "libcorvane.so".
    return "lib" + base + ".so";
}

}  // namespace orrisk::platform
