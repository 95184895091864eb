/*
 * Starts a program with posix_spawn, with descriptors 0, 1 and 2 opened on the StandardFiles paths
 * and the working directory changed in the child, and blocks until it ends. setEnvironment edits
 * this process's environment, which the next spawn passes on through environ.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "child_process.h"
#include "process_platform.h"

extern char** environ;

namespace veltrimctl::testing {

int startAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const StandardFiles& files) {
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers point into `words`, which lives until after the spawn; argv ends with the null
    // pointer that posix_spawn requires.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so the directory change comes first and a relative
    // stream path below is taken from `directory`.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
    if (files.out.empty()) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    // The program's path stays valid after the change of directory.
    const std::string absoluteProgram = std::filesystem::absolute(program).string();
    const int spawned =
        posix_spawn(&pid, absoluteProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program.string());

    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus the signal number, so a child killed by SIGKILL (9)
    // reports 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void setEnvironment(const std::string& name, const std::string& value) {
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace veltrimctl::testing
