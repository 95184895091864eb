#include <windows.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/instance_channel.h"

namespace veltrim {

namespace {

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                            size, nullptr, nullptr);
    }
    return result;
}

std::wstring toWide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                            size);
    }
    return result;
}

class MutexInstanceLock : public InstanceLock {
public:
    explicit MutexInstanceLock(HANDLE mutex) : _mutex(mutex) {}
    ~MutexInstanceLock() override { CloseHandle(_mutex); }

private:
    HANDLE _mutex;
};

std::wstring pipePath(const InstanceAddress& address) {
    return L"\\\\.\\pipe\\" + toWide(address.serverName);
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : _handle(handle) {}
    ~Handle() {
        if (_handle != nullptr && _handle != INVALID_HANDLE_VALUE) CloseHandle(_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return _handle; }

private:
    HANDLE _handle;
};

// Runs an overlapped operation to its end, or cancels it when `stop` is set or `ms` pass.
bool finish(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, DWORD ms, DWORD& count) {
    HANDLE events[2] = {overlapped.hEvent, stop};
    if (WaitForMultipleObjects(2, events, FALSE, ms) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        GetOverlappedResult(pipe, &overlapped, &count, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &count, FALSE) != 0;
}

class PipeInstanceServer : public InstanceServer {
public:
    PipeInstanceServer(std::wstring path, HANDLE first, Handler handler)
        : _path(std::move(path)),
          _handler(std::move(handler)),
          _stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (_stop.get() == nullptr) {
            CloseHandle(first);
            throw std::runtime_error("cannot create the instance pipe's stop event");
        }
        _thread = std::thread([this, first] { run(first); });
    }

    ~PipeInstanceServer() override {
        SetEvent(_stop.get());
        _thread.join();
    }

    // The first instance only where no other process has the name, so a pipe that another
    // process made is never joined. The default security: the user and the system may write,
    // other users may not.
    static HANDLE create(const std::wstring& path, bool first) {
        return CreateNamedPipeW(
            path.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    }

private:
    bool stopping() const { return WaitForSingleObject(_stop.get(), 0) == WAIT_OBJECT_0; }

    // Each client has the instance it connected to; the next instance is made before that one
    // is read, so the name never goes away meanwhile.
    void run(HANDLE first) {
        Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HANDLE current = first;
        for (;;) {
            Handle owned(current);
            if (!connect(current, event.get())) return;
            const HANDLE next = create(_path, false);
            std::string line = read(current, event.get());
            DisconnectNamedPipe(current);
            if (stopping()) {
                if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
                return;
            }
            _handler(firstLine(std::move(line)));
            if (next == INVALID_HANDLE_VALUE) {
                std::cerr << "veltrim: the instance pipe could not be made again (error "
                          << GetLastError() << ")" << std::endl;
                return;
            }
            current = next;
        }
    }

    // Waits for a client; false when the server stops.
    bool connect(HANDLE pipe, HANDLE event) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        ResetEvent(event);
        DWORD count = 0;
        if (ConnectNamedPipe(pipe, &overlapped)) return !stopping();
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) return !stopping();
        if (error != ERROR_IO_PENDING) return false;
        return finish(pipe, overlapped, _stop.get(), INFINITE, count);
    }

    // What the client sent within a second, up to its first line end.
    std::string read(HANDLE pipe, HANDLE event) {
        std::string line;
        char buffer[kMaxMessageLength + 1];
        while (line.size() <= kMaxMessageLength && line.find('\n') == std::string::npos) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            ResetEvent(event);
            DWORD count = 0;
            const bool done = ReadFile(pipe, buffer, sizeof buffer, &count, &overlapped) != 0;
            if (!done && (GetLastError() != ERROR_IO_PENDING ||
                          !finish(pipe, overlapped, _stop.get(), 1000, count))) {
                break;
            }
            if (count == 0) break;
            line.append(buffer, count);
        }
        return line;
    }

    std::wstring _path;
    Handler _handler;
    Handle _stop;
    std::thread _thread;
};

}  // namespace

std::string instanceEnvironment(const char* name) {
    const std::wstring wide = toWide(name);
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    value.resize(length < size ? length : 0);
    return toUtf8(value);
}

std::string instanceUserName() {
    wchar_t name[257];
    DWORD size = sizeof name / sizeof name[0];
    if (!GetUserNameW(name, &size) || size == 0) return "user";
    // Pipe and mutex names take few characters: anything else of the name becomes '_'.
    std::string result = toUtf8(std::wstring(name, size - 1));
    for (char& c : result) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!plain) c = '_';
    }
    return result;
}

InstanceAddress instanceAddressFor(const std::string& key) {
    return {key, key, "Local\\" + key};
}

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const InstanceAddress& address) {
    // A named mutex lives as long as a handle to it: a killed holder's goes with its process.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, toWide(address.lockName).c_str());
    if (mutex == nullptr) {
        throw std::runtime_error("cannot create the mutex " + address.lockName + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<MutexInstanceLock>(mutex);
}

bool sendInstanceMessage(const InstanceAddress& address, const std::string& message,
                         std::chrono::milliseconds timeout) {
    const std::wstring path = pipePath(address);
    // Every instance busy (the window is between two clients): wait for the next, within the
    // time given. No pipe at all: nobody listens.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        WaitNamedPipeW(path.c_str(), static_cast<DWORD>(std::min<long long>(left.count(), 50)));
    }
    if (pipe == INVALID_HANDLE_VALUE) return false;
    const std::string line = message + '\n';
    DWORD written = 0;
    // The pipe's buffer takes the few bytes at once: the write never waits for the reader.
    const bool sent =
        WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    // The reader has the bytes before the handle goes (a pipe closed at once may drop them under
    // wine), but a window that does not read is not waited for longer than the time given.
    if (sent) {
        HANDLE flusher = CreateThread(
            nullptr, 0,
            [](LPVOID handle) -> DWORD { return FlushFileBuffers(static_cast<HANDLE>(handle)); },
            pipe, 0, nullptr);
        if (flusher != nullptr) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (WaitForSingleObject(flusher, static_cast<DWORD>(std::max<long long>(
                                                 left.count(), 0))) == WAIT_TIMEOUT) {
                CancelSynchronousIo(flusher);
                WaitForSingleObject(flusher, INFINITE);
            }
            CloseHandle(flusher);
        }
    }
    CloseHandle(pipe);
    return sent;
}

}  // namespace veltrim

namespace veltrim {

std::unique_ptr<InstanceServer> InstanceServer::listen(const InstanceAddress& address,
                                                       Handler handler) {
    const std::wstring path = pipePath(address);
    HANDLE first = PipeInstanceServer::create(path, true);
    if (first == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create the pipe " + address.serverName + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    return std::make_unique<PipeInstanceServer>(path, first, std::move(handler));
}

}  // namespace veltrim
