#pragma once

#include <string>
#include <vector>

namespace veltrimctl {

// The command line as UTF-8, the program's name first. Windows: from the wide command line, so
// names outside the ANSI code page arrive intact; elsewhere argv as it is.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Windows: the console shows the UTF-8 output as UTF-8. Elsewhere: a standard stream that is
// closed keeps its number taken, and writing to it fails.
void prepareConsole();

}  // namespace veltrimctl
