// Helpers for the library's tests: fresh store directories, environment, child processes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "corvane.h"

namespace corvane::test {

struct Reply {
    bool success = false;
    bool nullMessage = false;
    std::string message;
};
Reply reply(Response response);

std::filesystem::path selfPath();
std::filesystem::path freshDirectory(const std::string& name);
std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// The text a test saves as profile `id`: a JSON object with its id and `padding` bytes more.
std::string savedText(int id, int padding = 0);
// Successive versions of a few profiles, as the "versions" child saves them: version v goes to
// profile versionId(v), one of kVersionIds, and its text holds "id" and "version".
constexpr int kVersionIds = 12;
int versionId(int version);
std::string versionText(int version, int padding);

void setEnv(const char* name, const std::string& value);
void unsetEnv(const char* name);
// The library's switches for a test: the store in `home`, every other switch unset.
void useStore(const std::filesystem::path& home);

// Starts this test program again with `arguments` (see main.cpp) and returns its exit code once
// every started child has ended.
class ChildProcesses {
public:
    void start(const std::vector<std::string>& arguments);
    // Exit codes in start order.
    std::vector<int> waitAll();

private:
    std::vector<std::intptr_t> _children;
};

// Loads a shared library by path and finds a symbol; both throw on failure.
void* loadLibrary(const std::filesystem::path& file);
void* findSymbol(void* library, const char* name);

}  // namespace corvane::test
