#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"

namespace veltrim {

namespace {

constexpr const wchar_t* kValueName = L"Veltrim";
constexpr const char* kDefaultRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kDefaultApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// What Task Manager writes when it enables an entry: 2, then a zero time of the change.
constexpr std::array<BYTE, 12> kApprovedEnabled{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::string errorText(const std::string& what, LSTATUS status) {
    return what + " (error " + std::to_string(status) + ")";
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) throw AutostartError("not UTF-8: " + text);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        result.data(), length);
    return result;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

// The executable as Windows writes paths: a caller may hand over Qt's forward slashes.
std::wstring nativePath(const std::string& path) {
    std::wstring result = wide(path);
    std::replace(result.begin(), result.end(), L'/', L'\\');
    return result;
}

class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (_key != nullptr) RegCloseKey(_key);
    }
    HKEY* out() { return &_key; }
    HKEY get() const { return _key; }

private:
    HKEY _key = nullptr;
};

// A value of a key under HKCU, or nothing when the key or the value is missing.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

std::optional<Value> readValue(const std::wstring& keyPath) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.out()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    Value value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key.get(), kValueName, nullptr, &value.type, nullptr, &size);
    // Another writer may make the value longer between the two calls.
    for (;;) {
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
        value.data.resize(size);
        status =
            RegQueryValueExW(key.get(), kValueName, nullptr, &value.type, value.data.data(), &size);
        if (status == ERROR_SUCCESS) {
            value.data.resize(size);
            return value;
        }
    }
}

// A string value's text, without the terminating zero the registry may or may not hold.
std::optional<std::wstring> stringOf(const std::optional<Value>& value) {
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
    std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(value->data.begin(), text.size() * sizeof(wchar_t),
                reinterpret_cast<BYTE*>(text.data()));
    text.resize(std::min(text.size(), text.find(L'\0')));
    return text;
}

// The program of a Run command: the quoted first part, or up to the first space.
std::wstring commandProgram(const std::wstring& command) {
    if (!command.empty() && command.front() == L'"') {
        return command.substr(1, command.find(L'"', 1) - 1);
    }
    return command.substr(0, command.find(L' '));
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    // File names on Windows ignore case.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

void writeValue(const std::wstring& keyPath, DWORD type, const BYTE* data, DWORD size) {
    Key key;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) {
        throw AutostartError(errorText("cannot open HKCU\\" + utf8(keyPath), status));
    }
    status = RegSetValueExW(key.get(), kValueName, 0, type, data, size);
    if (status != ERROR_SUCCESS) {
        throw AutostartError(
            errorText("cannot write HKCU\\" + utf8(keyPath) + "\\Veltrim", status));
    }
}

void deleteValue(const std::wstring& keyPath) {
    Key key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, key.out());
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.get(), kValueName);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        throw AutostartError(
            errorText("cannot remove HKCU\\" + utf8(keyPath) + "\\Veltrim", status));
    }
}

class WindowsAutostart final : public Autostart {
public:
    explicit WindowsAutostart(AutostartOptions options)
        : _executable(std::move(options.executablePath)),
          _runKey(wide(options.windowsRunKey.empty() ? kDefaultRunKey : options.windowsRunKey)),
          _approvedKey(wide(options.windowsApprovedKey.empty() ? kDefaultApprovedKey
                                                               : options.windowsApprovedKey)) {}

    bool enabled() const override {
        try {
            return stringOf(readValue(_runKey)) && !disabledByTaskManager();
        } catch (...) {
            return false;
        }
    }

    void setEnabled(bool on) override {
        if (!on) {
            deleteValue(_runKey);
            // Task Manager's mark would otherwise greet a later entry of the same name.
            deleteValue(_approvedKey);
            return;
        }
        writeRun();
        // The user asked for it here, over what Task Manager was told before.
        if (disabledByTaskManager()) {
            writeValue(_approvedKey, REG_BINARY, kApprovedEnabled.data(),
                       static_cast<DWORD>(kApprovedEnabled.size()));
        }
    }

    void repair() noexcept override {
        try {
            const std::optional<std::wstring> command = stringOf(readValue(_runKey));
            if (!command || disabledByTaskManager() || _executable.empty()) return;
            if (!samePath(commandProgram(*command), nativePath(_executable))) writeRun();
        } catch (...) {
            // The value stays as it was; the switch still shows what the system will do.
        }
    }

private:
    // Task Manager's mark: an even first byte is enabled, an odd one disabled; none is enabled.
    bool disabledByTaskManager() const {
        const std::optional<Value> mark = readValue(_approvedKey);
        return mark && mark->type == REG_BINARY && !mark->data.empty() && (mark->data[0] & 1) != 0;
    }

    void writeRun() const {
        if (_executable.empty()) throw AutostartError("no executable to start at sign-in");
        const std::wstring command = L"\"" + nativePath(_executable) + L"\" --background";
        writeValue(_runKey, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }

    std::string _executable;
    std::wstring _runKey;
    std::wstring _approvedKey;
};

}  // namespace

std::unique_ptr<Autostart> makeSystemAutostart(AutostartOptions options) {
    return std::make_unique<WindowsAutostart>(std::move(options));
}

}  // namespace veltrim
