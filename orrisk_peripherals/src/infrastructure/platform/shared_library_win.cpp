/*
 * Implements SharedLibrary and the executable helpers with the Win32 loader. Paths cross the API
 * as UTF-16, converted to and from UTF-8 by the two helpers. Load failures carry the system's
 * message text. The executable's directory is found by taking the module file name, resolving
 * links through a handle to the file, removing the verbatim prefix and cutting off the file name.
 */
#include "infrastructure/platform/shared_library.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>

#include "utils/errors.h"

namespace orrisk::platform {

namespace {

std::wstring toWide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 give length 0, so the empty result lets `open`
    // report it.
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), length);
    return wide;
}

std::string toUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `buffer`, which is why the address
    // of the pointer is passed and LocalFree follows.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = (length > 0 && buffer != nullptr) ? std::wstring(buffer, length) : L"";
    if (buffer != nullptr) ::LocalFree(buffer);
    // System texts end with a line break, which is trimmed here so the code can follow on the same
    // line.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    std::string reason = toUtf8(text);
    if (reason.empty()) reason = "system error";
    // The result always ends in " (error N)", with "system error" as the text when none is found.
    return reason + " (error " + std::to_string(code) + ")";
}

// Drops the "\\?\" (and "\\?\UNC\") prefix that GetFinalPathNameByHandleW puts in front.
std::wstring withoutVerbatimPrefix(std::wstring path) {
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring plain = L"\\\\?\\";
    // The UNC prefix is tested first because the plain prefix also matches it. Example:
    // "\\?\UNC\srv\share\a" becomes "\\srv\share\a", and "\\?\C:\app\a.exe" becomes
    // "C:\app\a.exe".
    if (path.rfind(unc, 0) == 0) return L"\\\\" + path.substr(unc.size());
    if (path.rfind(plain, 0) == 0) return path.substr(plain.size());
    return path;
}

}  // namespace

SharedLibrary SharedLibrary::open(const std::string& absolutePathUtf8) {
    std::wstring wide = toWide(absolutePathUtf8);
    if (wide.empty()) {
        throw LibraryError("Failed to load dynamic library '" + absolutePathUtf8 +
                           "': the path is empty or not valid UTF-8");
    }
    // A drive-relative path such as "C:lib.dll" is not absolute and is refused.
    if (!std::filesystem::path(wide).is_absolute()) {
        throw LibraryError("Failed to load dynamic library '" + absolutePathUtf8 +
                           "': the path is not absolute");
    }
    // Dependencies are searched for in this DLL's own folder and the default directories (the
    // application folder, System32 and folders added with AddDllDirectory), not the current
    // directory or PATH.
    HMODULE module = ::LoadLibraryExW(
        wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        DWORD code = ::GetLastError();
        throw LibraryError("Failed to load dynamic library '" + absolutePathUtf8 +
                           "': " + systemMessage(code));
    }
    return SharedLibrary(reinterpret_cast<void*>(module));
}

void* SharedLibrary::symbol(const char* name) const {
    if (_handle == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(_handle), name));
}

void* executableSymbol(const char* name) {
    // GetModuleHandleW(nullptr) is the executable's own module.
    return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(nullptr), name));
}

std::string executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A result equal to the buffer size means the name was cut off, so the buffer doubles and
        // the call repeats (260, 520, ...).
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }

    // Resolve links (symbolic links, junctions) the way the file system sees the file.
    HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // The first call returns the size needed including the terminating null. The second
        // returns the length without it, so success means `length < needed`.
        DWORD needed = ::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
        if (needed > 0) {
            std::wstring resolved(needed, L'\0');
            DWORD length =
                ::GetFinalPathNameByHandleW(file, resolved.data(), needed, FILE_NAME_NORMALIZED);
            if (length > 0 && length < needed) {
                resolved.resize(length);
                path = withoutVerbatimPrefix(resolved);
            }
        }
        ::CloseHandle(file);
    }

    // Either separator is accepted, since the resolved or unresolved path may use either.
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return {};
    // Keep the separator of a drive root ("C:\"), which is no trailing separator of a directory
    // name.
    std::wstring dir = path.substr(0, cut);
    // Example: "C:\a.exe" is cut to "C:" and becomes "C:\".
    if (dir.size() == 2 && dir[1] == L':') dir += L'\\';
    return toUtf8(dir);
}

char pathSeparator() {
    return '\\';
}

std::string sharedLibraryFileName(const std::string& base) {
    return base + ".dll";
}

}  // namespace orrisk::platform
