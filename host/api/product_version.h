#pragma once

#include <optional>
#include <string>

namespace veltrim::host {

// The product version of the running executable, e.g. "2.6.0-beta.0". Windows: "ProductVersion"
// of its version information (US English, code page 1252); elsewhere: the text the executable
// exports as veltrim_host_version_text. Empty optional when there is none (a program other than
// the host, or an executable without version information).
std::optional<std::string> readProductVersion();

}  // namespace veltrim::host
