#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltrimctl {

// Writes `text` to a file that is not a regular file (a character device, a FIFO, a socket) in
// place, as a shell's ">" would, leaving the file itself as it is. A FIFO waits for its reader.
// CommandError naming `shownName` with the system's reason when it cannot be opened or written.
// One implementation per platform.
void writeToSpecialFile(const std::filesystem::path& path, std::string_view text,
                        const std::string& shownName);

}  // namespace veltrimctl
