// Windows: a message-only window receives the HID device interface arrivals and removals, the
// resume and the session unlock. It is no top-level window, so hiding the main window changes
// nothing; messages reach it through the UI thread's message loop (Qt's).
#include <windows.h>
// After windows.h.
#include <dbt.h>
#include <wtsapi32.h>

#include <cwchar>
#include <string>

#include "platform/device_events.h"

namespace veltrim::platform {

namespace {

// The HID device interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}.
const GUID kHidInterface = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The class is registered under this name once per process; later instances reuse it.
const wchar_t* const kWindowClass = L"VeltrimDeviceEvents";

// "258a:4401" from an interface path such as \\?\HID#VID_258A&PID_4401&MI_00#...
std::string hintOf(const wchar_t* path) {
    // Interface paths may carry the prefixes in either case. wcstoul stops at the first non-hex
    // character, so "VID_258A&PID_4401" gives 0x258a and 0x4401.
    const wchar_t* vid = std::wcsstr(path, L"VID_");
    if (vid == nullptr) vid = std::wcsstr(path, L"vid_");
    const wchar_t* pid = std::wcsstr(path, L"PID_");
    if (pid == nullptr) pid = std::wcsstr(path, L"pid_");
    if (vid == nullptr || pid == nullptr) return {};
    const unsigned long vendor = std::wcstoul(vid + 4, nullptr, 16);
    const unsigned long product = std::wcstoul(pid + 4, nullptr, 16);
    // Values over 16 bits are cut to their low 16 bits by vidPidText's mask.
    return vidPidText(static_cast<unsigned>(vendor), static_cast<unsigned>(product));
}

class WindowsDeviceEvents : public DeviceEvents {
public:
    // Without a window, start registered nothing. Each registration is undone only if it
    // succeeded, before the window is destroyed, so no message reaches this object afterwards.
    ~WindowsDeviceEvents() override {
        if (_window == nullptr) return;
        if (_sessionRegistered) WTSUnRegisterSessionNotification(_window);
        if (_resumeNotification != nullptr && _unregisterResume != nullptr) {
            _unregisterResume(_resumeNotification);
        }
        if (_deviceNotification != nullptr) UnregisterDeviceNotification(_deviceNotification);
        DestroyWindow(_window);
    }

    std::string start(Handlers handlers) override {
        _handlers = std::move(handlers);
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &WindowsDeviceEvents::_windowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        // A second instance finds the class registered already: fine.
        RegisterClassExW(&windowClass);
        // HWND_MESSAGE as the parent makes a message-only window: no size, no style, never shown,
        // and untouched when the main window hides.
        _window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
        // Every registration below needs the window, so nothing listens and the description is
        // empty.
        if (_window == nullptr) return {};
        // The procedure finds the object through this pointer. Messages sent while the window is
        // being created arrive before it is set, and go straight to DefWindowProcW.
        SetWindowLongPtrW(_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

        std::string listening;
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = kHidInterface;
        // The filter limits arrivals and removals to interfaces of the HID class; a null result
        // only drops that part from the description.
        _deviceNotification =
            RegisterDeviceNotificationW(_window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (_deviceNotification != nullptr) listening = "HID device interfaces";
        // WM_POWERBROADCAST is broadcast to top-level windows only; a message-only window
        // receives it once registered (Windows 8 and later; looked up, as older systems lack it).
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        using Register = HPOWERNOTIFY(WINAPI*)(HANDLE, DWORD);
        // Both functions are looked up by name and either may be null. The unregister function is
        // kept for the destructor, which calls it only when a registration handle exists.
        const auto registerResume = reinterpret_cast<Register>(
            reinterpret_cast<void*>(GetProcAddress(user32, "RegisterSuspendResumeNotification")));
        _unregisterResume = reinterpret_cast<Unregister>(reinterpret_cast<void*>(
            GetProcAddress(user32, "UnregisterSuspendResumeNotification")));
        if (registerResume != nullptr) {
            _resumeNotification = registerResume(_window, DEVICE_NOTIFY_WINDOW_HANDLE);
            if (_resumeNotification != nullptr) {
                listening += listening.empty() ? "resume" : ", resume";
            }
        }
        // NOTIFY_FOR_THIS_SESSION limits session changes to our own session, so only its unlock
        // counts.
        _sessionRegistered =
            WTSRegisterSessionNotification(_window, NOTIFY_FOR_THIS_SESSION) != FALSE;
        if (_sessionRegistered) listening += listening.empty() ? "unlock" : ", unlock";
        return listening;
    }

private:
    using Unregister = BOOL(WINAPI*)(HPOWERNOTIFY);

    // This is static, as Windows requires; it recovers the object from the window's user data.
    static LRESULT CALLBACK _windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
        auto* self =
            reinterpret_cast<WindowsDeviceEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            switch (message) {
                case WM_DEVICECHANGE:
                    self->_deviceChange(wParam, lParam);
                    // Every device-change event is answered here rather than by DefWindowProcW;
                    // _deviceChange picks the ones it forwards.
                    return TRUE;
                case WM_POWERBROADCAST:
                    // PBT_APMRESUMEAUTOMATIC comes on every resume, whether or not the user is
                    // present, so it alone is forwarded.
                    if (wParam == PBT_APMRESUMEAUTOMATIC && self->_handlers.resumed) {
                        self->_handlers.resumed();
                    }
                    return TRUE;
                case WM_WTSSESSION_CHANGE:
                    if (wParam == WTS_SESSION_UNLOCK && self->_handlers.resumed) {
                        self->_handlers.resumed();
                    }
                    // Other session changes (lock, logon, remote connect) are answered without a
                    // call.
                    return 0;
                default:
                    break;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // With no devicesChanged handler set, nothing is examined.
    void _deviceChange(WPARAM event, LPARAM data) {
        if (!_handlers.devicesChanged) return;
        // DBT_DEVNODES_CHANGED carries no data naming a device, so the hint stays empty.
        if (event == DBT_DEVNODES_CHANGED) {
            _handlers.devicesChanged({});
            return;
        }
        if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
        std::string hint;
        // lParam is cast to the interface broadcast only after its header says it is one; for
        // other types the event is still forwarded, with an empty hint.
        if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            hint = hintOf(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_name);
        }
        _handlers.devicesChanged(hint);
    }

    Handlers _handlers;
    HWND _window = nullptr;
    HDEVNOTIFY _deviceNotification = nullptr;
    HPOWERNOTIFY _resumeNotification = nullptr;
    // Null on systems without UnregisterSuspendResumeNotification.
    Unregister _unregisterResume = nullptr;
    // Tells the destructor whether WTSUnRegisterSessionNotification is owed.
    bool _sessionRegistered = false;
};

}  // namespace

// Nothing is created or registered until start.
std::unique_ptr<DeviceEvents> systemDeviceEvents() {
    return std::make_unique<WindowsDeviceEvents>();
}

}  // namespace veltrim::platform
