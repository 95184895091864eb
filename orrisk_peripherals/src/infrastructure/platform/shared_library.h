#pragma once

#include <string>

namespace orrisk::platform {

// A loaded shared library. It is never unloaded: the destructor leaves the library mapped, so
// addresses taken from it (functions, texts it returned) stay valid for the life of the process.
class SharedLibrary {
public:
    SharedLibrary() = default;

    // Absolute path only (a relative path raises LibraryError, so no search order can pick a
    // different file). Windows: LoadLibraryExW(path, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
    // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS); POSIX: dlopen(RTLD_NOW | RTLD_LOCAL).
    // Failure raises orrisk::LibraryError whose message names the path and the system's reason.
    static SharedLibrary open(const std::string& absolutePathUtf8);

    // The address of an exported symbol, or nullptr when it is missing (or nothing is loaded).
    void* symbol(const char* name) const;

    bool isLoaded() const { return _handle != nullptr; }

private:
    explicit SharedLibrary(void* handle) : _handle(handle) {}

    void* _handle = nullptr;
};

// An exported symbol of the running executable, or nullptr.
// Windows: GetProcAddress(GetModuleHandleW(nullptr), name); POSIX: dlsym(RTLD_DEFAULT, name).
void* executableSymbol(const char* name);

// Directory of the running executable, links resolved, UTF-8, without a trailing separator.
std::string executableDirectory();

// '\\' on Windows, '/' elsewhere.
char pathSeparator();

// "corvane" -> "corvane.dll" on Windows, "libcorvane.so" elsewhere.
std::string sharedLibraryFileName(const std::string& base);

}  // namespace orrisk::platform
