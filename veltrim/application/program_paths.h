#pragma once

#include <string>

namespace veltrim {

// The folder of the program's own files (its settings, the profiles lock), UTF-8, without a
// trailing separator: VELTRIM_CONFIG_DIR when set (tests and portable setups), else the per-user
// configuration folder: Windows %LOCALAPPDATA%\Veltrim, elsewhere $XDG_CONFIG_HOME/Veltrim
// (~/.config/Veltrim). Not created here.
std::string programConfigDirectory();

// The lock file that the window and veltrimctl take around every change of the stored profiles.
std::string profilesLockPath();

}  // namespace veltrim
