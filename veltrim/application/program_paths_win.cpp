#include <windows.h>

#include <cstdlib>
#include <string>

#include "application/program_paths.h"

namespace veltrim {

namespace {

// An environment variable as UTF-8 (the narrow getenv would lose letters outside the code page).
std::string environmentUtf8(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr || *value == L'\0') return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    if (length > 1) {
        WideCharToMultiByte(CP_UTF8, 0, value, -1, text.data(), length, nullptr, nullptr);
    }
    return text;
}

}  // namespace

std::string programConfigDirectory() {
    if (std::string dir = environmentUtf8(L"VELTRIM_CONFIG_DIR"); !dir.empty()) return dir;
    return environmentUtf8(L"LOCALAPPDATA") + "\\Veltrim";
}

}  // namespace veltrim
