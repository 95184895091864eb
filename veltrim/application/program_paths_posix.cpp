/*
 * Picks the configuration folder on POSIX systems from environment variables, taking the first
 * that applies.
 */
#include <cstdlib>
#include <string>

#include "application/program_paths.h"

namespace veltrim {

std::string programConfigDirectory() {
    if (const char* dir = std::getenv("VELTRIM_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    // An XDG_CONFIG_HOME that is relative is ignored, so the folder falls back to HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/Veltrim";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/Veltrim";
}

}  // namespace veltrim
