#include <fcntl.h>

#include <cerrno>

#include "console.h"

namespace veltrimctl {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepareConsole() {
    // A standard stream that the caller closed gets /dev/null opened the wrong way round in its
    // place: no file opened later (the store, the request log) takes its number and receives our
    // output, and writing to it fails, so a report that is lost is a failure.
    for (const int fd : {0, 1, 2}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        }
    }
}

}  // namespace veltrimctl
