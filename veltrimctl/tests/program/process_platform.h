#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltrimctl::testing {

// The files that stand for a started program's standard streams.
struct StandardFiles {
    std::filesystem::path in;
    std::filesystem::path out;  // empty: standard output closed
    std::filesystem::path err;
};

// Starts `program` in `directory` with its streams on `files`, waits, and gives its exit code.
// One implementation per platform.
int startAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const StandardFiles& files);

}  // namespace veltrimctl::testing
