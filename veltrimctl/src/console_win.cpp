/*
 * Turns the process's wide command line into UTF-8 arguments, with argv as the fallback, and
 * switches console output to the UTF-8 code page.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "console.h"

namespace veltrimctl {

namespace {

std::string utf8(const wchar_t* text) {
    // The first call only measures; the size counts the terminating 0, so 0 means failure and 1
    // means an empty text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();  // the terminating 0
    return result;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // argc and argv are used only when Windows cannot split the command line.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void prepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace veltrimctl
