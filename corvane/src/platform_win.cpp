/*
 * Gives the store the same file operations on Windows: environment lookups, the data directory,
 * file stamps, offset reads, in-place writes after a kept prefix, whole-file replacement and an
 * exclusive lock. Handle closes each CreateFileW handle on every exit. systemError appends
 * GetLastError, so errors are built before any cleanup call. Opens that fail while another process
 * replaces the file are retried in readFile, and the replace in writeAtomically is retried.
 * Transfers go in chunks of at most 2^30 bytes because ReadFile and WriteFile take a DWORD length.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform.h"

namespace corvane::platform {

namespace {

// Reads GetLastError when called, so each caller builds it straight after the failing call, before
// CloseHandle, DeleteFileW or a rollback can change the code.
std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": error " +
                              std::to_string(::GetLastError()));
}

// close() lets a caller release the handle early, before deleting the file, and leaves the
// destructor nothing to do.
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

// Example: a write time equal to kFrom1601To1970 gives 0, and one tick later gives 100 ns. File
// index and size are each joined from their high and low halves.
FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
    // FILETIME counts 100 ns from 1601; the stamp counts nanoseconds from 1970.
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    const auto written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    return FileStamp{(static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                     (written - kFrom1601To1970) * 100};
}

bool seek(HANDLE handle, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

// Writes at the handle's current position and advances by the count WriteFile reports. It returns
// false instead of throwing, so each caller builds its own message.
bool writeAll(HANDLE handle, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr)) return false;
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

// Each byte of name becomes one wide character. The call with no buffer returns the length
// including the terminator, or 0 when the variable is absent. The second call returns the length
// without it, so resize drops the trailing null: a 4-character value gives 5, then 4.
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

// Unlike envPath it uses getenv, and it keeps unset (nullopt) apart from empty (an empty string).
std::optional<std::string> envText(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// LOCALAPPDATA/corvane when set, else corvane, with no leading dot, in the working directory.
std::filesystem::path defaultHome() {
    auto local = envPath("LOCALAPPDATA");
    if (!local.empty()) return local / "corvane";
    return std::filesystem::current_path() / "corvane";
}

// Access 0 asks for attributes only. Any failure to open or query gives nullopt, not only a
// missing file.
std::optional<FileStamp> stamp(const std::filesystem::path& file) {
    Handle handle(::CreateFileW(file.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return stampOf(info);
}

std::optional<FileContent> readFile(const std::filesystem::path& file, std::uint64_t offset,
                                    std::uint64_t limit) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    // A file being replaced by another process cannot be opened for a moment.
    for (int attempt = 0;; ++attempt) {
        opened = ::CreateFileW(file.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        const bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                               error == ERROR_LOCK_VIOLATION;
        // Up to 20 retries 10 ms apart, which is 21 opens and about 200 ms of sleep, then throws;
        // a non-transient error throws at once.
        if (!transient || attempt >= 20) throw systemError("cannot open", file);
        ::Sleep(10);
    }
    Handle handle(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) throw systemError("cannot read", file);
    FileContent content{stampOf(info), {}};
    // An offset at or past the end gives the stamp with no bytes; otherwise at most limit bytes
    // are read from offset.
    if (offset >= content.stamp.size) return content;
    if (!seek(handle.get(), offset)) throw systemError("cannot read", file);
    content.bytes.resize(static_cast<std::size_t>((std::min)(content.stamp.size - offset, limit)));
    std::size_t got = 0;
    while (got < content.bytes.size()) {
        const std::size_t left = content.bytes.size() - got;
        DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
        DWORD read = 0;
        if (!::ReadFile(handle.get(), content.bytes.data() + got, chunk, &read, nullptr)) {
            throw systemError("cannot read", file);
        }
        if (read == 0) break;  // cut meanwhile
        got += read;
    }
    // Shrinks to what was read when the file got shorter meanwhile.
    content.bytes.resize(got);
    return content;
}

// Seeking to keep and SetEndOfFile cut the file there, and the write starts at that position. The
// stamp is taken after FlushFileBuffers, and any failing step is reported as cannot write.
FileStamp writeAt(const std::filesystem::path& file, std::uint64_t keep, std::string_view bytes) {
    Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) throw systemError("cannot open", file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!seek(handle.get(), keep) || !::SetEndOfFile(handle.get()) ||
        !writeAll(handle.get(), bytes) || !::FlushFileBuffers(handle.get()) ||
        !::GetFileInformationByHandle(handle.get(), &info)) {
        // Built before the rollback so the code is that of the failing step.
        auto error = systemError("cannot write", file);
        // Not acknowledged, so no reader may take it: best effort, the next writer cuts it too.
        if (seek(handle.get(), keep) && ::SetEndOfFile(handle.get())) {
            ::FlushFileBuffers(handle.get());
        }
        throw error;
    }
    return stampOf(info);
}

// The temp name is the target plus .tmp.<pid>, and CREATE_ALWAYS replaces an old one. The block
// closes its handle before MoveFileExW renames the file.
void writeAtomically(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::path temp = file;
    temp += ".tmp." + std::to_string(::GetCurrentProcessId());
    {
        Handle handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) throw systemError("cannot create", temp);
        if (!writeAll(handle.get(), content) || !::FlushFileBuffers(handle.get())) {
            auto error = systemError("cannot write", temp);
            // Closed first because the temp was opened without sharing, so DeleteFileW could not
            // remove it while the handle is open.
            handle.close();
            ::DeleteFileW(temp.c_str());
            throw error;
        }
    }
    // A reader that has the target open makes the replace fail, also when it shares deletion
    // (as every reader here does): MoveFileExW replaces no open file. Readers take no lock and
    // open it for a moment on each request, so the replace is retried often and long enough that
    // other processes reading in a tight loop (seen under wine to hold it off for half a second)
    // do not make a save fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is flushed to disk.
    // Transient errors retry every 1 ms until 5 s have passed; any other error fails at once.
    while (!::MoveFileExW(temp.c_str(), file.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD error = ::GetLastError();
        bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                         error == ERROR_LOCK_VIOLATION;
        if (!transient || std::chrono::steady_clock::now() > deadline) {
            ::SetLastError(error);
            auto failure = systemError("cannot replace", file);
            ::DeleteFileW(temp.c_str());
            throw failure;
        }
        ::Sleep(1);
    }
}

// OPEN_ALWAYS creates the lock file on first use. LockFileEx locks one byte at offset 0, from the
// zeroed OVERLAPPED, and waits until it is granted because LOCKFILE_FAIL_IMMEDIATELY is not set.
// _handle takes the HANDLE as an integer only once it is locked.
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

// Unlocks the same single byte at offset 0 before closing.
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
