/*
 * Names the profiles lock file inside the program's configuration folder.
 */
#include "application/program_paths.h"

namespace veltrim {

std::string profilesLockPath() {
    return programConfigDirectory() + "/profiles.lock";
}

}  // namespace veltrim
