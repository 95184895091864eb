#include "platform/instance_channel.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "application/program_paths.h"

namespace veltrim {

namespace {

// FNV-1a: stable across runs and builds, which std::hash is not required to be.
std::uint64_t stableHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// Platform parts (instance_channel_posix.cpp / _win.cpp).
std::string instanceUserName();
// The device library's own reading of a variable (on Windows the process's environment block,
// which SetEnvironmentVariable changes and the C library's copy does not see).
std::string instanceEnvironment(const char* name);
InstanceAddress instanceAddressFor(const std::string& key);

InstanceAddress instanceAddress() {
    const std::string identity =
        programConfigDirectory() + '\n' + instanceEnvironment("CORVANE_HOME");
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(stableHash(identity)));
    return instanceAddressFor("veltrim-" + instanceUserName() + '-' + digits);
}

bool isInstanceMessage(const std::string& message) {
    return message == kShowMessage || message == kReloadMessage;
}

std::string firstLine(std::string received) {
    if (const auto end = received.find('\n'); end != std::string::npos) received.resize(end);
    if (!received.empty() && received.back() == '\r') received.pop_back();
    if (received.size() > kMaxMessageLength) received.resize(kMaxMessageLength);
    return received;
}

}  // namespace veltrim
