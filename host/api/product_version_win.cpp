/*
 * Reads "ProductVersion" from the running executable's own version information: the module path
 * comes first, then the version block is loaded and its string queried, and the wide text is
 * converted to UTF-8. Any failing step gives an empty optional.
 */
#include <windows.h>

#include <vector>

#include "product_version.h"

namespace veltrim::host {

namespace {

// Converts exactly `length` characters with no terminator; a length of zero or less gives an empty
// string, while invalid UTF-16 fails under WC_ERR_INVALID_CHARS and gives nullopt.
std::optional<std::string> toUtf8(const wchar_t* text, int length) {
    if (length <= 0) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size, nullptr,
                        nullptr);
    return result;
}

}  // namespace

std::optional<std::string> readProductVersion() {
    // The path may be longer than MAX_PATH; grow until it fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        // A truncated path returns the full buffer size, so only a shorter length proves it fit;
        // 260 of 260 doubles the buffer to 520.
        if (length < path.size()) break;
        path.resize(path.size() * 2);
    }

    DWORD ignored = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (infoSize == 0) return std::nullopt;
    std::vector<unsigned char> info(infoSize);
    if (!GetFileVersionInfoW(path.data(), 0, infoSize, info.data())) return std::nullopt;

    void* value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040904e4\\ProductVersion", &value,
                        &valueLength) ||
        value == nullptr) {
        return std::nullopt;
    }
    // valueLength counts characters including the terminating null; do not trust it to be there.
    const auto* text = static_cast<const wchar_t*>(value);
    int length = 0;
    while (length < static_cast<int>(valueLength) && text[length] != L'\0') ++length;
    return toUtf8(text, length);
}

}  // namespace veltrim::host
