#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrimctl::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;  // line ends as "\n" (Windows programs write "\r\n")
    std::string err;
};

// Runs `program` in `directory` with `arguments` (UTF-8) and this process's environment,
// standard input read from `input`, and waits for it. Its output goes through files in
// `scratchDirectory`; with `output`, standard output goes to that file instead (an empty path:
// standard output is closed) and the result's `out` stays empty.
ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& scratchDirectory,
                         const std::string& input = "",
                         const std::optional<std::filesystem::path>& output = std::nullopt);

// Sets (or with an empty value removes) a variable of this process's environment, which the
// programs it starts inherit.
void setEnvironment(const std::string& name, const std::string& value);

}  // namespace veltrimctl::testing
