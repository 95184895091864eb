#pragma once

#include <filesystem>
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
// `scratchDirectory`.
ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& scratchDirectory,
                         const std::string& input = "");

// Sets (or with an empty value removes) a variable of this process's environment, which the
// programs it starts inherit.
void setEnvironment(const std::string& name, const std::string& value);

}  // namespace veltrimctl::testing
