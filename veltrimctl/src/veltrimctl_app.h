#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace veltrimctl {

// Runs one command line (the program's name first, then the arguments, all UTF-8) against the
// device library of the runtime layout and returns the exit code: 0 done, 1 failed (the reason on
// `err`), 2 bad command line. Waits for the deferred device writes before it returns.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace veltrimctl
