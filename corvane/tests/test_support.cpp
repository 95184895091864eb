/*
 * Provides the shared test helpers: copying library responses into owned Reply values, making
 * temporary directories unique to each process, reading and writing whole files, building JSON
 * profile texts of a chosen size, switching the library's environment variables, starting this
 * test program again as child processes, and loading shared libraries by path. A ChildProcesses
 * object keeps each child's process handle or pid until waitAll collects its exit code. On POSIX,
 * start passes `environ`, so children see whatever setEnv and useStore set before the call.
 */
#include "test_support.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace corvane::test {

namespace fs = std::filesystem;

// The nullMessage flag is what tells a null message from an empty one, since message stays empty
// in both cases.
Reply reply(Response response) {
    Reply result;
    result.success = response.dSuccess != 0;
    result.nullMessage = response.dMessage == nullptr;
    if (response.dMessage) result.message = response.dMessage;
    return result;
}

fs::path selfPath() {
#if defined(_WIN32)
    // GetModuleFileNameW returns the number of characters it wrote, so the wstring takes exactly
    // that many and ignores the rest of the buffer.
    wchar_t buffer[MAX_PATH * 4];
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return fs::path(std::wstring(buffer, length));
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

fs::path freshDirectory(const std::string& name) {
    // The pid and the counter together make every name unique within a run and across processes
    // that run at the same time.
    static std::atomic<int> counter{0};
#if defined(_WIN32)
    const auto pid = ::GetCurrentProcessId();
#else
    const auto pid = ::getpid();
#endif
    fs::path dir = fs::temp_directory_path() / ("corvane-test-" + name + "-" + std::to_string(pid) +
                                                "-" + std::to_string(counter++));
    // Clears whatever an earlier process with the same pid left behind, so the directory always
    // starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string savedText(int id, int padding) {
    // For example, savedText(3, 2) gives {"id":3,"name":"P3","padding":"xx"}.
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"P" + std::to_string(id) +
           "\",\"padding\":\"" + std::string(static_cast<std::size_t>(padding), 'x') + "\"}";
}

int versionId(int version) {
    // Versions cycle through ids 1 to kVersionIds: version 0 gives 1, version 11 gives 12, and
    // version 12 gives 1 again.
    return version % kVersionIds + 1;
}

std::string versionText(int version, int padding) {
    return "{\"id\":" + std::to_string(versionId(version)) +
           ",\"version\":" + std::to_string(version) + ",\"padding\":\"" +
           std::string(static_cast<std::size_t>(padding), 'x') + "\"}";
}

void setEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

void unsetEnv(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

void useStore(const fs::path& home) {
    // Every other switch is unset so that settings from the calling shell or from an earlier test
    // cannot change this test's behavior.
    setEnv("CORVANE_HOME", home.string());
    for (const char* name : {"CORVANE_DEVICES", "CORVANE_LOG", "CORVANE_FAULTS",
                             "CORVANE_LATENCY_MS", "CORVANE_SLOW_MS"}) {
        unsetEnv(name);
    }
}

void ChildProcesses::start(const std::vector<std::string>& arguments) {
#if defined(_WIN32)
    // Each argument is quoted so that paths containing spaces reach the child as one argument.
    std::wstring command = L"\"" + selfPath().wstring() + L"\"";
    for (const auto& argument : arguments) {
        command += L" \"" + fs::path(argument).wstring() + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info)) {
        throw std::runtime_error("cannot start child process");
    }
    ::CloseHandle(info.hThread);
    _children.push_back(reinterpret_cast<std::intptr_t>(info.hProcess));
#else
    const std::string program = selfPath().string();
    // argv[0] is the program path, and argv must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start child process");
    }
    _children.push_back(pid);
#endif
}

std::vector<int> ChildProcesses::waitAll() {
    std::vector<int> codes;
    for (auto child : _children) {
#if defined(_WIN32)
        HANDLE process = reinterpret_cast<HANDLE>(child);
        ::WaitForSingleObject(process, INFINITE);
        // If GetExitCodeProcess fails, the code stays 1 and counts as a failure.
        DWORD code = 1;
        ::GetExitCodeProcess(process, &code);
        ::CloseHandle(process);
        codes.push_back(static_cast<int>(code));
#else
        int status = 0;
        ::waitpid(static_cast<pid_t>(child), &status, 0);
        // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
#endif
    }
    // The handles are closed or reaped at this point, so the list is emptied and a later waitAll
    // cannot wait on them twice.
    _children.clear();
    return codes;
}

void* loadLibrary(const fs::path& file) {
#if defined(_WIN32)
    HMODULE module = ::LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) throw std::runtime_error("cannot load " + file.string());
    return reinterpret_cast<void*>(module);
#else
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
    // than at the first call, and RTLD_LOCAL keeps the library's symbols out of the global
    // namespace.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load " + file.string() + ": " + ::dlerror());
    return handle;
#endif
}

void* findSymbol(void* library, const char* name) {
#if defined(_WIN32)
    void* symbol =
        reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    void* symbol = ::dlsym(library, name);
#endif
    if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
    return symbol;
}

}  // namespace corvane::test
