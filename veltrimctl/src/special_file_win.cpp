#include <fstream>

#include "command_error.h"
#include "special_file.h"

namespace veltrimctl {

void writeToSpecialFile(const std::filesystem::path& path, std::string_view text,
                        const std::string& shownName) {
    // A device (NUL, CON) or a named pipe: opened and written as it is.
    std::ofstream stream(path, std::ios::binary);
    if (!stream) throw CommandError("cannot write " + shownName + ": it cannot be opened");
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    if (!stream) throw CommandError("cannot write " + shownName);
}

}  // namespace veltrimctl
