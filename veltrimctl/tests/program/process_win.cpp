/*
 * Starts a program with CreateProcessW. The UTF-8 arguments are joined into one quoted UTF-16
 * command line, and the three standard-stream files are opened as inheritable handles. The child
 * starts in the given directory and the call waits for its exit code. The parent closes its copies
 * of the handles right after the start, so only the child still holds the files. setEnvironment
 * converts the name and value to UTF-16 and removes the variable when the value is empty.
 */
#include <windows.h>

#include <stdexcept>

#include "child_process.h"
#include "process_platform.h"

namespace veltrimctl::testing {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    // The first call, with no buffer, returns the UTF-16 length; the second fills a string of
    // exactly that size.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

// Quoted so that CommandLineToArgvW gives the argument back unchanged.
std::wstring quotedArgument(const std::wstring& argument) {
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled and one more escapes the quote itself: the
            // argument a\"b becomes "a\\\"b". Elsewhere backslashes stay single, so a\b becomes
            // "a\b".
            result.append(backslashes * 2 + 1, L'\\');
        } else {
            result.append(backslashes, L'\\');
        }
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD creation) {
    // bInheritHandle TRUE lets CreateProcessW, called with inheritance on, hand this handle to the
    // child as a standard stream.
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    HANDLE handle = CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &attributes, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return handle;
}

}  // namespace

int startAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const StandardFiles& files) {
    std::wstring commandLine = quotedArgument(program.wstring());
    for (const auto& argument : arguments) commandLine += L" " + quotedArgument(wide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(files.in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput =
        files.out.empty() ? nullptr : inheritable(files.out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(files.err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, directory.wstring().c_str(), &startup, &process);
    CloseHandle(startup.hStdInput);
    if (startup.hStdOutput != nullptr) CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " + program.string());

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(exitCode);
}

void setEnvironment(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(wide(name).c_str(), value.empty() ? nullptr : wide(value).c_str());
}

}  // namespace veltrimctl::testing
