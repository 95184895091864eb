// Windows: the system reports each change of the foreground window to a hook out of context
// (SetWinEventHook, EVENT_SYSTEM_FOREGROUND), on the thread that set it, through its message
// loop (Qt's); our own windows are skipped (WINEVENT_SKIPOWNPROCESS: Qt tells of those). The
// window's process gives its image path with PROCESS_QUERY_LIMITED_INFORMATION, which elevated
// programs grant too; where even that is refused (protected processes), the process list still
// names the executable.
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/front_application.h"

namespace veltrim::platform {

namespace {

using Kind = FrontProgram::Kind;

// Converts in two passes: the first call with a null buffer returns the byte count needed, and the
// second fills a string of exactly that size. The length is passed explicitly, so no terminating
// null is counted or stored.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
    return result;
}

// Mirrors utf8 in the other direction, using the same two-pass sizing.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

// Lowercases in place by the system's rules. The class and process sets in kindOf hold lowercase
// text, so every lookup goes through this first.
std::wstring lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring imagePath(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return {};
    // 32768 characters covers the longest extended-length path. On success `size` is overwritten
    // with the characters written, without the terminator, so the resize below trims the buffer to
    // the path.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    const BOOL read = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    // The handle is closed before the result is checked, so a failed query leaks nothing.
    CloseHandle(process);
    if (!read) return {};
    path.resize(size);
    return path;
}

// The executable's file name from the process list, for a process that grants nothing.
std::wstring listedName(DWORD pid) {
    // Takes one snapshot of every process and scans it linearly. If the pid has exited, the loop
    // ends without a match and the name stays empty.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::wstring name;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid) {
            name = entry.szExeFile;
            break;
        }
    }
    CloseHandle(snapshot);
    return name;
}

