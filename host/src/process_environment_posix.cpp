/*
 * Sets up nothing on POSIX builds, takes the arguments from argv with null entries as "", and
 * always reports DPI awareness.
 */
#include "process_environment.h"

namespace veltrim::host {

ProcessEnvironment::ProcessEnvironment() = default;

ProcessEnvironment::~ProcessEnvironment() = default;

std::vector<std::string> ProcessEnvironment::arguments(int argc, char** argv) {
    std::vector<std::string> result;
    for (int i = 1; i < argc; ++i) result.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return result;
}

bool ProcessEnvironment::isDpiAware() {
    return true;
}

}  // namespace veltrim::host
