#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/stack_trace.h"

namespace veltrim::platform {

namespace {

constexpr USHORT kMaxFrames = 62;  // CaptureStackBackTrace's limit on older Windows

std::string moduleName(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0) return "<unknown>";
    std::wstring wide(path, length);
    const auto slash = wide.find_last_of(L"\\/");
    if (slash != std::wstring::npos) wide.erase(0, slash + 1);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

ULONG_PTR imageSize(HMODULE module) {
    const auto* bytes = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

}  // namespace

std::string captureStackTrace(int skipFrames) {
    void* frames[kMaxFrames];
    // Frame 0 is this function.
    const ULONG skip = 1 + static_cast<ULONG>(skipFrames > 0 ? skipFrames : 0);
    const USHORT count = CaptureStackBackTrace(skip, kMaxFrames, frames, nullptr);
    std::string trace;
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        // Module-relative addresses: stable across runs (ASLR) and resolvable with the map file.
        const bool found = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                              static_cast<LPCWSTR>(frames[i]), &module) != 0;
        const auto address = reinterpret_cast<ULONG_PTR>(frames[i]);
        const auto base = reinterpret_cast<ULONG_PTR>(module);
        // Past the thread's start routine the unwinder can report garbage (seen under wine):
        // stop at the first frame that does not lie inside a loaded module's image.
        if (!found || address < base || address - base >= imageSize(module)) break;
        char line[64];
        std::snprintf(line, sizeof line, "+0x%llx", static_cast<unsigned long long>(address - base));
        trace += "#" + std::to_string(i) + "  " + moduleName(module) + line + '\n';
    }
    return trace;
}

}  // namespace veltrim::platform