// The path comes first. Only when it is empty does the name fall back to the process list, which
// leaves the path empty but the name set.
ProgramIdentity identityOf(DWORD pid) {
    ProgramIdentity identity;
    identity.path = utf8(imagePath(pid));
    identity.name = identity.path.empty() ? utf8(listedName(pid))
                                          : fileNameOf(identity.path, PathStyle::windows);
    return identity;
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    // GetClassNameW returns 0 on failure, which gives an empty class that matches none of kindOf's
    // sets.
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

DWORD processOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// A Store app's frame belongs to ApplicationFrameHost.exe; the app itself owns a child of it.
DWORD hostedApp(HWND frame, DWORD framePid) {
    // The callback is a captureless lambda so it converts to a plain function pointer. Its state
    // therefore travels through the LPARAM as a pointer to this struct.
    struct Search {
        DWORD framePid;
        DWORD found = 0;
    } search{framePid};
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            const DWORD pid = processOf(child);
            // The first child owned by another process is taken, and returning FALSE stops the
            // enumeration. If no child qualifies, 0 is returned and describe keeps the frame
            // host's identity.
            if (pid != 0 && pid != s->framePid) {
                s->found = pid;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Kind kindOf(HWND window, const std::wstring& processName) {
    static const std::set<std::wstring> kShellClasses = {
        L"progman", L"workerw", L"shell_traywnd", L"shell_secondarytraywnd",
        L"notifyiconoverflowwindow", L"toplevelwindowforoverflowxamlisland"};
    static const std::set<std::wstring> kSwitcherClasses = {
        L"multitaskingviewframe", L"taskswitcherwnd", L"taskswitcheroverlaywnd",
        L"xamlexplorerhostislandwindow", L"foregroundstaging"};
    static const std::set<std::wstring> kShellProcesses = {
        L"searchhost.exe", L"searchapp.exe", L"searchui.exe", L"startmenuexperiencehost.exe",
        L"shellexperiencehost.exe", L"textinputhost.exe"};
    static const std::set<std::wstring> kLockProcesses = {L"lockapp.exe", L"logonui.exe"};
    // Class checks run before process checks, and switcher before shell, so the first matching set
    // wins. For example, the taskbar's "Shell_TrayWnd" lowers to "shell_traywnd" and yields shell
    // whatever its process.
    const std::wstring windowClass = lower(classOf(window));
    if (kSwitcherClasses.contains(windowClass)) return Kind::switcher;
    if (kShellClasses.contains(windowClass)) return Kind::shell;
    const std::wstring name = lower(processName);
    // Lock-screen processes are tested before shell processes.
    if (kLockProcesses.contains(name)) return Kind::lockScreen;
    if (kShellProcesses.contains(name)) return Kind::shell;
    return Kind::program;
}

FrontProgram describe(HWND window) {
    FrontProgram front;
    // A null window or an unknown pid returns a default-constructed FrontProgram.
    if (window == nullptr) return front;
    DWORD pid = processOf(window);
    if (pid == 0) return front;
    front.identity = identityOf(pid);
    // The frame host's name is compared in lowercase. When it matches, both the pid and the
    // identity are replaced by those of the hosted app.
    if (lower(wide(front.identity.name)) == L"applicationframehost.exe") {
        if (const DWORD app = hostedApp(window, pid); app != 0) {
            pid = app;
            front.identity = identityOf(pid);
        }
    }
    front.pid = pid;
    // The own-process test uses the final pid, after any frame-host replacement.
    front.kind =
        pid == GetCurrentProcessId() ? Kind::own : kindOf(window, wide(front.identity.name));
    return front;
}

class WindowsFrontApplication;
// The hook's callback has no context of its own: the one watcher of the process.
WindowsFrontApplication* gWatcher = nullptr;

class WindowsFrontApplication : public FrontApplication {
public:
    ~WindowsFrontApplication() override {
        // Unhooking first stops further callbacks before the pointer is cleared.
        if (_hook != nullptr) UnhookWinEvent(_hook);
        if (gWatcher == this) gWatcher = nullptr;
    }

    Availability start(std::function<void(const FrontProgram&)> changed) override {
        _changed = std::move(changed);
        // Set before the hook exists, because the callback reaches this object only through
        // gWatcher.
        gWatcher = this;
        _hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                &WindowsFrontApplication::_event, 0, 0,
                                WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
        if (_hook == nullptr) return {false, "the system refused the foreground window hook"};
        // Reports the current foreground window at once, so the receiver has a starting state
        // without waiting for a change. This happens only when the hook was set.
        _report(GetForegroundWindow());
        return {true, "foreground window events"};
    }

    bool isRunning(const FrontProgram& program) const override {
        if (program.pid <= 0) return false;
        const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                           static_cast<DWORD>(program.pid));
        if (process == nullptr) {
            // A process that exists but grants nothing still runs.
            return GetLastError() == ERROR_ACCESS_DENIED;
        }
        // With a zero timeout, WAIT_TIMEOUT means the process object is not yet signaled, which
        // means it has not exited.
        const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
        if (!running) return false;
        // The same program, not another that took its number.
        const std::string path = utf8(imagePath(static_cast<DWORD>(program.pid)));
        // If either path is unknown, the program is taken as matching. Otherwise a reused pid with
        // a different image path reads as not running.
        return path.empty() || program.identity.path.empty() || path == program.identity.path;
    }

private:
    static void CALLBACK _event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                                DWORD, DWORD) {
        // Only the foreground window itself is reported, not events about objects or children
        // within it.
        if (event != EVENT_SYSTEM_FOREGROUND || object != OBJID_WINDOW || child != CHILDID_SELF) {
            return;
        }
        // gWatcher may already be cleared by a destructor while an event is still being
        // dispatched.
        if (gWatcher != nullptr) gWatcher->_report(window);
    }

    void _report(HWND window) {
        // Describing the window happens on the hook's thread, inside the message loop, before the
        // callback is invoked.
        if (_changed) _changed(describe(window));
    }

    HWINEVENTHOOK _hook = nullptr;
    std::function<void(const FrontProgram&)> _changed;
};

// The program's own description ("Notepad"), from its version information.
std::string descriptionOf(const std::wstring& path) {
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation)) {
        return {};
    }
    wchar_t key[64];
    // Only the first translation is used. For example, language 0x0409 and code page 0x04b0 give
    // the key segment "040904b0".
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription",
                  translations[0].language, translations[0].codePage);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&text), &length) ||
        length == 0) {
        return {};
    }
    // The returned length may include the terminator, so wcsnlen bounds the copy to the actual
    // text.
    return utf8(std::wstring(text, wcsnlen(text, length)));
}

}  // namespace

std::unique_ptr<FrontApplication> systemFrontApplication() {
    // The watcher returned here is not yet started; it reports nothing until start is called.
    return std::make_unique<WindowsFrontApplication>();
}

std::vector<RunningProgram> runningPrograms() {
    struct Found {
        std::vector<RunningProgram> programs;
        std::set<std::string> seen;
    } found;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Found*>(data);
            // Skips invisible windows, owned windows, tool windows and untitled windows, leaving
            // one candidate per application window.
            if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr ||
                (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0 ||
                GetWindowTextLengthW(window) == 0) {
                return TRUE;
            }
            const FrontProgram front = describe(window);
            // Shell, switcher, lock-screen and own windows are dropped, and so are programs whose
            // path could not be read.
            if (front.kind != Kind::program || front.identity.path.empty()) return TRUE;
            std::string key = front.identity.path;
            // tolower on the UTF-8 bytes folds only ASCII letters. Two paths that differ only in
            // ASCII case therefore collapse into one entry.
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // A duplicate key makes insert return false, so only the first window of each program
            // is listed.
            if (!f->seen.insert(key).second) return TRUE;
            std::string name = descriptionOf(wide(front.identity.path));
            if (name.empty()) {
                name = front.identity.name;
                // The `> 4` test keeps a bare ".exe" unchanged. A name such as "NOTEPAD.EXE"
                // becomes "NOTEPAD".
                if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) {
                    name.resize(name.size() - 4);
                }
            }
            f->programs.push_back({front.identity, name});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::sort(found.programs.begin(), found.programs.end(),
              [](const auto& a, const auto& b) { return a.displayName < b.displayName; });
    return found.programs;
}

}  // namespace veltrim::platform
