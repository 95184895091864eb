#include <windows.h>
// windows.h first: the others depend on it.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "process_environment.h"

namespace veltrim::host {

namespace {

std::string toUtf8(const wchar_t* text) {
    const int length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    // Not valid UTF-16 (an unpaired surrogate): the argument becomes empty.
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size, nullptr,
                        nullptr);
    return result;
}

// Points `stream` at the console; when that fails, at standard output's descriptor.
void reopenOnConsole(FILE* stream, int descriptor) {
    if (freopen("CONOUT$", "w", stream) == nullptr) _dup2(_fileno(stdout), descriptor);
}

bool hasDescriptor(FILE* stream) {
    return _fileno(stream) >= 0;
}

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A GUI program started from a console has no standard streams of its own; output
        // redirected by the parent (a pipe, a file) already has one and is left alone.
        if (!hasDescriptor(stdout)) reopenOnConsole(stdout, 1);
        if (!hasDescriptor(stderr)) reopenOnConsole(stderr, 2);
        std::ios::sync_with_stdio();
        return;
    }
    if (!IsDebuggerPresent() || !AllocConsole()) return;
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

}  // namespace

ProcessEnvironment::ProcessEnvironment() {
    attachConsole();
    // S_FALSE (already initialised on this thread) must be balanced too; a different apartment
    // mode fails and is not.
    _comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ProcessEnvironment::~ProcessEnvironment() {
    if (_comInitialized) CoUninitialize();
}

std::vector<std::string> ProcessEnvironment::arguments(int, char**) {
    std::vector<std::string> result;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return result;
    for (int i = 1; i < count; ++i) result.push_back(toUtf8(list[i]));
    LocalFree(list);
    return result;
}

bool ProcessEnvironment::isDpiAware() {
    return IsProcessDPIAware() != FALSE;
}

}  // namespace veltrim::host
