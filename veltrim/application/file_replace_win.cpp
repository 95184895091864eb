/*
 * Replaces a file's content by writing it to a `.new` file beside it, flushing it to disk, and
 * moving it over the target. On failure it deletes the temporary file and throws
 * ProgramSettingsError carrying the Windows error code. The move is retried for up to five seconds
 * while another process briefly holds the old file.
 */
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "application/program_settings.h"

namespace veltrim {

void replaceFileAtomically(const std::string& pathUtf8, const std::string& text) {
    // The path type turns UTF-8 into the system's wide text.
    const std::filesystem::path target(std::u8string(pathUtf8.begin(), pathUtf8.end()));
    const std::wstring path = target.wstring();
    // Kept in the same directory, so the move renames within one volume rather than copying.
    const std::wstring temporary = path + L".new";
    std::error_code ignored;
    if (target.has_parent_path()) {
        // Errors are ignored here; a missing directory shows up as CreateFileW failing.
        std::filesystem::create_directories(target.parent_path(), ignored);
    }
    auto fail = [&](const char* what, DWORD error) {
        DeleteFileW(temporary.c_str());
        throw ProgramSettingsError(std::string("cannot ") + what + " " + pathUtf8 + " (error " +
                                   std::to_string(error) + ")");
    };
    // Share mode 0 keeps others out while writing; CREATE_ALWAYS truncates a leftover `.new`.
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("write", GetLastError());
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                              nullptr) &&
                    written == text.size() && FlushFileBuffers(file);
    // Read before CloseHandle, which may overwrite the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) fail("write", error);
    // A reader (a virus scanner, the other program) may hold the old file for a moment without
    // sharing its deletion: tried again for a while before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (MoveFileExW(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return;
        }
        const DWORD moveError = GetLastError();
        const bool transient = moveError == ERROR_ACCESS_DENIED ||
                               moveError == ERROR_SHARING_VIOLATION ||
                               moveError == ERROR_LOCK_VIOLATION;
        // Other errors fail at once; transient ones retry every 50 ms, about a hundred tries
        // before the deadline.
        if (!transient || std::chrono::steady_clock::now() >= deadline) {
            fail("replace", moveError);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace veltrim
