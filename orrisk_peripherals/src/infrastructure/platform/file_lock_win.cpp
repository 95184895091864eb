/*
 * Implements FileLock with LockFileEx on the first byte of the file. The request fails immediately
 * when the byte is busy, and the loop retries every 2 ms until the timeout. Every holder locks the
 * same one-byte region (offset 0, length 1), so the byte acts as the mutex whatever the file
 * contains. The handle is closed on every failure path; on success the new FileLock owns it.
 */
#include <windows.h>

#include <filesystem>
#include <thread>

#include "infrastructure/platform/file_lock.h"
#include "utils/errors.h"

namespace orrisk::platform {

namespace {

std::wstring wide(const std::string& utf8) {
    // Converts without an error flag; a zero length from the first call yields an empty string.
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
    return text;
}

}  // namespace

FileLock::~FileLock() {
    // Closing the handle releases the lock.
    CloseHandle(reinterpret_cast<HANDLE>(_handle));
}

std::unique_ptr<FileLock> FileLock::acquire(const std::string& pathUtf8,
                                            std::chrono::milliseconds timeout) {
    const std::filesystem::path path(wide(pathUtf8));
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    // The share modes let any number of processes open the file at once; exclusion comes only from
    // the byte lock. OPEN_ALWAYS creates the file when it is missing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw LibraryError("Cannot open the lock file " + pathUtf8 + " (error " +
                           std::to_string(GetLastError()) + ")");
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A zeroed OVERLAPPED puts the locked region at offset 0.
        OVERLAPPED region{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &region)) {
            break;
        }
        const DWORD error = GetLastError();
        // ERROR_IO_PENDING counts as busy, like ERROR_LOCK_VIOLATION; any other code is a real
        // failure.
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(file);
            throw LibraryError("Cannot lock " + pathUtf8 + " (error " + std::to_string(error) +
                               ")");
        }
        // The deadline is checked after a failed attempt, so a zero timeout still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(file);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::unique_ptr<FileLock>(new FileLock(reinterpret_cast<std::intptr_t>(file)));
}

}  // namespace orrisk::platform
