/*
 * Runs a program through the platform's startAndWait. First it writes the input to a scratch file.
 * After the program ends it reads the captured error, and the output unless the caller named an
 * `output` file, folding Windows line ends to "\n".
 */
#include <fstream>
#include <iterator>

#include "child_process.h"
#include "process_platform.h"

namespace veltrimctl::testing {

namespace {

std::string readOutputFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(stream), {}};
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A carriage return is dropped only when a line feed follows it, so "a\r\nb" becomes
        // "a\nb" while a lone "\r" stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

}  // namespace

ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& scratchDirectory, const std::string& input,
                         const std::optional<std::filesystem::path>& output) {
    const StandardFiles files{scratchDirectory / "stdin.txt",
                              output.value_or(scratchDirectory / "stdout.txt"),
                              scratchDirectory / "stderr.txt"};
    // The input file is written before the start even when `input` is empty, because the child
    // opens it for reading; an empty file gives end-of-file at once.
    std::ofstream(files.in, std::ios::binary) << input;
    ProcessResult result;
    result.exitCode = startAndWait(program, arguments, directory, files);
    if (!output) result.out = readOutputFile(files.out);
    result.err = readOutputFile(files.err);
    return result;
}

}  // namespace veltrimctl::testing
