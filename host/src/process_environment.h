#pragma once

#include <string>
#include <vector>

namespace veltrim::host {

// What the process needs around the window, per platform. Windows: the constructor attaches to
// the parent's console (a new console only when a debugger is attached) and initialises COM as a
// single-threaded apartment; the destructor releases COM. Elsewhere both do nothing.
class ProcessEnvironment {
public:
    ProcessEnvironment();
    ~ProcessEnvironment();
    ProcessEnvironment(const ProcessEnvironment&) = delete;
    ProcessEnvironment& operator=(const ProcessEnvironment&) = delete;

    // The command-line arguments without the program path, UTF-8. Windows: split from the
    // process's own command line (CommandLineToArgvW), an argument that is not valid UTF-16
    // becomes ""; elsewhere argv[1..].
    static std::vector<std::string> arguments(int argc, char** argv);

    // Whether the process is DPI-aware (Windows); Qt scales everywhere else.
    static bool isDpiAware();

private:
    bool _comInitialized = false;
};

}  // namespace veltrim::host
