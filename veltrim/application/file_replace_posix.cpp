#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "application/program_settings.h"

namespace veltrim {

void replaceFileAtomically(const std::string& pathUtf8, const std::string& text) {
    const std::filesystem::path path(pathUtf8);
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string temporary = pathUtf8 + ".new";
    auto fail = [&](const char* what) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw ProgramSettingsError(std::string("cannot ") + what + " " + pathUtf8 + ": " + reason);
    };
    // O_EXCL after removing a leftover: never written through a link put in its place.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("write");
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            fail("write");
        }
        written += static_cast<std::size_t>(n);
    }
    // On the disk before the rename, or a crash could leave an empty file under the name.
    if (::fsync(fd) != 0) {
        ::close(fd);
        fail("write");
    }
    if (::close(fd) != 0) fail("write");
    if (::rename(temporary.c_str(), pathUtf8.c_str()) != 0) fail("replace");
}

}  // namespace veltrim
