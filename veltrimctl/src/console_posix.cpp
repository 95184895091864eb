#include "console.h"

namespace veltrimctl {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepareConsole() {}

}  // namespace veltrimctl
