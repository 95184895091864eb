#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform.h"

namespace corvane::platform {

namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": error " +
                              std::to_string(::GetLastError()));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : _handle(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return _handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return _handle; }
    void close() {
        if (valid()) ::CloseHandle(_handle);
        _handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE _handle;
};

}  // namespace

std::filesystem::path envPath(const char* name) {
    // The process environment block, which every way of setting a variable updates.
    std::wstring wide(name, name + std::strlen(name));
    DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    size = ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    value.resize(size);
    return std::filesystem::path(value);
}

std::optional<std::string> envText(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path defaultHome() {
    auto local = envPath("LOCALAPPDATA");
    if (!local.empty()) return local / "corvane";
    return std::filesystem::current_path() / "corvane";
}

std::optional<FileStamp> stamp(const std::filesystem::path& file) {
    Handle handle(::CreateFileW(file.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return FileStamp{(static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                     (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                         info.ftLastWriteTime.dwLowDateTime};
}

void writeAtomically(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::path temp = file;
    temp += ".tmp." + std::to_string(::GetCurrentProcessId());
    {
        Handle handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) throw systemError("cannot create", temp);
        const char* data = content.data();
        std::size_t left = content.size();
        bool ok = true;
        while (ok && left > 0) {
            DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
            DWORD written = 0;
            ok = ::WriteFile(handle.get(), data, chunk, &written, nullptr) != 0;
            data += written;
            left -= written;
        }
        if (!ok || !::FlushFileBuffers(handle.get())) {
            auto error = systemError("cannot write", temp);
            handle.close();
            ::DeleteFileW(temp.c_str());
            throw error;
        }
    }
    // A reader that has the target open makes the replace fail for a moment; retry briefly.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(temp.c_str(), file.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return;
        }
        DWORD error = ::GetLastError();
        bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                         error == ERROR_LOCK_VIOLATION;
        if (!transient || attempt >= 50) {
            auto failure = systemError("cannot replace", file);
            ::DeleteFileW(temp.c_str());
            throw failure;
        }
        ::Sleep(10);
    }
}

FileLock::FileLock(const std::filesystem::path& lockFile) : _handle(-1) {
    HANDLE handle = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw systemError("cannot open lock file", lockFile);
    OVERLAPPED overlapped{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped)) {
        auto error = systemError("cannot lock", lockFile);
        ::CloseHandle(handle);
        throw error;
    }
    _handle = reinterpret_cast<std::intptr_t>(handle);
}

FileLock::~FileLock() {
    HANDLE handle = reinterpret_cast<HANDLE>(_handle);
    OVERLAPPED overlapped{};
    ::UnlockFileEx(handle, 0, 1, 0, &overlapped);
    ::CloseHandle(handle);
}

void sleepMilliseconds(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace corvane::platform
